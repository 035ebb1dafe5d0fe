#pragma once
// Keeps the live wall's layout across program starts and server re-logins in the window
// layout file "preview.xml": save() writes what the live wall (the wall of the display box
// made last, CDisplayBox::current()) and the play-window registry hold; restore() gives the wall
// its pages and window counts back, the windows their colours and play modes, reopens the saved
// channels when asked to, restarts the tour plan that ran and lets the display box follow the
// active window again. The map box's wall is used where the map box exists. Both
// do nothing without a live wall. The main window calls them; they need nothing of it.
// GUI thread only.

#include <QString>

struct PreviewLayout;

class CPreviewLayout {
public:
    // The file in the application folder.
    static QString defaultPath();

    explicit CPreviewLayout(const QString& path = defaultPath());

    // Replaces the file as a whole through the one writer (a failed write leaves the previous
    // file); false without a live wall or when the file could not be written.
    bool save() const;
    // Reads the file and applies it; channels reopen when force is set or the setting
    // ResumeLastTask is on. False (nothing changed) without a live wall or a usable file.
    bool restore(bool force) const;

    // Whether there is a live wall to save or restore.
    static bool hasLiveWall();
    // What save() writes: false without a live wall.
    static bool collect(PreviewLayout* layout);
    // What restore() does with what it read; openChannels as the force/ResumeLastTask choice.
    static void apply(const PreviewLayout& layout, bool openChannels);

    QString path() const { return m_path; }

private:
    QString m_path;
};
