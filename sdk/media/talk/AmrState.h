#pragma once
// The library's one AMR-NB encoder state, opened when the bus starts and closed when it stops
// (by the talk processor's start and stop hooks).

// Opens the state with discontinuous transmission off unless it is open; on failure it stays
// empty.
void OpenLibraryAmrEncoder();
// Closes the state when it is open.
void CloseLibraryAmrEncoder();
// The open state, or null. Encoding with it is serialised by the caller (the talk processor).
void* LibraryAmrEncoder();
