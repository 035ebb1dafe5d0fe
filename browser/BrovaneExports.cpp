// The exports of libBrovane.so: the control's message map and its method table, by name.

#include <strings.h>

#include "browser/Brovane.h"
#include "browser/BrovaneCtrl.h"

struct BrovaneControl {
    CBrovaneCtrl ctrl;
};

namespace {

// The messages the control handles itself; the container handles all others.
struct MessageEntry {
    int message;
    int (*handler)(CBrovaneCtrl& ctrl, int width, int height);
};
const MessageEntry kMessageMap[] = {
    {BROVANE_CREATE, [](CBrovaneCtrl& c, int, int) { return c.OnCreate(); }},
    {BROVANE_SIZE, [](CBrovaneCtrl& c, int w, int h) { return c.OnSize(w, h); }},
    {BROVANE_CLOSE, [](CBrovaneCtrl& c, int, int) { return c.OnClose(); }},
    {BROVANE_DESTROY, [](CBrovaneCtrl& c, int, int) { return c.OnDestroy(); }},
};

// The members a script can call. SetLanguage and Login are not among them: a page would have to
// carry the password in its source to call Login.
struct MethodEntry {
    const char* name;
    int params;
    long (*call)(CBrovaneCtrl& ctrl);
};
const MethodEntry kMethods[] = {
    {"ShowDeviceConfig", 0, [](CBrovaneCtrl& c) { return c.ShowDeviceConfig(); }},
};

}  // namespace

extern "C" {

BROVANE_API BrovaneControl* BrovaneNewControl(xcb_connection_t* connection, xcb_window_t window) {
    return new BrovaneControl{CBrovaneCtrl(connection, window)};
}

BROVANE_API int BrovaneMessage(BrovaneControl* control, int message, int width, int height) {
    for (const MessageEntry& entry : kMessageMap) {
        if (entry.message == message) {
            entry.handler(control->ctrl, width, height);
            return 1;
        }
    }
    return 0;
}

// Names are matched without regard to case, as script engines look members up.
BROVANE_API int BrovaneInvoke(BrovaneControl* control, const char* name, int argc,
                              const char* const* argv, long* result) {
    for (const MethodEntry& method : kMethods) {
        if (strcasecmp(method.name, name) != 0) {
            continue;
        }
        if (argc != method.params) {
            return BROVANE_BAD_PARAM_COUNT;
        }
        *result = method.call(control->ctrl);
        return BROVANE_INVOKED;
    }
    return BROVANE_NO_SUCH_MEMBER;
}

BROVANE_API void BrovaneDeleteControl(BrovaneControl* control) {
    delete control;
}

}  // extern "C"
