#pragma once
// The requests to end that come as signals: a shutdown, a service stop, Ctrl+C, a closed terminal.

class QObject;

// SIGTERM, SIGINT and SIGHUP end the application's event loop as a quit does: the layout is saved
// on the way out (aboutToQuit) and the controller's clear-up after the loop stops and closes the
// recordings, stops the downloads and removes their part files. No question is asked (the
// downloads' one neither): whoever sent the signal is not at the screen. A signal that comes
// while a modal box or dialog runs ends its loop too (as QCoreApplication::quit ends every
// loop), and the code after it goes on as after a box closed without an answer.
//
// The handler only writes one byte to a socket (async-signal-safe); the loop is ended on the GUI
// thread by a notifier that `owner` owns, whichever thread the signal came to. A signal that a
// program was started to ignore (SIGINT in the background, SIGHUP under nohup) stays ignored.
// Install once, on the GUI thread, after the application object exists; false when the socket
// or a handler could not be set up.
bool installQuitSignals(QObject* owner);

// Whether a signal asked the program to end (GUI thread). The event loop may not have run yet
// when it came (between the login and the main loop): the caller quits once the loop starts.
bool quitSignalled();
