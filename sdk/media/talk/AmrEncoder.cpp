// The AMR-NB encoder entry points of the library, over opencore-amr.

#include <opencore-amrnb/interf_enc.h>

#include <cstring>
#include <mutex>

#include "sdk/include/Sendral.h"
#include "sdk/media/talk/AmrState.h"

namespace {
// Checks the arguments of init, encode and exit calls before handing them to the opencore-amr
// narrow-band encoder, and keeps one process-wide encoder state behind a mutex. The lock covers
// opening, closing and fetching that state, not the encoding done with it, so a pointer from
// LibraryAmrEncoder must not be used once CloseLibraryAmrEncoder has run.
constexpr int kStorageFormat = 0;
constexpr int kFrameSamples = 160;
constexpr int kHighestMode = MR122;

std::mutex g_libraryStateLock;
void* g_libraryState = nullptr;
}  // namespace

int AMR_Encode_Init(void** state, int dtx) {
    if (!state) {
        return -1;
    }
    *state = Encoder_Interface_init(dtx ? 1 : 0);
    return *state ? 0 : -1;
}

int AMR_Encode_Frame(void* state, const short* pcm, unsigned char* out, int mode, int format) {
    if (!state || !pcm || !out || mode < 0 || mode > kHighestMode || format != kStorageFormat) {
        return -1;
    }
    // The codec scales its input buffer in place: encode a copy, the caller's samples stay.
    short frame[kFrameSamples];
    // Reads exactly 160 samples, 320 bytes, whatever the mode, so pcm must hold a full frame.
    memcpy(frame, pcm, sizeof(frame));
    // Returns the bytes written to out; a speech frame in mode MR122 takes 32, one header byte and
    // 31 of speech.
    return Encoder_Interface_Encode(state, static_cast<enum Mode>(mode), frame, out, 0);
}

int AMR_Encode_Exit(void* state) {
    if (!state) {
        return -1;
    }
    Encoder_Interface_exit(state);
    return 0;
}

void OpenLibraryAmrEncoder() {
    std::lock_guard<std::mutex> lock(g_libraryStateLock);
    if (!g_libraryState && AMR_Encode_Init(&g_libraryState, 0) != 0) {
        g_libraryState = nullptr;
    }
}

void CloseLibraryAmrEncoder() {
    std::lock_guard<std::mutex> lock(g_libraryStateLock);
    if (g_libraryState) {
        AMR_Encode_Exit(g_libraryState);
        g_libraryState = nullptr;
    }
}

void* LibraryAmrEncoder() {
    std::lock_guard<std::mutex> lock(g_libraryStateLock);
    return g_libraryState;
}
