// The live part's preset and cruise lists on their own: the lists a fresh part holds, the calls
// that name no channel, and a read back asked for while a cruise edit waits for the CMS.
#include <QSignalSpy>

#include "client/controller/live/LivePresets.h"
#include "client/controller/live/LiveVideo.h"
#include "client/wall/PtzCtrlPanel.h"
#include "common/xml/CruiseConfig.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/LiveFixture.h"
#include "tools/platform-sim/server/SimServer.h"

namespace {

using livewindow::Window;
using sendral::test::QtWaitUntil;

// A part made alone lists presets 1 to 254 in black and no cruise, of no channel; an edit or a
// command without a channel sends nothing.
TEST(LivePresets, AFreshPartListsEveryPresetUnheldAndNoCruise) {
    QObject owner;
    CLivePresets presets(&owner);
    ASSERT_EQ(presets.presetModel()->rowCount(), CLivePresets::kPresetRows);
    for (int row = 0; row < CLivePresets::kPresetRows; ++row) {
        const QStandardItem* item = presets.presetModel()->item(row);
        EXPECT_EQ(item->text(), QString::number(row + 1));
        EXPECT_NE(item->foreground().color(), Qt::red) << "preset " << row + 1;
    }
    EXPECT_EQ(presets.cruiseModel()->rowCount(), 0);
    EXPECT_EQ(presets.cruiseConfig()->GetCruiseCount(), 0);
    EXPECT_TRUE(presets.cruiseConfigChannel().isEmpty());
    EXPECT_EQ(presets.ptzControlEx(QString(), 19, 1, 2, 3), P_CLIENT_ERR_PTZ_ARGUMENT);
    EXPECT_FALSE(presets.startCruiseEdit(QString(), 19, 1, 2, 3));
    EXPECT_FALSE(presets.cruiseEditRunning());
}

// While an edit waits for the CMS (the camera's cruises are read before the edit), a second edit
// is refused and a read back waits; the edit's answer comes after the read back, which lists
// what the SDK holds after the edit.
class LivePresetsTest : public LiveFixture {};

TEST_F(LivePresetsTest, AReadBackWaitsForTheRunningEdit) {
    m_platform->Cms().SetCruises(
        "car-1$0",
        "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
        "stay=\"10\"/></Cruise><Cruise id=\"4\" name=\"gate\" pointId=\"1\"><PrePoint id=\"1\" "
        "code=\"7\" stay=\"20\"/></Cruise></CruiseConfig>");
    m_platform->Cms().DelayAnswers(CYQOP_cuLoadCruise, CSimServer::kHoldForever, -1);
    CClient* client = loggedIn();
    Window window(371);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    CLivePresets* presets = client->live()->presets();
    int rowsAtAnswer = -1;
    QObject::connect(presets, &CLivePresets::cruiseEditAnswered,
                     [&] { rowsAtAnswer = presets->cruiseModel()->rowCount(); });
    QSignalSpy answers(presets, &CLivePresets::cruiseEditAnswered);

    ASSERT_TRUE(
        presets->startCruiseEdit(QStringLiteral("car-1-1"), PtzCommand::kAddCruisePoint, 1, 9, 12));
    EXPECT_TRUE(presets->cruiseEditRunning());
    EXPECT_FALSE(
        presets->startCruiseEdit(QStringLiteral("car-1-1"), PtzCommand::kAddCruisePoint, 4, 5, 6));
    presets->readCruisesAfterEdit(QStringLiteral("car-1-1"));
    EXPECT_EQ(presets->cruiseModel()->rowCount(), 0);
    EXPECT_TRUE(presets->cruiseConfigChannel().isEmpty());

    m_platform->Cms().ReleaseAnswers(CYQOP_cuLoadCruise);
    ASSERT_TRUE(QtWaitUntil([&] { return answers.count() == 1; }));
    EXPECT_EQ(answers.first().at(0).toString(), QStringLiteral("car-1-1"));
    EXPECT_EQ(answers.first().at(1).toInt(), 19);
    EXPECT_EQ(answers.first().at(2).toInt(), 0);
    EXPECT_EQ(rowsAtAnswer, 2);
    EXPECT_FALSE(presets->cruiseEditRunning());
    EXPECT_EQ(presets->cruiseConfigChannel(), QStringLiteral("car-1-1"));
    ASSERT_NE(presets->cruiseConfig()->FindCruise(1), nullptr);
    EXPECT_EQ(presets->cruiseConfig()->FindCruise(1)->GetPointCount(), 2);
}

}  // namespace
