// The crash handler: an async-signal-safe report written on an alternate stack, then re-raised.

#include "client/app/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;
char g_crashFile[4096];
// The alternate stack the handler runs on (static: nothing is allocated in the handler).
alignas(16) char g_altStack[64 * 1024];

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// Async-signal-safe output helpers.
void put(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n <= 0) {
            return;
        }
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void putNumber(int fd, unsigned long long value, unsigned base) {
    char digits[32];
    int i = sizeof digits - 1;
    digits[i] = '\0';
    do {
        const unsigned d = static_cast<unsigned>(value % base);
        digits[--i] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value > 0 && i > 0);
    if (base == 16) {
        put(fd, "0x");
    }
    put(fd, digits + i);
}

// Set by the first thread that reports; a thread that faults while it writes waits for the
// re-raised signal to end the process instead of writing over the report.
std::atomic_flag g_reporting = ATOMIC_FLAG_INIT;

void writeReport(const char* cause, int sig, const void* address) {
    if (g_reporting.test_and_set()) {
        for (;;) {
            pause();
        }
    }
    // Never through a link: the report goes to the file itself or nowhere.
    const int fd = open(g_crashFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    fchmod(fd, 0600);
    put(fd, "signal: ");
    put(fd, cause);
    put(fd, " (");
    putNumber(fd, static_cast<unsigned>(sig), 10);
    put(fd, ")\naddress: ");
    putNumber(fd, reinterpret_cast<uintptr_t>(address), 16);
    put(fd, "\nprocess: ");
    putNumber(fd, static_cast<unsigned long long>(getpid()), 10);
    put(fd, "\nthread: ");
    putNumber(fd, static_cast<unsigned long long>(syscall(SYS_gettid)), 10);
    put(fd, "\nbacktrace:\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
}

void reraise(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    writeReport(signalName(sig), sig, info ? info->si_addr : nullptr);
    reraise(sig);
}

void onTerminate() {
    writeReport("uncaught exception (SIGABRT)", SIGABRT, nullptr);
    reraise(SIGABRT);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

bool installCrashHandler(const QString& crashFile) {
    const QByteArray path = crashFile.toUtf8();
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof g_crashFile) {
        return false;
    }
    std::memcpy(g_crashFile, path.constData(), static_cast<size_t>(path.size()) + 1);
    // The first backtrace() loads the unwinder; do it here, not in a handler.
    void* frame[1];
    backtrace(frame, 1);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    if (sigaltstack(&stack, nullptr) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) {
        if (sigaction(sig, &action, nullptr) != 0) {
            return false;
        }
    }
    std::set_terminate(onTerminate);
    return true;
}
