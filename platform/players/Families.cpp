// The three player function families over the one port table. Operations that the families
// share come from one table; the rest are written per family below it.

#include <string>

#include "platform/players/PlayerApi.h"
#include "platform/players/PlayerPort.h"

using sendral::players::ColorValues;
using sendral::players::FindPort;
using sendral::players::PlayerPort;
using sendral::players::PortCallbacks;

namespace {

// Looks the port up and runs one argument-free operation on it. An unknown port and a refused
// operation both come back as 0, so the result alone does not tell them apart. The operation is a
// plain function pointer, so a lambda passed here must capture nothing; calls that carry arguments
// go through Ask instead.
int Run(int port, bool (*op)(PlayerPort&)) {
    PlayerPort* p = FindPort(port);
    // The null test has to stand first: && stops there for an unknown port, and op never gets a
    // dereferenced null pointer.
    return p != nullptr && op(*p) ? 1 : 0;
}

// Runs op on the port, or hands back the fallback when there is no such port. R is deduced from
// the fallback alone, so its type sets the return type: 0u for unsigned results, 0.0f for the
// position, a cast zero for the volume. op runs before Ask returns, which is why callers may
// capture their own parameters by reference.
template <typename R, typename F>
R Ask(int port, R fallback, F op) {
    PlayerPort* p = FindPort(port);
    // The fallback is also a possible real answer. A position of 0.0f, for example, can mean the
    // start of the recording or an unknown port.
    return p != nullptr ? op(*p) : fallback;
}

// Changes one callback of a port without disturbing the others. The port hands out and takes back
// its callbacks as one set, so the set is read, edited by the caller's lambda and stored again.
// Setting the file-end callback after the file-reference one therefore keeps both.
template <typename F>
int Update(int port, F change) {
    PlayerPort* p = FindPort(port);
    if (p == nullptr) {
        return 0;
    }
    PortCallbacks cb = p->Callbacks();
    change(cb);
    // The lambda edited only the local set; without this call the port would go on with the old
    // callbacks.
    p->SetCallbacks(cb);
    return 1;
}

// Reads the four colour values in one go. The caller gets either four values and a 1, or a 0 with
// the four targets left as they were.
int GetColor(int port, int* b, int* c, int* s, int* h) {
    PlayerPort* p = FindPort(port);
    ColorValues v;
    // The pointers are tested before the port is asked, and nothing is written until GetColor has
    // succeeded. One null pointer out of four is enough to fail the call, so a caller that wants
    // only the hue must still pass the other three.
    if (p == nullptr || b == nullptr || c == nullptr || s == nullptr || h == nullptr ||
        !p->GetColor(&v)) {
        return 0;
    }
    *b = v.brightness;
    *c = v.contrast;
    *s = v.saturation;
    *h = v.hue;
    return 1;
}

// Counterpart of GetColor for the families' SetColor functions. The values pass through without a
// range check here; whether they are accepted is the port's answer.
int SetColor(int port, int b, int c, int s, int h) {
    // The braces fill ColorValues by position, so brightness, contrast, saturation and hue must
    // stay in this order.
    return Ask(port, 0, [&](PlayerPort& p) { return p.SetColor(ColorValues{b, c, s, h}) ? 1 : 0; });
}

// Runs a port operation that takes a file path: opening a file, starting a record or catching a
// picture. The operation arrives as a member function pointer, so these calls share one null
// check.
int Path(int port, const char* path, bool (PlayerPort::*op)(const std::string&)) {
    PlayerPort* p = FindPort(port);
    // The path is converted to std::string in the call itself, and building one from a null
    // pointer is undefined, so path != nullptr must be evaluated before it.
    return p != nullptr && path != nullptr && (p->*op)(path) ? 1 : 0;
}

}  // namespace

// Operations every family has under the same name. HEADER: whether OpenStream needs the
// 40-byte stream header.
#define SENDRAL_PLAYER_COMMON(P, HEADER)                                                           \
    int P##SetStreamOpenMode(int port, int mode) {                                                 \
        return Ask(port, 0, [&](PlayerPort& p) { return p.SetStreamOpenMode(mode) ? 1 : 0; });     \
    }                                                                                              \
    int P##OpenStream(int port, const unsigned char* header, int length, int bufferSize) {         \
        return Ask(port, 0, [&](PlayerPort& p) {                                                   \
            return p.OpenStream(header, length, bufferSize, HEADER) ? 1 : 0;                       \
        });                                                                                        \
    }                                                                                              \
    int P##CloseStream(int port) {                                                                 \
        return Run(port, [](PlayerPort& p) { return p.Close(); });                                 \
    }                                                                                              \
    int P##OpenFile(int port, const char* path) {                                                  \
        return Path(port, path, &PlayerPort::OpenFile);                                            \
    }                                                                                              \
    int P##CloseFile(int port) {                                                                   \
        return Run(port, [](PlayerPort& p) { return p.Close(); });                                 \
    }                                                                                              \
    int P##Play(int port, void* window) {                                                          \
        return Ask(port, 0, [&](PlayerPort& p) { return p.Play(window) ? 1 : 0; });                \
    }                                                                                              \
    int P##Stop(int port) {                                                                        \
        return Run(port, [](PlayerPort& p) { return p.Stop(); });                                  \
    }                                                                                              \
    int P##InputData(int port, const unsigned char* data, int length) {                            \
        return Ask(port, 0, [&](PlayerPort& p) { return p.InputData(data, length) ? 1 : 0; });     \
    }                                                                                              \
    int P##Pause(int port, int pause) {                                                            \
        return Ask(port, 0, [&](PlayerPort& p) { return p.Pause(pause != 0) ? 1 : 0; });           \
    }                                                                                              \
    int P##Fast(int port) {                                                                        \
        return Run(port, [](PlayerPort& p) { return p.Fast(); });                                  \
    }                                                                                              \
    int P##Slow(int port) {                                                                        \
        return Run(port, [](PlayerPort& p) { return p.Slow(); });                                  \
    }                                                                                              \
    int P##RefreshPlay(int port) {                                                                 \
        return Run(port, [](PlayerPort& p) { return p.Refresh(); });                               \
    }                                                                                              \
    int P##SetPlayPos(int port, float position) {                                                  \
        return Ask(port, 0, [&](PlayerPort& p) { return p.SetPlayPos(position) ? 1 : 0; });        \
    }                                                                                              \
    float P##GetPlayPos(int port) {                                                                \
        return Ask(port, 0.0f, [](PlayerPort& p) { return p.PlayPos(); });                         \
    }                                                                                              \
    unsigned int P##GetPlayedTime(int port) {                                                      \
        return Ask(port, 0u, [](PlayerPort& p) { return p.PlayedSeconds(); });                     \
    }                                                                                              \
    unsigned int P##GetBufferValue(int port, int kind) {                                           \
        return Ask(port, 0u, [&](PlayerPort& p) { return p.BufferValue(kind); });                  \
    }                                                                                              \
    unsigned int P##GetSourceBufferRemain(int port) {                                              \
        return Ask(port, 0u, [](PlayerPort& p) { return p.SourceRemain(); });                      \
    }                                                                                              \
    int P##ResetSourceBuffer(int port) {                                                           \
        return Run(port, [](PlayerPort& p) { return p.ResetSource(); });                           \
    }                                                                                              \
    int P##ResetBuffer(int port, int kind) {                                                       \
        return Ask(port, 0, [&](PlayerPort& p) { return p.ResetBuffer(kind) ? 1 : 0; });           \
    }                                                                                              \
    int P##StopSoundShare(int port) {                                                              \
        return Run(port, [](PlayerPort& p) { return p.SetSound(false); });                         \
    }                                                                                              \
    unsigned short P##GetVolume(int port) {                                                        \
        return Ask(port, static_cast<unsigned short>(0),                                           \
                   [](PlayerPort& p) { return p.Volume(); });                                      \
    }                                                                                              \
    int P##SetColor(int port, int region, int brightness, int contrast, int saturation, int hue) { \
        return SetColor(port, brightness, contrast, saturation, hue);                              \
    }                                                                                              \
    int P##GetColor(int port, int region, int* brightness, int* contrast, int* saturation,         \
                    int* hue) {                                                                    \
        return GetColor(port, brightness, contrast, saturation, hue);                              \
    }

// Operations of the two families that play sound and record on their own.
#define SENDRAL_PLAYER_SOUND_RECORD(P)                                                   \
    int P##PlaySoundShare(int port) {                                                    \
        return Run(port, [](PlayerPort& p) { return p.SetSound(true); });                \
    }                                                                                    \
    int P##SetVolume(int port, unsigned short volume) {                                  \
        return Ask(port, 0, [&](PlayerPort& p) { return p.SetVolume(volume) ? 1 : 0; }); \
    }                                                                                    \
    int P##StartDataRecord(int port, const char* path, int kind) {                       \
        return Path(port, path, &PlayerPort::StartRecord);                               \
    }                                                                                    \
    int P##StopDataRecord(int port) {                                                    \
        return Run(port, [](PlayerPort& p) { return p.StopRecord(); });                  \
    }

extern "C" {

// Each line expands to one family's set of exported functions: P##Stop with PLAY_ becomes
// PLAY_Stop. They must stand inside extern "C" to get unmangled names, while the helpers they call
// remain private to the file. Only the PlayM4_ set passes true for the stream header, and it gets
// no sound-and-record set, so a function added to that second macro does not appear under PlayM4_.
SENDRAL_PLAYER_COMMON(H264_PLAY_, false)
SENDRAL_PLAYER_COMMON(PLAY_, false)
SENDRAL_PLAYER_COMMON(PlayM4_, true)
SENDRAL_PLAYER_SOUND_RECORD(H264_PLAY_)
SENDRAL_PLAYER_SOUND_RECORD(PLAY_)

// ---- H264_PLAY only ----
int H264_PLAY_SetFileRefCallBack(int port, PlayerFileRefCallback callback, void* user) {
    // Callback and user pointer change in the same update, so the stored set does not pair a new
    // function with the previous caller's pointer.
    return Update(port, [&](PortCallbacks& cb) {
        cb.fileRef = callback;
        cb.fileRefUser = user;
    });
}
// Among the three families only H264_PLAY_ has setters here for the file-end, display, info-frame
// and record-error callbacks; the other two set just the file-reference one.
int H264_PLAY_SetFileEndCallBack(int port, PlayerFileEndCallback callback, void* user) {
    return Update(port, [&](PortCallbacks& cb) {
        // The callback is stored as given, null included, and the call still returns 1 when the
        // port exists.
        cb.fileEnd = callback;
        cb.fileEndUser = user;
    });
}
int H264_PLAY_SetDisplayCallBack(int port, PlayerDisplayCallback callback, void* user) {
    // The lambda runs inside Update, before this function returns, so capturing callback and user
    // by reference is valid.
    return Update(port, [&](PortCallbacks& cb) {
        cb.display = callback;
        cb.displayUser = user;
    });
}
int H264_PLAY_SetInfoFrameCallBack(int port, PlayerInfoFrameCallback callback, void* user) {
    // The result tells only that the port was found; it says nothing about whether such a frame
    // will ever arrive.
    return Update(port, [&](PortCallbacks& cb) {
        cb.info = callback;
        cb.infoUser = user;
    });
}
int H264_PLAY_SetRecordErrorCallBack(int port, PlayerRecordErrorCallback callback, void* user) {
    // Starting a record does not touch this pair, so the callback can be set before
    // StartDataRecord and is not an argument of it.
    return Update(port, [&](PortCallbacks& cb) {
        cb.recordError = callback;
        cb.recordErrorUser = user;
    });
}
// The same port operation as PLAY_OneByOne and PlayM4_OneByOne; only the exported name differs, so
// a change in StepForward reaches all three families.
int H264_PLAY_NextFrame(int port) {
    return Run(port, [](PlayerPort& p) { return p.StepForward(); });
}
// Shares StepBack with the two OneByOneBack functions below.
int H264_PLAY_PrevFrame(int port) {
    return Run(port, [](PlayerPort& p) { return p.StepBack(); });
}
// Returns 0 for an unknown port, which a caller cannot tell from a time stamp of 0.
unsigned int H264_PLAY_GetCurTimeStamp(int port) {
    return Ask(port, 0u, [](PlayerPort& p) { return p.CurrentTimeStamp(); });
}
// The count is handed on unchecked; a 0 means either an unknown port or a count the port refused.
int H264_PLAY_SetDisplayBuf(int port, int pictures) {
    return Ask(port, 0, [&](PlayerPort& p) { return p.SetDisplayBuf(pictures) ? 1 : 0; });
}
// Accepts only kind 0. With another kind the call returns 0 before the port is looked up, so
// nothing is written and the port does not learn of the attempt.
int H264_PLAY_CatchPic(int port, const char* path, int kind) {
    return kind == 0 ? Path(port, path, &PlayerPort::CatchPic) : 0;
}
int H264_PLAY_SetDisplayRegion(int port, int region, const PlayerRect* rect, void* window,
                               int enable) {
    // A null rect is not caught here but passed on to SetRegion, and any nonzero enable counts as
    // true.
    return Ask(port, 0, [&](PlayerPort& p) { return p.SetRegion(rect, enable != 0) ? 1 : 0; });
}
// The text is tested here because the lambda dereferences it to pass a reference.
int H264_PLAY_SetOsdTex(int port, const PlayerOsdText* text) {
    if (text == nullptr) {
        return 0;
    }
    // AddOsd's own number goes out instead of being folded to 1 or 0 as in most calls here, so
    // callers must not compare the result with 1. A 0 also stands for a null text or an unknown
    // port.
    return Ask(port, 0, [&](PlayerPort& p) { return p.AddOsd(*text); });
}
int H264_PLAY_DeleteOsdTex(int port, int handle) {
    // Takes the handle as the caller gives it; whether it names a text of this port is for
    // DeleteOsd to decide.
    return Ask(port, 0, [&](PlayerPort& p) { return p.DeleteOsd(handle) ? 1 : 0; });
}
// The error is kept per port, so a failure caused by an unknown port leaves no trace here: Play on
// such a port returns 0, and this function then returns 0 too.
unsigned int H264_PLAY_GetLastError(int port) {
    return Ask(port, 0u, [](PlayerPort& p) { return p.LastError(); });
}

// ---- PLAY only ----
int PLAY_SetFileRefCallBackEx(int port, PlayerFileRefCallback callback, void* user) {
    // Writes the same two fields as the file-reference setters of the other families. The families
    // share one port table, so for the same port number the last setter called wins, whatever its
    // prefix.
    return Update(port, [&](PortCallbacks& cb) {
        cb.fileRef = callback;
        cb.fileRefUser = user;
    });
}
// Goes through Run, so a step the port refuses and an unknown port both give 0.
int PLAY_OneByOne(int port) {
    return Run(port, [](PlayerPort& p) { return p.StepForward(); });
}
int PLAY_OneByOneBack(int port) {
    return Run(port, [](PlayerPort& p) { return p.StepBack(); });
}
// Has no kind argument, unlike H264_PLAY_CatchPic, and so reaches the port whenever the path is
// not null.
int PLAY_CatchPic(int port, const char* path) {
    return Path(port, path, &PlayerPort::CatchPic);
}

// ---- PlayM4 only ----
int PlayM4_SetFileRefCallBack(int port, PlayerFileRefCallback callback, void* user) {
    // The other callbacks in the set keep their values, even those set through another family's
    // functions.
    return Update(port, [&](PortCallbacks& cb) {
        cb.fileRef = callback;
        cb.fileRefUser = user;
    });
}
int PlayM4_OneByOne(int port) {
    return Run(port, [](PlayerPort& p) { return p.StepForward(); });
}
// Needs no captured argument and so fits Run's plain function pointer.
int PlayM4_OneByOneBack(int port) {
    return Run(port, [](PlayerPort& p) { return p.StepBack(); });
}

}  // extern "C"
