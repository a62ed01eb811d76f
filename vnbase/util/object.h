#pragma once

// Named objects with an owner tree. An Object can adopt others and deletes them with itself; its signal
// connections (it is a Trackable) stay live until its own part ends, after the adopted objects are gone.
// Adoption and destruction of related objects happen on one thread.

#include <memory>
#include <vector>

#include "vnbase/util/noncopyable.h"
#include "vnbase/util/string.h"
#include "vnbase/util/trackable.h"

class Object : public Trackable, private noncopyable {
public:
    explicit Object(String name) : name(std::move(name)) {}

    /// Deletes the adopted objects in adoption order, after taking this object out of its owner's list.
    virtual ~Object();

    /// From now on this object deletes `child`. Ignored when the child is null, already has an owner, is
    /// already adopted, or is this object or one of its owners (it would be deleted twice).
    void AddOwnedObject(Object* child);

    [[nodiscard]] const String& GetName() const noexcept { return name; }
    /// The object that adopted this one, or nullptr.
    [[nodiscard]] Object* GetOwner() const noexcept { return owner; }

private:
    String name;
    Object* owner = nullptr;  // set exactly when adopted
    // Entries become null when their object is deleted before this one, so the list keeps its size.
    std::vector<std::unique_ptr<Object>> ownedObjects;
};
