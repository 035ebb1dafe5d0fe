// The decoder output box as the operator uses it, against the real SDK and the simulated
// platform: cameras dropped on output windows, the window count, the split sync, the window
// menu and hiding.

#include <QCheckBox>

#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "client/controller/settings/LocalSettings.h"
#include "client/wall/MonitorToolBar.h"
#include "tests/client/tour/DecoderPageFixture.h"
#include "tests/support/HeldAnswers.h"

// The split commands (device configuration type 13) the controller has handed the SDK, as
// (split code, window), in order. The test program is linked so that every call of
// P_Client_SetDeviceConfig comes here first; they come from the box's server calls' workers.
std::mutex g_splitLock;
std::vector<std::pair<int32_t, int32_t>> g_splitCalls;  // under g_splitLock

std::vector<std::pair<int32_t, int32_t>> splitCalls() {
    const std::lock_guard<std::mutex> lock(g_splitLock);
    return g_splitCalls;
}
void clearSplitCalls() {
    const std::lock_guard<std::mutex> lock(g_splitLock);
    g_splitCalls.clear();
}

extern "C" int __real_P_Client_SetDeviceConfig(int configType, const char* deviceId, int channel,
                                               const void* data, int length);
extern "C" int __wrap_P_Client_SetDeviceConfig(int configType, const char* deviceId, int channel,
                                               const void* data, int length) {
    constexpr int kSplitType = 13;
    if (configType == kSplitType && data && length == 2 * int(sizeof(int32_t))) {
        int32_t words[2];
        std::memcpy(words, data, sizeof words);
        const std::lock_guard<std::mutex> lock(g_splitLock);
        g_splitCalls.emplace_back(words[0], words[1]);
    }
    return __real_P_Client_SetDeviceConfig(configType, deviceId, channel, data, length);
}

namespace {

using decodertest::singleSourceOf;
using sendral::test::QtWaitUntil;

TEST(DecoderDisplayBox, WindowCountFollowsTheOutputCount) {
    struct Row {
        int fromOutputs;
        int toOutputs;
        int windows;
    } rows[] = {{0, 1, 1},    {2, 4, 4},    {5, 8, 8},    {9, 9, 9},
                {10, 16, 16}, {17, 25, 25}, {26, 36, 36}, {37, 200, 64}};
    for (const Row& row : rows) {
        for (int n = row.fromOutputs; n <= row.toOutputs; ++n) {
            EXPECT_EQ(CDecoderDisplayBox::windowCountFor(n), row.windows) << n << " outputs";
        }
    }
}

// A camera row dropped on window 0 becomes the only source of output 0; the decoder keeps every
// other byte of the block, and the window then previews output 0 with pictures.
TEST_F(DecoderPageTest, CameraDroppedOnAWindowBecomesTheOutputsSource) {
    openBox();
    // Six outputs: eight windows, titled with the decoder.
    EXPECT_EQ(shownWindows(), 8);
    EXPECT_EQ(m_box->splitCount(), 8);
    EXPECT_EQ(m_box->windowTitle(), ui("Title.Decoder") + QStringLiteral("-TV wall dec1-1"));

    Qt::DropAction action = Qt::CopyAction;
    const auto data = dragOf(QStringLiteral("dev2-1-3"));
    EXPECT_TRUE(dropOn(0, data.get(), &action));
    EXPECT_EQ(action, Qt::IgnoreAction);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();

    const std::string expected = singleSourceOf(SimDecoderBlock("dec1-1", 0), "127.0.0.1",
                                                kRecorderPort, "admin", kRecorderPassword, 2);
    EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, 0), expected);
    for (int output = 1; output < kSimDecoderOutputs; ++output) {
        EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, output),
                  SimDecoderBlock("dec1-1", output))
            << output;
    }
    // Output 0 is the decoder's fifth channel (after its four inputs): opened as a preview.
    ASSERT_TRUE(QtWaitUntil([&] { return showsVideo(0); }));
    EXPECT_EQ(record(0)->channelId, QStringLiteral("dec1-1-5"));
    EXPECT_EQ(record(0)->openType, 2);
    EXPECT_EQ(record(0)->stream, 1);
}

// What a drop does by what is dropped and where.
TEST_F(DecoderPageTest, DropsThatAssignNothing) {
    openBox();
    struct Row {
        const char* what;
        QString id;
        int window;
        QString box;  // the text of the box it shows, or empty
    } rows[] = {
        {"the decoder's own channel", QStringLiteral("dec1-1-2"), 0,
         ui("Tip.Can't set the decoder own channel!")},
        {"a window beyond the outputs", QStringLiteral("dev1-1-1"), 6, QString()},
        {"a window beyond the outputs, last", QStringLiteral("dev1-1-1"), 7, QString()},
        {"a department row", QStringLiteral("1"), 1, QString()},
        {"a recorder row of the camera tree", QStringLiteral("dev1-1"), 1, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_boxes.clear();
        const size_t before = configRequests();
        const auto data = dragOf(row.id);
        dropOn(row.window, data.get());
        EXPECT_EQ(configRequests(), before);
        EXPECT_EQ(boxTexts(), row.box.isEmpty() ? QStringList() : QStringList{row.box});
        if (!row.box.isEmpty()) {
            EXPECT_EQ(m_boxes.first().parent, m_box.get());
            EXPECT_EQ(m_boxes.first().title, ui("System.Prompt"));
        }
    }
    for (int output = 0; output < kSimDecoderOutputs; ++output) {
        EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, output),
                  SimDecoderBlock("dec1-1", output));
    }
}

// A single-node device row assigns its channel 0, with the device's own login.
TEST_F(DecoderPageTest, SingleNodeDeviceRowAssignsItsChannelZero) {
    openBox();
    const auto data = dragOf(QStringLiteral("ipc-9"));
    EXPECT_TRUE(dropOn(3, data.get()));
    EXPECT_EQ(
        m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, 3),
        singleSourceOf(SimDecoderBlock("dec1-1", 3), "10.0.0.7", 34567, "admin", "devsecret", 0));
    ASSERT_TRUE(QtWaitUntil([&] { return record(3)->playing == 1; }));
    EXPECT_EQ(record(3)->channelId, QStringLiteral("dec1-1-8"));
}

// A read or a write the decoder refuses shows its box and previews nothing.
TEST_F(DecoderPageTest, RefusedReadOrWriteShowsItsBox) {
    openBox();
    struct Row {
        const char* what;
        int passing;  // requests answered before the refusal: 0 the read, 1 the write
        QString box;
        ModalBoxKind kind;
        bool parented;
    } rows[] = {
        {"read refused", 0, ui("Tip.Failed to get the configuration!"), ModalBoxKind::Warning,
         true},
        {"write refused", 1, ui("Tip.Upload Failed!"), ModalBoxKind::Critical, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_boxes.clear();
        m_platform->Dms().RefuseConfig(500, 1, row.passing);
        const auto data = dragOf(QStringLiteral("dev1-1-1"));
        dropOn(1, data.get());
        ASSERT_EQ(boxTexts(), QStringList{row.box});
        EXPECT_EQ(m_boxes.first().kind, row.kind);
        EXPECT_EQ(m_boxes.first().parent == m_box.get(), row.parented);
    }
    EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, 1),
              SimDecoderBlock("dec1-1", 1));
    EXPECT_EQ(record(1)->playing, 0);
}

// A write the decoder stores but answers too late is read back: found on the decoder, the
// output is previewed as after an answer. When the read back goes unanswered too, the box says
// that nobody knows whether the output took the camera.
TEST_F(DecoderPageTest, AnUnansweredWriteIsReadBackBeforeItIsTold) {
    openBox();
    const int savedWait = Timeouts().deviceMs;
    Timeouts().deviceMs = 300;
    m_platform->Dms().DelayAnswers(CYQOP_cuDevSet, CSimServer::kHoldForever);
    const auto camera = dragOf(QStringLiteral("dev1-1-1"));
    dropOn(1, camera.get());
    m_platform->Dms().ReleaseAnswers(CYQOP_cuDevSet);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    const std::string expected = singleSourceOf(SimDecoderBlock("dec1-1", 1), "127.0.0.1",
                                                kRecorderPort, "admin", kRecorderPassword, 0);
    EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, 1), expected);
    EXPECT_TRUE(QtWaitUntil([&] { return record(1)->playing == 1; }));

    // The read before the write is answered, the write and the read after it are not.
    m_platform->Dms().DelayAnswers(CYQOP_cuDevSet, CSimServer::kHoldForever);
    m_platform->Dms().DelayAnswers(CYQOP_cuQueryDevSetting, CSimServer::kHoldForever, 1, 1);
    dropOn(2, camera.get());
    m_platform->Dms().ReleaseAnswers(CYQOP_cuDevSet);
    m_platform->Dms().ReleaseAnswers(CYQOP_cuQueryDevSetting);
    Timeouts().deviceMs = savedWait;
    ASSERT_EQ(boxTexts(), QStringList{ui("Tip.Decoder output outcome unknown").arg(3)});
    EXPECT_EQ(m_boxes.first().kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes.first().title, ui("System.Prompt"));
    EXPECT_EQ(record(2)->playing, 0);
}

// A read answered with fewer or more bytes than an output's block fails like a refused one: the
// box warns, writes nothing back and previews nothing. A block read before (another output's,
// with its cameras' logins) must not make up the missing bytes.
TEST_F(DecoderPageTest, ReadOfAnotherLengthThanTheBlockFails) {
    openBox();
    const auto camera = dragOf(QStringLiteral("dev1-1-1"));
    ASSERT_TRUE(dropOn(0, camera.get()));
    ASSERT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    const std::string full = SimDecoderBlock("dec1-1", 1);
    struct Row {
        const char* what;
        int output;
        std::optional<std::string> held;  // none: the decoder holds no block for the output
    } rows[] = {
        {"no block held", 1, std::nullopt},
        {"an empty block", 2, std::string()},
        {"half a block", 3, full.substr(0, full.size() / 2)},
        {"a byte short", 4, full.substr(0, full.size() - 1)},
        {"a byte over", 5, full + std::string(1, '\x7f')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_boxes.clear();
        if (row.held) {
            m_platform->Dms().SetConfig("dec1-1", kSimDecoderBlockType, row.output, *row.held);
        } else {
            m_platform->Dms().DropConfig("dec1-1", kSimDecoderBlockType, row.output);
        }
        const size_t writes = m_platform->Dms().Log().Count(CYQOP_cuDevSet);
        dropOn(row.output, camera.get());
        EXPECT_EQ(boxTexts(), QStringList{ui("Tip.Failed to get the configuration!")});
        EXPECT_EQ(m_platform->Dms().Log().Count(CYQOP_cuDevSet), writes);
        EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, row.output),
                  row.held.value_or(std::string()));
        EXPECT_EQ(record(row.output)->playing, 0);
    }
}

// With sync on, choosing 9 windows, enlarging window 3 and restoring it hand the SDK the split
// commands (4, 0), (1, 3) and (4, 3) (split code 4 for 9 windows, 1 for one window), which the
// SDK rewrites for the decoder as (50, 0), (3, 0) and (50, 0).
TEST_F(DecoderPageTest, SyncSendsSplitsAndEnlargedWindows) {
    using Command = std::pair<int32_t, int32_t>;
    openBox();
    clearSplitCalls();
    const size_t before = m_platform->Dms().Log().Count(CYQOP_cuDevSet);
    clickSync();
    ASSERT_TRUE(m_box->syncBox()->isChecked());
    // Checking sends the current split: 8 windows.
    EXPECT_EQ(splitCalls(), (std::vector<Command>{{3, 0}}));
    EXPECT_EQ(m_platform->Dms().Log().Count(CYQOP_cuDevSet), before + 1);
    EXPECT_EQ(splitHeld(), std::make_pair(49u, 0u));

    struct Step {
        const char* what;
        std::function<void()> act;
        Command call;
        std::pair<uint32_t, uint32_t> held;
    } steps[] = {
        {"choose 9", [&] { chooseSplit(9); }, {4, 0}, {50u, 0u}},
        {"enlarge window 3", [&] { doubleClickWindow(2); }, {1, 3}, {3u, 0u}},
        {"restore window 3", [&] { doubleClickWindow(2); }, {4, 3}, {50u, 0u}},
    };
    size_t sent = before + 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        clearSplitCalls();
        step.act();
        EXPECT_EQ(splitCalls(), std::vector<Command>{step.call});
        EXPECT_EQ(m_platform->Dms().Log().Count(CYQOP_cuDevSet), ++sent);
        EXPECT_EQ(splitHeld(), step.held);
    }
    EXPECT_EQ(shownWindows(), 9);

    // Window 17 is beyond what the decoder follows: enlarging it sends nothing.
    chooseSplit(25);
    ++sent;
    clearSplitCalls();
    doubleClickWindow(16);
    EXPECT_TRUE(splitCalls().empty());
    EXPECT_EQ(m_platform->Dms().Log().Count(CYQOP_cuDevSet), sent);
    EXPECT_TRUE(m_boxes.isEmpty());
}

// A refused split warns and keeps the windows, but becomes the split count: restoring an
// enlarged window later sends it.
TEST_F(DecoderPageTest, RefusedSplitWarnsAndStillBecomesTheSplitCount) {
    openBox();
    clickSync();
    m_platform->Dms().RefuseConfig(500);
    chooseSplit(16);
    EXPECT_EQ(
        boxTexts(),
        QStringList{ui("Tip.The configuration failed! May the device not support this split.")});
    EXPECT_EQ(m_boxes.first().parent, m_box.get());
    EXPECT_EQ(shownWindows(), 8);
    EXPECT_EQ(m_box->splitCount(), 16);
    doubleClickWindow(1);
    doubleClickWindow(1);
    EXPECT_EQ(splitHeld(), std::make_pair(51u, 0u));

    // Without sync nothing is sent and nothing can fail.
    clickSync();
    const size_t sent = m_platform->Dms().Log().Count(CYQOP_cuDevSet);
    chooseSplit(4);
    EXPECT_EQ(shownWindows(), 4);
    EXPECT_EQ(m_platform->Dms().Log().Count(CYQOP_cuDevSet), sent);
}

// With sync on, an enlargement the decoder refuses is told and not taken as made: giving the
// window back to the grid sends nothing (the decoder never left it), and enlarging it again asks
// the decoder again; once it takes it, the restore is sent.
TEST_F(DecoderPageTest, AShowModeTheDecoderRefusesIsToldAndNotRecorded) {
    using Command = std::pair<int32_t, int32_t>;
    openBox();
    clickSync();
    chooseSplit(9);
    ASSERT_TRUE(m_boxes.isEmpty());
    m_platform->Dms().RefuseConfig(500);
    clearSplitCalls();
    doubleClickWindow(2);
    EXPECT_EQ(splitCalls(), (std::vector<Command>{{1, 3}}));
    EXPECT_EQ(
        boxTexts(),
        QStringList{ui("Tip.The configuration failed! May the device not support this split.")});
    EXPECT_EQ(splitHeld(), std::make_pair(50u, 0u)) << "the decoder keeps nine windows";
    clearSplitCalls();
    doubleClickWindow(2);
    EXPECT_TRUE(splitCalls().empty()) << "the window is in the decoder's grid already";
    doubleClickWindow(2);
    EXPECT_EQ(splitCalls(), (std::vector<Command>{{1, 3}})) << "asked again";
    EXPECT_EQ(splitHeld(), std::make_pair(3u, 0u));
    doubleClickWindow(2);
    EXPECT_EQ(splitCalls(), (std::vector<Command>{{1, 3}, {4, 3}}));
    EXPECT_EQ(splitHeld(), std::make_pair(50u, 0u));
    EXPECT_EQ(m_boxes.size(), 1);
}

// The window menu previews the output of the window (the channel after the inputs), then
// offers to close it; hiding the box stops every preview.
TEST_F(DecoderPageTest, WindowMenuPreviewsTheOutputAndHidingStopsIt) {
    openBox();
    EXPECT_EQ(menuOf(2, ui("Preview")),
              (QStringList{ui("Preview"), QStringLiteral("-"), ui("Video.CloseAllWindows")}));
    ASSERT_TRUE(QtWaitUntil([&] { return showsVideo(2); }));
    EXPECT_EQ(record(2)->channelId, QStringLiteral("dec1-1-7"));
    EXPECT_EQ(record(2)->openType, 2);

    EXPECT_EQ(
        menuOf(2, ui("Video.CloseWindow")),
        (QStringList{ui("Video.CloseWindow"), QStringLiteral("-"), ui("Video.CloseAllWindows")}));
    EXPECT_EQ(record(2)->playing, 0);

    m_client->localSettings()->useAccessory = true;
    menuOf(0, ui("Preview"));
    menuOf(5, ui("Preview"));
    ASSERT_TRUE(QtWaitUntil([&] { return record(0)->playing == 1 && record(5)->playing == 1; }));
    EXPECT_EQ(record(0)->stream, 2);
    EXPECT_EQ(record(5)->channelId, QStringLiteral("dec1-1-10"));
    m_box->hide();
    EXPECT_EQ(record(0)->playing, 0);
    EXPECT_EQ(record(5)->playing, 0);
}

// With the single/multi switch, enlarging a window that previews its output on the sub stream
// reopens it on the main stream: one more session played, the sub stream's torn down. Giving it
// back to the grid returns the sub stream the same way.
TEST_F(DecoderPageTest, EnlargingAPreviewSwitchesItToTheMainStreamAndBack) {
    openBox();
    m_client->localSettings()->useAccessory = true;
    m_client->localSettings()->singleMulty = true;
    menuOf(2, ui("Preview"));
    ASSERT_TRUE(QtWaitUntil([&] { return showsVideo(2); }));
    ASSERT_EQ(record(2)->stream, 2);
    const int firstHandle = record(2)->playHandle;
    const int plays = mediatest::RtspCount(m_media, "PLAY");
    const int teardowns = mediatest::RtspCount(m_media, "TEARDOWN");
    // Window 2 plays that stream once it was reopened that many times since the first preview.
    auto playsAfter = [&](int stream, int reopened) {
        return QtWaitUntil([&] {
            return record(2)->playHandle != 0 && record(2)->stream == stream &&
                   mediatest::RtspCount(m_media, "PLAY") == plays + reopened &&
                   mediatest::RtspCount(m_media, "TEARDOWN") == teardowns + reopened;
        });
    };
    auto changes = [&] {
        return std::to_string(mediatest::RtspCount(m_media, "PLAY") - plays) + " PLAYs, " +
               std::to_string(mediatest::RtspCount(m_media, "TEARDOWN") - teardowns) +
               " TEARDOWNs, stream " + std::to_string(record(2)->stream);
    };

    doubleClickWindow(2);
    ASSERT_TRUE(playsAfter(1, 1)) << changes();
    EXPECT_NE(record(2)->playHandle, firstHandle);
    EXPECT_EQ(record(2)->channelId, QStringLiteral("dec1-1-7"));
    EXPECT_EQ(record(2)->openType, 2);

    doubleClickWindow(2);
    ASSERT_TRUE(playsAfter(2, 2)) << changes();
    EXPECT_EQ(record(2)->channelId, QStringLiteral("dec1-1-7"));
    EXPECT_TRUE(QtWaitUntil([&] { return showsVideo(2); }));
    EXPECT_EQ(mediatest::RtspCount(m_media, "PLAY"), plays + 2);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

// An unknown decoder keeps the windows and the title; drops then do nothing.
TEST_F(DecoderPageTest, UnknownDecoderKeepsTheWindowsAndAssignsNothing) {
    openBox();
    m_box->setDecoder(QStringLiteral("nobody"));
    EXPECT_EQ(m_box->decoderId(), QStringLiteral("nobody"));
    EXPECT_EQ(shownWindows(), 8);
    EXPECT_EQ(m_box->windowTitle(), ui("Title.Decoder") + QStringLiteral("-TV wall dec1-1"));
    const size_t before = configRequests();
    const auto data = dragOf(QStringLiteral("dev1-1-1"));
    dropOn(0, data.get());
    EXPECT_EQ(configRequests(), before);
}

// A recorder (a device the organisation types "dvr", with channels of type 1) is refused: the
// box keeps its decoder, windows and title.
TEST_F(DecoderPageTest, ARecorderIsRefusedAndTheBoxKeepsItsDecoder) {
    openBox();
    EXPECT_FALSE(m_box->setDecoder(QStringLiteral("dev1-1")));
    EXPECT_EQ(m_box->decoderId(), QStringLiteral("dec1-1"));
    EXPECT_EQ(shownWindows(), 8);
    EXPECT_EQ(m_box->windowTitle(), ui("Title.Decoder") + QStringLiteral("-TV wall dec1-1"));
    EXPECT_TRUE(m_box->setDecoder(QStringLiteral("dec2-1")));
    EXPECT_EQ(m_box->decoderId(), QStringLiteral("dec2-1"));
}

// The decoder's moment to pull a dropped camera passes without holding the GUI thread: while it
// has not passed (a moment longer than any wait of the tests) the drop was answered, the GUI
// thread runs a posted call and the window previews nothing; the output is previewed once its
// moment passed. Another decoder shown before it passed previews nothing of the one before.
TEST_F(DecoderPageTest, ThePreviewDelayAfterADropNeverHoldsTheGuiThread) {
    openBox();
    const auto camera = dragOf(QStringLiteral("dev2-1-3"));
    m_box->setPreviewDelayMs(2 * sendral::test::WaitLimitMs());
    dropOn(2, camera.get());
    ASSERT_TRUE(sendral::test::PostedCallRuns());
    EXPECT_EQ(record(2)->playing, 0) << "previewed before the decoder's moment passed";

    m_box->setPreviewDelayMs(0);
    dropOn(0, camera.get());
    ASSERT_TRUE(QtWaitUntil([&] { return showsVideo(0); }));
    EXPECT_EQ(record(0)->channelId, QStringLiteral("dec1-1-5"));

    m_box->setPreviewDelayMs(0);
    dropOnly(1, camera.get());
    m_box->setDecoder(QStringLiteral("dec2-1"));
    menuOf(0, ui("Preview"));
    ASSERT_TRUE(QtWaitUntil([&] { return record(0)->playing == 1; }));
    EXPECT_EQ(record(0)->channelId, QStringLiteral("dec2-1-5"));
    EXPECT_NE(record(1)->channelId, QStringLiteral("dec1-1-6"));
    EXPECT_EQ(record(1)->playing, 0);
}

// Showing another decoder stops the previews of the one before, so no window shows another
// decoder's output under the new title; showing the same decoder again keeps them.
TEST_F(DecoderPageTest, AnotherDecoderStopsThePreviewsOfTheOneBefore) {
    openBox();
    menuOf(0, ui("Preview"));
    menuOf(1, ui("Preview"));
    ASSERT_TRUE(QtWaitUntil([&] { return record(0)->playing == 1 && record(1)->playing == 1; }));
    m_box->setDecoder(QStringLiteral("dec1-1"));
    EXPECT_EQ(record(0)->playing, 1);
    EXPECT_EQ(record(1)->playing, 1);

    m_box->setDecoder(QStringLiteral("dec2-1"));
    EXPECT_EQ(record(0)->playing, 0);
    EXPECT_EQ(record(1)->playing, 0);
    EXPECT_EQ(m_box->windowTitle(), ui("Title.Decoder") + QStringLiteral("-TV wall dec2-1"));
    menuOf(1, ui("Preview"));
    ASSERT_TRUE(QtWaitUntil([&] { return record(1)->playing == 1; }));
    EXPECT_EQ(record(1)->channelId, QStringLiteral("dec2-1-6"));
}

// The page may close the box while a box of a drop or the window menu's loop is up: nothing
// of the closed box is used afterwards, and the drop's further cameras are not assigned.
TEST_F(DecoderPageTest, BoxClosedWhileItsDropOrMenuWaitsIsLeftAlone) {
    openBox();
    const QAbstractItemModel* model = CDeviceManager::globalModelB();
    const std::unique_ptr<QMimeData> two(model->mimeData(
        {rowOf(model, QStringLiteral("dev1-1-1")), rowOf(model, QStringLiteral("dev1-1-2"))}));
    m_platform->Dms().RefuseConfig(500, 1, 0);
    const size_t before = configRequests();
    const ModalBoxPresenter previous = setModalBoxPresenter([this](const ModalBoxRequest& r) {
        m_boxes.append(r);
        m_box.reset();
        return ModalBoxButton::Ok;
    });
    dropOn(1, two.get());
    EXPECT_TRUE(QtWaitUntil([&] { return m_box == nullptr; }));
    setModalBoxPresenter(previous);
    EXPECT_EQ(m_box, nullptr);
    EXPECT_EQ(boxTexts(), QStringList{ui("Tip.Failed to get the configuration!")});
    EXPECT_EQ(configRequests(), before + 1);

    // The window menu as the wall's right click opens it; the box is closed inside the menu's
    // loop, then "Preview" is chosen.
    openBox();
    const HWND first = window(0);
    bool chose = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || chose) {
            return;
        }
        m_box.reset();
        for (QAction* action : menu->actions()) {
            if (action->text() == ui("Preview")) {
                chose = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    closer.start();
    m_box->onRightMenu(first);
    closer.stop();
    EXPECT_TRUE(chose);
    EXPECT_EQ(m_box, nullptr);
    const CPlayWndInfo* info = CPlayWndManager::instance()->getWndInfo(first);
    EXPECT_TRUE(!info || info->playing == 0);
}

// A decoder whose channel count the server gives below its output count has no channel for an
// output: the window menu's preview opens nothing, neither a number below the first channel nor
// one of the decoder's inputs.
class ShortDecoderTest : public DecoderPageTest {
protected:
    std::string organisationText() const override {
        std::string text = DecoderPageTest::organisationText();
        const size_t device = text.find("id=\"dec1-1\"");
        const size_t at = text.find("channel=\"", device) + 9;
        text.replace(at, text.find('"', at) - at, "3");
        return text;
    }
};

TEST_F(ShortDecoderTest, PreviewOfAnOutputBeyondTheChannelCountOpensNothing) {
    openBox();
    for (int index : {0, 4, 5}) {
        SCOPED_TRACE(index);
        menuOf(index, ui("Preview"));
        EXPECT_TRUE(record(index)->channelId.isEmpty()) << record(index)->channelId.toStdString();
        EXPECT_EQ(record(index)->playing, 0);
    }
}

}  // namespace
