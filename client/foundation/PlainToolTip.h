#pragma once
// Tool tips built from plain text: names from the server, lines built from them.

#include <QString>

// The tip that shows `text` literally. Qt takes a tip whose first line holds a tag for rich
// text, and rich text loads what an <img> names (a local path is read whole on the GUI thread):
// such a text is escaped, its line breaks and spaces kept; any other comes back as it is. Every
// tip that holds a text from outside goes through here. Any thread.
QString plainToolTip(const QString& text);
