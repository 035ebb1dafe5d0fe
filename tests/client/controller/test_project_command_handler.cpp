// The tour runner's handler against the real window registry and a live wall registered as
// "MonitorWnd": which windows a tour may take, and an open that changes nothing.

#include <QByteArray>

#include "client/controller/Client.h"
#include "client/controller/ProjectCommandHandler.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/ObjectRegistry.h"
#include "client/wall/VideoWindow.h"
#include "client/wall/VideoWnd.h"
#include "common/xml/MonitorScheme.h"
#include "tests/client/controller/ControllerFixture.h"

namespace {

class ProjectCommandHandlerTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        clearObjects();
        m_wall.InitWnd(CVideoWnd::kLiveWindows, 16, false);
        m_wall.SetShowWndNum(4, -1, false);
        CVideoWindow* firstPage = m_wall.GetPage(0);
        registerObject(QStringLiteral("MonitorWnd"), firstPage, firstPage);
    }
    void TearDown() override {
        CClient::release();
        CPlayWndManager::release();
        clearObjects();
        ControllerFixture::TearDown();
    }
    CPlayWndInfo* record(int index) {
        return CPlayWndManager::instance()->getWndInfoByIndex(index);
    }
    CProjectCommandHandler* handler() { return CProjectCommandHandler::instance(); }
    // Counts in m_messages the texts the wall draws over the window at that index from now on.
    void countMessagesIn(int index) {
        QObject::connect(m_wall.GetPage(0)->wndAt(index), &CVideoWidget::sig_wndMesInfo, &m_wall,
                         [this] { ++m_messages; });
    }

    CVideoWnd m_wall;
    int m_messages = 0;
};

TEST_F(ProjectCommandHandlerTest, WindowIsOccupiedUnlessIdleOrOpenedByTheTour) {
    struct Row {
        int playing;
        int openType;
        bool occupied;
    };
    const Row rows[] = {
        {0, 0, false},  // idle
        {0, 4, false},  // idle, last opened by the tour
        {1, 4, false},  // the tour's own channel
        {1, 1, true},   // opened by the operator
        {1, 3, true},   // alarm video
        {2, 4, true},   // a playback
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.playing << "/" << row.openType);
        record(1)->playing = row.playing;
        record(1)->openType = row.openType;
        EXPECT_EQ(handler()->isWindowOccupied(1), row.occupied);
    }
    // A window the wall does not have is never the tour's to take.
    EXPECT_EQ(record(40), nullptr);
    EXPECT_TRUE(handler()->isWindowOccupied(40));
    EXPECT_TRUE(handler()->getWindowChannel(40).isEmpty());
}

TEST_F(ProjectCommandHandlerTest, OpeningTheChannelAWindowShowsWithItsStreamChangesNothing) {
    MonitorWindow window(0);
    MonitorChannel* entry = window.AddChannel("car-1-1", 2, 10, 0);
    CPlayWndInfo* info = record(2);
    info->playing = 1;
    info->openType = 4;
    info->channelId = QStringLiteral("car-1-1");
    info->stream = 2;
    EXPECT_EQ(handler()->getWindowChannel(2), QByteArray("car-1-1"));
    // An open that goes through clears the window's message text on the wall.
    countMessagesIn(2);
    handler()->openChannel(*entry, 2);
    EXPECT_EQ(m_messages, 0);

    entry->subStream = 1;  // another stream of the same channel is opened anew
    handler()->openChannel(*entry, 2);
    EXPECT_EQ(m_messages, 1);
}

// A stream other than main (1) or sub (2), read from the server, asks for the sub stream: the
// window that shows the channel's sub stream is left as it is.
TEST_F(ProjectCommandHandlerTest, AStreamOutsideMainAndSubStandsForTheSubStream) {
    MonitorWindow window(0);
    CPlayWndInfo* info = record(1);
    info->playing = 1;
    info->openType = 4;
    info->channelId = QStringLiteral("car-1-1");
    info->stream = 2;
    countMessagesIn(1);
    for (int stream : {0, 3, -1, 1000}) {
        SCOPED_TRACE(stream);
        handler()->openChannel(*window.AddChannel("car-1-1", stream, 10, 0), 1);
        EXPECT_EQ(m_messages, 0);
    }
}

}  // namespace
