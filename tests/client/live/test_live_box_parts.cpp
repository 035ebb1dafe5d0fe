// The live display box's parts on their own: the held PTZ move (no widgets), the PTZ part with
// its extension panel's preset selector, and the play-mode sub-menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "client/foundation/InitLanguage.h"
#include "client/live/LivePtz.h"
#include "client/live/PlayModeMenu.h"
#include "client/wall/PTZExtendPanel.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/WindowMenu.h"

namespace {

// One command to the held move: what is active then and where the command goes.
struct HoldStep {
    int command;
    int parameter;
    const char* active;  // the active window's channel ("" none)
    const char* target;  // where the command goes ("" nowhere)
};

// The steps of a case run in order against one held move, so each expected target depends on the
// steps before it.
struct HoldCase {
    const char* name;
    std::vector<HoldStep> steps;
};

// Two cases fix when the hold survives. After kUp pressed on "a", a kDown press with nothing
// active returns "" and leaves the hold, so the kUp release still goes to "a". A kDown release
// drops the hold, so the later kUp release goes to the active "c".
TEST(PtzHeldMove, AReleaseGoesWhereItsPressWentWhateverIsActiveThen) {
    using namespace PtzCommand;
    const HoldCase cases[] = {
        {"release on another channel", {{kUp, 1, "a", "a"}, {kUp, 0, "b", "a"}}},
        {"release with nothing active", {{kZoomIn, 1, "a", "a"}, {kZoomIn, 0, "", "a"}}},
        {"the release ends the hold",
         {{kLeft, 1, "a", "a"}, {kLeft, 0, "", "a"}, {kLeft, 0, "", ""}}},
        {"another command's release ends the hold",
         {{kUp, 1, "a", "a"}, {kDown, 0, "b", "b"}, {kUp, 0, "c", "c"}}},
        {"a press with nothing active goes nowhere",
         {{kIrisClose, 1, "", ""}, {kIrisClose, 0, "b", "b"}}},
        {"a press with nothing active keeps the hold",
         {{kUp, 1, "a", "a"}, {kDown, 1, "", ""}, {kUp, 0, "", "a"}}},
        {"a new press moves the hold",
         {{kUp, 1, "a", "a"}, {kRight, 1, "b", "b"}, {kRight, 0, "c", "b"}}},
        {"presets and cruises hold nothing",
         {{kGotoPreset, 1, "a", "a"},
          {kGotoPreset, 0, "b", "b"},
          {kStartCruise, 1, "a", "a"},
          {kStartCruise, 0, "", ""}}},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps a hold left by one row out of the next.
        PtzHeldMove held;
        for (const HoldStep& step : c.steps) {
            // target() both answers and updates the hold, so it must run exactly once per step:
            // the same kLeft release gives "a" the first time and "" the second.
            EXPECT_EQ(held.target(step.command, step.parameter, QString::fromLatin1(step.active)),
                      QString::fromLatin1(step.target))
                << step.command << "/" << step.parameter;
        }
    }
}

// What the part sent: channel, command, parameter.
struct Sent {
    QString channelId;
    int command;
    int parameter;
    // EXPECT_EQ on the vectors of Sent compares element by element through this operator.
    bool operator==(const Sent& o) const {
        return channelId == o.channelId && command == o.command && parameter == o.parameter;
    }
};

// The callbacks capture the fixture and write into its members. ptz is declared last, so it is
// destroyed first, while box, active and sent still exist.
struct LivePtzTest : ::testing::Test {
    QWidget box;
    // Read again at each callback call, so a test changes the active window just by assigning
    // here.
    QString active = QStringLiteral("cam1");
    std::vector<Sent> sent;
    int speed = -1;
    std::unique_ptr<CLivePtz> ptz;
    void SetUp() override {
        ptz = std::make_unique<CLivePtz>(
            &box, [this] { return active; },
            [this](const QString& id, int command, int p) {
                sent.push_back({id, command, p});
            },
            [this](int s) { speed = s; });
    }
};

TEST_F(LivePtzTest, APresetMeansTheSelectorsPresetOnReleaseOnly) {
    QComboBox* presets = ptz->panel()->presetList();
    presets->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // Index 2 is the entry "3", and the commands below must carry 3: neither the row index nor the
    // 0 passed with the release.
    presets->setCurrentIndex(2);
    ptz->onPTZCommand(PtzCommand::kGotoPreset, 1);  // the press sends nothing
    ptz->onPTZCommand(PtzCommand::kGotoPreset, 0);
    ptz->onPTZCommand(PtzCommand::kDeletePreset, 0);
    EXPECT_EQ(sent, (std::vector<Sent>{{QStringLiteral("cam1"), PtzCommand::kGotoPreset, 3},
                                       {QStringLiteral("cam1"), PtzCommand::kDeletePreset, 3}}));
    EXPECT_EQ(CLivePtz::lastPanel(), ptz->panel());
}

TEST_F(LivePtzTest, ASpeedOnlySetsTheSpeedAndOtherKindsAreNotTheBoxs) {
    ptz->onPTZCommand(PtzCommand::kSpeed, 5);
    // cam1 is active here, so an empty sent list cannot be put down to a missing channel.
    ptz->onCommanded(1, PtzCommand::kUp, 1);
    EXPECT_EQ(speed, 5);
    EXPECT_TRUE(sent.empty());
}

TEST_F(LivePtzTest, TheExtensionPanelsButtonsCommandAndTheStopFollowsThePress) {
    // Emitting the panel's signal also tests the connection to the part, which the fixture does
    // not make itself.
    emit ptz->panel()->ptzContral(PtzCommand::kZoomIn, 1);
    active.clear();  // the window's video failed
    emit ptz->panel()->ptzContral(PtzCommand::kZoomIn, 0);
    EXPECT_EQ(sent, (std::vector<Sent>{{QStringLiteral("cam1"), PtzCommand::kZoomIn, 1},
                                       {QStringLiteral("cam1"), PtzCommand::kZoomIn, 0}}));
}

TEST_F(LivePtzTest, ThePanelGoesWithThePartWhereverItWasPut) {
    QWidget sidePanel;
    // The QPointer turns null when the panel is deleted; a raw pointer would dangle and could not
    // be checked.
    QPointer<CPTZExtendPanel> panel = ptz->panel();
    // The new parent now owns the panel in Qt's object tree, and it outlives the checks below, so
    // only the part's own destruction can account for the panel being gone.
    panel->setParent(&sidePanel);  // the shared PTZ side panel takes it over
    ptz.reset();
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(CLivePtz::lastPanel(), nullptr);
}

TEST(PlayModeMenu, SevenExclusiveEntriesOneTickedForTheWindowsFluency) {
    QWidget box;
    CPlayModeMenu modes(&box);
    // Fatal on failure, because the fixed indexes further down need the full list.
    ASSERT_EQ(modes.actions().size(), CPlayModeMenu::kModes);
    EXPECT_EQ(modes.menu()->actions(), modes.actions());
    EXPECT_EQ(modes.menu()->title(), uiText(windowmenu::rowOf(WindowMenuEntries::PlayMode).key));
    EXPECT_EQ(modes.actions().first()->text(), uiText("Video.MostRealtime"));
    EXPECT_EQ(modes.actions().last()->text(), uiText("Video.MostFluent"));
    const struct {
        int mode;
        // The order matters: 7 follows 6, so an out-of-range mode has a tick to remove, which an
        // exclusive group does not do by itself on a click.
        int ticked;  // the entry ticked afterwards, -1 none
    } rows[] = {{3, 3}, {0, 0}, {6, 6}, {7, -1}, {-1, -1}};
    for (const auto& row : rows) {
        modes.check(row.mode);
        for (int i = 0; i < modes.actions().size(); ++i) {
            EXPECT_EQ(modes.actions()[i]->isChecked(), i == row.ticked) << row.mode << " " << i;
        }
    }
    modes.actions()[2]->trigger();
    modes.actions()[5]->trigger();  // exclusive: the last one triggered alone is ticked
    EXPECT_FALSE(modes.actions()[2]->isChecked());
    EXPECT_TRUE(modes.actions()[5]->isChecked());
    for (int i = 0; i < modes.actions().size(); ++i) {
        EXPECT_EQ(modes.modeOf(modes.actions()[i]), i);
        EXPECT_EQ(windowmenu::entryOf(modes.actions()[i]), WindowMenuEntries::PlayMode);
    }
    // An action from outside the menu must give -1, since 0 is a real mode.
    QAction stranger(nullptr);
    EXPECT_EQ(modes.modeOf(&stranger), -1);
}

}  // namespace
