// One live session on its own, fed block by block: which blocks reach its decoders, the raw
// stream callback taking them all, windows and their ports, the channel caption, and the
// recorder's connection events.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/xml/OrganizationTree.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/decode/DecodePortPool.h"
#include "sdk/media/live/RealMonitorSession.h"

namespace {

HWND Window(intptr_t n) {
    return reinterpret_cast<HWND>(0xA000 + n);
}

struct Events : IRealListener {
    std::vector<int> codes;
    int OnSessionEvent(int code, CRealMonitorSession*) override {
        codes.push_back(code);
        return 0;
    }
    int OnUploadData(const char*, const char*, int) override { return 0; }
    void OnRecordWriteFailed(HWND, const std::string&, CRealMonitorSession*) override {}
};

struct RawBlocks {
    std::vector<int> ids, lengths;
    void* user = nullptr;
    static void Callback(int id, int, const char*, int length, void* user) {
        auto* self = static_cast<RawBlocks*>(user);
        self->ids.push_back(id);
        self->lengths.push_back(length);
        self->user = user;
    }
};

class LiveSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DecodePortsInUse(), 0);
        m_record.channelId = "cam-1";
    }
    void TearDown() override {
        for (auto& session : m_sessions) {
            std::list<int> ports = session->GetPorts();
            ReleaseDecodePorts(ports);
            session->RemoveAllWindows();
        }
        m_sessions.clear();
        EXPECT_EQ(DecodePortsInUse(), 0);
    }
    CRealMonitorSession& Make(int playerType, CDataStore* store = nullptr) {
        m_sessions.push_back(std::make_unique<CRealMonitorSession>(
            playerType, static_cast<int>(m_sessions.size()) + 1, m_record.channelId, 1, nullptr,
            store));
        return *m_sessions.back();
    }
    int Attach(CRealMonitorSession& session, HWND window) {
        const int port = AllocDecodePort();
        EXPECT_GE(port, 0);
        return session.AddWindow(window, port, &m_record, 1);
    }
    static bool Opened(CRealMonitorSession& session, HWND window) {
        CDecodeSoftChannel* decoder = session.FindWindowDecoder(window);
        return decoder != nullptr && decoder->IsOpened() != 0;
    }

    LiveChannelRecord m_record;
    std::vector<std::unique_ptr<CRealMonitorSession>> m_sessions;
};

}  // namespace

// A block reaches the decoders only when it carries a payload: for the header family a block
// loses its leading 40 bytes, and one too short for that is dropped (never a negative length);
// that family's decoder opens once a payload holds its 40-byte stream header.
TEST_F(LiveSessionTest, BlocksReachTheDecodersOnlyWithAPayload) {
    struct Case {
        int playerType;
        int length;
        bool opens;
    } cases[] = {
        {kPlayerPlayM4, 1, false},  {kPlayerPlayM4, 39, false},
        {kPlayerPlayM4, 40, false}, {kPlayerPlayM4, 79, false},
        {kPlayerPlayM4, 80, true},  {kPlayerH264Play, 1, true},
        {kPlayerPlay, 39, true},    {7, 100, false},
    };
    const std::vector<char> block(100, 0x11);
    for (const Case& c : cases) {
        CRealMonitorSession& session = Make(c.playerType);
        const HWND window = Window(1);
        EXPECT_EQ(session.OnRTSPData(0, block.data(), c.length, nullptr), -1) << "no decoder yet";
        ASSERT_EQ(Attach(session, window), 0);
        EXPECT_EQ(session.OnRTSPData(0, block.data(), c.length, nullptr), 0);
        EXPECT_EQ(Opened(session, window), c.opens)
            << "type " << c.playerType << ", block of " << c.length;
    }
}

// While a raw stream callback is set it takes every block and the windows get nothing; once it
// is cleared the decoders are fed again.
TEST_F(LiveSessionTest, RawStreamCallbackTakesTheBlocks) {
    CRealMonitorSession& session = Make(kPlayerH264Play);
    ASSERT_EQ(Attach(session, Window(2)), 0);
    RawBlocks raw;
    session.SetStreamCallback(&RawBlocks::Callback, &raw, 100321);
    const char block[16] = {};
    EXPECT_EQ(session.OnRTSPData(0, block, sizeof block, nullptr), 0);
    EXPECT_EQ(session.OnDevData(5, block, 8), 0);
    EXPECT_EQ(raw.ids, (std::vector<int>{100321, 100321}));
    EXPECT_EQ(raw.lengths, (std::vector<int>{16, 8}));
    EXPECT_EQ(raw.user, &raw);
    EXPECT_FALSE(Opened(session, Window(2)));
    session.ClearStreamCallback();
    EXPECT_EQ(session.OnRTSPData(0, block, sizeof block, nullptr), 0);
    EXPECT_EQ(raw.ids.size(), 2u);
    EXPECT_TRUE(Opened(session, Window(2)));
}

// A window gets one decoder; removing it gives its port back to the pool at once and leaves
// the other windows as they were.
TEST_F(LiveSessionTest, WindowsAndTheirPorts) {
    CRealMonitorSession& session = Make(kPlayerH264Play);
    EXPECT_EQ(session.AddWindow(Window(3), 50, nullptr, 1), -1) << "no channel record";
    ASSERT_EQ(Attach(session, Window(3)), 0);
    CDecodeSoftChannel* first = session.FindWindowDecoder(Window(3));
    const int spare = AllocDecodePort();
    EXPECT_EQ(session.AddWindow(Window(3), spare, &m_record, 1), -1);
    EXPECT_EQ(session.FindWindowDecoder(Window(3)), first) << "the first decoder stays";
    std::list<int> back = {spare};
    ReleaseDecodePorts(back);
    ASSERT_EQ(Attach(session, Window(4)), 0);
    const int kept = session.FindWindowDecoder(Window(4))->Port();
    EXPECT_EQ(DecodePortsInUse(), 2);

    session.RemoveWindow(Window(3));
    EXPECT_EQ(session.FindWindowDecoder(Window(3)), nullptr);
    EXPECT_EQ(DecodePortsInUse(), 1) << "the removed window's port is free again";
    EXPECT_EQ(session.GetPorts(), std::list<int>{kept});
    EXPECT_EQ(session.WindowCount(), 1u);
    EXPECT_EQ(session.ClearFrameCallback(Window(3)), -1);
    EXPECT_FALSE(session.SetWindowOsd(Window(3), nullptr, 0));
    EXPECT_TRUE(session.SetWindowOsd(Window(4), nullptr, 0));
}

// The caption of a new window is "device:channel", cut to the text field however long the
// names are.
TEST_F(LiveSessionTest, CaptionIsBoundedToItsField) {
    const std::string device(250, 'D'), channel(30, 'C');
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Organization grade=\"1\" id=\"1\">"
        "<Device id=\"dev-1\" type=\"device.type.NVS\" model=\"m\" desc=\"\" ip=\"127.0.0.1\" "
        "title=\"" +
        device +
        "\" channel=\"2\" manufacturer=\"xiongmai\" rights=\"9001:1\">"
        "<Channel num=\"1\" id=\"cam-1\" title=\"" +
        channel +
        "\" camera=\"1\" />"
        "<Channel num=\"2\" id=\"cam-2\" title=\"Yard\" camera=\"1\" /></Device></Organization>";
    CDataStore store;
    auto org = std::make_unique<CYQOrganization>(OrgDialect::kSdk);
    ASSERT_EQ(org->Parse(xml.c_str()), 0);
    ASSERT_EQ(store.AddServerOrganization(1, std::move(org), static_cast<int>(xml.size())), 0);
    store.BuildIndex();

    CRealMonitorSession& session = Make(kPlayerH264Play, &store);
    ASSERT_EQ(Attach(session, Window(5)), 0);
    const OsdTextRecord* osd = session.FindWindowDecoder(Window(5))->Osd();
    ASSERT_NE(osd, nullptr);
    EXPECT_EQ(std::string(osd->text), (device + ":" + channel).substr(0, 255));
    EXPECT_EQ(osd->x, 10);
    EXPECT_EQ(osd->color, 255);
    EXPECT_EQ(osd->visible, 1);

    m_record.channelId = "cam-2";
    ASSERT_EQ(Attach(session, Window(6)), 0);
    EXPECT_STREQ(session.FindWindowDecoder(Window(6))->Osd()->text, (device + ":Yard").c_str());
    m_record.channelId = "nowhere";
    ASSERT_EQ(Attach(session, Window(7)), 0);
    EXPECT_EQ(session.FindWindowDecoder(Window(7))->Osd(), nullptr) << "no caption";
}

// The recorder's connection dropping reaches the owner as event 5; other events and a session
// without an owner report nothing.
TEST_F(LiveSessionTest, RecorderDropIsReportedToTheOwner) {
    CRealMonitorSession& session = Make(kPlayerH264Play);
    Events events;
    session.SetOwner(&events);
    for (int code : {0, 2, 1}) {
        EXPECT_EQ(session.OnDevEvent(code), 0);
    }
    session.SetOwner(nullptr);
    session.OnDevEvent(1);
    EXPECT_EQ(events.codes, std::vector<int>{5});
}
