#pragma once
// Start of the foundation's widget part, called once on the GUI thread right after the
// application object exists: modal boxes from then on open as real message boxes, and the
// process-wide notice (FancyMessageBox) and error messager (CErrorMessager) are created here, on
// the GUI thread, and the translator of the forms' texts from the language file
// (CLanguageTranslator) is installed.
void startFoundationWidgets();

// End of the widget part, on the GUI thread after the event loop: frees the notice and the
// messager, removes the translator and puts the logging presenter back.
void stopFoundationWidgets();
