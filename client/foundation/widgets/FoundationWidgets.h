#pragma once

// Start of the foundation's widget part, called once on the GUI thread right after the
// application object exists: modal boxes from then on open as real message boxes.
void startFoundationWidgets();
