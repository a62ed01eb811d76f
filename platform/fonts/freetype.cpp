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

// The lock is held.
void Closed(State& state) {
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
    State& state = TheState();
    const Held held(state);
    const FT_Library library = LibraryLocked(state);
    FT_Face face = nullptr;
    if (library == nullptr || FT_Open_Face(library, &args, faceIndex, &face) != 0) return nullptr;
    ++state.open;
    return face;
}

FT_Face OpenMemoryFace(const uint8_t* bytes, std::size_t size, FT_Long faceIndex) {
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = bytes;
    args.memory_size = static_cast<FT_Long>(size);
    return OpenFace(args, faceIndex);
}

void CloseFace(FT_Face face) {
    if (face == nullptr) return;
    State& state = TheState();
    const Held held(state);
    FT_Done_Face(face);
    Closed(state);
}

FT_Size NewSize(FT_Face face) {
    State& state = TheState();
    const Held held(state);
    FT_Size size = nullptr;
    if (face == nullptr || FT_New_Size(face, &size) != 0) return nullptr;
    ++state.open;
    return size;
}

void DoneSize(FT_Size size) {
    if (size == nullptr) return;
    State& state = TheState();
    const Held held(state);
    FT_Done_Size(size);
    Closed(state);
}

FT_Glyph GetGlyph(FT_GlyphSlot slot) {
    State& state = TheState();
    const Held held(state);
    FT_Glyph glyph = nullptr;
    if (slot == nullptr || FT_Get_Glyph(slot, &glyph) != 0) return nullptr;
    ++state.open;
    return glyph;
}

void DoneGlyph(FT_Glyph glyph) {
    if (glyph == nullptr) return;
    State& state = TheState();
    const Held held(state);
    FT_Done_Glyph(glyph);
    Closed(state);
}

}  // namespace Platform::Fonts::FreeType
