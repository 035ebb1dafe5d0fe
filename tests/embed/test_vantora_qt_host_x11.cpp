// QWinWidget in a Qt host on a real X server (Xvfb): the host makes the embedding window itself
// inside host windows of its own, made with xcb, and reads back what the X server holds (window
// tree, shield, focus).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>

#include "embed/QWinWidget.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/support/EmbeddedUi.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestHost.h"
#include "tools/platform-sim/app/SimPlatform.h"

namespace {

using sendral::test::X11TestHost;

HWND asHwnd(xcb_window_t window) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

// A plain area that counts the times it is painted.
class PaintCounter : public QWidget {
public:
    PaintCounter(QWidget* parent, int* paints) : QWidget(parent), m_paints(paints) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), (*m_paints % 2) ? Qt::darkBlue : Qt::darkGreen);
        ++*m_paints;
    }

private:
    int* m_paints;
};

class VantoraQtHostX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(m_temp.Made());
        qputenv("SENDRAL_HOME", QByteArray::fromStdString(m_temp.File("home")));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_temp.File("xdg")));
        ASSERT_TRUE(m_host.connected());
        ASSERT_TRUE(m_host.createWindow(900, 700));
    }

    // The shown input-only window over the host window; 0 for none.
    xcb_window_t shieldOver(xcb_window_t host) {
        for (xcb_window_t w : m_host.children(host)) {
            if (m_host.inputOnly(w) && m_host.viewable(w)) {
                return w;
            }
        }
        return 0;
    }

    sendral::test::TempFolder m_temp{"vantora-qt-x11"};
    X11TestHost m_host;
};

// setParentWindow while a modal box of the interface shows: the shield leaves the former host
// window for the new one, and the focus the interface noted in the former host (a control of
// it, in the same top level as the new one) is forgotten: when the login dialog leaves, the
// focus goes to the new host window.
TEST_F(VantoraQtHostX11, AnotherHostWindowTakesTheShieldAndNothingOfTheFormerStays) {
    const xcb_window_t control = m_host.createChildWindow(m_host.window(), 800, 600, 80, 40);
    const xcb_window_t second = m_host.createChildWindow(m_host.window(), 0, 0, 700, 500);
    ASSERT_TRUE(control != 0 && second != 0);
    m_host.setFocus(control);
    ASSERT_EQ(m_host.focus(), control);

    QWinWidget embedding(asHwnd(m_host.window()));
    embedding.show();
    auto* login = embedding.findChild<QDialog*>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(m_host.runUntil([&] { return login->isVisible(); }));
    QDialog box(login);
    box.setModal(true);
    box.show();
    ASSERT_TRUE(m_host.runUntil([&] { return shieldOver(m_host.window()) != 0; }));

    embedding.setParentWindow(asHwnd(second));
    EXPECT_TRUE(m_host.runUntil([&] {
        return m_host.parentOf(static_cast<xcb_window_t>(embedding.winId())) == second &&
               shieldOver(second) != 0;
    }));
    EXPECT_EQ(shieldOver(m_host.window()), 0u);

    box.hide();
    EXPECT_TRUE(m_host.runUntil([&] { return shieldOver(second) == 0; }));
    EXPECT_EQ(shieldOver(m_host.window()), 0u);
    login->hide();
    EXPECT_TRUE(m_host.runUntil([&] { return m_host.focus() == second; }))
        << "focus on " << m_host.focus() << ", the former host's control is " << control;
}

// The host ends the interface while a drag that started in it runs its loop (a timer of the
// host's fires inside that loop): the drag ends, its source and the drag outlive the loop that
// still uses them, and the interface goes once the loop has returned.
TEST_F(VantoraQtHostX11, TheHostEndingTheInterfaceUnderADragIsSafe) {
    ASSERT_EQ(ShowDialog(asHwnd(m_host.window())), 0);
    QDialog* login = nullptr;
    ASSERT_TRUE(m_host.runUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("CLoginDlg") && w->isVisible()) {
                login = static_cast<QDialog*>(w);
            }
        }
        return login != nullptr;
    }));
    QPointer<QWidget> embedding = login->parentWidget();
    QPointer<QLineEdit> source = login->findChild<QLineEdit*>();
    ASSERT_TRUE(embedding && source);
    QPointer<QDrag> drag = new QDrag(source);
    drag->setMimeData(new QMimeData);
    int result = -2;
    bool sourceInLoop = false;
    QTimer::singleShot(0, [&] {
        result = DestroyDialog();
        sourceInLoop = !source.isNull();
        // Ends a drag the library would leave running, so that the loop returns either way.
        QTimer::singleShot(0, [] { QDrag::cancel(); });
    });
    EXPECT_EQ(drag->exec(Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(sourceInLoop);
    EXPECT_TRUE(m_host.runUntil([&] { return !embedding && !source; }));
    EXPECT_EQ(resize(), -1);
    EXPECT_EQ(DestroyDialog(), 0);
}

// The host destroys the window the interface is in while the interface paints without a pause
// (as a playing video does): what Qt draws from then on finds a window, so no X error comes, and
// the interface goes as usual.
TEST_F(VantoraQtHostX11, TheHostDestroyingItsWindowWhileTheInterfacePaintsRaisesNoXError) {
    sendral::test::StderrCapture errors(m_temp.File("stderr.txt"));
    xcb_window_t outer = 0;
    const xcb_window_t nested = m_host.createNestedWindow(600, 400, &outer);
    ASSERT_NE(nested, 0u);
    auto embedding = std::make_unique<QWinWidget>(asHwnd(nested));
    embedding->show();
    // A part of the interface that asks to be drawn again at every turn of the host's loop; a
    // drawing is due when the host destroys its window.
    int paints = 0;
    auto* picture = new PaintCounter(embedding.get(), &paints);
    picture->setGeometry(0, 0, 300, 200);
    picture->show();
    const auto paintedAgain = [&](int count) {
        return m_host.runUntil([&] {
            picture->update();
            return paints > count;
        });
    };
    ASSERT_TRUE(paintedAgain(3));

    picture->update();
    m_host.destroyOther(outer);
    EXPECT_TRUE(paintedAgain(paints + 20));
    embedding.reset();
    m_host.settle();
    EXPECT_EQ(m_host.errors(), 0);
    const std::string text = errors.restore();
    EXPECT_EQ(text.find("XCB error"), std::string::npos) << text;
}

// The login dialog this embedding window shows, once it is shown; null when none comes.
QDialog* shownLoginOf(X11TestHost& host, QWinWidget& embedding) {
    QDialog* login = nullptr;
    host.runUntil([&] {
        for (QDialog* d : embedding.findChildren<QDialog*>()) {
            login = d->inherits("CLoginDlg") && d->isVisible() ? d : login;
        }
        return login != nullptr;
    });
    return login;
}

// Two embedding windows the host makes with the class share the controller: destroying one
// leaves it to the other, whose login then goes through and shows its main window.
TEST_F(VantoraQtHostX11, TwoEmbeddingWindowsOneDestroyedTheOtherLogsIn) {
    CSimPlatform platform{SimPlatformOptions{}};
    ASSERT_TRUE(platform.Start());
    auto first = std::make_unique<QWinWidget>(asHwnd(m_host.window()));
    first->show();
    QWinWidget second(nullptr);
    second.show();
    ASSERT_NE(shownLoginOf(m_host, *first), nullptr);
    first.reset();
    QDialog* login = shownLoginOf(m_host, second);
    ASSERT_NE(login, nullptr);
    sendral::test::typeLogin(m_host, static_cast<xcb_window_t>(login->winId()),
                             platform.Cms().Port());
    EXPECT_TRUE(m_host.runUntil([&] {
        for (QWidget* w : second.findChildren<QWidget*>()) {
            if (w->inherits("CMainWindow") && w->isVisible()) {
                return true;
            }
        }
        return false;
    })) << "no main window after the login";
    EXPECT_EQ(platform.Cms().Log().Count(CYQOP_cuLogin), 1u);
    EXPECT_FALSE(login->isVisible());
}

// Whether the embedding window shows its main window (it has logged in).
bool showsMainWindow(QWinWidget& embedding) {
    for (QWidget* w : embedding.findChildren<QWidget*>()) {
        if (w->inherits("CMainWindow") && w->isVisible()) {
            return true;
        }
    }
    return false;
}

// The window that logged in goes while a second one shows its login dialog: nothing shows the
// session any more, so the platform hears its log-out; the second window then logs in afresh.
TEST_F(VantoraQtHostX11, TheLoggedInWindowDeletedWhileASecondStaysLogsOut) {
    CSimPlatform platform{SimPlatformOptions{}};
    ASSERT_TRUE(platform.Start());
    const auto count = [&](int operation) { return platform.Cms().Log().Count(operation); };
    auto first = std::make_unique<QWinWidget>(asHwnd(m_host.window()));
    first->show();
    QWinWidget second(nullptr);
    second.show();
    QDialog* login = shownLoginOf(m_host, *first);
    ASSERT_NE(login, nullptr);
    sendral::test::typeLogin(m_host, static_cast<xcb_window_t>(login->winId()),
                             platform.Cms().Port());
    ASSERT_TRUE(m_host.runUntil([&] { return showsMainWindow(*first); }));
    EXPECT_EQ(count(CYQOP_cuLogout), 0u);

    first.reset();
    EXPECT_TRUE(m_host.runUntil([&] { return count(CYQOP_cuLogout) == 1; }));
    login = shownLoginOf(m_host, second);
    ASSERT_NE(login, nullptr);
    sendral::test::typeLogin(m_host, static_cast<xcb_window_t>(login->winId()),
                             platform.Cms().Port());
    EXPECT_TRUE(m_host.runUntil([&] { return showsMainWindow(second); }));
    EXPECT_EQ(count(CYQOP_cuLogin), 2u);
    EXPECT_EQ(count(CYQOP_cuLogout), 1u);
}

}  // namespace
