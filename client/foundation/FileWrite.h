#pragma once
// The one writer of every file the client saves: a whole new text replaces a file, or nothing.

#include <QByteArray>
#include <QString>

// Every file the client saves (settings, layouts, the autostart entry, copies of documents) is
// written here: the bytes go to a new file beside the target, which is flushed, synced to the
// disk and closed, each step checked, and only then renamed over the target (the folder is synced
// after the rename). A step that fails removes the new file and leaves the target as it was, with
// its old bytes, and the failure is returned: a full disk, a file-size limit or a folder that
// cannot be written never leaves an empty or cut file in place of a good one.
//
// An existing target keeps its permissions; a new one gets those of its kind. A target that is
// a symbolic link is written where the link points. Any thread may call it; two writers of one
// target leave one of the two texts whole.
namespace filewrite {

enum class NewFileMode {
    OwnerOnly,        // 0600: files that hold passwords or keys
    Shared,           // 0644: layouts, entries other programs read
    AlwaysOwnerOnly,  // 0600 also where the file had a wider mode: the INI store's files
};

// The file a path names: the target of a symbolic link, so that the link stays. The path itself
// when it is no link (or a dangling one).
QString resolvedTarget(const QString& path);

// Replaces the file's contents with the bytes. False when they could not be saved, with what
// failed in *error (the file's name, the step and the system's reason) when error is given.
bool replace(const QString& path, const QByteArray& bytes, QString* error = nullptr,
             NewFileMode mode = NewFileMode::Shared);

}  // namespace filewrite
