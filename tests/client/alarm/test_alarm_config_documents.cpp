// The alarm page's documents against what the server holds: a document read only in part is
// never uploaded and the page names it; the page's first show and its Refresh read the server,
// and Apply writes nothing over a document another desk changed since.
#include "tests/client/alarm/AlarmConfigFixture.h"

namespace alarmconfigtest {
namespace {

// bus-1 armed, then car-1 without its harddisk value (the reader stops there), then van-1.
const char kEnableInPart[] =
    "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" /><VAnalyze "
    "enable=\"0\" /><ExternalAlarm enable=\"1\" /><VideoShelter enable=\"1\" /></ByType>"
    "<ByDevice><Device id=\"bus-1\" harddisk=\"0\" outside=\"1\" exTime=\"0\" />"
    "<Device id=\"car-1\" outside=\"1\" exTime=\"0\" />"
    "<Device id=\"van-1\" harddisk=\"0\" outside=\"1\" exTime=\"0\" /></ByDevice></AlarmEnable>";
// car-1-1's motion policy without its stay (the reader stops there), then van-1-1's.
const char kLinkInPart[] =
    "<AlarmLink><AlarmDevice id=\"car-1-1\"><MotionDetect resumeTask=\"0\" notice=\"0\" "
    "view=\"0\"><Policy cameraId=\"van-1-1\" window=\"0\" prePoint=\"3\" /></MotionDetect>"
    "</AlarmDevice><AlarmDevice id=\"van-1-1\"><VideoLost resumeTask=\"0\" notice=\"1\" "
    "view=\"1\"><Policy cameraId=\"car-1-2\" window=\"1\" prePoint=\"255\" stay=\"20\" />"
    "</VideoLost></AlarmDevice></AlarmLink>";

// The enable document as another desk saved it: coach-1's input armed.
std::string otherDesksEnable(const char* device) {
    return std::string(
               "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" />"
               "<VAnalyze enable=\"0\" /><ExternalAlarm enable=\"1\" /><VideoShelter "
               "enable=\"1\" /></ByType><ByDevice><Device id=\"") +
           device + "\" harddisk=\"0\" outside=\"1\" exTime=\"0\" /></ByDevice></AlarmEnable>";
}

// One document read in part: named when the page first shows, and at Apply, where nothing is
// uploaded; once the server's text is whole again, Refresh reads it and Apply writes the edit.
struct InPartCase {
    const char* block;  // its name at the CMS
    const char* text;   // what the CMS holds
    const char* whole;  // the same document whole
    const char* name;   // the name the page gives it
    int code;           // where its reader stopped
};

class AlarmConfigInPartTest : public AlarmConfigTest {
protected:
    void check(const InPartCase& c, const std::function<void()>& edit) {
        m_platform->Cms().SetDataBlock(c.block, c.text);
        openPage();
        const QString inPart =
            ui("Tip.Document read in part").arg(QLatin1String(c.name)).arg(c.code);
        EXPECT_EQ(newBoxes(), QStringList{box(ModalBoxKind::Critical, inPart)});
        newSaves();
        edit();
        apply();
        EXPECT_TRUE(newSaves().empty()) << "nothing uploaded";
        EXPECT_EQ(newBoxes(), QStringList{box(ModalBoxKind::Critical, inPart)});
        EXPECT_EQ(m_platform->Cms().DataBlock(c.block), c.text);

        m_platform->Cms().SetDataBlock(c.block, c.whole);
        refresh();
        EXPECT_TRUE(newBoxes().isEmpty());
        edit();
        apply();
        EXPECT_EQ(newSaves(), std::vector<std::string>{c.block});
    }
};

TEST_F(AlarmConfigInPartTest, AnEnableDocumentReadInPartIsNamedAndNeverUploaded) {
    check({"1-enable.xml", kEnableInPart, kEnable, "enable.xml", -401}, [this] {
        pressDevice("coach-1");
        choose("coach-1-2", 3, 1);
    });
}

TEST_F(AlarmConfigInPartTest, ALinkDocumentReadInPartIsNamedAndNeverUploaded) {
    check({"1-link.xml", kLinkInPart, kLink, "link.xml", -401}, [this] {
        pressDevice("coach-1");
        openEditor("coach-1-1");
        addCamera("van-1-3");
    });
}

// Another desk of the same account saves the enable document: this page's first show and its
// Refresh show that save, and an Apply over it writes nothing, says so and offers the reload.
TEST_F(AlarmConfigTest, ASecondDeskSeesTheFirstDesksSaveAndNeverWritesOverIt) {
    m_client = loggedIn();
    // Saved by the other desk after this one logged in.
    m_platform->Cms().SetDataBlock("1-enable.xml", otherDesksEnable("coach-1"));
    m_page = std::make_unique<CAlarmConfigPanel>(nullptr);
    m_page->resize(1000, 700);
    m_page->show();
    ASSERT_TRUE(sendral::test::WaitExposed(m_page.get()));
    waitIdle();
    EXPECT_NE(m_client->documents()->alarmEnable()->FindDevice("coach-1"), nullptr);
    EXPECT_EQ(m_client->documents()->alarmEnable()->FindDevice("car-1"), nullptr);

    m_platform->Cms().SetDataBlock("1-enable.xml", otherDesksEnable("van-1"));
    refresh();
    EXPECT_NE(m_client->documents()->alarmEnable()->FindDevice("van-1"), nullptr);
    EXPECT_EQ(m_client->documents()->alarmEnable()->FindDevice("coach-1"), nullptr);

    // The other desk saves again; this desk's Apply writes nothing, and the operator keeps the
    // edit first (No), then takes the server's document (Yes).
    const std::string theirs = otherDesksEnable("bus-1");
    m_platform->Cms().SetDataBlock("1-enable.xml", theirs);
    pressDevice("car-1");
    choose("car-1-2", 3, 2);
    newSaves();
    newBoxes();
    const QString changed = ui("Tip.Document changed elsewhere").arg(QLatin1String("enable.xml"));
    m_answer = ModalBoxButton::No;
    apply();
    EXPECT_TRUE(newSaves().empty());
    EXPECT_EQ(newBoxes(), QStringList{box(ModalBoxKind::Question, changed)});
    EXPECT_EQ(m_platform->Cms().DataBlock("1-enable.xml"), theirs);
    EXPECT_TRUE(m_page->scheduleChanged());
    EXPECT_EQ(unit("car-1-2", 3)->status(), 2);

    m_answer = ModalBoxButton::Yes;
    apply();
    EXPECT_TRUE(newSaves().empty());
    EXPECT_EQ(newBoxes(), QStringList{box(ModalBoxKind::Question, changed)});
    EXPECT_FALSE(m_page->scheduleChanged());
    EXPECT_NE(m_client->documents()->alarmEnable()->FindDevice("bus-1"), nullptr);
    EXPECT_EQ(unit("car-1-2", 3)->status(), 0);

    // Built from the server's text now: the edit made again is written over it.
    choose("car-1-2", 3, 2);
    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-enable.xml"});
    const auto enable = serverEnable();
    EXPECT_NE(enable->FindDevice("bus-1"), nullptr);
    ASSERT_NE(enable->FindDevice("car-1"), nullptr);
    EXPECT_EQ(enable->FindDevice("car-1")->GetChannel(1)->motionTime, 1);
}

}  // namespace
}  // namespace alarmconfigtest
