#pragma once
// An X atom by its name, asked of the server and waited for: the one lookup that the embedding
// window, the browser's host and their tests share (header only, so it needs nothing but xcb).

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace xcbatom {

// Whether the server makes the atom when it has none of that name yet.
enum class Lookup { kCreate, kExisting };

// The atom of `name`; XCB_ATOM_NONE when the server gave no answer, or, with kExisting, when it
// has no atom of that name.
inline xcb_atom_t intern(xcb_connection_t* c, const char* name, Lookup lookup = Lookup::kCreate) {
    const uint8_t onlyIfExists = lookup == Lookup::kExisting ? 1 : 0;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace xcbatom
