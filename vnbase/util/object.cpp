#include "vnbase/util/object.h"

Object::~Object() {
    if (owner != nullptr) {
        // Also while the owner is being destroyed: a sibling's destructor may delete this object, and the
        // owner's walk must then find its entry empty instead of deleting it a second time.
        for (auto& entry : owner->ownedObjects) {
            if (entry.get() == this) {
                static_cast<void>(entry.release());
                break;
            }
        }
    }
    // The size is read again at every step: a deleted object may delete siblings. reset() empties the entry
    // before it deletes, so the child never finds itself in the list.
    for (std::size_t i = 0; i < ownedObjects.size(); ++i)
        ownedObjects[i].reset();
}

void Object::AddOwnedObject(Object* child) {
    // An adopted child always has its owner set, so this also refuses adopting it twice.
    if (child == nullptr || child->owner != nullptr) return;
    for (const Object* ancestor = this; ancestor != nullptr; ancestor = ancestor->owner) {
        if (ancestor == child) return;
    }
    child->owner = this;
    ownedObjects.emplace_back(child);
}
