#pragma once
// The decoder pages as the operator meets them: the controller logged in through the real SDK
// to the simulated platform serving the sample organisation (three departments, a decoder each
// with 4 inputs and 6 outputs, dec3-1 offline) plus a single-node camera, live video of the
// test clip for every channel, and the ways a person reaches the pages (tree rows dragged onto
// windows, the windows' menus, clicks).

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/tour/DecoderDisplayBox.h"
#include "client/wall/MonitorToolBar.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/VideoWindow.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/DeviceTreeView.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"
#include "tests/support/DeviceServers.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"
#include "tools/platform-sim/media/SimMediaServer.h"

namespace decodertest {

inline void putInt(std::string& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
    }
}
inline void putText(std::string& bytes, size_t at, const std::string& text, size_t field = 64) {
    bytes.replace(at, field, text + std::string(field - text.size(), '\0'));
}

// The block as the decoder should hold it after a camera of that login and channel became the
// only source of an output whose block was `read`: offsets as the decoder lays them out.
inline std::string singleSourceOf(std::string read, const std::string& ip, int port,
                                  const std::string& user, const std::string& password,
                                  int channel) {
    read[0] = 1;
    putInt(read, 4, 0);
    putInt(read, 12, 1);
    putInt(read, 19348, 1);
    const size_t source = 20;
    read[source] = 1;
    putText(read, source + 1, user);
    putText(read, source + 65, password);
    putText(read, source + 129, ip);
    putInt(read, source + 264, port);
    putInt(read, source + 268, channel);
    putInt(read, source + 340, 0);
    putInt(read, source + 344, 0);
    return read;
}

}  // namespace decodertest

class DecoderPageTest : public cliente2e::ClientE2eTest {
protected:
    static constexpr uint32_t kVideoToken = 4242;
    static constexpr int kTickMs = 20;
    // The sample recorders' login, as the organisation gives it.
    static constexpr char kRecorderPassword[] = "cam-pw";
    static constexpr int kRecorderPort = 34567;

    void SetUp() override {
        ASSERT_FALSE(mediatest::ClipPath().empty());
        SimMediaStream live;
        live.path = "/live/cam";
        live.clipPath = mediatest::ClipPath();
        live.token = kVideoToken;
        ASSERT_TRUE(m_media.AddStream(live));
        ASSERT_TRUE(m_media.Start());
        ClientE2eTest::SetUp();
    }
    void TearDown() override {
        m_box.reset();
        CPlayWndManager::instance()->activeWindow = nullptr;
        ClientE2eTest::TearDown();
        m_media.Stop();
    }

    void configureCms(SimCmsConfig& config) override {
        config.defaultVideoUrl = m_media.Url("/live/cam");
        config.videoToken = kVideoToken;
        config.deviceStatus["dec3-1"] = 0;
    }

    // The sample: three departments of one 4-channel recorder and one decoder each; North
    // also holds the single-node camera ipc-9.
    std::string organisationText() const override {
        SimOrgShape shape;
        shape.recordersPerDepartment = 1;
        shape.minChannels = 4;
        shape.maxChannels = 4;
        shape.recorderPassword = kRecorderPassword;
        shape.recorderPort = kRecorderPort;
        std::string text = BuildSampleOrganization(shape);
        const std::string single = orgtext::device("ipc-9", "lens", 1, "9001:1$9002:1", {{1, "l"}});
        text.insert(text.find("</Department>"), single);
        return text;
    }

    // The controller started and logged in, every device but dec3-1 online and the device
    // servers of those the tests ask known to the SDK.
    CClient* loggedIn() {
        const size_t connects = m_platform->Dms().Log().Count(CYQOP_cuConnectToDMS);
        CClient* client = CClient::instance();
        client->windowFiles()->setClock([this] { return m_clockTime; });
        client->init();
        EXPECT_EQ(
            client->login(QStringLiteral("127.0.0.1"), QString::number(m_platform->Cms().Port()),
                          QStringLiteral("admin"), QStringLiteral("admin")),
            0);
        client->updateDeviceInfo();
        EXPECT_TRUE(sendral::test::QtWaitUntil([&] {
            return m_platform->Dms().Log().Count(CYQOP_cuConnectToDMS) > connects &&
                   getDeviceStatus("dev1-1") == 1 && getDeviceStatus("dec1-1") == 1 &&
                   getDeviceStatus("ipc-9") == 1 &&
                   sendral::test::DeviceServersKnown({"dev1-1", "dec1-1", "ipc-9"});
        }));
        CPlayWndManager::instance()->intervals = PlayWindowIntervals{kTickMs, kTickMs};
        m_client = client;
        return client;
    }

    // The output box on its own, shown for the decoder, without the preview delay.
    CDecoderDisplayBox* openBox(const QString& decoder = QStringLiteral("dec1-1")) {
        if (!m_client) {
            loggedIn();
        }
        m_box = std::make_unique<CDecoderDisplayBox>(nullptr);
        m_box->setPreviewDelayMs(0);
        m_box->resize(800, 600);
        m_box->setDecoder(decoder);
        m_box->show();
        m_shown = m_box.get();
        EXPECT_TRUE(sendral::test::WaitExposed(m_box.get()));
        return m_box.get();
    }

    CVideoWnd* wall() const { return m_shown->wall(); }
    // The windows laid out on the box's page.
    int shownWindows() const { return wall()->GetPage(0)->shownCount(); }
    HWND window(int index) const { return static_cast<HWND>(wall()->GetWndHandle(index)); }
    QWidget* surface(int index) const {
        CVideoWidget* widget = wall()->GetWidget(window(index));
        return widget ? widget->renderFrame() : nullptr;
    }
    CPlayWndInfo* record(int index) const {
        return CPlayWndManager::instance()->getWndInfo(window(index));
    }
    bool showsVideo(int index) const {
        CVideoWidget* widget = wall()->GetWidget(window(index));
        return widget && widget->renderFrame()->paintedPictures() > 0 &&
               !widget->renderFrame()->currentPicture().isNull();
    }

    // The row of a node id in a tree model, searched depth-first.
    static QModelIndex rowOf(const QAbstractItemModel* model, const QString& id,
                             const QModelIndex& parent = QModelIndex()) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data(itemrole::NodeId).toString() == id)
                return index;
            const QModelIndex found = rowOf(model, id, index);
            if (found.isValid())
                return found;
        }
        return QModelIndex();
    }
    // What the page's camera tree (the decoder tree's when `decoders`) carries in a drag of
    // the row: the drag of a device tree view over that model, as the page shows it.
    static std::unique_ptr<QMimeData> dragOf(const QString& id, bool decoders = false) {
        CMyFilterTreeView tree;
        tree.setModel(decoders ? CDeviceManager::globalModelA() : CDeviceManager::globalModelB());
        const QModelIndex index = rowOf(tree.model(), id);
        EXPECT_TRUE(index.isValid()) << id.toStdString();
        return std::unique_ptr<QMimeData>(tree.model()->mimeData({index}));
    }
    // The box's calls to the decoder (assignments, split commands) answered, and the operator
    // told; a box that went meanwhile has none.
    void waitIdle() {
        const QPointer<CDecoderDisplayBox> box(m_shown);
        EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return !box || !box->working(); }));
    }
    // Drops the data on the window's surface as a person's drop arrives, then waits until the
    // decoder answered; whether it was accepted and the action it ended with.
    bool dropOn(int index, const QMimeData* data, Qt::DropAction* action = nullptr) {
        const bool accepted = dropOnly(index, data, action);
        waitIdle();
        return accepted;
    }
    // The drop alone, with the decoder's answers still to come.
    bool dropOnly(int index, const QMimeData* data, Qt::DropAction* action = nullptr) {
        QWidget* target = surface(index);
        EXPECT_NE(target, nullptr);
        if (!target) {
            return false;
        }
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(target, &drop);
        if (action) {
            *action = drop.dropAction();
        }
        return drop.isAccepted();
    }
    // A click on the split bar's button of that count.
    void chooseSplit(int count) {
        QAbstractButton* button = m_shown->splitBar()->countGroup()->button(count);
        ASSERT_NE(button, nullptr) << count;
        QTest::mouseClick(button, Qt::LeftButton);
        waitIdle();
    }
    // A click on the sync box, waiting until the decoder answered what it sent.
    void clickSync() {
        QTest::mouseClick(m_shown->syncBox(), Qt::LeftButton);
        waitIdle();
    }
    // A double click on the window, as a person enlarges it or gives it back to the grid.
    void doubleClickWindow(int index) {
        QWidget* frame = surface(index);
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, frame->rect().center());
        QTest::mouseDClick(frame, Qt::LeftButton, Qt::NoModifier, frame->rect().center());
        waitIdle();
    }
    // The popup menu that `open` runs, as a person sees it: its shown entries ("-" a
    // separator); the entry whose text is `choose` is run, without one the menu closes. The
    // menu shown is kept in `shown` when given.
    static QStringList popupOf(const std::function<void()>& open, const QString& choose = QString(),
                               QPointer<QMenu>* shown = nullptr) {
        QStringList entries;
        bool seen = false;
        QTimer inspect;
        inspect.setInterval(5);
        QObject::connect(&inspect, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || seen) {
                return;
            }
            seen = true;
            inspect.stop();
            if (shown) {
                *shown = menu;
            }
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                if (!action->isVisible()) {
                    continue;
                }
                entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
                if (!action->isSeparator() && action->text() == choose) {
                    chosen = action;
                }
            }
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        inspect.start();
        open();
        return entries;
    }
    // The window menu as a right click opens it.
    QStringList menuOf(int index, const QString& choose = QString()) {
        return popupOf(
            [&] {
                QWidget* frame = surface(index);
                QTest::mouseClick(frame, Qt::RightButton, Qt::NoModifier, frame->rect().center());
            },
            choose);
    }

    // The configuration writes and reads the device server has received.
    size_t configRequests() const {
        return m_platform->Dms().Log().Count(CYQOP_cuDevSet) +
               m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting);
    }
    // The split command the device server holds for the decoder: (code, window).
    std::pair<uint32_t, uint32_t> splitHeld(const std::string& decoder = "dec1-1") const {
        const std::string block = m_platform->Dms().Config(decoder, 14, 0);
        uint32_t words[2] = {0xffffffffu, 0xffffffffu};
        if (block.size() == sizeof words) {
            std::memcpy(words, block.data(), sizeof words);
        }
        return {words[0], words[1]};
    }
    QStringList boxTexts() const {
        QStringList texts;
        for (const ModalBoxRequest& r : m_boxes) {
            texts << r.text;
        }
        return texts;
    }

    static QString ui(const char* key) {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    }

    CSimMediaServer m_media;
    CClient* m_client = nullptr;
    std::unique_ptr<CDecoderDisplayBox> m_box;
    // The box the window helpers (wall, surface, dropOn, ...) work on: openBox's, or one a page
    // opened.
    CDecoderDisplayBox* m_shown = nullptr;
};
