#include "platform/fonts/freetype.h"

namespace Platform::Fonts::FreeType {
namespace {

struct State {
    Kernel::CriticalSection lock;
    FT_Library library = nullptr;
    bool made = false;
    bool unloaded = false;
    std::size_t open = 0;
};

// Holds the lock for one scope.
class Held {
public:
    explicit Held(State& state) : state(state) { state.lock.Enter(); }
    ~Held() { state.lock.Leave(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    State& state;
};

// Never destroyed: objects of other statics close their faces after this file's statics are gone.
State& TheState() {
    static State* const state = new State;
    return *state;
}

// The lock is held.
void ReleaseWhenUnused(State& state) {
    if (!state.unloaded || state.open != 0 || state.library == nullptr) return;
    FT_Done_FreeType(state.library);
    state.library = nullptr;
}

// Made with the library, so it goes at unload before every static made earlier, which may still hold faces.
struct Unload {
    ~Unload() {
        State& state = TheState();
        const Held held(state);
        state.unloaded = true;
        ReleaseWhenUnused(state);
    }
};

// The lock is held.
FT_Library LibraryLocked(State& state) {
    if (!state.made) {
        state.made = true;
        if (FT_Init_FreeType(&state.library) != 0) state.library = nullptr;
        static Unload unload;
    }
    return state.unloaded ? nullptr : state.library;
}

// Makes a face, size or glyph under the lock and counts it when made.
template <typename Open>
auto Counted(Open open) {
    State& state = TheState();
    const Held held(state);
    const auto made = open(state);
    if (made != nullptr) ++state.open;
    return made;
}

// Closes one under the lock; the last closed after unload releases the library.
template <typename Handle, typename Close>
void Uncounted(Handle handle, Close close) {
    if (handle == nullptr) return;
    State& state = TheState();
    const Held held(state);
    (void)close(handle);
    --state.open;
    ReleaseWhenUnused(state);
}

}  // namespace

Kernel::CriticalSection& Lock() noexcept {
    return TheState().lock;
}

FT_Library Library() {
    State& state = TheState();
    const Held held(state);
    return LibraryLocked(state);
}

FT_Face OpenFace(const FT_Open_Args& args, FT_Long faceIndex) {
    return Counted([&](State& state) {
        const FT_Library library = LibraryLocked(state);
        FT_Face face = nullptr;
        return library != nullptr && FT_Open_Face(library, &args, faceIndex, &face) == 0 ? face : nullptr;
    });
}

FT_Face OpenMemoryFace(const uint8_t* bytes, std::size_t size, FT_Long faceIndex) {
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = bytes;
    args.memory_size = static_cast<FT_Long>(size);
    return OpenFace(args, faceIndex);
}

void CloseFace(FT_Face face) {
    Uncounted(face, FT_Done_Face);
}

FT_Size NewSize(FT_Face face) {
    return Counted([&](State&) {
        FT_Size size = nullptr;
        return face != nullptr && FT_New_Size(face, &size) == 0 ? size : nullptr;
    });
}

void DoneSize(FT_Size size) {
    Uncounted(size, FT_Done_Size);
}

FT_Glyph GetGlyph(FT_GlyphSlot slot) {
    return Counted([&](State&) {
        FT_Glyph glyph = nullptr;
        return slot != nullptr && FT_Get_Glyph(slot, &glyph) == 0 ? glyph : nullptr;
    });
}

void DoneGlyph(FT_Glyph glyph) {
    Uncounted(glyph, FT_Done_Glyph);
}

}  // namespace Platform::Fonts::FreeType
