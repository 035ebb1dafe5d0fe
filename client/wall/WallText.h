#pragma once
// The wall text store: the small process-wide text lookup and skin folder that the video-wall
// widgets and their side panels use in place of the application's text lookup.
// GUI thread only. The store is released by releaseWndText(), which also runs by itself when
// the QCoreApplication goes away (before its destruction completes).

#include <QString>

// Opens the store on the language file, once: when a file is already stored, nothing happens.
void initWndText(const QString& languageFile);
// "String/<key>" of the language file, decoded as UTF-8; the key itself when the store is not
// open or the value is empty.
QString wndText(const QString& key);
// The skin folder of the video-wall widgets ("" until set).
QString wndSkinPath();
void setWndSkinPath(const QString& path);
// The language file the store was opened on ("" until then).
QString wndLanguageFile();
// Closes the store and forgets both paths.
void releaseWndText();
