// The chooser seam: Qt's file and folder dialogs by default, replaceable by tests.

#include "client/foundation/widgets/FileChooser.h"

#include <QFileDialog>

#include <utility>

namespace {

// Sends each file or folder request through one replaceable presenter, which starts out as this
// function and its modal Qt dialogs. The public choose functions differ in the kind they pass, and
// folders carry an empty filter; choose() packs the arguments into a request and returns the
// presenter's answer unchanged. setFileChooserPresenter() changes what later requests call.
QString showFileDialog(const FileChooserRequest& request) {
    switch (request.kind) {
        case FileChooserKind::OpenFile:
            return QFileDialog::getOpenFileName(request.parent, request.title, request.start,
                                                request.filter);
        case FileChooserKind::SaveFile:
            return QFileDialog::getSaveFileName(request.parent, request.title, request.start,
                                                request.filter);
        case FileChooserKind::Folder:
            return QFileDialog::getExistingDirectory(request.parent, request.title, request.start);
    }
    // Reached only when kind holds a value outside the enumerators; the caller sees the same empty
    // text as for a cancel.
    return QString();
}

// Returned by reference so that setFileChooserPresenter() can replace the stored function in
// place; it is built on first use.
FileChooserPresenter& presenter() {
    static FileChooserPresenter current = showFileDialog;
    return current;
}

QString choose(FileChooserKind kind, QWidget* parent, const QString& title, const QString& start,
               const QString& filter) {
    // Copied: a presenter may replace itself while its dialog is open.
    const FileChooserPresenter current = presenter();
    return current(FileChooserRequest{kind, parent, title, start, filter});
}

}  // namespace

QString chooseOpenFile(QWidget* parent, const QString& title, const QString& start,
                       const QString& filter) {
    return choose(FileChooserKind::OpenFile, parent, title, start, filter);
}

QString chooseSaveFile(QWidget* parent, const QString& title, const QString& start,
                       const QString& filter) {
    return choose(FileChooserKind::SaveFile, parent, title, start, filter);
}

QString chooseFolder(QWidget* parent, const QString& title, const QString& start) {
    return choose(FileChooserKind::Folder, parent, title, start, QString());
}

FileChooserPresenter setFileChooserPresenter(FileChooserPresenter replacement) {
    FileChooserPresenter previous = std::move(presenter());
    // An empty function would throw when called, so the default takes its place. Passing the
    // returned presenter back later restores it.
    presenter() = replacement ? std::move(replacement) : FileChooserPresenter(showFileDialog);
    return previous;
}
