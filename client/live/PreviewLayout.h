#pragma once
// Keeps the live wall's layout across program starts and server re-logins in the window
// layout file "preview.xml": save() writes what the live wall (the wall of the display box it is
// handed) and the play-window registry hold; restore() gives the wall
// its pages and window counts back, the windows their colours and play modes, reopens the saved
// channels when asked to, restarts the tour plan that ran and lets the display box follow the
// active window again. The map box's wall is used where it is handed one. Both do nothing
// without a live wall. The main window calls them with its live page's box; they need nothing
// else of it. GUI thread only.

#include <QString>

class CDisplayBox;
class CVideoWnd;
struct PreviewLayout;

// The walls a layout is saved from and applied to: the live page's display box (null when the
// page has none) and the map's video box wall (null without one).
// ownWindowsOnly leaves out the registry's windows that neither wall holds (another embedding
// window's), which the program's file keeps under number -1.
struct PreviewWalls {
    CDisplayBox* display = nullptr;
    CVideoWnd* map = nullptr;
    bool ownWindowsOnly = false;
};

class CPreviewLayout {
public:
    // The file in the application folder.
    static QString defaultPath();
    // An embedding window's file in the application folder, by its name.
    static QString pathFor(const QString& name);

    explicit CPreviewLayout(PreviewWalls walls, const QString& path = defaultPath());

    // Replaces the file as a whole through the one writer (a failed write leaves the previous
    // file); false without a live wall or when the file could not be written.
    bool save() const;
    // Reads the file and applies it; channels reopen when force is set or the setting
    // ResumeLastTask is on. False (nothing changed) without a live wall or a usable file.
    bool restore(bool force) const;

    // Whether there is a live wall to save or restore.
    bool hasLiveWall() const;
    // What save() writes: false without a live wall.
    bool collect(PreviewLayout* layout) const;
    // What restore() does with what it read; openChannels as the force/ResumeLastTask choice.
    void apply(const PreviewLayout& layout, bool openChannels) const;

    QString path() const { return m_path; }

private:
    CVideoWnd* liveWall() const;

    PreviewWalls m_walls;
    QString m_path;
};
