// The file chooser: the seam that tests answer, and the real dialog by default.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "client/foundation/widgets/FileChooser.h"
#include "tests/support/QtWaitUntil.h"

using sendral::test::QtWaitUntil;

// Puts a recording function in place of the dialog, so no window opens: a folder request gets a
// path, the other two kinds an empty string, and each answer must come back unchanged.
TEST(FileChooser, SeamAnswersEachKindWithItsRequest) {
    QVector<FileChooserRequest> seen;
    const FileChooserPresenter previous =
        setFileChooserPresenter([&](const FileChooserRequest& request) {
            seen.append(request);
            return request.kind == FileChooserKind::Folder ? QStringLiteral("/records") : QString();
        });
    QWidget parent;
    EXPECT_EQ(chooseFolder(&parent, QStringLiteral("Records"), QStringLiteral("/tmp")),
              QStringLiteral("/records"));
    EXPECT_TRUE(chooseOpenFile(nullptr, QStringLiteral("Open"), QStringLiteral("/tmp"),
                               QStringLiteral("Plans (*.xml)"))
                    .isEmpty());
    EXPECT_TRUE(
        chooseSaveFile(nullptr, QStringLiteral("Save"), QStringLiteral("/tmp/a.xml")).isEmpty());
    // Put back before the assertion, which leaves the test at once if it fails; the function above
    // refers to the local list and must not stay installed.
    setFileChooserPresenter(previous);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].kind, FileChooserKind::Folder);
    EXPECT_EQ(seen[0].parent, &parent);
    EXPECT_EQ(seen[0].title, QStringLiteral("Records"));
    EXPECT_EQ(seen[0].start, QStringLiteral("/tmp"));
    EXPECT_EQ(seen[1].kind, FileChooserKind::OpenFile);
    EXPECT_EQ(seen[1].filter, QStringLiteral("Plans (*.xml)"));
    EXPECT_EQ(seen[2].kind, FileChooserKind::SaveFile);
}

// With no presenter set, the real dialog opens and blocks the caller in its own event loop, so the
// typing has to be queued beforehand.
TEST(FileChooser, DefaultOpensTheRealDialogAndReturnsTheTypedName) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const FileChooserPresenter previous = setFileChooserPresenter(nullptr);
    QString title;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        // The timer may fire before the dialog is up, so this keeps processing events until it is
        // the active modal widget and visible.
        ASSERT_TRUE(QtWaitUntil([&] {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr && dialog->isVisible();
        }));
        title = dialog->windowTitle();
        // This is the object name of the name field in Qt's own dialog.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Emptied first, so that the typed name isn't added to a preset one.
        name->clear();
        QTest::keyClicks(name, QStringLiteral("plan.xml"));
        // Return accepts the dialog, which lets chooseSaveFile below return.
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QString chosen = chooseSaveFile(nullptr, QStringLiteral("Save plan"), folder.path(),
                                          QStringLiteral("*.xml"));
    setFileChooserPresenter(previous);
    EXPECT_EQ(title, QStringLiteral("Save plan"));
    EXPECT_EQ(chosen, folder.path() + QStringLiteral("/plan.xml"));
}
