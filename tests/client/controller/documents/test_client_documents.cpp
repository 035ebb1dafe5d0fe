// The server-held documents through the controller, against the real SDK and the simulated
// platform: the data blocks read after login, saves with their message boxes, the monitor-plan
// menu with the live wall and the tour runner, the decoder blocks and the password change.
#include <QAction>
#include <QFile>
#include <QSignalSpy>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/controller/Client.h"
#include "client/controller/ProjectCommandHandler.h"
#include "client/controller/devices/DeviceConfig.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/ObjectRegistry.h"
#include "client/foundation/WireText.h"
#include "client/services/tour/DecoderPreProgram.h"
#include "client/wall/VideoWindow.h"
#include "client/wall/VideoWnd.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/ClientE2eFixture.h"

namespace {

// The literals here are what later checks lean on: VideoStay 30 is the value edits move away from
// and a reload brings back, and MotionDetect is the only notice with a sound file, which is found
// again as type 3.
const char kGlobal[] =
    "<AlarmGlobal><Notice><MotionDetect sound=\"1\" view=\"1\" file=\"/snd/m.wav\" />"
    "<VideoLost sound=\"0\" view=\"1\" file=\"\" /><VAnalyze sound=\"0\" view=\"0\" file=\"\" />"
    "<ExternalAlarm sound=\"1\" view=\"0\" file=\"\" /></Notice><Other><VideoStay value=\"30\" />"
    "<AlarmStay value=\"60\" /></Other><AlarmPeriod><Period begintime=\"07:00\" "
    "endtime=\"19:00\" schemeId=\"0\" /></AlarmPeriod></AlarmGlobal>";
// The outside attribute is a string with one digit per index. "1" means index 0 is on, and setting
// index 3 as well makes it "1001", the gap filled with zeros.
const char kEnable[] =
    "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" /><VAnalyze "
    "enable=\"0\" /><ExternalAlarm enable=\"1\" /></ByType><ByDevice><Device id=\"car-1\" "
    "harddisk=\"0\" outside=\"1\" exTime=\"0\" /></ByDevice></AlarmEnable>";
// Only car-1 is linked, and only for motion. A lookup for another type or another device therefore
// has nothing to find, and van-1 stays free for tests that add a record.
const char kLink[] =
    "<AlarmLink><AlarmDevice id=\"car-1\"><MotionDetect resumeTask=\"0\" notice=\"1\" view=\"1\" "
    "popVideo=\"1\"><Policy cameraId=\"car-1-1\" window=\"0\" prePoint=\"255\" stay=\"10\" />"
    "</MotionDetect></AlarmDevice></AlarmLink>";

// A scheme of `count` plans named p0, p1, ... with 1, 4, 9, ... windows.
std::string scheme(int count) {
    // idCreator equals the count, which is also the highest id handed out below.
    std::string xml = "<MonitorScheme><Tasks idCreator=\"" + std::to_string(count) + "\">";
    for (int i = 0; i < count; ++i) {
        // Ids count from 1 and names from 0: i = 2 gives id 3, name p2 and 3 * 3 = 9 windows. So
        // RemoveTask(5) on five plans takes out p4.
        xml += "<Task id=\"" + std::to_string(i + 1) + "\" name=\"p" + std::to_string(i) +
               "\" windows=\"" + std::to_string((i + 1) * (i + 1)) + "\" />";
    }
    return xml + "</Tasks></MonitorScheme>";
}

// Works for each document type whose Print takes a buffer, its size and a place for the length.
// Tests compare its result with the bytes on the server, so it must be taken from the document in
// the state in which it was saved. The check is an EXPECT because an ASSERT needs a function that
// returns void.
template <class Doc>
std::string printed(Doc& doc) {
    // 1 MiB, far above what these test documents need, so a failing print here does not come from
    // the buffer.
    std::vector<char> out(1 << 20);
    int length = 0;
    EXPECT_EQ(doc.Print(out.data(), static_cast<int>(out.size()), &length), 0);
    // The text is cut at the reported length; the rest of the buffer is still zeros.
    return std::string(out.data(), static_cast<size_t>(length));
}

// Gives each test a platform that already holds three alarm blocks and five monitor plans, but
// does not log in. A test can therefore replace a block, or look at the client before the login,
// and then call loggedIn() itself.
class ClientDocumentsE2eTest : public cliente2e::ClientE2eTest {
protected:
    // The base class goes first because m_platform is used right after it. The blocks are placed
    // here, ahead of any login, since the alarm documents are read as part of the login.
    void SetUp() override {
        ClientE2eTest::SetUp();
        m_savedTimeouts = Timeouts();
        CSimCms& cms = m_platform->Cms();
        cms.SetDataBlock("1-global.xml", kGlobal);
        cms.SetDataBlock("1-enable.xml", kEnable);
        cms.SetDataBlock("1-link.xml", kLink);
        cms.SetUserData(scheme(5));
    }
    // The client goes first, while the platform still stands. The tour runner hangs on a command
    // handler that is not released here, so a plan left running would reach into the next test
    // unless it is stopped. The base class, set up first, is torn down last.
    void TearDown() override {
        CClient::release();
        CPlayWndManager::release();
        CProjectCommandHandler::instance()->monitorProject()->stopProject();
        Timeouts() = m_savedTimeouts;
        ClientE2eTest::TearDown();
    }

    // Looks up the text a key has in the loaded language, so the expected box texts follow the
    // translation instead of repeating it.
    QString ui(const char* key) const {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    }

    // Timeouts() hands out a reference to shared settings, and some tests shorten them. This copy
    // is what TearDown writes back, so a 200 ms limit does not leak into later tests.
    SdkTimeouts m_savedTimeouts;
};

// Follows one document set through the whole round: filled at login, edited in memory, saved,
// compared byte for byte with the server's copy, and finally emptied and read again.
TEST_F(ClientDocumentsE2eTest, BlocksFillTheirDocumentsAndSavesReachTheServerAsPrinted) {
    CClient* client = CClient::instance();
    // The spy has to exist before the login, because the signal it counts is sent while the login
    // runs.
    QSignalSpy updated(client, &CClient::alarmCfgUpdated);
    loggedIn();
    EXPECT_EQ(updated.count(), 1);  // the device list arrived
    EXPECT_STREQ(client->documents()->alarmGlobal()->FindNotice(3)->file, "/snd/m.wav");
    EXPECT_EQ(client->documents()->alarmEnable()->FindDevice("car-1")->GetOutside(0), 1);
    // Type 3 is the motion record, as with the notice above. The result points to the record
    // itself; a missing type and an unknown device both give null, which the two lookups further
    // down check.
    AlarmLinkType* motion = client->findAlarmLinkType(QStringLiteral("car-1"), 3);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->popVideo, 1);
    EXPECT_EQ(client->findAlarmLinkType(QStringLiteral("car-1"), 1), nullptr);
    EXPECT_EQ(client->findAlarmLinkType(QStringLiteral("van-9"), 3), nullptr);
    EXPECT_EQ(client->documents()->monitorScheme()->GetTaskCount(),
              0);  // block 1 waits for its page
    // The plans are loaded on request, and the same call fills the menu: five tasks give five
    // actions with no separate menu update.
    client->reloadMonitorScheme();
    EXPECT_EQ(client->documents()->monitorScheme()->GetTaskCount(), 5);
    EXPECT_EQ(client->documents()->monitorPlanActions().size(), 5);

    // Edits go back byte-equal to the documents' own print, one success box per apply.
    client->documents()->alarmEnable()->FindDevice("car-1")->SetOutside(3, 1);
    client->documents()->alarmGlobal()->SetVideoStay(45);
    // The first argument picks the block, 4 for the enable document and 3 for the global one. The
    // second is true only in the first of the two calls, which is why a single box is expected
    // after both.
    EXPECT_EQ(client->saveAlarmConfig(4, true), 1);
    EXPECT_EQ(client->saveAlarmConfig(3, false), 1);
    EXPECT_EQ(m_platform->Cms().DataBlock("1-enable.xml"),
              printed(*client->documents()->alarmEnable()));
    EXPECT_EQ(m_platform->Cms().DataBlock("1-global.xml"),
              printed(*client->documents()->alarmGlobal()));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Information);
    EXPECT_EQ(m_boxes[0].text, ui("Tip.Upload successfully!"));
    // AddDevice and AddType return the record they add, so the new link can be filled in one
    // chain. van-1 was not in the block as read.
    client->documents()->alarmLink()->AddDevice("van-1")->AddType(2)->notice = 1;
    // Saves the alarm blocks together and adds one box for the lot, taking the count from one to
    // two.
    EXPECT_EQ(client->saveAllAlarmConfig(), 1);
    EXPECT_EQ(m_platform->Cms().DataBlock("1-link.xml"),
              printed(*client->documents()->alarmLink()));
    EXPECT_EQ(m_boxes.size(), 2);
    // The argument is the task's id, not its position. After the save the menu has four actions
    // although no menu update is called here: saving the scheme brings the menu in line too.
    client->documents()->monitorScheme()->RemoveTask(5);
    EXPECT_EQ(client->saveMonitorScheme(), 1);
    EXPECT_EQ(m_platform->Cms().UserData(), printed(*client->documents()->monitorScheme()));
    EXPECT_EQ(client->documents()->monitorPlanActions().size(), 4);
    // A later read returns the last upload.
    client->documents()->monitorScheme()->ClearTasks();
    // The tasks were cleared just before, so a count of four can only come from the text the
    // server kept.
    client->loadMonitorScheme();
    EXPECT_EQ(client->documents()->monitorScheme()->GetTaskCount(), 4);
}

// What another or newer client wrote that this one does not read (attributes and elements it
// does not know, a repeated record, a number outside its range) is still on the server after a
// save of something else in the same document: the edit is written over the text as read.
TEST_F(ClientDocumentsE2eTest, ASaveOfSomethingElseKeepsWhatThisClientDoesNotRead) {
    // One row per document kind: the text on the server, how to read it, one edit with its save,
    // and what must be found in the stored text afterwards. To cover another document, add a row;
    // the loop below needs no change.
    struct Row {
        const char* name;
        const char* block;  // the CMS's name of the block; null: the user data (block 1)
        std::string text;
        // Empty for the alarm blocks, which the login has already read. The scheme and the screen
        // layout have to be loaded explicitly.
        std::function<void(CClient*)> read;
        std::function<int(CClient*)> editAndSave;       // 1 when saved
        std::vector<std::pair<std::string, int>> kept;  // a piece of text and how often
        std::string edited;                             // a piece of text only the edit writes
    };
    // The name goes into the layout block as GB18030 bytes, so that the row also carries text
    // outside ASCII.
    const QByteArray hall = toGb18030(QStringLiteral("大厅"));
    const std::vector<Row> rows = {
        {"enable.xml",
         "1-enable.xml",
         "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" />"
         "<VAnalyze enable=\"0\" /><ExternalAlarm enable=\"1\" /></ByType><Night from=\"22\" />"
         "<ByDevice><Device id=\"car-1\" harddisk=\"0\" outside=\"1\" exTime=\"0\" zone=\"n\">"
         "<Siren port=\"2\" /><Channel num=\"40\" motion=\"1\" lost=\"0\" cover=\"0\" "
         "anylize=\"0\" motionTime=\"0\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" />"
         "</Device><Device id=\"van-1\" harddisk=\"0\" outside=\"11\" exTime=\"0\" />"
         "<Device id=\"van-1\" harddisk=\"0\" outside=\"01\" exTime=\"0\" /></ByDevice>"
         "</AlarmEnable>",
         [](CClient*) {},
         [](CClient* c) {
             // Turns car-1's "1" into "1001". That string is nowhere in the text as read, so
             // finding it proves that the edit was written, while the doubled van-1 record must
             // still be there twice.
             c->documents()->alarmEnable()->FindDevice("car-1")->SetOutside(3, 1);
             return c->saveAlarmConfig(4, false);
         },
         {{"zone=\"n\"", 1},
          {"<Siren port=\"2\" />", 1},
          {"num=\"40\"", 1},
          {"<Night from=\"22\" />", 1},
          {"id=\"van-1\"", 2},
          {"outside=\"11\"", 1}},
         "outside=\"1001\""},
        {"link.xml",
         "1-link.xml",
         "<AlarmLink><AlarmDevice id=\"car-1\" zone=\"n\"><MotionDetect resumeTask=\"0\" "
         "notice=\"1\" view=\"1\" popVideo=\"1\" tone=\"3\"><Policy cameraId=\"car-1-1\" "
         "window=\"0\" prePoint=\"255\" stay=\"10\" /><Relay out=\"1\" /></MotionDetect>"
         "<MotionDetect resumeTask=\"1\" notice=\"0\" view=\"0\" popVideo=\"0\" /></AlarmDevice>"
         "<AlarmDevice id=\"ipc-1\" zone=\"w\" /><AlarmDevice id=\"ipc-1\" /></AlarmLink>",
         [](CClient*) {},
         [](CClient* c) {
             // Type 2 rather than 3, so the new record does not add a MotionDetect element and the
             // expected count of two still speaks for the repeated pair under car-1.
             c->documents()->alarmLink()->AddDevice("van-1")->AddType(2)->notice = 1;
             return c->saveAlarmConfig(5, false);
         },
         {{"zone=\"n\"", 1},
          {"tone=\"3\"", 1},
          {"<Relay out=\"1\" />", 1},
          {"<MotionDetect", 2},
          {"zone=\"w\"", 1},
          {"id=\"ipc-1\"", 2}},
         "id=\"van-1\""},
        {"global.xml",
         "1-global.xml",
         "<AlarmGlobal><Notice><MotionDetect sound=\"1\" view=\"1\" file=\"\" volume=\"7\" />"
         "<VideoLost sound=\"0\" view=\"1\" file=\"\" /><VAnalyze sound=\"0\" view=\"0\" "
         "file=\"\" /><ExternalAlarm sound=\"1\" view=\"0\" file=\"\" /></Notice><Other>"
         "<VideoStay value=\"30\" /><AlarmStay value=\"60\" /><Flash value=\"1\" /></Other>"
         "<Mail to=\"ops\" /></AlarmGlobal>",
         [](CClient*) {},
         [](CClient* c) {
             // Changes 30 to 45 inside Other, right beside the unknown Flash element, which has to
             // survive the rewrite of its neighbour.
             c->documents()->alarmGlobal()->SetVideoStay(45);
             return c->saveAlarmConfig(3, false);
         },
         {{"volume=\"7\"", 1}, {"<Flash value=\"1\" />", 1}, {"<Mail to=\"ops\" />", 1}},
         "<VideoStay value=\"45\" />"},
        {"the monitor scheme",
         nullptr,
         "<MonitorScheme><Tasks idCreator=\"5\"><Task id=\"1\" name=\"gate\" windows=\"1\" "
         "owner=\"desk-2\"><Window wndNO=\"1\"><Channel id=\"c1\" subStream=\"0\" "
         "timeSpan=\"10\" presetPos=\"-1\" mark=\"x\" /></Window></Task><Task id=\"5\" "
         "name=\"a\" windows=\"1\" /><Task id=\"5\" name=\"b\" windows=\"1\" /></Tasks>"
         "<Walls count=\"2\" /></MonitorScheme>",
         [](CClient* c) { c->reloadMonitorScheme(); },
         [](CClient* c) {
             // The task is looked up by name because two tasks in the text carry id 5. Renaming
             // "a" must leave its twin "b" in place.
             c->documents()->monitorScheme()->FindTaskByName("a")->SetName("a2");
             return c->saveMonitorScheme();
         },
         {{"owner=\"desk-2\"", 1},
          {"mark=\"x\"", 1},
          {"<Walls count=\"2\" />", 1},
          {"id=\"5\"", 1},  // the second task of id 5 is saved with the id it was given
          {"name=\"b\"", 1}},
         "name=\"a2\""},
        {"nvrscreenLayout.xml",
         "1-nvrscreenLayout.xml",
         "<PPRPROGRAM><PROGRAM id=\"2\" name=\"old\" used=\"0\" /><PROGRAM id=\"2\" name=\"" +
             hall.toStdString() +
             "\" used=\"1\" wall=\"w1\"><WND devID=\"van-1\" left=\"10\" top=\"20\" "
             "right=\"109\" bottom=\"99\" /><Scene v=\"1\" /></PROGRAM><GLOBAL index=\"3\" />"
             "<Monitors n=\"4\" /></PPRPROGRAM>",
         [](CClient* c) {
             // The layout block may arrive after the login has returned, so the read waits until
             // the SDK reports a size for block 6. An ASSERT in a lambda leaves only the lambda:
             // if the wait fails, the load is skipped but the row goes on to its edit.
             ASSERT_TRUE(sendral::test::QtWaitUntil(
                 [] { return P_Client_GetDataInfo(6, nullptr, 0) > 0; }));
             c->loadNvrScreenLayout();
         },
         [](CClient* c) {
             // The new program has to get an id other than 2, or the count of id="2" would rise
             // from two to three.
             c->documents()->preProgramManager()->createProgram(QStringLiteral("new"));
             return c->saveNvrScreenLayout(1);
         },
         {{"name=\"old\"", 1},
          {"wall=\"w1\"", 1},
          {"<Scene v=\"1\" />", 1},
          {"<Monitors n=\"4\" />", 1},
          {"id=\"2\"", 2}},
         "name=\"new\""},
    };
    // SetUp and TearDown run once for the whole table, so each pass does its own part of that
    // work: put the row's text on the server, log in, and release the client at the end.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSimCms& cms = m_platform->Cms();
        // Placed before the login, so that the login already meets this row's text. A null block
        // name sends the text to the user data, which holds the monitor scheme.
        row.block ? cms.SetDataBlock(row.block, row.text) : cms.SetUserData(row.text);
        CClient* client = loggedIn();
        row.read(client);
        EXPECT_EQ(row.editAndSave(client), 1);
        const std::string stored = row.block ? cms.DataBlock(row.block) : cms.UserData();
        for (const auto& [piece, times] : row.kept) {
            // The exact number of occurrences is compared, so a piece that was lost and a piece
            // that was written twice both fail.
            EXPECT_EQ(QByteArray::fromStdString(stored).count(piece.c_str()), times)
                << piece << " in " << stored;
        }
        EXPECT_NE(stored.find(row.edited), std::string::npos) << stored;
        EXPECT_TRUE(m_boxes.empty());
        // Without the release the next row would go on with a client that holds this row's
        // documents, and its text would be judged against the wrong state.
        CClient::release();
        m_boxes.clear();
    }
}

// A save left unanswered is followed by a read of the server's text: the server holding the
// save counts as saved; a read that goes unanswered too leaves the outcome unknown, and says
// so, naming the document. Its edits stay to be saved again.
TEST_F(ClientDocumentsE2eTest, AnUnansweredSaveShowsTheFailureWithItsCode) {
    // The login runs with the normal limits; the waits are shortened only afterwards, so that just
    // the unanswered requests below end early.
    CClient* client = loggedIn();
    Timeouts().dataSaveMs = 200;
    client->documents()->setServerWaitMs(200);
    client->documents()->alarmEnable()->FindDevice("car-1")->SetOutside(3, 1);
    // Holds back only the answers to saves. The server still stores the text, and the read that
    // follows is answered, so the client finds its own save there and returns 1.
    m_platform->Cms().DelayAnswers(CYQOP_cuSaveData, CSimServer::kHoldForever);
    EXPECT_EQ(client->saveAlarmConfig(4, true), 1);
    // Lets the held answers go before the next step sets up its own hold.
    m_platform->Cms().ReleaseAnswers(CYQOP_cuSaveData);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, ui("Tip.Upload successfully!"));

    client->documents()->alarmEnable()->FindDevice("car-1")->SetOutside(4, 1);
    // The mark is set by hand so that the end of this step can show that a save with an unknown
    // outcome does not clear it.
    client->documents()->setAlarmEdited(AlarmBlock::Enable, true);
    m_platform->Cms().DelayAnswers(CYQOP_cuSaveData, CSimServer::kHoldForever);
    // The read before the save is answered, the one after it is not.
    m_platform->Cms().DelayAnswers(CYQOP_cuLoadData, CSimServer::kHoldForever, 1, 1);
    // Both the save and the read after it stay unanswered, so nothing tells whether the text was
    // stored. The result is 0 and the box is a warning, unlike the critical box for a refusal
    // further down.
    EXPECT_EQ(client->saveAlarmConfig(4, true), 0);
    m_platform->Cms().ReleaseAnswers(CYQOP_cuSaveData);
    m_platform->Cms().ReleaseAnswers(CYQOP_cuLoadData);
    ASSERT_EQ(m_boxes.size(), 2) << "no success box";
    EXPECT_EQ(m_boxes[1].kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes[1].title, ui("System.Prompt"));
    EXPECT_EQ(m_boxes[1].text, ui("Tip.Upload outcome unknown").arg(QStringLiteral("enable.xml")));
    EXPECT_EQ(m_boxes[1].parent, nullptr);
    EXPECT_TRUE(client->documents()->alarmEdited(AlarmBlock::Enable));

    // One refused block of three: one failure box without a code.
    client->documents()->reloadAlarmConfig();
    // Only the next save is refused, so the other blocks may go through. One refusal is enough to
    // make the whole call return 0.
    m_platform->Cms().RefuseNext(CYQOP_cuSaveData, 500);
    EXPECT_EQ(client->saveAllAlarmConfig(), 0);
    ASSERT_EQ(m_boxes.size(), 3);
    EXPECT_EQ(m_boxes[2].kind, ModalBoxKind::Critical);
    EXPECT_EQ(m_boxes[2].text, ui("Tip.Upload Failed!"));
}

// A save left unanswered may still have been stored: the read after it finds it there, and so
// does a later read. A refused save (the step before) is read as the server's older text.
TEST_F(ClientDocumentsE2eTest, AnUnansweredSaveThatTheServerStoredReadsBackAsStored) {
    // Goes through three states of the same value: refused, so the server keeps 30; unanswered but
    // stored, so it has 45; and changed only locally to 12, which a reload replaces with 45.
    CClient* client = loggedIn();
    client->documents()->alarmGlobal()->SetVideoStay(45);
    m_platform->Cms().RefuseNext(CYQOP_cuSaveData, 500);
    // uploadAlarmConfig hands back the code itself, where saveAlarmConfig in the other tests gives
    // 1 or 0.
    EXPECT_EQ(client->uploadAlarmConfig(3), P_CLIENT_ERR_SAVE_REFUSED);
    client->documents()->reloadAlarmConfig();
    EXPECT_EQ(client->documents()->alarmGlobal()->GetVideoStay(), 30);

    client->documents()->alarmGlobal()->SetVideoStay(
        45);  // the same text again: this time unanswered
    Timeouts().dataSaveMs = 200;
    m_platform->Cms().DelayAnswers(CYQOP_cuSaveData, CSimServer::kHoldForever);
    // No answer came within 200 ms, but the read after the save finds the same text on the server,
    // and that counts as success.
    EXPECT_EQ(client->uploadAlarmConfig(3), 1) << "the server holds it: saved";
    m_platform->Cms().ReleaseAnswers(CYQOP_cuSaveData);
    // Printed before the next edit, so it is the text the unanswered save carried.
    const std::string sent = printed(*client->documents()->alarmGlobal());
    ASSERT_TRUE(sendral::test::QtWaitUntil(
        [&] { return m_platform->Cms().DataBlock("1-global.xml") == sent; }));
    // A value that is never sent. If the reload left the document alone, 12 would remain; 45 shows
    // that the server's text replaced it. The reload also reports which blocks it read, in the
    // order global, enable, link.
    client->documents()->alarmGlobal()->SetVideoStay(12);
    EXPECT_EQ(client->documents()->reloadAlarmConfig(),
              (QList<AlarmBlock>{AlarmBlock::Global, AlarmBlock::Enable, AlarmBlock::Link}));
    EXPECT_EQ(client->documents()->alarmGlobal()->GetVideoStay(), 45);
}

// The upload of the global document has two parts: writing the sound paths to sound.ini and
// sending the print. A failing print must stop only the second.
TEST_F(ClientDocumentsE2eTest, AGlobalDocumentTooLargeToPrintIsNotSentButSoundIniIsWritten) {
    CClient* client = loggedIn();
    // The number of saves so far. Comparing it again after the failure shows that no request went
    // out, which the return code alone would not prove.
    const size_t saves = m_platform->Cms().Log().Count(CYQOP_cuSaveData);
    client->alarmSoundFiles().insert(AlarmKindMotion, QStringLiteral("/snd/new-motion.wav"));
    // Print needs one byte more than the length it reports, so a buffer of exactly the text's size
    // is the largest one that still fails.
    client->documents()->setPrintBufferBytes(
        printed(*client->documents()->alarmGlobal()).size());  // one byte short
    EXPECT_EQ(client->uploadAlarmConfig(3), -102);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Critical);
    EXPECT_EQ(m_boxes[0].text, ui("Tip.Alarm scheme is too large to serialize!"));
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuSaveData), saves);
    EXPECT_TRUE(readApp(QStringLiteral("sound.ini")).contains("/snd/new-motion.wav"));
    // 9 names no alarm block and gives -1, a different code from the -102 of a print that did not
    // fit.
    EXPECT_EQ(client->uploadAlarmConfig(9), -1);
}

// Drives plans through the menu actions and by name, and after each step compares the places that
// must agree: the wall's window count, the runner, the registry's name and state, and the check
// mark.
TEST_F(ClientDocumentsE2eTest, PlanMenuFollowsTheSchemeAndClicksRunAndStopThePlan) {
    CVideoWnd wall;
    wall.InitWnd(CVideoWnd::kLiveWindows, 64, false);
    // Plans reach the wall through this registered name. The wall is a local and is gone before
    // TearDown runs, so the test stops its last plan itself.
    registerObject(QStringLiteral("DisplayBox"), &wall, &wall);
    CClient* client = loggedIn();
    client->reloadMonitorScheme();
    ASSERT_EQ(client->documents()->monitorPlanActions().size(), 5);
    // Kept only to be compared as an address. It is not dereferenced after the menu shrinks,
    // because its action may no longer exist by then.
    QAction* fifth = client->documents()->monitorPlanActions().at(4);
    // The document is changed directly, past the client's load and save calls, so the menu needs
    // the explicit update that follows.
    ASSERT_EQ(client->documents()->monitorScheme()->Parse(scheme(3).c_str()), 0);
    client->updateMonitorPlanMenu();
    const QList<QAction*> actions = client->documents()->monitorPlanActions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions.contains(fifth));
    EXPECT_EQ(actions.at(2)->text(), QStringLiteral("p2"));

    // The runner carries out the plan; the registry records which plan runs, by name and state.
    // Both have to change together.
    CProcessMonitorProject* runner = CProjectCommandHandler::instance()->monitorProject();
    CPlayWndManager* registry = CPlayWndManager::instance();
    actions.at(2)->trigger();  // index 2: nine windows
    EXPECT_EQ(wall.GetPage(0)->shownCount(), 9);
    EXPECT_TRUE(runner->isRunning());
    ASSERT_NE(runner->task(), nullptr);
    EXPECT_STREQ(runner->task()->GetName(), "p2");
    // The flag tells how the plan was started: 1 for a click in the menu, 0 for a start by name,
    // as checked further down.
    EXPECT_EQ(runner->taskFlag(), 1);
    EXPECT_TRUE(actions.at(2)->isChecked());
    EXPECT_EQ(registry->runningPlanState, 1);
    EXPECT_EQ(registry->runningPlanName, QStringLiteral("p2"));

    // Switching needs no stop in between: p1 takes over from p2 and the wall goes from nine
    // windows to four.
    actions.at(1)->trigger();  // another plan: four windows
    EXPECT_EQ(wall.GetPage(0)->shownCount(), 4);
    EXPECT_STREQ(runner->task()->GetName(), "p1");
    actions.at(1)->trigger();  // the running one again: stops and unchecks
    EXPECT_FALSE(runner->isRunning());
    EXPECT_FALSE(actions.at(1)->isChecked());
    EXPECT_EQ(registry->runningPlanState, 0);
    EXPECT_TRUE(registry->runningPlanName.isEmpty());

    actions.at(0)->trigger();  // index 0 still triggers the first plan
    EXPECT_STREQ(runner->task()->GetName(), "p0");
    EXPECT_EQ(wall.GetPage(0)->shownCount(), 1);
    actions.at(0)->trigger();
    EXPECT_FALSE(runner->isRunning());

    // By name (a restored layout): flag 0 and the plan's action checked.
    client->onMonitorPlan(QStringLiteral("p0"));
    EXPECT_TRUE(runner->isRunning());
    EXPECT_EQ(runner->taskFlag(), 0);
    EXPECT_TRUE(actions.at(0)->isChecked());
    // A second call with the name of the running plan stops it, just as a second click does.
    client->onMonitorPlan(QStringLiteral("p0"));
    EXPECT_FALSE(runner->isRunning());
    EXPECT_FALSE(actions.at(0)->isChecked());
    client->onMonitorPlan(7);  // no such plan
    EXPECT_FALSE(runner->isRunning());

    // A plan read with a negative window count is not started, and the check mark stays with
    // the plan that runs.
    actions.at(1)->trigger();
    // Parsed while p1 is running. The new text keeps p0 and p1, puts "bad" where p2 was and adds a
    // plan without a name.
    ASSERT_EQ(client->documents()->monitorScheme()->Parse(
                  "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"1\" name=\"p0\" "
                  "windows=\"1\" /><Task id=\"2\" name=\"p1\" windows=\"4\" /><Task id=\"3\" "
                  "name=\"bad\" windows=\"-4\" /><Task id=\"4\" name=\"\" windows=\"1\" />"
                  "</Tasks></MonitorScheme>"),
              0);
    client->updateMonitorPlanMenu();
    const QList<QAction*> four = client->documents()->monitorPlanActions();
    ASSERT_EQ(four.size(), 4);
    // The actions for the first three positions are the same objects as before, so the pointers in
    // the older list may still be used below.
    ASSERT_EQ(four.mid(0, 3), actions);
    // This position now stands for "bad" with -4 windows. Triggering a checkable action changes
    // its check mark by itself, so a refused start has to put the marks back: p1 checked, "bad"
    // not.
    actions.at(2)->trigger();
    EXPECT_EQ(wall.GetPage(0)->shownCount(), 4);
    EXPECT_STREQ(runner->task()->GetName(), "p1");
    EXPECT_EQ(registry->runningPlanName, QStringLiteral("p1"));
    EXPECT_TRUE(actions.at(1)->isChecked());
    EXPECT_FALSE(actions.at(2)->isChecked());
    client->onMonitorPlan(QStringLiteral("bad"));
    EXPECT_EQ(registry->runningPlanName, QStringLiteral("p1"));
    EXPECT_TRUE(runner->isRunning());

    // A plan with an empty name starts like any other, also when none runs.
    actions.at(1)->trigger();
    ASSERT_FALSE(runner->isRunning());
    // A stopped plan also leaves an empty running name, so for this plan the name cannot tell
    // running from stopped. That is what runningPlanState is for.
    four.at(3)->trigger();
    EXPECT_TRUE(runner->isRunning());
    EXPECT_EQ(registry->runningPlanState, 1);
    EXPECT_EQ(wall.GetPage(0)->shownCount(), 1);
    four.at(3)->trigger();
    EXPECT_FALSE(runner->isRunning());
    EXPECT_FALSE(four.at(3)->isChecked());
}

// A plan stored with more windows than a tour may have lays out and runs 64 windows.
TEST_F(ClientDocumentsE2eTest, APlanClaimingMoreThanSixtyFourWindowsRunsOnSixtyFour) {
    CVideoWnd wall;
    wall.InitWnd(CVideoWnd::kLiveWindows, 64, false);
    registerObject(QStringLiteral("DisplayBox"), &wall, &wall);
    // Two billion still fits a 32-bit int, so the count is read as a large positive number and has
    // to be limited afterwards, not lost to overflow.
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"huge\" "
        "windows=\"2000000000\" /></Tasks></MonitorScheme>");
    CClient* client = loggedIn();
    client->reloadMonitorScheme();
    ASSERT_EQ(client->documents()->monitorPlanActions().size(), 1);
    client->documents()->monitorPlanActions().at(0)->trigger();
    CProcessMonitorProject* runner = CProjectCommandHandler::instance()->monitorProject();
    EXPECT_TRUE(runner->isRunning());
    // The limit applies to the recorded window count as well as to the wall, so both show 64.
    EXPECT_EQ(CPlayWndManager::instance()->planWindowCount, 64);
    EXPECT_EQ(wall.GetPage(0)->shownCount(), 64);
    client->documents()->monitorPlanActions().at(0)->trigger();
    EXPECT_FALSE(runner->isRunning());
}

// Shows first that reads without a block leave the documents untouched, then that the layout is
// read, merged and uploaded after the login, and last that mode 3 sends nothing.
TEST_F(ClientDocumentsE2eTest, ScreenLayoutBlockIsReadAndUploadedWithItsLocalCopy) {
    const char kLayout[] =
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"wall\" used=\"1\" /><GLOBAL index=\"2\" />"
        "</PPRPROGRAM>";
    m_platform->Cms().SetDataBlock("1-nvrscreenLayout.xml", kLayout);
    CClient* client = CClient::instance();
    // Before the login the SDK has no block: every read is skipped and the documents keep
    // what they hold.
    client->documents()->monitorScheme()->CreateTask("kept", 1);
    client->documents()->alarmGlobal()->SetVideoStay(77);
    // Id 9 is chosen so that it does not meet id 1 of the server's block; both can then be told
    // apart after the read.
    ASSERT_EQ(client->documents()->preProgramManager()->loadFromString(
                  "<PPRPROGRAM><PROGRAM id=\"9\" name=\"kept\" used=\"0\" /></PPRPROGRAM>"),
              0);
    // A skipped read returns 0, the same as the successful layout read after the login. Only the
    // contents checked below tell the two cases apart.
    EXPECT_EQ(client->loadMonitorScheme(), 0);
    EXPECT_EQ(client->loadAlarmConfig(), 0);
    EXPECT_EQ(client->loadNvrScreenLayout(), 0);
    EXPECT_EQ(client->documents()->monitorScheme()->GetTaskCount(), 1);
    EXPECT_EQ(client->documents()->alarmGlobal()->GetVideoStay(), 77);
    // Prints the layout store as it is at the moment of the call, which allows the same check
    // before and after the login.
    auto layoutText = [&] {
        std::vector<char> out(1 << 16);
        int length = 0;
        EXPECT_EQ(client->documents()->preProgramManager()->saveToString(
                      out.data(), static_cast<int>(out.size()), &length),
                  0);
        return std::string(out.data(), static_cast<size_t>(length));
    };
    EXPECT_NE(layoutText().find("kept"), std::string::npos);
    EXPECT_EQ(client->documents()->preProgramManager()->programs().size(), 1);

    loggedIn();
    ASSERT_TRUE(sendral::test::QtWaitUntil([] { return P_Client_GetDataInfo(6, nullptr, 0) > 0; }));
    EXPECT_EQ(client->loadNvrScreenLayout(), 0);
    const std::string text = layoutText();
    EXPECT_NE(text.find("name=\"wall\""), std::string::npos);
    // Reading the block adds to the store and does not empty it first: program 9 from before the
    // login stays beside program 1 from the server.
    EXPECT_EQ(client->documents()->preProgramManager()->programs().keys(), QList<int>({1, 9}));
    // Mode 1 sends the store's print as block 6 and keeps it as decoder.xml.
    EXPECT_EQ(client->saveNvrScreenLayout(1), 1);
    EXPECT_EQ(m_platform->Cms().DataBlock("1-nvrscreenLayout.xml"), text);
    EXPECT_EQ(readApp(QStringLiteral("decoder.xml")).toStdString(), text);
    EXPECT_TRUE(m_boxes.empty());
    // Mode 3: the camera layouts have no file, so nothing is printed or sent.
    const size_t saves = m_platform->Cms().Log().Count(CYQOP_cuSaveData);
    // A mode without a file to print ends in the same box as a text that is too large, with -1 as
    // its code, and the number of saves stays as it was.
    EXPECT_EQ(client->uploadScreenLayout(3), -1);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Critical);
    EXPECT_EQ(m_boxes[0].text, ui("Tip.Alarm scheme is too large to serialize!"));
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuSaveData), saves);
}

// "id name used [devID l,t,r,b ...]" per pre-program, and the index.
QString preProgramOutline(CXmlDecoderPreProgramManager& store) {
    QStringList lines;
    // Relies on programs() running in ascending id order; the expected outlines list the programs
    // that way.
    for (const PreProgram* p : store.programs()) {
        QString line = QStringLiteral("%1 %2 %3").arg(p->id).arg(p->name).arg(p->used);
        for (const PreProgramWnd* w : p->windows) {
            // QRect's right and bottom are the last pixels inside it, so a rectangle at 300,0 of
            // 200 by 160 is written as 300,0,499,159.
            line += QStringLiteral(" [%1 %2,%3,%4,%5]")
                        .arg(w->devID)
                        .arg(w->rect.left())
                        .arg(w->rect.top())
                        .arg(w->rect.right())
                        .arg(w->rect.bottom());
        }
        lines << line;
    }
    // The next id is part of the outline, so two stores count as equal only if they would also
    // number the next program alike.
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\nnext %1").arg(store.nextProgramId());
}

TEST_F(ClientDocumentsE2eTest, PreProgramBlockFillsTheStoreAndItsUploadReadsBackTheSame) {
    // The bytes are GB18030 although the block's header names UTF-8. The outline below expects the
    // name to come out right all the same.
    const QByteArray floor = toGb18030(QStringLiteral("楼层"));
    const std::string block =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><PPRPROGRAM><PROGRAM id=\"2\" name=\"" +
        floor.toStdString() +
        "\" used=\"1\"><WND devID=\"van-1\" left=\"10\" top=\"20\" right=\"109\" "
        "bottom=\"99\" /></PROGRAM><PROGRAM id=\"4\" name=\"Hall\" used=\"0\" />"
        "<GLOBAL index=\"5\" /></PPRPROGRAM>";
    m_platform->Cms().SetDataBlock("1-nvrscreenLayout.xml", block);
    CClient* client = loggedIn();
    ASSERT_TRUE(sendral::test::QtWaitUntil([] { return P_Client_GetDataInfo(6, nullptr, 0) > 0; }));
    EXPECT_EQ(client->loadNvrScreenLayout(), 0);
    CXmlDecoderPreProgramManager* store = client->documents()->preProgramManager();
    EXPECT_EQ(preProgramOutline(*store),
              QStringLiteral("2 楼层 1 [van-1 10,20,109,99]\n4 Hall 0\nnext 5"));
    EXPECT_EQ(store->incompleteCode(), 0);

    // The operator's edits: a new scheme with a decoder, another decoder moved, one removed.
    PreProgram* added = store->createProgram(QStringLiteral("楼层"));
    // The block's index was 5, so the added program gets id 5 and the next one moves to 6. It may
    // share its name with program 2, since ids keep the programs apart.
    added->windows.append(new PreProgramWnd{QStringLiteral("van-1"), QRect(300, 0, 200, 160)});
    // moveTo keeps the size: 10 to 109 and 20 to 99 is 100 by 80, so at 40,50 the corners become
    // 139 and 129.
    store->programs().value(2)->windows.first()->rect.moveTo(40, 50);
    ASSERT_TRUE(store->removeProgram(4));
    EXPECT_EQ(client->saveNvrScreenLayout(1), 1);
    // A fresh store, because a read into the existing one would merge and could hide something
    // missing from the upload.
    CXmlDecoderPreProgramManager uploaded;
    ASSERT_EQ(uploaded.loadFromString(m_platform->Cms().DataBlock("1-nvrscreenLayout.xml").c_str()),
              0);
    EXPECT_EQ(preProgramOutline(uploaded), preProgramOutline(*store));
    EXPECT_EQ(preProgramOutline(uploaded),
              QStringLiteral("2 楼层 1 [van-1 40,50,139,129]\n5 楼层 1 0 [van-1 300,0,499,159]\n"
                             "next 6"));
    EXPECT_TRUE(m_boxes.empty());
}

// Program 2 has an empty name, and reading ends there: program 1 is kept, program 3 is not taken
// in. Uploading that store would drop programs from the server, so the save is refused.
TEST_F(ClientDocumentsE2eTest, PreProgramBlockReadOnlyInPartIsNeverUploaded) {
    const std::string block =
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"1\" /><PROGRAM id=\"2\" name=\"\" "
        "used=\"0\" /><PROGRAM id=\"3\" name=\"c\" used=\"0\" /><GLOBAL index=\"4\" />"
        "</PPRPROGRAM>";
    m_platform->Cms().SetDataBlock("1-nvrscreenLayout.xml", block);
    CClient* client = loggedIn();
    ASSERT_TRUE(sendral::test::QtWaitUntil([] { return P_Client_GetDataInfo(6, nullptr, 0) > 0; }));
    // The load still answers 0. That the store is incomplete is known only from incompleteCode(),
    // which the save then returns as its own result.
    EXPECT_EQ(client->loadNvrScreenLayout(), 0);
    EXPECT_EQ(client->documents()->preProgramManager()->programs().keys(), QList<int>({1}));
    EXPECT_EQ(client->documents()->preProgramManager()->incompleteCode(), -402);
    // Save and delete both upload through mode 1: the code comes back, nothing reaches the server
    // and no file is written; the page shows its own failure box with the code.
    const size_t saves = m_platform->Cms().Log().Count(CYQOP_cuSaveData);
    EXPECT_EQ(client->saveNvrScreenLayout(1), -402);
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuSaveData), saves);
    EXPECT_EQ(m_platform->Cms().DataBlock("1-nvrscreenLayout.xml"), block);
    EXPECT_FALSE(appFileExists(QStringLiteral("decoder.xml")));
    EXPECT_TRUE(m_boxes.empty());
}

// Each refusal has its own code: -4 for a wrong old password, -5 and -1 for the server's answers
// 530 and 500, and -206 when no answer comes.
TEST_F(ClientDocumentsE2eTest, PasswordChangeAnswersTheServersCodes) {
    CClient* client = loggedIn();
    Timeouts().passwordMs = 200;
    EXPECT_EQ(client->modifyPassword(QStringLiteral("wrong"), QStringLiteral("x")), -4);
    EXPECT_EQ(m_platform->Cms().Password("admin"), "admin");
    // The old password is right here, so the -5 comes from the server's answer alone. RefuseNext
    // covers one request, which is why the later change goes through.
    m_platform->Cms().RefuseNext(CYQOP_cuChangePassword, 530);
    EXPECT_EQ(client->modifyPassword(QStringLiteral("admin"), QStringLiteral("x")), -5);
    m_platform->Cms().RefuseNext(CYQOP_cuChangePassword, 500);
    EXPECT_EQ(client->modifyPassword(QStringLiteral("admin"), QStringLiteral("x")), -1);
    EXPECT_EQ(client->modifyPassword(QStringLiteral("admin"), QStringLiteral("n3w")), 0);
    EXPECT_EQ(m_platform->Cms().Password("admin"), "n3w");
    // Held answers make the call run into the 200 ms limit set at the start of the test.
    m_platform->Cms().DelayAnswers(CYQOP_cuChangePassword, CSimServer::kHoldForever);
    EXPECT_EQ(client->modifyPassword(QStringLiteral("n3w"), QStringLiteral("x")), -206);
    m_platform->Cms().ReleaseAnswers(CYQOP_cuChangePassword);
}

TEST_F(ClientDocumentsE2eTest, DecoderBlocksReachTheDeviceServer) {
    CClient* client = loggedIn();
    // The split modes by window count, as the device server receives them after the SDK's
    // rewrite of a type-13 record (mode 1 selects the value; 2..7 their command codes).
    // The device server numbers the configuration types from 1: type 12 arrives as 13, 13 as 14.
    struct Case {
        // The window count asked for, the split mode it maps to, and the first word the device
        // server should receive. The last case, 0 windows, matches no split and falls back to mode
        // 1, with the same result as one window.
        int windows;
        int mode;
        uint32_t sent;
    } cases[] = {{1, 1, 3},   {4, 2, 48},  {6, 3, 49},  {9, 4, 50},
                 {16, 5, 51}, {25, 6, 54}, {36, 7, 55}, {0, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(deviceconfig::splitModeOf(c.windows), c.mode);
        EXPECT_EQ(client->setDecoderConfig13(QStringLiteral("car-1"), c.windows, 3), 0);
        const std::string block = m_platform->Dms().Config("car-1", 14, 0);
        // The record is two 32-bit words, 8 bytes in all: the value and a zero.
        ASSERT_EQ(block.size(), 8u);
        uint32_t words[2];
        // Copied into proper integers, since the bytes of a string need not be aligned for a
        // uint32_t.
        std::memcpy(words, block.data(), sizeof words);
        EXPECT_EQ(words[0], c.sent);
        EXPECT_EQ(words[1], 0u);
    }

    // 19352 is the length passed to each decoder call in this test, and the block arrives at the
    // device server in that length.
    std::vector<char> output(19352);
    // The pattern repeats after 251 bytes, a prime, so a block shifted by a power of two or put
    // together in the wrong order would not match.
    for (size_t i = 0; i < output.size(); ++i) output[i] = static_cast<char>(i % 251);
    EXPECT_EQ(client->setDecoderConfig(QStringLiteral("car-1"), 2, output.data(), 19352), 0);
    EXPECT_EQ(m_platform->Dms().Config("car-1", 13, 2), std::string(output.begin(), output.end()));
    // The server's copy is reversed before the read, so the result cannot be mistaken for the
    // bytes that were just sent.
    m_platform->Dms().SetConfig("car-1", 13, 2, std::string(output.rbegin(), output.rend()));
    std::vector<char> back(19352, '\0');
    // A successful read gives 1, while a successful write gives 0.
    EXPECT_EQ(client->getDecoderConfig(QStringLiteral("car-1"), 2, back.data(), 19352), 1);
    EXPECT_EQ(back, std::vector<char>(output.rbegin(), output.rend()));
    // A buffer smaller than the block is refused before the SDK is asked.
    auto requests = [&] {
        return m_platform->Dms().Log().Count(CYQOP_cuDevSet) +
               m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting);
    };
    const size_t before = requests();
    std::vector<char> small(19352);
    // The size is the full 19352 here; these calls are turned down for the index -1, and the last
    // one for its null buffer, with -52 in each case.
    EXPECT_EQ(client->getDecoderConfig(QStringLiteral("car-1"), -1, small.data(), 19352), -52);
    EXPECT_EQ(client->setDecoderConfig(QStringLiteral("car-1"), -1, small.data(), 19352), -52);
    EXPECT_EQ(client->getDecoderConfig(QStringLiteral("car-1"), 0, nullptr, 19352), -52);
    EXPECT_EQ(requests(), before);
}

}  // namespace
