#pragma once
// The crash report of the client. A fatal signal (on an alternate stack, so that a stack
// overflow is caught too) or an uncaught exception writes a text report to the crash file:
// the signal and its number, the faulting address, the thread and a backtrace. The file is
// created with mode 0600. The signal is then raised again with its default action, so the
// process ends as it would have without the handler.
//
// Install once, on the main thread, before other threads start; the handler stays for the life
// of the process. The report is written with async-signal-safe calls only.

#include <QString>

// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT and the terminate
// handler; false when the path is too long or a handler could not be installed.
bool installCrashHandler(const QString& crashFile);

// The crash file's name in the application folder.
inline constexpr const char* kCrashFileName = "Test.dmp";
