// Ends the event loop on SIGTERM, SIGINT and SIGHUP through a socket the handler writes to.

#include "client/app/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>

#include "client/foundation/Trace.h"

namespace {

// [0] is written by the handler, [1] read by the notifier.
int g_quitSocket[2] = {-1, -1};
// GUI thread: a signal's byte was read.
bool g_signalled = false;

void onQuitSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full socket already holds a request: nothing is lost.
    [[maybe_unused]] const ssize_t n = ::send(g_quitSocket[0], &byte, 1, MSG_DONTWAIT);
    errno = saved;
}

void takeQuitRequest() {
    char bytes[16];
    while (::read(g_quitSocket[1], bytes, sizeof bytes) > 0) {
    }
    qCInfo(lcClient) << "asked to end by a signal: the program quits";
    g_signalled = true;
    QCoreApplication::quit();
}

}  // namespace

bool installQuitSignals(QObject* owner) {
    if (g_quitSocket[0] >= 0) {
        return true;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_quitSocket) != 0) {
        return false;
    }
    auto* notifier = new QSocketNotifier(g_quitSocket[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, takeQuitRequest);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool installed = true;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        if (sig != SIGTERM && ::sigaction(sig, nullptr, &before) == 0 &&
            before.sa_handler == SIG_IGN) {
            continue;
        }
        installed = ::sigaction(sig, &action, nullptr) == 0 && installed;
    }
    return installed;
}

bool quitSignalled() {
    return g_signalled;
}
