// libVantora.so in a Qt host, offscreen, against the real SDK and the simulated platform: the
// exports' results, the login dialog, and a host that keeps its application and windows.

#include "tests/embed/VantoraHostFixture.h"

namespace {

TEST_F(VantoraHost, ResizeWithoutAnInterfaceFailsAndDestroyDialogAlwaysSucceeds) {
    EXPECT_EQ(resizeDialog(), -1);
    EXPECT_EQ(destroyDialog(), 0);
    EXPECT_EQ(destroyDialog(), 0);
    EXPECT_EQ(resizeDialog(), -1);

    ASSERT_EQ(showDialog(nullptr), 0);
    ASSERT_NE(waitForWindow("QWinWidget"), nullptr);
    EXPECT_EQ(resizeDialog(), 0);
    EXPECT_EQ(destroyDialog(), 0);
    EXPECT_EQ(shownWindow("QWinWidget"), nullptr);
    EXPECT_EQ(shownWindow("CLoginDlg"), nullptr);
    EXPECT_EQ(resizeDialog(), -1);
    EXPECT_EQ(destroyDialog(), 0);
}

TEST_F(VantoraHost, ShowDialogShowsTheLoginDialogCentred) {
    ASSERT_EQ(showDialog(nullptr), 0);
    QWidget* dialog = waitForWindow("CLoginDlg");
    QWidget* embedding = shownWindow("QWinWidget");
    ASSERT_TRUE(dialog && embedding);
    EXPECT_EQ(dialog->parentWidget(), embedding);
    // Centred over the embedding window, in screen coordinates.
    embedding->setGeometry(100, 60, 900, 700);
    const QPoint centre = embedding->mapToGlobal(embedding->rect().center());
    EXPECT_LE((dialog->geometry().center() - centre).manhattanLength(), 2)
        << dialog->geometry().center().x() << "," << dialog->geometry().center().y();
}

TEST_F(VantoraHost, AQtHostKeepsItsApplicationAndItsWindows) {
    QApplication* application = qApp;
    const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
    QWidget hostWindow;
    hostWindow.resize(320, 200);
    hostWindow.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&hostWindow));

    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(showDialog(nullptr), 0);
        ASSERT_NE(waitForWindow("CLoginDlg"), nullptr);
        EXPECT_EQ(destroyDialog(), 0);
    }
    EXPECT_EQ(qApp, application);
    EXPECT_EQ(QApplication::quitOnLastWindowClosed(), quitOnLastWindow);
    EXPECT_TRUE(hostWindow.isVisible());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_TRUE(w == &hostWindow || !w->isVisible()) << w->metaObject()->className();
    }
}

}  // namespace
