#pragma once
// The seam through which the pages' file and folder choosers open.

#include <QString>

#include <functional>

class QWidget;

// The file and folder choosers of the client's pages open through this one seam, so that tests
// can answer them without a nested event loop. The default presenter opens Qt's own dialogs.
// GUI thread only.

enum class FileChooserKind { OpenFile, SaveFile, Folder };

struct FileChooserRequest {
    FileChooserKind kind = FileChooserKind::OpenFile;
    QWidget* parent = nullptr;  // not owned
    QString title;
    // Folder (or file) the chooser starts in.
    QString start;
    // Name filters, as Qt's dialogs take them ("Pictures (*.png *.jpg)"); unused for folders.
    QString filter;
};

// Returns the chosen path, or an empty text when the operator cancelled.
using FileChooserPresenter = std::function<QString(const FileChooserRequest&)>;

QString chooseOpenFile(QWidget* parent, const QString& title, const QString& start,
                       const QString& filter = QString());
QString chooseSaveFile(QWidget* parent, const QString& title, const QString& start,
                       const QString& filter = QString());
QString chooseFolder(QWidget* parent, const QString& title, const QString& start);

// Replaces the presenter (an empty one restores Qt's dialogs) and returns the previous one.
FileChooserPresenter setFileChooserPresenter(FileChooserPresenter presenter);
