// Geofences as the operator meets them on the live page: the fence list on its tab beside the
// device tree, the name dialog, the device assignment dialog, and the map page offscreen, all
// against the real SDK and the simulated platform's fences.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QWebFrame>
#include <QWebPage>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>

#include "client/controller/calls/ServerCalls.h"
#include "client/controller/gps/GpsTracks.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/WireText.h"
#include "client/map/FenceInfoManager.h"
#include "client/map/FenceList.h"
#include "client/map/GetFenceName.h"
#include "client/map/MapView.h"
#include "client/map/boundary/BoundaryInfoStore.h"
#include "client/map/bridge/GoogleMapView.h"
#include "client/widgets/TitleBar.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/CutRows.h"
#include "tests/support/HeldAnswers.h"

namespace {

// The map's script engine collects garbage with helper threads that its own thread waits for;
// on a loaded machine that wait can be long and would count as the GUI thread's sleep in the
// slow-server test. One marker keeps the collection on the thread that asks for it. Before
// main, so before the engine reads its options; a setting of the caller's own is kept.
__attribute__((constructor)) void collectOnOneThread() {
    setenv("JSC_numberOfGCMarkers", "1", 0);
}

using sendral::test::QtWaitUntil;

const char* const kRegion = "示例区";
const char* const kRegionText = "{(116.1,39.9)(116.2,39.9)(116.2,40.0)}{(117.0,40.1)(117.1,40.2)}";
const char* const kRoute = "示例线";
const QString kTimeout = QString::fromUtf8("获取围栏信息失败，服务器应答超时！");
const QString kReadFailed = QString::fromUtf8("获取围栏信息失败！");
const QString kChangeUnknown =
    QString::fromUtf8("服务器应答超时，围栏是否已添加或删除未知，请查看刷新后的围栏列表");

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Runs the action on the modal dialog of that class once it shows (the caller then opens it).
QComboBox* typeBox(QDialog* d) {
    return d->findChild<QComboBox*>(QStringLiteral("cmbType"));
}
QLineEdit* nameEdit(QDialog* d) {
    return d->findChild<QLineEdit*>(QStringLiteral("leName"));
}
QLabel* prompt(QDialog* d) {
    return d->findChild<QLabel*>(QStringLiteral("lbToolTip"));
}
QPushButton* button(QDialog* d, const char* name) {
    return d->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Types the text into the widget, one key a character (any script).
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

template <class Dialog>
void whenModal(std::function<void(Dialog*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

class FenceTest : public LivePageTest {
protected:
    void SetUp() override {
        LivePageTest::SetUp();
        CBoundaryInfoStore::release();
        m_previous = setModalBoxPresenter([this](const ModalBoxRequest& r) {
            m_boxes.append(r);
            return m_answer;
        });
        m_savedFenceWaitMs = Timeouts().fenceWaitMs;
        // The fence calls wait as long as every other wait of the tests.
        Timeouts().fenceWaitMs = sendral::test::WaitLimitMs();
    }
    void TearDown() override {
        Timeouts().fenceWaitMs = m_savedFenceWaitMs;
        m_platform->Cms().ReleaseAnswers();
        LivePageTest::TearDown();
        setModalBoxPresenter(m_previous);
        CBoundaryInfoStore::release();
    }

    // All (1) holds Fleet (4) with North (2: three devices) and South (3), and a recorder.
    std::string organisationText() const override {
        const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
        return orgtext::organization(orgtext::department(
            1, "All",
            orgtext::department(
                4, "Fleet",
                orgtext::department(
                    2, "North",
                    orgtext::device("car-1", "car", 2, rights, {{1, "front"}, {2, "rear"}}) +
                        orgtext::device("ipc-1", "ipc", 1, rights, {{1, "lens"}}) +
                        orgtext::device("van-1", "van", 2, rights, {{1, "x"}, {2, "y"}}))) +
                orgtext::department(
                    3, "South", orgtext::device("off-1", "off", 2, rights, {{1, "a"}, {2, "b"}})) +
                orgtext::device("mp4-1", "mp4", 2, rights, {{1, "m"}, {2, "n"}}, 0, 1, 2)));
    }

    uint32_t addSimFence(uint32_t id, const char* name, uint32_t type, const char* data,
                         std::vector<std::string> devices = {}) {
        m_platform->Cms().NumberFencesFrom(id);
        SimFence fence;
        fence.name = toGb18030(u(name)).toStdString();
        fence.type = type;
        fence.data = data;
        fence.devices = std::move(devices);
        return m_platform->Cms().AddFence(fence);
    }

    // Waits until no server call runs: every answer asked for has come and was applied.
    static void settle() {
        EXPECT_TRUE(QtWaitUntil([] { return CServerCalls::runningCount() == 0; }));
    }
    // Refreshes the controller's fence cache and waits for it: the refresh's result.
    int refreshFences() {
        CGpsTracks* gps = CClient::instance()->gps();
        QSignalSpy refreshed(gps, &CGpsTracks::fencesRefreshed);
        gps->refreshFences();
        EXPECT_TRUE(QtWaitUntil([&] { return !refreshed.isEmpty(); }));
        return refreshed.isEmpty() ? INT_MIN : refreshed.first().at(0).toInt();
    }

    QStringList boxTexts() const {
        QStringList texts;
        for (const ModalBoxRequest& r : m_boxes) {
            EXPECT_EQ(r.title, u("提示"));
            EXPECT_EQ(r.kind, ModalBoxKind::Warning);
            texts << r.text;
        }
        return texts;
    }

    QList<ModalBoxRequest> m_boxes;
    ModalBoxButton m_answer = ModalBoxButton::Ok;  // what every box answers
    ModalBoxPresenter m_previous;
    int m_savedFenceWaitMs = 0;
};

// ---- The device assignment dialog ----

class FenceAssignmentTest : public FenceTest {
protected:
    void SetUp() override {
        FenceTest::SetUp();
        m_client = loggedIn();
        m_fence = addSimFence(500, "Ring", 0, "{(1,2)(3,4)(5,6)}", {"car-1", "ipc-1"});
        ASSERT_EQ(refreshFences(), 0);
        m_dialog = std::make_unique<CFenceInfoManager>();
        openFence(m_fence);
        m_dialog->show();
        ASSERT_TRUE(sendral::test::WaitExposed(m_dialog.get()));
    }
    void TearDown() override {
        m_dialog.reset();
        FenceTest::TearDown();
    }

    QStandardItem* item(const QString& id, QStandardItem* parent = nullptr) const {
        QStandardItem* root = parent ? parent : m_dialog->model()->invisibleRootItem();
        for (int r = 0; r < root->rowCount(); ++r) {
            QStandardItem* child = root->child(r);
            if (child->data(itemrole::NodeId).toString() == id) {
                return child;
            }
            if (QStandardItem* below = item(id, child)) {
                return below;
            }
        }
        return nullptr;
    }
    Qt::CheckState state(const char* id) const { return item(u(id))->checkState(); }
    // Clicks the row's check box as the operator does.
    void tick(const char* id) {
        QTreeView* view = m_dialog->treeView();
        const QModelIndex index = item(u(id))->index();
        view->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Builds the dialog for the fence and waits for the server's record.
    void openFence(uint32_t id) {
        m_dialog->setFence(id);
        EXPECT_TRUE(QtWaitUntil([&] { return !m_dialog->working(); }));
    }
    // Clicks OK and waits for the save's answer (the dialog may go under its box).
    void clickOk() {
        QTest::mouseClick(m_dialog->findChild<QPushButton*>(QStringLiteral("btnOk")),
                          Qt::LeftButton);
        EXPECT_TRUE(QtWaitUntil([&] { return !m_dialog || !m_dialog->working(); }));
    }
    std::vector<std::string> simDevices() { return m_platform->Cms().Fences()[m_fence].devices; }
    QStringList cachedDevices() {
        FenceInfo info;
        m_client->getFenceInfo(m_fence, info);
        return info.devices;
    }

    CClient* m_client = nullptr;
    uint32_t m_fence = 0;
    std::unique_ptr<CFenceInfoManager> m_dialog;
};

// Two vehicles of one department named alike but for their ends.
class FenceAssignmentLongNamesTest : public FenceAssignmentTest {
protected:
    std::string organisationText() const override {
        std::string text = FenceAssignmentTest::organisationText();
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"car", "1001"},
                                       std::pair<std::string, std::string>{"van", "1002"}}) {
            const std::string title = "title=\"" + from + "\"";
            text.replace(text.find(title), title.size(),
                         "title=\"Harbour Road depot bus number " + to + "\"");
        }
        return text;
    }
};

// In the dialog's device list, too narrow for the two names, each is cut in its middle and the
// two read apart.
TEST_F(FenceAssignmentLongNamesTest, CutVehicleNamesReadApart) {
    tick("van-1");  // both in the fence, so that their rows differ by their names alone
    ASSERT_EQ(state("van-1"), Qt::Checked);
    m_dialog->treeView()->expandAll();
    m_dialog->treeView()->clearSelection();
    EXPECT_TRUE(sendral::test::cutNamesReadApart(m_dialog->treeView(), item(u("car-1"))->index(),
                                                 item(u("van-1"))->index()));
}

TEST_F(FenceAssignmentTest, DepartmentsFollowTheirDevicesAndTopRowsCannotBeTicked) {
    EXPECT_EQ(m_dialog->model()->headerData(0, Qt::Horizontal).toString(), u("设备列表"));
    EXPECT_EQ(state("car-1"), Qt::Checked);
    EXPECT_EQ(state("ipc-1"), Qt::Checked);
    EXPECT_EQ(state("van-1"), Qt::Unchecked);
    EXPECT_EQ(state("2"), Qt::PartiallyChecked);
    EXPECT_EQ(state("4"), Qt::PartiallyChecked);
    EXPECT_EQ(state("3"), Qt::Unchecked);
    QStandardItem* top = item(QStringLiteral("1"));
    EXPECT_FALSE(top->isCheckable());
    EXPECT_FALSE(top->isUserTristate());
    EXPECT_FALSE(top->data(Qt::CheckStateRole).isValid());

    tick("van-1");
    EXPECT_EQ(state("van-1"), Qt::Checked);
    EXPECT_EQ(state("2"), Qt::Checked);
    EXPECT_EQ(state("4"), Qt::Checked);  // North is Fleet's only child
    EXPECT_FALSE(top->data(Qt::CheckStateRole).isValid());

    clickOk();
    EXPECT_TRUE(QtWaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    // Only devices, in tree order; no department id.
    EXPECT_EQ(simDevices(), (std::vector<std::string>{"car-1", "ipc-1", "van-1"}));
    EXPECT_EQ(cachedDevices(), (QStringList{"car-1", "ipc-1", "van-1"}));
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(FenceAssignmentTest, ClearingADepartmentClearsEveryDeviceAndSavesAnEmptyList) {
    item(QStringLiteral("4"))->setCheckState(Qt::Unchecked);
    EXPECT_EQ(state("2"), Qt::Unchecked);
    EXPECT_EQ(state("car-1"), Qt::Unchecked);
    EXPECT_EQ(state("ipc-1"), Qt::Unchecked);
    clickOk();
    EXPECT_TRUE(QtWaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_TRUE(simDevices().empty());
    EXPECT_TRUE(cachedDevices().isEmpty());
}

// The server's record holds 200 ids of 31 bytes: more, or longer, is refused before anything is
// sent, and the dialog stays open; the limits themselves are sent whole.
TEST_F(FenceAssignmentTest, TicksTheRecordCannotHoldAreRefusedWithTheDialogOpen) {
    struct Row {
        const char* what;
        int devices;
        int idBytes;
        bool refused;
    } rows[] = {
        {"201 devices", 201, 8, true},
        {"an id of 32 bytes", 1, 32, true},
        {"200 devices of 31 bytes", 200, 31, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        m_boxes.clear();
        openFence(m_fence);
        m_dialog->show();
        QStandardItem* south = item(QStringLiteral("3"));
        for (int i = 0; i < r.devices; ++i) {
            QString id = QStringLiteral("d%1-").arg(i);
            id += QString(r.idBytes - id.size(), QLatin1Char('x'));
            auto* device = new QStandardItem(id);
            device->setData(id, itemrole::NodeId);
            device->setData(nodetype::Device, itemrole::NodeType);
            device->setCheckable(true);
            south->appendRow(device);
            device->setCheckState(Qt::Checked);
        }
        item(QStringLiteral("2"))->setCheckState(Qt::Unchecked);
        const std::vector<std::string> before = simDevices();
        clickOk();
        if (r.refused) {
            EXPECT_EQ(boxTexts(), QStringList{u("关联设备超过200个或设备编号过长，无法保存")});
            EXPECT_TRUE(m_dialog->isVisible());
            EXPECT_EQ(simDevices(), before);
        } else {
            EXPECT_TRUE(m_boxes.isEmpty());
            EXPECT_TRUE(QtWaitUntil([&] { return !m_dialog->isVisible(); }));
            EXPECT_EQ(simDevices().size(), 200u);
            EXPECT_EQ(simDevices().back().size(), 31u);
        }
    }
}

TEST_F(FenceAssignmentTest, ASaveTheServerRefusesKeepsTheDialogAndTheCache) {
    tick("van-1");
    m_platform->Cms().RefuseNext(CYQOP_cuSetFenceInfo, 500);
    clickOk();
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_boxes.isEmpty());  // a refusal is silent
    EXPECT_EQ(cachedDevices(), (QStringList{"car-1", "ipc-1"}));
    EXPECT_EQ(simDevices(), (std::vector<std::string>{"car-1", "ipc-1"}));

    // An answer that comes too late says so, and the dialog stays.
    Timeouts().fenceWaitMs = 50;
    m_platform->Cms().DelayAnswers(CYQOP_cuSetFenceInfo, CSimServer::kHoldForever);
    clickOk();
    EXPECT_EQ(boxTexts(), QStringList{kTimeout});
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(cachedDevices(), (QStringList{"car-1", "ipc-1"}));
}

// A fence may be linked to devices outside this operator's organisation: OK keeps those links
// with nothing changed, and after a row is cleared drops only that row's device.
TEST_F(FenceAssignmentTest, ALinkToADeviceOutsideTheTreeIsKeptAfterOk) {
    const uint32_t shared =
        addSimFence(600, "Shared", 0, "{(1,2)(3,4)(5,6)}", {"ghost-9", "car-1"});
    ASSERT_EQ(refreshFences(), 0);
    const auto linked = [&] { return m_platform->Cms().Fences()[shared].devices; };
    openFence(shared);
    EXPECT_EQ(state("car-1"), Qt::Checked);
    clickOk();
    ASSERT_TRUE(QtWaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_EQ(linked(), (std::vector<std::string>{"ghost-9", "car-1"}));  // nothing to write

    openFence(shared);
    m_dialog->show();
    ASSERT_TRUE(sendral::test::WaitExposed(m_dialog.get()));
    tick("car-1");
    ASSERT_EQ(state("car-1"), Qt::Unchecked);
    clickOk();
    ASSERT_TRUE(QtWaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_EQ(linked(), std::vector<std::string>{"ghost-9"});
    FenceInfo cached;
    m_client->getFenceInfo(shared, cached);
    EXPECT_EQ(cached.devices, QStringList{"ghost-9"});
    EXPECT_TRUE(m_boxes.isEmpty());
}

// Another operator links a device after this client read its fences: the dialog shows that
// link, OK with nothing changed writes nothing, and a change made over a record that changed
// again meanwhile writes nothing, says so and offers the server's links.
TEST_F(FenceAssignmentTest, ALinkAnotherClientAddedSurvivesOk) {
    ASSERT_TRUE(m_platform->Cms().SetFenceDevices(m_fence, {"car-1", "ipc-1", "van-1"}));
    openFence(m_fence);
    EXPECT_EQ(state("van-1"), Qt::Checked);
    const size_t writes = m_platform->Cms().Log().Count(CYQOP_cuSetFenceInfo);
    clickOk();
    ASSERT_TRUE(QtWaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(simDevices(), (std::vector<std::string>{"car-1", "ipc-1", "van-1"}));
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuSetFenceInfo), writes);

    openFence(m_fence);
    m_dialog->show();
    ASSERT_TRUE(sendral::test::WaitExposed(m_dialog.get()));
    ASSERT_TRUE(m_platform->Cms().SetFenceDevices(m_fence, {"car-1", "ipc-1", "van-1", "mp4-1"}));
    tick("ipc-1");
    m_answer = ModalBoxButton::No;
    clickOk();
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuSetFenceInfo), writes);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Question);
    EXPECT_EQ(m_boxes[0].text,
              uiText("Tip.Document changed elsewhere").arg(QStringLiteral("Ring")));
    EXPECT_EQ(state("ipc-1"), Qt::Unchecked);

    m_answer = ModalBoxButton::Yes;
    clickOk();
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuSetFenceInfo), writes);
    EXPECT_EQ(state("ipc-1"), Qt::Checked);
    EXPECT_EQ(state("mp4-1"), Qt::Checked);
    tick("ipc-1");
    clickOk();
    ASSERT_TRUE(QtWaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_EQ(simDevices(), (std::vector<std::string>{"car-1", "van-1", "mp4-1"}));
}

// The dialog may go while the question about links changed elsewhere is up (its fence list
// closes with the page): taking the server's links then touches nothing of it, and nothing is
// written.
TEST_F(FenceAssignmentTest, ADialogClosedUnderTheChangedQuestionIsLeftAlone) {
    ASSERT_TRUE(m_platform->Cms().SetFenceDevices(m_fence, {"car-1", "ipc-1", "van-1"}));
    tick("ipc-1");
    const size_t writes = m_platform->Cms().Log().Count(CYQOP_cuSetFenceInfo);
    setModalBoxPresenter([this](const ModalBoxRequest& r) {
        m_boxes.append(r);
        m_dialog.reset();
        return ModalBoxButton::Yes;
    });
    clickOk();
    EXPECT_EQ(m_dialog, nullptr);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Question);
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuSetFenceInfo), writes);
    EXPECT_EQ(simDevices(), (std::vector<std::string>{"car-1", "ipc-1", "van-1"}));
}

// The server is read and written off the GUI thread: the dialog opens at once with the cached
// record, takes the server's when it comes, shows that it works meanwhile and sends one save
// however often OK is pressed; a dialog gone before its save's answer is told nothing, while the
// cache takes what the server accepted.
TEST_F(FenceAssignmentTest, TheServerIsReadAndWrittenOffTheGuiThread) {
    ASSERT_TRUE(m_platform->Cms().SetFenceDevices(m_fence, {"car-1", "ipc-1", "van-1"}));
    m_platform->Cms().DelayAnswers(CYQOP_cuGetFenceInfo, CSimServer::kHoldForever);
    m_dialog->setFence(m_fence);
    EXPECT_TRUE(m_dialog->working());
    EXPECT_EQ(m_dialog->cursor().shape(), Qt::BusyCursor);
    EXPECT_FALSE(m_dialog->treeView()->isEnabled());
    EXPECT_EQ(state("van-1"), Qt::Unchecked);  // the cached record, until the server's comes
    m_platform->Cms().ReleaseAnswers(CYQOP_cuGetFenceInfo);
    ASSERT_TRUE(QtWaitUntil([&] { return !m_dialog->working(); }));
    EXPECT_EQ(state("van-1"), Qt::Checked);
    EXPECT_TRUE(m_dialog->treeView()->isEnabled());
    EXPECT_NE(m_dialog->cursor().shape(), Qt::BusyCursor);

    const size_t writes = m_platform->Cms().Log().Count(CYQOP_cuSetFenceInfo);
    tick("mp4-1");
    m_platform->Cms().DelayAnswers(CYQOP_cuSetFenceInfo, CSimServer::kHoldForever);
    auto* ok = m_dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil(
        [&] { return m_platform->Cms().Log().Count(CYQOP_cuSetFenceInfo) == writes + 1; }));
    EXPECT_TRUE(m_dialog->working());
    m_dialog->onOK();  // a second OK while the first runs
    QTest::mouseClick(ok, Qt::LeftButton);
    m_platform->Cms().ReleaseAnswers(CYQOP_cuSetFenceInfo);
    ASSERT_TRUE(QtWaitUntil([&] { return !m_dialog->isVisible(); }));
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    settle();
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuSetFenceInfo), writes + 1);
    EXPECT_EQ(simDevices(), (std::vector<std::string>{"car-1", "ipc-1", "van-1", "mp4-1"}));

    // Closed before the answer: no question, though the links changed elsewhere meanwhile, and
    // the cache holds the server's record.
    openFence(m_fence);
    m_dialog->show();
    ASSERT_TRUE(sendral::test::WaitExposed(m_dialog.get()));
    ASSERT_TRUE(m_platform->Cms().SetFenceDevices(m_fence, {"car-1"}));
    tick("ipc-1");
    const size_t reads = m_platform->Cms().Log().Count(CYQOP_cuGetFenceInfo);
    m_platform->Cms().DelayAnswers(CYQOP_cuGetFenceInfo, CSimServer::kHoldForever);
    QTest::mouseClick(m_dialog->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil(
        [&] { return m_platform->Cms().Log().Count(CYQOP_cuGetFenceInfo) == reads + 1; }));
    m_dialog.reset();
    m_platform->Cms().ReleaseAnswers(CYQOP_cuGetFenceInfo);
    settle();
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuSetFenceInfo), writes + 1);
    EXPECT_EQ(cachedDevices(), QStringList{"car-1"});
}

// ---- The fence list on the live page with the real map page ----

class FenceListTest : public FenceTest {
protected:
    // The page in map mode with the fence tab chosen (its first show refreshes it) and the map
    // page loaded.
    CFenceList* openFences() {
        CMonitorPanel* page = openPage();
        page->setupLayouts(CMonitorPanel::MapMode);
        EXPECT_EQ(page->tabBar()->count(), 2);
        EXPECT_EQ(page->tabBar()->tabText(1), u("围栏"));
        page->tabBar()->setCurrentIndex(1);
        EXPECT_TRUE(QtWaitUntil([&] { return page->fenceList()->isVisible(); }));
        EXPECT_TRUE(QtWaitUntil([&] { return page->mapView()->isReady(); }));
        EXPECT_TRUE(QtWaitUntil([&] { return page->fencesOnMap(); }));
        settle();
        return page->fenceList();
    }
    CMapView* map() const { return m_page->mapView(); }
    QVariant evaluate(const QString& script) {
        map()->webView()->flushCalls();
        return map()->webView()->page()->mainFrame()->evaluateJavaScript(script);
    }
    QJsonObject mapState() {
        return QJsonDocument::fromJson(evaluate(QStringLiteral("mapState()")).toString().toUtf8())
            .object();
    }
    // From now on the page records its calls of these functions in window.calls (emptied).
    void spyOnPage() {
        evaluate(QStringLiteral(
            "window.calls = [];"
            "if (!window.spied) { window.spied = true;"
            "['getBoundary', 'getPath', 'drawPolygon', 'pushPathPoint', 'removePolygon']"
            ".forEach(function (name) { var f = window[name];"
            "  window[name] = function () { calls.push([name].concat("
            "Array.prototype.slice.call(arguments))); return f.apply(this, arguments); }; }); }"));
    }
    QJsonArray pageCalls() {
        return QJsonDocument::fromJson(
                   evaluate(QStringLiteral("JSON.stringify(window.calls)")).toString().toUtf8())
            .array();
    }
    QStringList names(CFenceList* list) {
        QStringList found;
        for (int r = 0; r < list->list()->count(); ++r) {
            found << list->list()->item(r)->text();
        }
        return found;
    }
    // Adds a fence through the name dialog, as the operator does.
    void add(CFenceList* list, int type, const char* name) {
        startAdd(list, type, name);
        settle();
    }
    // The same, not waiting for the server's answers.
    void startAdd(CFenceList* list, int type, const char* name) {
        whenModal<CGetFenceName>([type, name](CGetFenceName* dialog) {
            typeBox(dialog)->setCurrentIndex(type);
            typeText(nameEdit(dialog), u(name));
            QTest::mouseClick(button(dialog, "btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
    }
    // Whether the row of that name shows that the last refresh could not read its fence.
    bool greyed(CFenceList* list, const QString& name) {
        const auto found = list->list()->findItems(name, Qt::MatchExactly);
        return found.size() == 1 && found.first()->font().italic();
    }
    void select(CFenceList* list, const QString& name) {
        const auto found = list->list()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {},
                          list->list()->visualItemRect(found.first()).center());
    }
    // The names the name field's list button shows, from the top of its list.
    static QStringList offeredPlaces(CGetFenceName* dialog) {
        QAction* action = dialog->placeListAction();
        if (!action->isVisible()) {
            return {};
        }
        clickAction(dialog, action);
        QAbstractItemView* popup = dialog->placeCompleter()->popup();
        EXPECT_TRUE(QtWaitUntil([&] { return popup->isVisible(); }));
        QStringList shown;
        for (int r = 0; r < popup->model()->rowCount(); ++r) {
            shown << popup->model()->index(r, 0).data().toString();
        }
        popup->hide();
        return shown;
    }
    // Opens the list and clicks the row of that name.
    static void pickPlace(CGetFenceName* dialog, const QString& name) {
        clickAction(dialog, dialog->placeListAction());
        QAbstractItemView* popup = dialog->placeCompleter()->popup();
        ASSERT_TRUE(QtWaitUntil([&] { return popup->isVisible(); }));
        const QModelIndexList rows = popup->model()->match(
            popup->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << name.toStdString();
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                          popup->visualRect(rows.first()).center());
    }
    // Clicks the button the name field shows for the action.
    static void clickAction(CGetFenceName* dialog, QAction* action) {
        for (QToolButton* button : nameEdit(dialog)->findChildren<QToolButton*>()) {
            if (button->defaultAction() == action) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "the name field shows no button for the action";
    }
    uint32_t simFenceNamed(const char* name) {
        for (const auto& entry : m_platform->Cms().Fences()) {
            if (entry.second.name == toGb18030(u(name)).toStdString()) {
                return entry.first;
            }
        }
        return 0;
    }
};

// Two fences of one depot named alike but for their ends: in the list, too narrow for their
// names, each is cut in its middle and the two read apart.
TEST_F(FenceListTest, CutFenceNamesReadApart) {
    addSimFence(300, "North gate of the Harbour Road bus depot, fence 1", 0,
                "{(110,30)(111,30)(111,31)}");
    addSimFence(301, "North gate of the Harbour Road bus depot, fence 2", 0,
                "{(112,30)(113,30)(113,31)}");
    CFenceList* list = openFences();
    ASSERT_EQ(list->list()->count(), 2);
    list->list()->clearSelection();
    EXPECT_TRUE(sendral::test::cutNamesReadApart(list->list(), list->list()->model()->index(0, 0),
                                                 list->list()->model()->index(1, 0)));
}

TEST_F(FenceListTest, RefreshListsTheServersFencesByIdAndALoadFailureDisablesTheList) {
    addSimFence(300, "Alpha", 0, "{(110,30)(111,30)(111,31)}");
    addSimFence(200, "Zulu", 1, "{(116.5,39.5)(116.6,39.6)}");
    CFenceList* list = openFences();
    EXPECT_EQ(names(list), (QStringList{"Zulu", "Alpha"}));
    EXPECT_EQ(list->list()->item(0)->data(CFenceList::kFenceIdRole).toUInt(), 200u);
    EXPECT_TRUE(list->isEnabled());
    // Each button of the strip shows its light picture on the dark strip.
    QWidget* strip = list->findChild<QFrame*>(QStringLiteral("Tool"));
    ASSERT_NE(strip, nullptr);
    const QImage shot = strip->grab().toImage();
    for (QToolButton* button :
         {list->refreshButton(), list->modifyButton(), list->addButton(), list->removeButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->size(), QSize(25, 25));
        EXPECT_TRUE(button->text().isEmpty());
        const QRect area = button->geometry();
        int light = 0;
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const int gray = qGray(shot.pixel(x, y));
                light += gray > 180;
                dark += gray < 110;
            }
        }
        EXPECT_GT(light, 5);
        EXPECT_GT(dark, area.width() * area.height() / 2) << "the strip shows around it";
    }
    evaluate(QStringLiteral("qt.loadFailed(1)"));
    EXPECT_FALSE(list->isEnabled());
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(FenceListTest, ARegionIsCachedCreatedAndDrawnAndASecondOneComesFromTheCache) {
    CFenceList* list = openFences();
    QString stored;
    ASSERT_FALSE(CBoundaryInfoStore::instance()->lookup(u(kRegion), stored));
    spyOnPage();
    add(list, 0, kRegion);

    ASSERT_TRUE(CBoundaryInfoStore::instance()->lookup(u(kRegion), stored));
    EXPECT_EQ(stored, u(kRegionText));
    EXPECT_TRUE(QFile::exists(CInitLanguage::instance()->appPath() + "/boundaryInfo.db"));
    const uint32_t id = simFenceNamed(kRegion);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(m_platform->Cms().Fences()[id].type, 0u);
    EXPECT_EQ(m_platform->Cms().Fences()[id].data, kRegionText);
    QJsonArray draws;
    for (const QJsonValue& call : pageCalls()) {
        if (call.toArray().at(0) == "drawPolygon") {
            draws.append(call);
        }
    }
    ASSERT_EQ(draws.size(), 5);
    const int indices[] = {0, 0, 0, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(draws.at(i).toArray().at(1).toString(), QString::number(id));
        EXPECT_EQ(draws.at(i).toArray().at(2).toString(), QString::number(indices[i]));
    }
    // The second number is the latitude.
    EXPECT_EQ(draws.at(0).toArray().at(3).toString(), QStringLiteral("39.9"));
    EXPECT_EQ(draws.at(0).toArray().at(4).toString(), QStringLiteral("116.1"));
    EXPECT_EQ(names(list), QStringList{u(kRegion)});

    spyOnPage();
    add(list, 0, kRegion);
    const uint32_t second = m_platform->Cms().Fences().rbegin()->first;
    ASSERT_NE(second, id);
    int asked = 0;
    int drawn = 0;
    for (const QJsonValue& call : pageCalls()) {
        asked += call.toArray().at(0) == "getBoundary";
        drawn += call.toArray().at(0) == "drawPolygon" &&
                 call.toArray().at(1).toString() == QString::number(second);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(drawn, 5);
    // The refresh after the addition drew both fences afresh: neither has a point twice.
    const QJsonObject polygons = mapState().value("polygons").toObject();
    for (const uint32_t fence : {id, second}) {
        const QJsonObject parts = polygons.value(QString::number(fence)).toObject();
        EXPECT_EQ(parts.value("0").toArray().size(), 3) << fence;
        EXPECT_EQ(parts.value("1").toArray().size(), 2) << fence;
    }
    EXPECT_EQ(m_platform->Cms().Fences().size(), 2u);
    EXPECT_EQ(names(list), (QStringList{u(kRegion), u(kRegion)}));
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(FenceListTest, ARouteIsDrawnUnderItsNewIdAndRemovalTakesItOffPageAndServer) {
    CFenceList* list = openFences();
    add(list, 1, kRoute);
    const uint32_t id = simFenceNamed(kRoute);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(m_platform->Cms().Fences()[id].type, 1u);
    const QJsonArray track =
        mapState().value("tracks").toObject().value(QString::number(id)).toArray();
    ASSERT_EQ(track.size(), 2);
    EXPECT_DOUBLE_EQ(track.at(0).toArray().at(0).toDouble(), 39.90);
    EXPECT_DOUBLE_EQ(track.at(0).toArray().at(1).toDouble(), 116.30);
    QString stored;
    EXPECT_FALSE(CBoundaryInfoStore::instance()->lookup(u(kRoute), stored));  // routes are not kept

    spyOnPage();
    select(list, u(kRoute));
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Fences().count(id) == 0; }));
    settle();
    const QJsonArray calls = pageCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.at(0).toArray().at(0), "removePolygon");
    EXPECT_EQ(calls.at(0).toArray().at(1).toString(), QString::number(id));
    EXPECT_TRUE(mapState().value("tracks").toObject().value(QString::number(id)).isUndefined());
    EXPECT_TRUE(names(list).isEmpty());
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(FenceListTest, ThePageShowsAndHidesEveryCachedFence) {
    const uint32_t alpha = addSimFence(300, "Alpha", 0, "{(110,30)(111,30)(111,31)}");
    const uint32_t zulu = addSimFence(200, "Zulu", 1, "{(116.5,39.5)(116.6,39.6)}");
    CFenceList* list = openFences();
    add(list, 0, kRegion);
    const uint32_t region = simFenceNamed(kRegion);
    evaluate(QStringLiteral("qt.onShowFence(false)"));
    QJsonObject state = mapState();
    EXPECT_TRUE(state.value("polygons").toObject().isEmpty());
    EXPECT_TRUE(state.value("tracks").toObject().isEmpty());

    spyOnPage();
    evaluate(QStringLiteral("qt.onShowFence(true)"));
    evaluate(QStringLiteral("qt.onShowFence(true)"));  // shown twice, each point once
    state = mapState();
    const QJsonObject polygons = state.value("polygons").toObject();
    EXPECT_EQ(polygons.value(QString::number(alpha)).toObject().value("0").toArray().size(), 3);
    EXPECT_EQ(polygons.value(QString::number(region)).toObject().size(), 2);
    EXPECT_EQ(state.value("tracks").toObject().value(QString::number(zulu)).toArray().size(), 2);

    spyOnPage();
    evaluate(QStringLiteral("qt.onShowFence(false)"));
    QStringList removed;
    for (const QJsonValue& call : pageCalls()) {
        EXPECT_EQ(call.toArray().at(0), "removePolygon");
        removed << call.toArray().at(1).toString();
    }
    // In ascending id order.
    ASSERT_LT(zulu, region);
    ASSERT_LT(region, alpha);
    EXPECT_EQ(removed, (QStringList{QString::number(zulu), QString::number(region),
                                    QString::number(alpha)}));
    EXPECT_TRUE(mapState().value("polygons").toObject().isEmpty());
}

// The fences kept on the server are on the map once it has loaded, with the fence tab never
// opened (as after a restart). Each refresh draws them afresh without doubling a point, and a
// fence deleted since leaves the map.
TEST_F(FenceListTest, TheServersFencesAreDrawnFromTheMapsFirstLoadAndAfterEachRefresh) {
    const uint32_t alpha = addSimFence(300, "Alpha", 0, "{(110,30)(111,30)(111,31)}");
    const uint32_t zulu = addSimFence(200, "Zulu", 1, "{(116.5,39.5)(116.6,39.6)}");
    CMonitorPanel* page = openPage();
    ASSERT_TRUE(QtWaitUntil([&] { return page->fencesOnMap(); }));
    settle();
    CFenceList* list = page->fenceList();
    EXPECT_FALSE(list->isVisible());
    const auto points = [&](const char* kind, uint32_t fence) {
        const QJsonValue shape = mapState().value(kind).toObject().value(QString::number(fence));
        // A region's first polygon, or a route's track.
        return (shape.isObject() ? shape.toObject().value("0") : shape).toArray().size();
    };
    EXPECT_EQ(points("polygons", alpha), 3);
    EXPECT_EQ(points("tracks", zulu), 2);
    EXPECT_EQ(names(list), (QStringList{"Zulu", "Alpha"}));

    list->onRefresh();
    list->onRefresh();
    settle();
    EXPECT_EQ(points("polygons", alpha), 3);
    EXPECT_EQ(points("tracks", zulu), 2);

    // Deleted by another client: the next refresh takes it off the map.
    m_platform->Cms().RemoveFence(zulu);
    list->onRefresh();
    settle();
    EXPECT_TRUE(mapState().value("tracks").toObject().value(QString::number(zulu)).isUndefined());
    EXPECT_EQ(points("polygons", alpha), 3);
    EXPECT_TRUE(m_boxes.isEmpty());
}

// Fences whose details do not come in time end the refresh: the fences it could not read keep
// their rows (greyed) and what the map shows of them, and the operator is told.
TEST_F(FenceListTest, AFenceInfoTimeOutKeepsTheFencesItCouldNotReadAndIsReported) {
    const uint32_t zulu = addSimFence(200, "Zulu", 1, "{(116.5,39.5)(116.6,39.6)}");
    const uint32_t alpha = addSimFence(300, "Alpha", 0, "{(110,30)(111,30)(111,31)}");
    const uint32_t omega = addSimFence(400, "Omega", 0, "{(112,30)(113,30)(113,31)}");
    CFenceList* list = openFences();
    const QStringList all{"Zulu", "Alpha", "Omega"};
    ASSERT_EQ(names(list), all);
    // Long enough for the answer that comes; waited out once, for the ones that do not. The
    // fences are read several at once: which one is answered is the server's choice.
    Timeouts().fenceWaitMs = 2000;
    m_platform->Cms().DelayAnswers(CYQOP_cuGetFenceInfo, CSimServer::kHoldForever, -1, 1);
    QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
    EXPECT_EQ(boxTexts(), QStringList{kTimeout});
    EXPECT_EQ(names(list), all);
    EXPECT_EQ(
        std::count_if(all.begin(), all.end(), [&](const QString& n) { return greyed(list, n); }),
        2);
    const QJsonObject state = mapState();
    EXPECT_EQ(state.value("tracks").toObject().value(QString::number(zulu)).toArray().size(), 2);
    for (const uint32_t region : {alpha, omega}) {
        const QJsonObject parts =
            state.value("polygons").toObject().value(QString::number(region)).toObject();
        EXPECT_EQ(parts.value("0").toArray().size(), 3) << region;
    }
    // The next refresh that reads them whole shows them as they are again.
    m_platform->Cms().ReleaseAnswers(CYQOP_cuGetFenceInfo);
    settle();
    m_boxes.clear();
    QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(QtWaitUntil([&] {
        return std::none_of(all.begin(), all.end(),
                            [&](const QString& name) { return greyed(list, name); });
    }));
    settle();
    EXPECT_TRUE(m_boxes.isEmpty());
}

// An outline that does not come in time ends the refresh the same way: the fences stay drawn.
TEST_F(FenceListTest, AnOutlineTimeOutKeepsTheDrawnFencesAndIsReported) {
    const uint32_t zulu = addSimFence(200, "Zulu", 1, "{(116.5,39.5)(116.6,39.6)}");
    const uint32_t yankee = addSimFence(300, "Yankee", 1, "{(116.7,39.5)(116.8,39.6)}");
    CFenceList* list = openFences();
    Timeouts().fenceWaitMs = 50;
    m_platform->Cms().DelayAnswers(CYQOP_cuGetFence, CSimServer::kHoldForever, -1);
    QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
    EXPECT_EQ(boxTexts(), QStringList{kTimeout});
    const QJsonObject tracks = mapState().value("tracks").toObject();
    EXPECT_EQ(tracks.value(QString::number(zulu)).toArray().size(), 2);
    EXPECT_EQ(tracks.value(QString::number(yankee)).toArray().size(), 2);
    EXPECT_EQ(names(list), (QStringList{"Zulu", "Yankee"}));
}

// A server that holds each answer until the GUI thread has run its events with it held (and the
// call still waits for it) never holds the GUI thread: the map's first load of 50 fences, two
// presses of Refresh (the second joins the first) and an added fence leave the operator in
// control, and the fences are drawn as their answers come.
TEST_F(FenceListTest, ASlowServerNeverHoldsTheGuiThread) {
    constexpr int kFences = 50;
    for (int i = 0; i < kFences; ++i) {
        addSimFence(1000 + static_cast<uint32_t>(i), "Fence", static_cast<uint32_t>(i % 2),
                    "{(110,30)(111,30)(111,31)}");
    }
    m_client = loggedIn();
    for (int32_t held : {CYQOP_cuGetAllFences, CYQOP_cuGetFence, CYQOP_cuModifyFence,
                         CYQOP_cuGetFenceInfo, CYQOP_cuSetFenceInfo}) {
        m_platform->Cms().DelayAnswers(held, CSimServer::kHoldForever, -1);
    }
    const auto answerEach = [&](const std::function<bool()>& done) {
        return sendral::test::AnswerEachAfter(m_platform->Cms(), done, [](int answer) {
            EXPECT_GT(CServerCalls::runningCount(), 0) << "answer " << answer << " is held";
        });
    };
    const auto shapes = [&] {
        const QJsonObject state = mapState();
        return state.value("polygons").toObject().size() + state.value("tracks").toObject().size();
    };
    m_page = std::make_unique<CMonitorPanel>();
    m_page->resize(1100, 760);
    m_page->setupLayouts(CMonitorPanel::MapMode);
    m_page->show();
    EXPECT_GT(answerEach([&] { return m_page->fencesOnMap() && shapes() == kFences; }), 0);
    ASSERT_TRUE(QtWaitUntil([&] { return shapes() == kFences; }));
    CFenceList* list = m_page->fenceList();
    EXPECT_EQ(list->list()->count(), kFences);
    m_page->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(QtWaitUntil([&] { return list->isVisible(); }));

    const size_t lists = m_platform->Cms().Log().Count(CYQOP_cuGetAllFences);
    QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return m_client->gps()->refreshingFences(); }));
    QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
    EXPECT_GT(answerEach([] { return CServerCalls::runningCount() == 0; }), 0);
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuGetAllFences), lists + 1);

    startAdd(list, 0, kRegion);
    EXPECT_GT(
        answerEach([&] { return CServerCalls::runningCount() == 0 && shapes() == kFences + 1; }),
        0);
    m_platform->Cms().ReleaseAnswers();
    ASSERT_TRUE(QtWaitUntil([&] { return shapes() == kFences + 1; }));
    settle();
    EXPECT_EQ(list->list()->count(), kFences + 1);
    EXPECT_TRUE(m_boxes.isEmpty());
}

// A creation whose answer does not come in time may have been made: the list says the outcome
// is unknown and reads the server again, so that the fence made shows once, listed and drawn.
TEST_F(FenceListTest, ACreateAnsweredLateLeavesOneFenceAndListsIt) {
    CFenceList* list = openFences();
    Timeouts().fenceWaitMs = 50;
    m_platform->Cms().DelayAnswers(CYQOP_cuModifyFence, CSimServer::kHoldForever);
    setModalBoxPresenter([this](const ModalBoxRequest& r) {
        m_boxes.append(r);
        Timeouts().fenceWaitMs = sendral::test::WaitLimitMs();  // the refresh's reads answer
        return ModalBoxButton::Ok;
    });
    add(list, 1, kRoute);
    ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
    settle();
    EXPECT_EQ(boxTexts(), QStringList{kChangeUnknown});
    ASSERT_EQ(m_platform->Cms().Fences().size(), 1u);
    EXPECT_EQ(names(list), QStringList{u(kRoute)});
    const uint32_t id = simFenceNamed(kRoute);
    EXPECT_EQ(mapState().value("tracks").toObject().value(QString::number(id)).toArray().size(), 2);
}

// A name the page knows no region or route of adds nothing and says so.
TEST_F(FenceListTest, AnUnknownRegionOrRouteNameIsTold) {
    CFenceList* list = openFences();
    const struct Row {
        int type;
        const char* message;
    } rows[] = {{0, "添加失败，未知地名"}, {1, "添加失败，未知路线"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        m_boxes.clear();
        add(list, row.type, "无此地");
        EXPECT_EQ(boxTexts(), QStringList{u(row.message)});
    }
    EXPECT_TRUE(m_platform->Cms().Fences().empty());
    EXPECT_TRUE(names(list).isEmpty());
}

// The page may only answer what was asked: an outline or route nobody asked for is dropped,
// and the saving forms cannot be reached from script.
TEST_F(FenceListTest, UnaskedAnswersFromThePageAddNothing) {
    CFenceList* list = openFences();
    for (const char* script :
         {"qt.boundary(7, 'Evil', '{(1,2)(3,4)(5,6)}')",
          "qt.boundary(7, 'Evil', '{(1,2)(3,4)(5,6)}', true)", "qt.path(0, 'Evil', '{(1,2)(3,4)}')",
          "qt.path(0, 'Evil', '{(1,2)(3,4)}', true)"}) {
        SCOPED_TRACE(script);
        evaluate(QString::fromUtf8(script));
    }
    QString stored;
    EXPECT_FALSE(CBoundaryInfoStore::instance()->lookup(QStringLiteral("Evil"), stored));
    EXPECT_TRUE(m_platform->Cms().Fences().empty());
    EXPECT_TRUE(mapState().value("polygons").toObject().isEmpty());
    EXPECT_TRUE(mapState().value("tracks").toObject().isEmpty());
    EXPECT_TRUE(names(list).isEmpty());
}

// A request stays open only for the document it was given to: after the view loads the page
// again, an answer to it from script adds nothing.
TEST_F(FenceListTest, ARequestToAnEarlierDocumentCannotBeAnsweredByTheNextOne) {
    CFenceList* list = openFences();
    evaluate(QStringLiteral("window.getBoundary = function () {};"));  // asked, never answers
    add(list, 0, kRegion);
    EXPECT_TRUE(m_platform->Cms().Fences().empty());
    QSignalSpy loaded(map()->webView(), &QWebView::loadFinished);
    map()->webView()->reload();
    ASSERT_TRUE(QtWaitUntil([&] { return !loaded.isEmpty(); }));
    evaluate(QStringLiteral("qt.boundary(0, '%1', '%2')").arg(u(kRegion), u(kRegionText)));
    QString stored;
    EXPECT_FALSE(CBoundaryInfoStore::instance()->lookup(u(kRegion), stored));
    EXPECT_TRUE(m_platform->Cms().Fences().empty());
    EXPECT_TRUE(names(list).isEmpty());
}

// The name dialog carries the title strip of the client's dialogs, and its name field offers the
// names a fence of the chosen type is found by: the places file's regions and the outlines kept
// from earlier fences, or its routes. A name picked from the list adds that fence.
TEST_F(FenceListTest, TheNameDialogOffersTheKnownPlacesUnderItsTitleStrip) {
    const char* const kKept = "Harbour";
    ASSERT_TRUE(
        CBoundaryInfoStore::instance()->insert(u(kKept), "{(116.5,39.5)(116.6,39.5)(116.6,39.6)}"));
    CFenceList* list = openFences();
    QStringList regions, routes;
    QString title;
    bool strip = false;
    whenModal<CGetFenceName>([&](CGetFenceName* dialog) {
        auto* bar = dialog->findChild<CDialogTitle*>();
        strip = bar && bar->isVisible() && bar->y() == 0 && bar->width() == dialog->width() &&
                dialog->windowFlags().testFlag(Qt::FramelessWindowHint);
        title = bar ? bar->title() : QString();
        regions = offeredPlaces(dialog);
        typeBox(dialog)->setCurrentIndex(1);
        routes = offeredPlaces(dialog);
        typeBox(dialog)->setCurrentIndex(0);
        pickPlace(dialog, u(kKept));
        EXPECT_EQ(nameEdit(dialog)->text(), u(kKept));
        QTest::mouseClick(button(dialog, "btnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(strip);
    EXPECT_EQ(title, u("添加围栏"));
    // The fixture's operator reads English: the sample places are offered by their English names.
    EXPECT_EQ(regions, (QStringList{u(kKept), QStringLiteral("Sample region")}));
    EXPECT_EQ(routes, QStringList{QStringLiteral("Sample route")});
    EXPECT_NE(simFenceNamed(kKept), 0u);
    EXPECT_EQ(names(list), QStringList{u(kKept)});
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

// The dialog's close button on its title strip cancels it: nothing is added.
TEST_F(FenceListTest, TheNameDialogsCloseButtonAddsNothing) {
    CFenceList* list = openFences();
    whenModal<CGetFenceName>([](CGetFenceName* dialog) {
        typeText(nameEdit(dialog), u("无此地"));  // no place's name: no list opens
        auto* bar = dialog->findChild<CDialogTitle*>();
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    });
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(m_platform->Cms().Fences().empty());
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(FenceListTest, AnEmptyNameAsksAgainAndRemoveWithoutSelectionCallsNoServer) {
    CFenceList* list = openFences();
    bool askedAgain = false;
    whenModal<CGetFenceName>([&](CGetFenceName* dialog) {
        EXPECT_EQ(prompt(dialog)->text(), u("请输入一个省、市、县、区的地名"));
        typeBox(dialog)->setCurrentIndex(1);
        EXPECT_EQ(prompt(dialog)->text(), u("请为路线设置一个名称"));
        QTest::keyClicks(nameEdit(dialog), QStringLiteral("  "));
        nameEdit(dialog)->clear();
        whenModal<CGetFenceName>([&](CGetFenceName* again) {
            askedAgain = true;
            EXPECT_EQ(typeBox(again)->currentIndex(), 1);
            EXPECT_EQ(prompt(again)->text(), u("请为路线设置一个名称"));
            QTest::mouseClick(button(again, "btnCancel"), Qt::LeftButton);
        });
        QTest::mouseClick(button(dialog, "btnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(boxTexts(), QStringList{u("输入字符为空，无法添加")});
    EXPECT_TRUE(m_platform->Cms().Fences().empty());

    // Any fence call now would time out and say so: none is made.
    m_boxes.clear();
    Timeouts().fenceWaitMs = 50;
    m_platform->Cms().DelayAnswers(CYQOP_cuModifyFence, CSimServer::kHoldForever);
    m_platform->Cms().DelayAnswers(CYQOP_cuGetAllFences, CSimServer::kHoldForever);
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    QTest::mouseClick(list->modifyButton(), Qt::LeftButton);
    EXPECT_EQ(boxTexts(), (QStringList{u("请选择一个围栏"), u("请选择一个围栏")}));
}

// The page may close while the time-out box of a removal is up: the list it held then asks the
// server nothing more and shows no second box.
TEST_F(FenceListTest, ARemovalWhosePageClosesUnderItsTimeoutBoxDoesNothingMore) {
    addSimFence(200, "Zulu", 1, "{(116.5,39.5)(116.6,39.6)}");
    CFenceList* list = openFences();
    select(list, QStringLiteral("Zulu"));
    Timeouts().fenceWaitMs = 50;
    m_platform->Cms().DelayAnswers(CYQOP_cuModifyFence, CSimServer::kHoldForever);
    const size_t asked = m_platform->Cms().Log().Count(CYQOP_cuGetAllFences);
    setModalBoxPresenter([this](const ModalBoxRequest& r) {
        m_boxes.append(r);
        m_page.reset();
        return ModalBoxButton::Ok;
    });
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page == nullptr; }));
    settle();
    EXPECT_EQ(boxTexts(), QStringList{kChangeUnknown});
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuGetAllFences), asked);
}

// A refresh that does not read everything says so and leaves the list and the map as they were:
// the three fences stay listed (greyed) and drawn, whether the list came too late or the server
// answered the fences' records with an error (which the SDK cannot tell from a deleted fence).
TEST_F(FenceListTest, ARefreshThatFailsKeepsTheDrawnFences) {
    const uint32_t ids[] = {addSimFence(200, "Zulu", 1, "{(116.5,39.5)(116.6,39.6)}"),
                            addSimFence(300, "Alpha", 0, "{(110,30)(111,30)(111,31)}"),
                            addSimFence(400, "Omega", 0, "{(112,30)(113,30)(113,31)}")};
    CFenceList* list = openFences();
    const QJsonObject before = mapState();
    const QStringList all{"Zulu", "Alpha", "Omega"};
    ASSERT_EQ(names(list), all);
    const int wholeWaitMs = Timeouts().fenceWaitMs;
    const struct {
        const char* what;
        std::function<void()> fault;
        QString told;
        int greyedRows;  // the fences read at once besides the refused one may come whole
    } rows[] = {
        {"list late past the wait",
         [&] {
             Timeouts().fenceWaitMs = 50;
             m_platform->Cms().DelayAnswers(CYQOP_cuGetAllFences, CSimServer::kHoldForever);
         },
         kTimeout, 3},
        {"a record answered with an error",
         [&] { m_platform->Cms().RefuseNext(CYQOP_cuGetFenceInfo, 500); }, kReadFailed, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.fault();
        m_boxes.clear();
        QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
        settle();
        EXPECT_EQ(boxTexts(), QStringList{row.told});
        EXPECT_EQ(names(list), all);
        EXPECT_GE(std::count_if(all.begin(), all.end(),
                                [&](const QString& name) { return greyed(list, name); }),
                  row.greyedRows);
        const QJsonObject after = mapState();
        EXPECT_EQ(after.value("polygons"), before.value("polygons"));
        EXPECT_EQ(after.value("tracks"), before.value("tracks"));
        EXPECT_EQ(after.value("tracks").toObject().value(QString::number(ids[0])).toArray().size(),
                  2);
        for (const uint32_t region : {ids[1], ids[2]}) {
            EXPECT_EQ(after.value("polygons")
                          .toObject()
                          .value(QString::number(region))
                          .toObject()
                          .value("0")
                          .toArray()
                          .size(),
                      3);
        }
        // The next refresh reads them whole again.
        Timeouts().fenceWaitMs = wholeWaitMs;
        m_platform->Cms().ReleaseAnswers();
        settle();
        m_boxes.clear();
        QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(QtWaitUntil([&] {
            return std::none_of(all.begin(), all.end(),
                                [&](const QString& name) { return greyed(list, name); });
        }));
        EXPECT_TRUE(m_boxes.isEmpty());
    }
}

}  // namespace
