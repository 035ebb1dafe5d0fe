#pragma once
// The live monitor page as the operator meets it: the controller logged in to the simulated
// platform through the real SDK, the page built and shown, and the ways a person reaches it
// (rows of the device tree, windows of the wall, the tool bar's buttons).

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <memory>

#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/ItemRoles.h"
#include "client/live/DeviceTree.h"
#include "client/live/DisplayBox.h"
#include "client/live/MonitorPanel.h"
#include "client/wall/MonitorToolBar.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/DeviceTreeView.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "tests/client/controller/LiveFixture.h"
#include "tests/support/QtWaitUntil.h"

class LivePageTest : public LiveFixture {
protected:
    void TearDown() override {
        m_page.reset();
        CPlayWndManager* registry = CPlayWndManager::instance();
        registry->runningPlanState = 0;
        registry->activeWindow = nullptr;
        registry->liveSoundWindow = nullptr;
        LiveFixture::TearDown();
    }

    void configureCms(SimCmsConfig& config) override {
        for (const char* camera : {"car-1$0", "car-1$1", "ipc-1$0", "van-1$0", "van-1$1", "off-1$0",
                                   "off-1$1", "mp4-1$0", "mp4-1$1"}) {
            config.videoUrls[camera] = m_media.Url("/live/cam");
        }
        config.videoToken = kVideoToken;
        config.deviceStatus["off-1"] = 0;
    }

    // All (1) holds North (2: car with two cameras, a single-node camera), South (3: van whose
    // second camera may not be watched live, and an offline recorder) and a recorder of maker 2.
    std::string organisationText() const override {
        const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
        return orgtext::organization(orgtext::department(
            1, "All",
            orgtext::department(
                2, "North",
                orgtext::device("car-1", "car", 2, rights, {{1, "front"}, {2, "rear"}}) +
                    orgtext::device("ipc-1", "ipc", 1, rights, {{1, "lens"}})) +
                orgtext::department(
                    3, "South",
                    orgtext::device("van-1", "van", 2, "9001:1$9002:1,2", {{1, "x"}, {2, "y"}}) +
                        orgtext::device("off-1", "off", 2, rights, {{1, "a"}, {2, "b"}})) +
                orgtext::device("mp4-1", "mp4", 2, rights, {{1, "m"}, {2, "n"}}, 0, 1, 2)));
    }

    // Logged in, the page built and shown.
    CMonitorPanel* openPage(QSize size = QSize(1100, 760)) {
        m_client = loggedIn();
        m_page = std::make_unique<CMonitorPanel>();
        m_page->resize(size);
        m_page->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_page.get()));
        // The device tree reads the monitor scheme (the tour menu) from the server.
        EXPECT_TRUE(sendral::test::QtWaitUntil(
            [&] { return !m_client->documents()->monitorSchemeCallRunning(); }));
        return m_page.get();
    }

    CDeviceTree* tree() const { return m_page->deviceTree(); }
    CDisplayBox* box() const { return m_page->displayBox(); }
    CVideoWnd* wall() const { return box()->wall(); }
    CMyFilterTreeView* view() const { return tree()->treeView(); }
    HWND window(int index) const { return static_cast<HWND>(wall()->GetWndHandle(index)); }
    CPlayWndInfo* recordAt(int index) const {
        return CPlayWndManager::instance()->getWndInfo(window(index));
    }

    // The shown row of that id (searched through every row of the view's model), or invalid.
    QModelIndex row(const QString& id, const QModelIndex& parent = QModelIndex()) const {
        QAbstractItemModel* model = view()->model();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            if (index.data(itemrole::NodeId).toString() == id) {
                return index;
            }
            const QModelIndex below = row(id, index);
            if (below.isValid()) {
                return below;
            }
        }
        return QModelIndex();
    }
    // Number of rows shown (expanded or not).
    int shownRows(const QModelIndex& parent = QModelIndex()) const {
        QAbstractItemModel* model = view()->model();
        int n = model->rowCount(parent);
        for (int r = 0; r < model->rowCount(parent); ++r) {
            n += shownRows(model->index(r, 0, parent));
        }
        return n;
    }

    QPoint centreOf(const QModelIndex& index) {
        view()->scrollTo(index);
        return view()->visualRect(index).center();
    }
    void clickRow(const QString& id) {
        const QModelIndex index = row(id);
        ASSERT_TRUE(index.isValid()) << id.toStdString();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(index));
    }
    void doubleClickRow(const QString& id) {
        const QModelIndex index = row(id);
        ASSERT_TRUE(index.isValid()) << id.toStdString();
        const QPoint at = centreOf(index);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The context menu of the row: "text[ ticked][ off]" per entry ("-" a separator).
    QStringList treeMenu(const QString& id) {
        const QModelIndex index = row(id);
        EXPECT_TRUE(index.isValid()) << id.toStdString();
        view()->setCurrentIndex(index);
        return describe(tree()->contextMenu(index).get());
    }
    static QStringList describe(QMenu* menu) {
        QStringList entries;
        if (!menu) {
            return entries;
        }
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                entries << QStringLiteral("-");
                continue;
            }
            QString text =
                action->menu() ? QStringLiteral(">") + action->menu()->title() : action->text();
            if (action->isCheckable() && action->isChecked()) {
                text += QStringLiteral(" ticked");
            }
            if (!action->isEnabled()) {
                text += QStringLiteral(" off");
            }
            entries << text;
        }
        return entries;
    }

    // A left click on the window, as a person makes it active.
    void clickWindow(int index) {
        QWidget* frame = wall()->GetWidget(window(index))->renderFrame();
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, frame->rect().center());
    }
    // The page open with SingleMulty on and car-1-1 playing its sub stream in windows 0 and 1.
    bool playSubStreamInTwoWindows() {
        openPage();
        m_client->localSettings()->singleMulty = true;
        wall()->SetActiveWnd(window(0), true);
        box()->onOpenVideo(QStringLiteral("car-1-1"), 2);
        box()->onOpenVideo(QStringLiteral("car-1-1"), 2);
        return sendral::test::QtWaitUntil(
            [&] { return recordAt(0)->playing == 1 && recordAt(1)->playing == 1; });
    }
    // The page open with SingleMulty on, a second page of four windows, and car-1-1 playing its
    // sub stream in window 0 (page 0) and window 4 (page 1).
    bool playSubStreamOnTwoPages() {
        openPage();
        m_client->localSettings()->singleMulty = true;
        if (!wall()->SetShowWndNum(4, 1, true)) {
            return false;
        }
        for (int index : {0, 4}) {
            wall()->SetActiveWnd(window(index), true);
            box()->onOpenVideo(QStringLiteral("car-1-1"), 2);
        }
        return sendral::test::QtWaitUntil(
            [&] { return recordAt(0)->playing == 1 && recordAt(4)->playing == 1; });
    }
    // A double click on the window, as a person enlarges it or gives it back to its page.
    void doubleClickWindow(int index) {
        QWidget* frame = wall()->GetWidget(window(index))->renderFrame();
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, frame->rect().center());
        QTest::mouseDClick(frame, Qt::LeftButton, Qt::NoModifier, frame->rect().center());
    }
    // Whether the window shows pictures of the clip (painted after `since` pictures).
    bool showsVideo(int index, long since = 0) const {
        CVideoWidget* widget = wall()->GetWidget(window(index));
        return widget && widget->renderFrame()->paintedPictures() > since &&
               !widget->renderFrame()->currentPicture().isNull();
    }
    bool waitVideo(int index) {
        return sendral::test::QtWaitUntil([&] { return showsVideo(index); });
    }
    // Channel ids of the first windows, "" where nothing plays.
    QStringList playing(int count) const {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            CPlayWndInfo* r = CPlayWndManager::instance()->liveWindows().value(window(i));
            ids << (r && r->playHandle ? r->channelId : QString());
        }
        return ids;
    }
    bool waitPlaying(const QStringList& ids) {
        return sendral::test::QtWaitUntil([&] { return playing(ids.size()) == ids; });
    }
    QAbstractButton* countButton(int count) const {
        return box()->toolBar()->countGroup()->button(count);
    }

    CClient* m_client = nullptr;
    std::unique_ptr<CMonitorPanel> m_page;
};

// The live page with PTZ requests read back from the simulated DMS.
class LivePagePtzTest : public LivePageTest {
protected:
    void SetUp() override {
        LivePageTest::SetUp();
        Timeouts().ptzRepeatMs = 20;  // a held movement repeats quickly
    }
    void TearDown() override {
        LivePageTest::TearDown();
        Timeouts() = SdkTimeouts{};
    }
    // The PTZ requests the DMS received, in order: "direct/step/channel@device" (a move's code
    // on the wire is the panel's command + 1).
    QStringList ptzSent() const {
        QStringList out;
        for (const SimRecord& r : m_platform->Dms().Log().OfOperation(CYQOP_cuPtz)) {
            const auto* ptz = r.As<CYQCUPtzRequest>();
            out << QStringLiteral("%1/%2/%3@%4")
                       .arg(ptz->direct)
                       .arg(ptz->step)
                       .arg(ptz->channelno)
                       .arg(QLatin1String(ptz->id));
        }
        return out;
    }
    bool waitSent(const QString& request, int times) {
        return sendral::test::QtWaitUntil([&] { return ptzSent().count(request) >= times; });
    }
};
