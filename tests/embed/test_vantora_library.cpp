// libVantora.so in a Qt host, offscreen, against the real SDK and the simulated platform: the
// exports' results, the login dialog, the main window at 7:5, and a second ShowDialog that
// restarts the interface and leaves nothing of the first one.

#include <QFocusEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>

#include <vector>

#include "tests/embed/VantoraHostFixture.h"
#include "tests/support/WaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;
using sendral::test::WaitUntil;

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

TEST_F(VantoraHost, ShowDialogShowsTheLoginDialogCentredAndWithoutCancel) {
    ASSERT_EQ(showDialog(nullptr), 0);
    QWidget* dialog = waitForWindow("CLoginDlg");
    QWidget* embedding = shownWindow("QWinWidget");
    ASSERT_TRUE(dialog && embedding);
    EXPECT_EQ(dialog->parentWidget(), embedding);
    // Resources come from beside the library file.
    EXPECT_TRUE(qApp->styleSheet().contains(QLatin1String(kBesideLibraryMark)));
    auto* cancel = dialog->findChild<QToolButton*>(QStringLiteral("cancelBtn"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isVisible());
    // Centred over the embedding window, in screen coordinates.
    embedding->setGeometry(100, 60, 900, 700);
    const QPoint centre = embedding->mapToGlobal(embedding->rect().center());
    EXPECT_LE((dialog->geometry().center() - centre).manhattanLength(), 2)
        << dialog->geometry().center().x() << "," << dialog->geometry().center().y();
}

// One size of the embedding window and where the main window goes.
struct MainGeometryRow {
    QSize embedding;
    QRect mainWindow;
};

TEST_F(VantoraHost, TheMainWindowKeepsSevenToFiveInsideTheEmbeddingWindow) {
    QWidget* embedding = nullptr;
    QWidget* mainWindow = showAndLogIn(&embedding);
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_FALSE(mainWindow->isWindow());
    EXPECT_EQ(mainWindow->parentWidget(), embedding);
    EXPECT_EQ(shownWindow("CLoginDlg"), nullptr);
    // What it writes (the remembered login) goes to the application folder.
    EXPECT_TRUE(QFileInfo::exists(m_home + QStringLiteral("/Config.ini")));
    const MainGeometryRow rows[] = {
        {{1000, 800}, {0, 43, 1000, 714}},   // taller than 7:5: full width, centred
        {{1400, 800}, {140, 0, 1120, 800}},  // wider: full height, centred
        {{700, 500}, {0, 0, 700, 500}},      // exactly 7:5: the whole window
    };
    for (const MainGeometryRow& row : rows) {
        embedding->resize(row.embedding);
        EXPECT_TRUE(QtWaitUntil([&] { return mainWindow->geometry() == row.mainWindow; }))
            << row.embedding.width() << "x" << row.embedding.height() << " gave "
            << mainWindow->geometry().x() << "," << mainWindow->geometry().y() << " "
            << mainWindow->width() << "x" << mainWindow->height();
    }
}

// The focus the host hands over arrives as a focus-in of the embedding window: Tab lands on the
// first control and Tab moves on inside; Shift+Tab lands on the last control, and Tab from there
// leaves the interface (to the host) instead of going round to the first.
TEST_F(VantoraHost, FocusFromTheHostLandsOnTheFirstOrTheLastControl) {
    QWidget* embedding = nullptr;
    ASSERT_NE(showAndLogIn(&embedding), nullptr);
    const auto focusIn = [&](Qt::FocusReason reason) {
        QFocusEvent in(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(embedding, &in);
        return embedding->focusWidget();
    };
    QWidget* first = focusIn(Qt::TabFocusReason);
    ASSERT_TRUE(first && first != embedding);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_NE(embedding->focusWidget(), first);

    QWidget* last = focusIn(Qt::BacktabFocusReason);
    ASSERT_TRUE(last && last != embedding);
    EXPECT_NE(last, first);
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(embedding->focusWidget(), last);
    QTest::keyClick(last, Qt::Key_Backtab);
    EXPECT_NE(embedding->focusWidget(), last);
}

TEST_F(VantoraHost, ASecondShowDialogLogsOutAndStartsAFreshInterface) {
    QWidget* embedding = nullptr;
    ASSERT_NE(showAndLogIn(&embedding), nullptr);
    const QStringList pluginPaths = QCoreApplication::libraryPaths();
    const QString styleSheet = qApp->styleSheet();
    EXPECT_FALSE(styleSheet.isEmpty());
    // The plugin folder beside the library file (of the process's first interface), once.
    const QRegularExpression besideLibrary(QStringLiteral("/vantora-host\\.[^/]+/lib/plugins$"));
    EXPECT_EQ(pluginPaths.filter(besideLibrary).size(), 1)
        << pluginPaths.join(QLatin1Char(' ')).toStdString();
    std::vector<QPointer<QWidget>> firstInterface;
    for (QWidget* w : QApplication::allWidgets()) {
        firstInterface.emplace_back(w);
    }
    // A style sheet read again would now read differently.
    QFile sheet(m_libFolder + QStringLiteral("/resources/skin/Rovana/style.ss"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly | QIODevice::Truncate));
    sheet.write("QWidget { color: red; }\n");
    sheet.close();
    const size_t logoutsBefore = logouts();

    ASSERT_EQ(showDialog(nullptr), 0);
    EXPECT_TRUE(WaitUntil([&] { return logouts() > logoutsBefore; }));
    QWidget* dialog = waitForWindow("CLoginDlg");
    ASSERT_NE(dialog, nullptr);
    QStringList left;
    for (const QPointer<QWidget>& w : firstInterface) {
        // The process-wide notice stays for every interface; nothing else of the first one.
        if (w && !w->inherits("FancyMessageBox")) {
            left << QString::fromLatin1(w->metaObject()->className()) + ':' + w->objectName();
        }
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QCoreApplication::libraryPaths(), pluginPaths);
    EXPECT_EQ(qApp->styleSheet(), styleSheet);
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
