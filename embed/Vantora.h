#pragma once
/* The exports of libVantora.so: the client's whole user interface inside a host's X11 window. */

#include "sdk/include/Sendral.h"

/* Marks what the library exports; its version script (Vantora.map) exports exactly these. */
#define VANTORA_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Every export runs on the thread that calls the first ShowDialog, which becomes Qt's GUI
 * thread (a host that is a Qt program calls from its GUI thread). `HWND` carries the X11 window
 * id of the host window, cast to the pointer type. Loading and unloading the library run no
 * code of its own, and the library stays loaded once loaded. */

/* Replaces the current user interface (if any: it is logged out and destroyed first) by a new
 * one inside `host`, fitted to it, and shows its login dialog. The first call creates the
 * QApplication unless the process has one. A null host shows the interface as an ordinary
 * window. Called while a modal box or menu of the interface runs its loop, it closes those and
 * the new interface comes once their loops have returned. 0; -1 when no application can be
 * made (no X server to reach), -1 building nothing when the host's application has no widgets
 * (a QGuiApplication or a QCoreApplication), and -1, changing nothing, when called while an
 * interface is being built (from a loop the host runs during that construction). */
VANTORA_API int ShowDialog(HWND host);

/* Destroys the current user interface, if any (its controller logs out and stops the SDK), and
 * delivers the deletions it left pending. Called while a modal box or menu of the interface runs
 * its loop, it closes those and the interface goes once their loops have returned. Always 0. */
VANTORA_API int DestroyDialog(void);

/* Fits the user interface to its host window's size as the X server reports it: -1 when there
 * is no user interface, else 0. Arguments a caller passes are not read. */
VANTORA_API int resize(void);

#ifdef __cplusplus
}
#endif
