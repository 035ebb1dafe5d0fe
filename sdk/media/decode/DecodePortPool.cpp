// The table of live player ports: taking a free port, giving ports back, counting those in use.

#include "sdk/media/decode/DecodePortPool.h"

#include <mutex>

namespace {

struct PortTable {
    std::mutex lock;
    bool used[kDecodePortCount] = {};
};

PortTable& Table() {
    // Built on the first call, under the language's own guard for local statics, so callers in
    // other static initialisers find it ready.
    static PortTable table;
    return table;
}

}  // namespace

int AllocDecodePort() {
    PortTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (int i = 0; i < kDecodePortCount; ++i) {
        if (!t.used[i]) {
            t.used[i] = true;
            return kDecodePortFirst + i;
        }
    }
    return -1;
}

void ReleaseDecodePorts(std::list<int>& ports) {
    PortTable& t = Table();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        for (int port : ports) {
            // The inverse of the allocation: port 10 is slot 0 and port 309 is slot 299, while
            // port 9 gives -1 and is skipped.
            const int i = port - kDecodePortFirst;
            if (i >= 0 && i < kDecodePortCount) {
                t.used[i] = false;
            }
        }
    }
    // Emptying the list keeps a repeated call from freeing ports that another window may have
    // taken since.
    ports.clear();
}

int DecodePortsInUse() {
    PortTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    int n = 0;
    for (bool u : t.used) {
        n += u ? 1 : 0;
    }
    return n;
}
