#pragma once
// The start-up of the client program, in small steps that tests drive one by one: the working
// folder, the restart policy, the login at start, and the whole sequence that main runs.

#include <QString>
#include <QStringList>

#include <functional>

#include "client/controller/Client.h"

class CLoginDlg;
class QDialog;

// The event loop's exit code that asks for a new start of the program with "-Auto": the
// controller's, which ends the loop with it.
inline constexpr int kRestartExitCode = CClient::kRestartExitCode;

// Starts a program detached with its arguments; false when it could not start.
using ProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

// After the event loop: kRestartExitCode calls `beforeLaunch` (which closes the local server, so
// that the new process can listen), launches `program` with the single argument "-Auto" and gives
// 0, whatever the launch did; any other code is given back unchanged.
int applyRestartPolicy(int loopExitCode, const QString& program,
                       const std::function<void()>& beforeLaunch, const ProgramLauncher& launch);

// The folder of the running program file (from /proc/self/exe); empty when unknown.
QString programFolder();

// Runs a dialog modally and gives its result (QDialog::exec in the program).
using ModalRunner = std::function<int(QDialog& dialog)>;

// The login at start. With `autoLogin`, the remembered server, port, user and password of the
// Config.ini at `configFile` are tried first (a password that does not decipher is the empty
// one, so the routine warns), the dialog not shown; the GUI thread serves its events while the
// login waits for its answer. A refusal falls back to the dialog. Without it the dialog runs.
// True when logged in.
bool loginAtStart(CLoginDlg& dialog, bool autoLogin, const QString& configFile,
                  const ModalRunner& runModal);

// What main does; the process exit code.
int runClient(int argc, char** argv);
