#pragma once
// Whether the client libraries run inside the embeddable library rather than the desktop program.

// The embeddable library sets the flag once at start, before it builds any page, controller or
// dialog; the desktop program never sets it. Pages and the controller read it where the embedded
// build behaves differently (the picture-map tile, status messages 7 and 13, the login dialog
// without cancel, and so on). Written once on the GUI thread before anything reads it; read from
// any thread afterwards.
void setEmbeddedBuild(bool embedded);
bool isEmbeddedBuild();
