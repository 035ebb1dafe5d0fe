#pragma once
// The UI text keys of the SDK's result codes, one table for the login, live, search, playback,
// the password change, the voice talk and the cruise edits.

#include <QString>

// Where a result is shown: each place has its own texts for some codes and its own fallback.
enum class ResultTextUse {
    Login,           // the login dialog's refusal box
    LiveOpen,        // the status line of a live window (request progress and open failures)
    RecordSearch,    // the record search's message box
    Playback,        // the status line of a playback window
    Recording,       // the box of a local recording's stop that saved nothing whole
    PasswordChange,  // the box of the password dialog's answer
    Talk,            // the box of a voice talk that could not start or ended by itself
    CruiseEdit,      // the cruise dialog's box of an edit the SDK or the server did not take
};

namespace resulttext {

// The UI text key of the code where it is shown: its row's key for that use, or the use's
// fallback key (such as "Tip.UnKnow_Error" or "unknown failed") for a code the use has no text
// for. An empty key means the shown text is cleared. Never null.
const char* key(ResultTextUse use, int code);
// True when the use has a text of its own for the code (false: key() is the fallback).
bool known(ResultTextUse use, int code);
// The text shown: the UI text of key(); a fallback carries the code where the use shows it
// (live and talk: "%1" of the key; playback: "<unknown error> code:<code>"). Empty for an empty
// key.
QString text(ResultTextUse use, int code);

}  // namespace resulttext
