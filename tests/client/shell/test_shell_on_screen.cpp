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

// The platform drops the link and refuses the re-login: the main window's top bar says so on the
// screen, in the title too, until a re-login is taken and the words go.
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
    EXPECT_LT(words.bottom(), onScreen(w->topBar()).bottom() + 1) << "in the top bar";
    EXPECT_GE(QFontMetrics(state->font()).horizontalAdvance(state->text()), 20);
    EXPECT_LE(QFontMetrics(state->font()).horizontalAdvance(state->text()), words.width())
        << "the whole text fits";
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
