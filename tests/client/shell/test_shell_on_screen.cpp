// The login dialog and the main window after the login on a real X server (Xvfb), through the
// real SDK against the simulated platform, read back from the screen and checked for structure:
// sizes, texts of the language file, the selected tab, the four windows of the live wall with
// the active border, and no message box. The screenshots are kept as test artefacts.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedLayout>
#include <QToolButton>

#include "client/live/DeviceTree.h"
#include "client/live/DisplayBox.h"
#include "client/live/MonitorPanel.h"
#include "client/shell/MainTabBar.h"
#include "client/shell/MainWindow.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/DeviceTreeView.h"
#include "client/widgets/FloatingFrame.h"
#include "tests/client/shell/LoginFixture.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TextInk.h"

namespace {

using sendral::test::QtWaitUntil;

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QImage grab(const QWidget* w) {
    const QRect r = onScreen(w);
    return w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Distinct colours in a band of the picture: text or icons make more than a few.
int colours(const QImage& shot, const QRect& band) {
    QSet<QRgb> seen;
    for (int y = band.top(); y <= band.bottom(); y += 1) {
        for (int x = band.left(); x <= band.right(); x += 1) {
            seen.insert(shot.pixel(x, y));
        }
    }
    return seen.size();
}

QString shotFolder() {
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    return folder;
}

class ShellOnScreenTest : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        // Pictures are compared across machines with Debian's DejaVu fonts.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    }
    void TearDown() override {
        m_window.reset();
        LoginFixture::TearDown();
    }
    std::unique_ptr<CMainWindow> m_window;
};

TEST_F(ShellOnScreenTest, LoginDialogThenMainWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));

    CLoginDlg* dialog = openDialog();
    dialog->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return dialog->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    QImage shot;
    ASSERT_TRUE(QtWaitUntil([&] {
        shot = grab(dialog);
        return colours(shot, QRect(QPoint(0, 0), form()->loginBtn->geometry().bottomRight())) > 8;
    }));
    EXPECT_TRUE(shot.save(shotFolder() + "/login_dialog.png"));
    EXPECT_EQ(shot.size(), QSize(450, 366));
    EXPECT_EQ(form()->loginBtn->text(), text("Login.OK"));
    EXPECT_EQ(onScreen(form()->loginBtn).size(), QSize(380, 42));
    for (QLineEdit* edit :
         {form()->servaddrLE, form()->portLE, form()->usernameLE, form()->passwordLE}) {
        EXPECT_EQ(onScreen(edit).size(), QSize(340, 36)) << edit->objectName().toStdString();
        EXPECT_GT(colours(shot, edit->geometry().adjusted(2, 2, -2, -2)), 2)
            << "placeholder text drawn in " << edit->objectName().toStdString();
    }
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    typeAll(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"), QStringLiteral("admin"));
    pressEnter();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_TRUE(QtWaitUntil([&] { return !dialog->isVisible(); }));

    m_window = std::make_unique<CMainWindow>(nullptr);
    CMainWindow* w = m_window.get();
    w->show();
    ASSERT_TRUE(sendral::test::WaitExposed(w));
    w->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return w->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    CVideoWnd* wall = w->monitorPanel()->displayBox()->wall();
    ASSERT_EQ(w->monitorPanel()->getWndCount(), 4);
    CVideoWidget* first = wall->GetWidget(wall->GetWndHandle(0));
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first->renderFrame(), Qt::LeftButton, Qt::NoModifier,
                      first->renderFrame()->rect().center());
    const QColor border = CVideoWidget::activeBorderColor();
    const bool drawn = QtWaitUntil([&] {
        shot = grab(w);
        const QRect active = onScreen(first);
        return shot.pixelColor(active.left(), active.center().y()) == border;
    });
    EXPECT_TRUE(shot.save(shotFolder() + "/main_window.png"));
    ASSERT_TRUE(drawn);

    EXPECT_EQ(shot.size(), QSize(990, 700));
    // The four fixed tabs with their texts and icons, the live tab selected.
    CMainTabBar* bar = w->tabBar();
    EXPECT_EQ(bar->currentId(), 0);
    EXPECT_TRUE(bar->tab(0)->tabButton()->isChecked());
    const char* keys[] = {"ViewCtrl.RealPlay", "ViewCtrl.Playback", "ViewCtrl.EMap",
                          "ViewCtrl.ControlPanel"};
    for (int id = 0; id < 4; ++id) {
        QToolButton* tab = bar->tab(id)->tabButton();
        EXPECT_EQ(tab->text(), text(keys[id])) << id;
        const QRect r = onScreen(tab);
        EXPECT_LT(r.bottom(), 95) << id;
        EXPECT_GT(colours(shot, r.adjusted(2, 2, -2, -2)), 8) << "icon and text of tab " << id;
    }
    // Four windows of one size in two rows of two below the top bar.
    const QRect one = onScreen(first);
    EXPECT_GT(one.top(), onScreen(w->topBar()).bottom() - 1);
    for (int i = 1; i < 4; ++i) {
        const QRect r = onScreen(wall->GetWidget(wall->GetWndHandle(i)));
        EXPECT_EQ(r.size(), one.size()) << i;
        EXPECT_NEAR(r.x(), one.x() + (i % 2) * one.width(), 3) << i;
        EXPECT_NEAR(r.y(), one.y() + (i / 2) * one.height(), 3) << i;
        EXPECT_NE(shot.pixelColor(r.left(), r.center().y()), border) << i;
    }
    // The tree of the live page lists the organisation.
    EXPECT_TRUE(QtWaitUntil(
        [&] { return w->monitorPanel()->deviceTree()->treeView()->model()->rowCount() > 0; }));
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Whether a text is drawn whole on one line inside a widget of the picture: its ink lies inside
// the widget, off its edges, and is as wide as the whole text's (a cut text's "…" is narrower).
::testing::AssertionResult drawnWhole(const QImage& shot, const QRect& widget, const QFont& font,
                                      const QString& text) {
    const QRect ink = sendral::test::inkBounds(shot, widget);
    const QRect whole = sendral::test::wholeTextInk(font, text);
    if (ink.isEmpty() || !widget.adjusted(1, 1, -1, -1).contains(ink) ||
        qAbs(ink.width() - whole.width()) > 4) {
        return ::testing::AssertionFailure()
               << "\"" << text.toStdString() << "\" drawn " << ink.width() << " wide at x "
               << ink.x() - widget.x() << " in a widget " << widget.width() << " wide; whole it is "
               << whole.width() << " wide";
    }
    return ::testing::AssertionSuccess();
}

// The platform drops the link and refuses the re-login while the control panel's four pages are
// open beside the four fixed tabs: the main window says so on the screen, on a line of its own
// under the top bar and whole, in the title too, until a re-login is taken and the words go. The
// fixed tabs keep their whole titles.
TEST_F(ShellOnScreenTest, TheLostLinkOnTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    CLoginDlg* dialog = openDialog();
    typeAll(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"), QStringLiteral("admin"));
    pressEnter();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    m_window = std::make_unique<CMainWindow>(nullptr);
    CMainWindow* w = m_window.get();
    w->show();
    ASSERT_TRUE(sendral::test::WaitExposed(w));
    w->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return w->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    QLabel* state = w->linkStateLabel();
    EXPECT_FALSE(state->isVisible());
    for (const char* key : {"Title.LocalConfig", "Title.Decoder", "Title.Tour", "Title.AlarmSet"}) {
        auto* page = new QWidget;  // the window's once added
        w->addPanel(text(key), page);
        w->setCurrentPanel(page);
    }
    ASSERT_TRUE(QtWaitUntil([&] { return w->tabBar()->shownOrder().size() == 8; }));

    m_platform->Cms().RefuseNext(CYQOP_cuLogin, kSimLoginRefused, -1);
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return state->text() == text("Tip.ReLogin refused"); }));
    QImage shot;
    const bool drawn = QtWaitUntil([&] {
        shot = grab(w);
        const QRect r = onScreen(state);
        return state->isVisible() && r.width() > 20 && colours(shot, r) > 8;
    });
    EXPECT_TRUE(shot.save(shotFolder() + "/link_lost.png"));
    ASSERT_TRUE(drawn) << "the link state's words on the top bar";
    const QRect words = onScreen(state);
    EXPECT_GE(words.top(), onScreen(w->topBar()).bottom()) << "under the top bar";
    EXPECT_LE(words.bottom(), onScreen(w->monitorPanel()).top()) << "over the live page";
    EXPECT_TRUE(drawnWhole(shot, words, state->font(), state->text()));
    // The fixed tabs' titles under their icons (in the upper third).
    for (int id = 0; id < 4; ++id) {
        const CMainTabButton* tab = w->tabBar()->tab(id)->tabButton();
        const QRect r = onScreen(tab);
        const QRect title = r.adjusted(0, r.height() / 3, 0, 0);
        EXPECT_TRUE(drawnWhole(shot, title, tab->font(), tab->text())) << "tab " << id;
    }
    EXPECT_TRUE(w->windowTitle().endsWith(text("Tip.ReLogin refused")));
    const QImage band = shot.copy(words);

    m_platform->Cms().RefuseNext(CYQOP_cuLogin, 0, 1);  // the next re-login is taken
    ASSERT_TRUE(QtWaitUntil([&] { return !state->isVisible(); }));
    EXPECT_EQ(w->windowTitle(), text("Top.Client"));
    QImage back;
    EXPECT_TRUE(QtWaitUntil([&] {
        back = grab(w);
        return back.copy(words) != band;
    })) << "the words are gone from the screen";
    EXPECT_TRUE(back.save(shotFolder() + "/link_back.png"));
}

}  // namespace
