// The alarm configuration page as the operator uses it, offscreen, against the real SDK and the
// simulated platform: the device rows and their schedule choices, the global settings, and what
// Apply and Refresh send and show.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QWheelEvent>

#include <functional>

#include "client/alarm/config/AlarmConfigRules.h"
#include "client/controller/documents/ClientDocuments.h"
#include "sdk/include/Sendral.h"
#include "tests/client/alarm/AlarmConfigFixture.h"
#include "tests/support/ToolTipProbe.h"

namespace {

using alarmconfigtest::AlarmConfigTest;

// The fixture's global settings with the day starting at 10:00.
const std::string kGlobalAtTen = [] {
    std::string text = alarmconfigtest::kGlobal;
    text.replace(text.find("begintime=\"08:00\""), 18, "begintime=\"10:00\"");
    return text;
}();

QStringList rowNames(const CAlarmDefinedPanel* panel) {
    QStringList names;
    for (const CAlarmChnlDefinedUint* row : panel->rows()) {
        names << row->text();
    }
    return names;
}

// The kinds of a row's units from left to right.
QList<int> unitKinds(const CAlarmChnlDefinedUint* row) {
    QList<CAlarmDefinedUnit*> units = row->findChildren<CAlarmDefinedUnit*>();
    std::sort(
        units.begin(), units.end(),
        [](const CAlarmDefinedUnit* a, const CAlarmDefinedUnit* b) { return a->x() < b->x(); });
    QList<int> kinds;
    for (const CAlarmDefinedUnit* unit : units) {
        kinds << unit->kind();
    }
    return kinds;
}

TEST_F(AlarmConfigTest, ADepartmentChangesNothingAndADeviceShowsItsChannelsThenItsInputs) {
    openPage();
    pressDevice("1");
    EXPECT_TRUE(m_page->currentDeviceId().isEmpty());
    EXPECT_TRUE(m_page->schedulePanel()->rows().isEmpty());

    pressDevice("bus-1");
    EXPECT_EQ(m_page->currentDeviceId(), "bus-1");
    EXPECT_EQ(rowNames(m_page->schedulePanel()),
              (QStringList{"b1", "b2", "b3", "b4", "input 1", "input 2"}));
    const QList<CAlarmChnlDefinedUint*> rows = m_page->schedulePanel()->rows();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(unitKinds(rows[i]), (QList<int>{3, 1, 4, 7})) << i;
    }
    for (int i = 4; i < 6; ++i) {
        EXPECT_EQ(unitKinds(rows[i]), QList<int>{2}) << i;
        EXPECT_TRUE(rows[i]->isAlarmInput());
    }
    EXPECT_EQ(rows[0]->unit(3)->label()->text(), ui("Alarm.Motion Detect") + ":");
    EXPECT_EQ(rows[0]->unit(3)->comboBox()->itemText(2), ui("Alarm.Night"));
    // No record yet: every choice is "not armed", and nothing counts as an edit.
    for (const CAlarmChnlDefinedUint* row : rows) {
        for (int kind : row->kinds()) {
            EXPECT_EQ(row->unit(kind)->status(), 0);
        }
    }
    EXPECT_FALSE(m_page->scheduleChanged());

    // Another device replaces the rows.
    pressDevice("car-1");
    EXPECT_EQ(rowNames(m_page->schedulePanel()), (QStringList{"front", "rear", "input 1"}));
}

// With a device shown, a choice made, the linkage editor open under a row and a global edit
// pending, pressing a department (either one) leaves all of it as it was.
TEST_F(AlarmConfigTest, ADepartmentPressedWhileADeviceIsShownChangesNothing) {
    openPage();
    pressDevice("car-1");
    choose("car-1-2", 3, 2);
    QTest::keyClick(m_page->nightStartEdit(), Qt::Key_Up);  // 21:00
    openEditor("car-1-1");
    CAlarmLinkPanel* editor = linkPanel();
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return editor->isVisible(); }));
    const QStringList rows = rowNames(m_page->schedulePanel());
    const QList<CAlarmChnlDefinedUint*> rowWidgets = m_page->schedulePanel()->rows();
    const int tableRows = editor->policyTable()->rowCount();
    ASSERT_EQ(tableRows, 1);
    const std::string schedule = printedSchedule();

    for (const char* department : {"1", "2"}) {
        SCOPED_TRACE(department);
        pressDevice(department);
        EXPECT_EQ(m_page->currentDeviceId(), "car-1");
        ASSERT_EQ(rowNames(m_page->schedulePanel()), rows);
        EXPECT_EQ(m_page->schedulePanel()->rows(), rowWidgets) << "the rows were rebuilt";
        EXPECT_EQ(unit("car-1-1", 3)->status(), 1);
        EXPECT_EQ(unit("car-1-2", 3)->status(), 2);
        EXPECT_EQ(unit("car-1A0", 2)->status(), 2);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->sourceId(), "car-1-1");
        EXPECT_EQ(editor->policyTable()->rowCount(), tableRows);
        EXPECT_TRUE(m_page->schedulePanel()->row(QStringLiteral("car-1-1"))->isChecked());
        EXPECT_EQ(m_page->nightStartEdit()->time(), QTime(21, 0));
        EXPECT_TRUE(m_page->globalChanged());
        EXPECT_TRUE(m_page->scheduleChanged());
        EXPECT_FALSE(m_page->linkageChanged());
        EXPECT_EQ(printedSchedule(), schedule);
    }
}

TEST_F(AlarmConfigTest, ChoicesAreStoredAtOnceAndStoredValuesShowAsTheyRead) {
    openPage();
    pressDevice("car-1");
    // Day on channel 1; a period of 255 armed reads as not armed; the input at night.
    EXPECT_EQ(unit("car-1-1", 3)->status(), 1);
    EXPECT_EQ(unit("car-1-2", 3)->status(), 0);
    EXPECT_EQ(unit("car-1A0", 2)->status(), 2);
    EXPECT_FALSE(m_page->scheduleChanged());

    pressDevice("bus-1");
    XMLAlarmEnableParser* schedule = m_client->documents()->alarmEnable();
    ASSERT_EQ(schedule->FindDevice("bus-1"), nullptr);
    choose("bus-1-1", 3, 2);
    AlarmEnableDevice* record = schedule->FindDevice("bus-1");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetChannel(0)->motion, 1);
    EXPECT_EQ(record->GetChannel(0)->motionTime, 1);
    EXPECT_EQ(record->GetChannel(0)->lost, 0);
    EXPECT_TRUE(m_page->scheduleChanged());
    EXPECT_FALSE(m_page->globalChanged());
    EXPECT_FALSE(m_page->linkageChanged());

    choose("bus-1A1", 2, 1);
    EXPECT_EQ(record->GetOutside(1), 1);
    EXPECT_EQ(record->GetExTime(1), 0);
    choose("bus-1-1", 3, 0);
    EXPECT_EQ(record->GetChannel(0)->motion, 0);
    EXPECT_EQ(record->GetChannel(0)->motionTime, 255);
}

TEST_F(AlarmConfigTest, TheWheelOverAChoiceNeitherChangesItNorScrolls) {
    openPage();
    m_page->resize(1000, 420);
    pressDevice("bus-1");
    CAlarmDefinedUnit* u = unit("bus-1-2", 3);
    ASSERT_NE(u, nullptr);
    QScrollBar* bar = m_page->schedulePanel()->verticalScrollBar();
    const int scrolled = bar->value();
    for (int delta : {-120, 120, -120}) {
        const QPoint at = u->comboBox()->rect().center();
        QWheelEvent wheel(at, u->comboBox()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(u->comboBox(), &wheel);
    }
    EXPECT_EQ(u->status(), 0);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_FALSE(m_page->scheduleChanged());
}

TEST_F(AlarmConfigTest, PressingARowOpensTheEditorUnderItAgainHidesItAnotherMovesIt) {
    openPage();
    pressDevice("bus-1");
    CAlarmDefinedPanel* panel = m_page->schedulePanel();
    CAlarmLinkPanel* editor = linkPanel();
    EXPECT_FALSE(editor->isVisible());
    ASSERT_EQ(panel->rows().size(), 6) << m_page->currentDeviceId().toStdString();
    auto below = [&](const char* channelId) {
        CAlarmChnlDefinedUint* row = panel->row(QLatin1String(channelId));
        return editor->isVisible() && editor->parentWidget() == panel->drawer() &&
               editor->y() == row->geometry().bottom() + 1;
    };

    pressScheduleRow("bus-1-2");
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return below("bus-1-2"); }));
    EXPECT_EQ(editor->sourceId(), "bus-1-2");
    EXPECT_TRUE(panel->row(QStringLiteral("bus-1-2"))->isChecked());

    pressScheduleRow("bus-1-2");
    EXPECT_FALSE(editor->isVisible());
    pressScheduleRow("bus-1-2");
    EXPECT_TRUE(editor->isVisible());

    pressScheduleRow("bus-1A0");
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return below("bus-1A0"); }));
    EXPECT_EQ(editor->sourceId(), "bus-1A0");
    EXPECT_FALSE(panel->row(QStringLiteral("bus-1-2"))->isChecked());
    EXPECT_EQ(editor->kindBox()->count(), 1);
    EXPECT_EQ(editor->kindBox()->currentData().toInt(), 2);

    // Another device: the rows go and the editor hides.
    pressDevice("car-1");
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(panel->rows().size(), 3);
}

TEST_F(AlarmConfigTest, NoticeControlsFollowTheChosenKindAndEditOnlyIt) {
    openPage();
    QComboBox* kinds = m_page->alarmTypeBox();
    ASSERT_EQ(kinds->count(), 5);
    const QList<int> order = {3, 2, 4, 1, 7};
    for (int i = 0; i < kinds->count(); ++i) {
        EXPECT_EQ(kinds->itemData(i).toInt(), order[i]);
    }
    EXPECT_EQ(kinds->currentIndex(), 0);
    EXPECT_TRUE(m_page->enableBox()->isChecked());
    EXPECT_TRUE(m_page->soundBox()->isChecked());

    QTest::keyClick(kinds, Qt::Key_Down);  // external alarm
    EXPECT_TRUE(m_page->enableBox()->isChecked());
    EXPECT_FALSE(m_page->soundBox()->isChecked());
    tick(m_page->soundBox());
    tick(m_page->enableBox());
    EXPECT_EQ(m_client->documents()->alarmGlobal()->FindNotice(2)->sound, 1);
    EXPECT_EQ(m_client->documents()->alarmGlobal()->FindNotice(2)->view, 0);
    EXPECT_EQ(m_client->documents()->alarmGlobal()->FindNotice(3)->sound, 1);
    EXPECT_EQ(m_client->documents()->alarmGlobal()->FindNotice(3)->view, 1);
    EXPECT_TRUE(m_page->globalChanged());

    // The sound file: a cancelled chooser keeps it, a chosen one shows and is kept for the kind.
    const QString before = m_page->soundPathEdit()->text();
    QTest::mouseClick(m_page->browseButton(), Qt::LeftButton);
    ASSERT_EQ(m_chooserRequests.size(), 1u);
    EXPECT_EQ(m_chooserRequests[0].filter, "*.wav");
    EXPECT_EQ(m_chooserRequests[0].title, ui("Preview Directory"));
    EXPECT_EQ(m_page->soundPathEdit()->text(), before);
    m_chosenFile = QStringLiteral("/snd/gate.wav");
    QTest::mouseClick(m_page->browseButton(), Qt::LeftButton);
    EXPECT_EQ(m_page->soundPathEdit()->text(), "/snd/gate.wav");
    EXPECT_FALSE(m_page->soundPathEdit()->isEnabled());
    EXPECT_EQ(m_client->alarmSoundFiles().value(2), "/snd/gate.wav");
    EXPECT_FALSE(readApp(QStringLiteral("sound.ini")).contains("gate.wav"));

    QTest::keyClick(kinds, Qt::Key_Up);  // motion again
    EXPECT_NE(m_page->soundPathEdit()->text(), "/snd/gate.wav");
    EXPECT_TRUE(m_page->soundBox()->isChecked());

    newSaves();
    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-global.xml"});
    EXPECT_TRUE(readApp(QStringLiteral("sound.ini")).contains("/snd/gate.wav"));
    EXPECT_EQ(serverGlobal()->FindNotice(2)->sound, 1);
    EXPECT_EQ(serverGlobal()->FindNotice(2)->view, 0);
}

// What Apply sends for each set of changed documents, and the boxes it shows.
TEST_F(AlarmConfigTest, ApplySendsExactlyTheChangedDocumentsAndReportsOnce) {
    enum Edit { Global = 1, Schedule = 2, Linkage = 4 };
    struct Case {
        const char* name;
        int edits;
        std::vector<std::string> saves;
    };
    const Case cases[] = {
        {"global only", Global, {"1-global.xml"}},
        {"global and schedule", Global | Schedule, {"1-global.xml", "1-enable.xml"}},
        {"all three", Global | Schedule | Linkage, {"1-global.xml", "1-enable.xml", "1-link.xml"}},
        {"linkage only", Linkage, {"1-link.xml"}},
    };
    openPage();
    pressDevice("bus-1");
    int hour = 8;
    int choice = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newSaves();
        newBoxes();
        if (c.edits & Global) {
            QTest::keyClick(m_page->dayStartEdit(), Qt::Key_Up);  // one hour later
            ++hour;
        }
        if (c.edits & Schedule) {
            choice = choice == 2 ? 1 : 2;
            choose("bus-1-3", 1, choice);
        }
        if (c.edits & Linkage) {
            openEditor("bus-1-1");
            addCamera(c.edits == Linkage ? "van-1-2" : "van-1-1");
        }
        apply();
        EXPECT_EQ(newSaves(), c.saves);
        EXPECT_EQ(newBoxes(),
                  QStringList{box(ModalBoxKind::Information, ui("Tip.Upload successfully!"))});
        EXPECT_FALSE(m_page->globalChanged() || m_page->scheduleChanged() ||
                     m_page->linkageChanged());
        EXPECT_EQ(serverGlobal()->GetPeriod(0)->beginHour, hour);
        if (c.edits & Schedule) {
            const auto enable = serverEnable();
            ASSERT_NE(enable->FindDevice("bus-1"), nullptr);
            EXPECT_EQ(enable->FindDevice("bus-1")->GetChannel(2)->lost, 1);
            EXPECT_EQ(enable->FindDevice("bus-1")->GetChannel(2)->lostTime, choice - 1);
        }
        if (c.edits & Linkage) {
            const auto link = serverLink();
            AlarmLinkDevice* source = link->FindDevice("bus-1-1");
            ASSERT_NE(source, nullptr);
            EXPECT_TRUE(source->FindType(3)->HasPolicy(c.edits == Linkage ? "van-1-2" : "van-1-1"));
        }
    }
    // Nothing changed: nothing sent, nothing shown.
    apply();
    EXPECT_TRUE(newSaves().empty());
    EXPECT_TRUE(newBoxes().isEmpty());
}

TEST_F(AlarmConfigTest, ARefusedSaveIsReportedWithItsCodeAndTheNextApplyRetriesIt) {
    openPage();
    pressDevice("bus-1");
    choose("bus-1-1", 3, 1);
    newSaves();
    newBoxes();
    m_platform->Cms().RefuseNext(CYQOP_cuSaveData, 500);
    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-enable.xml"});
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Critical,
                              ui("Tip.Upload Failed!") +
                                  QStringLiteral("error:%1").arg(P_CLIENT_ERR_SAVE_REFUSED))});
    EXPECT_TRUE(m_page->scheduleChanged()) << "a failed save is not taken as saved";
    EXPECT_EQ(serverEnable()->FindDevice("bus-1"), nullptr);

    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-enable.xml"});
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Information, ui("Tip.Upload successfully!"))});
    EXPECT_FALSE(m_page->scheduleChanged());
    const auto enable = serverEnable();
    ASSERT_NE(enable->FindDevice("bus-1"), nullptr);
    EXPECT_EQ(enable->FindDevice("bus-1")->GetChannel(0)->motion, 1);

    // Of global and schedule, a refused global reports its failure; the schedule goes silently.
    QTest::keyClick(m_page->nightEndEdit(), Qt::Key_Up);
    choose("bus-1-1", 3, 2);
    m_platform->Cms().RefuseNext(CYQOP_cuSaveData, 500);
    apply();
    EXPECT_EQ(newSaves(), (std::vector<std::string>{"1-global.xml", "1-enable.xml"}));
    ASSERT_EQ(newBoxes().size(), 1);
    EXPECT_TRUE(m_page->globalChanged());
    EXPECT_FALSE(m_page->scheduleChanged());
}

// After a refused Apply the SDK's copy of the block is the refused text. Refresh shows what the
// server holds all the same and leaves nothing to apply; the same edit made again and applied
// reaches the server. One row per document.
TEST_F(AlarmConfigTest, RefreshAfterARefusedApplyShowsTheServersCopyAndTheEditCanBeMadeAgain) {
    struct Case {
        const char* name;
        std::string block;              // the block's name at the CMS
        std::function<void()> edit;     // the operator's edit
        std::function<int()> shown;     // what the page shows of the edited value
        std::function<int()> onServer;  // what the CMS holds of it
        std::function<bool()> marked;   // the document's change mark
        int serverValue;
        int editedValue;
    };
    openPage();
    pressDevice("car-1");
    const Case cases[] = {
        {"global settings", "1-global.xml",
         [&] { QTest::keyClick(m_page->dayStartEdit(), Qt::Key_Up); },
         [&] { return m_page->dayStartEdit()->time().hour(); },
         [&] { return serverGlobal()->GetPeriod(0)->beginHour; },
         [&] { return m_page->globalChanged(); }, 8, 9},
        {"arm schedule", "1-enable.xml", [&] { choose("car-1-1", 3, 2); },
         [&] { return unit("car-1-1", 3)->status(); },
         [&] { return serverEnable()->FindDevice("car-1")->GetChannel(0)->motionTime + 1; },
         [&] { return m_page->scheduleChanged(); }, 1, 2},
        {"linkage", "1-link.xml",
         [&] {
             openEditor("car-1-1");
             pressPolicy(0);
             typeInto(linkPanel()->stayBox(), QStringLiteral("44"));
         },
         [&] {
             openEditor("car-1-1");
             return linkPanel()
                 ->policyTable()
                 ->item(0, CAlarmLinkPanel::StayColumn)
                 ->text()
                 .toInt();
         },
         [&] {
             AlarmLinkPolicy policy;
             serverLink()->FindDevice("car-1-1")->FindType(3)->GetPolicy("van-1-1", &policy);
             return int(policy.stay);
         },
         [&] { return m_page->linkageChanged(); }, 15, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newSaves();
        newBoxes();
        c.edit();
        ASSERT_EQ(c.shown(), c.editedValue);
        m_platform->Cms().RefuseNext(CYQOP_cuSaveData, 500);
        apply();
        EXPECT_EQ(newSaves(), std::vector<std::string>{c.block});
        EXPECT_EQ(newBoxes(),
                  QStringList{box(ModalBoxKind::Critical,
                                  ui("Tip.Upload Failed!") +
                                      QStringLiteral("error:%1").arg(P_CLIENT_ERR_SAVE_REFUSED))});
        EXPECT_TRUE(c.marked());
        EXPECT_EQ(c.onServer(), c.serverValue);

        refresh();
        EXPECT_EQ(c.shown(), c.serverValue);
        EXPECT_FALSE(c.marked());
        apply();
        EXPECT_TRUE(newSaves().empty());
        EXPECT_TRUE(newBoxes().isEmpty());

        // The same edit again, and the server takes it.
        c.edit();
        apply();
        EXPECT_EQ(newSaves(), std::vector<std::string>{c.block});
        EXPECT_EQ(newBoxes(),
                  QStringList{box(ModalBoxKind::Information, ui("Tip.Upload successfully!"))});
        EXPECT_EQ(c.onServer(), c.editedValue);
        refresh();
        EXPECT_EQ(c.shown(), c.editedValue);
    }
}

// With the link to the server lost, Refresh cannot read the blocks again: the edits stay in
// the documents, on the page and marked, and once the link is back Apply uploads them.
TEST_F(AlarmConfigTest, RefreshWithoutALinkToTheServerKeepsTheEditsToApply) {
    openPage();
    pressDevice("car-1");
    newSaves();
    newBoxes();
    QTest::keyClick(m_page->nightEndEdit(), Qt::Key_Up);  // 07:00
    choose("car-1-2", 3, 2);

    loseServerLink();
    refresh();
    EXPECT_EQ(m_page->nightEndEdit()->time(), QTime(7, 0));
    EXPECT_EQ(unit("car-1-2", 3)->status(), 2);
    EXPECT_EQ(m_client->documents()->alarmGlobal()->GetPeriod(1)->endHour, 7);
    EXPECT_TRUE(m_page->globalChanged());
    EXPECT_TRUE(m_page->scheduleChanged());
    EXPECT_FALSE(m_page->linkageChanged());

    restoreServerLink();
    apply();
    EXPECT_EQ(newSaves(), (std::vector<std::string>{"1-global.xml", "1-enable.xml"}));
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Information, ui("Tip.Upload successfully!"))});
    EXPECT_EQ(serverGlobal()->GetPeriod(1)->endHour, 7);
    EXPECT_EQ(serverEnable()->FindDevice("car-1")->GetChannel(1)->motionTime, 1);
}

// Refresh without a link to the server reads no block again, so the sound file chosen with the
// other global edits stays too: sound.ini is read again only with the global settings. Once
// the link is back, Apply writes the chosen file, not the one sound.ini held before.
TEST_F(AlarmConfigTest, RefreshWithoutALinkToTheServerKeepsAChosenSoundFileToApply) {
    writeApp(QStringLiteral("sound.ini"), "[MOTION_DETECT]\nPath=/snd/before.wav\n");
    openPage();
    newSaves();
    m_chosenFile = QStringLiteral("/snd/chosen.wav");
    QTest::mouseClick(m_page->browseButton(), Qt::LeftButton);
    ASSERT_EQ(m_page->soundPathEdit()->text(), "/snd/chosen.wav");
    ASSERT_TRUE(m_page->globalChanged());

    loseServerLink();
    refresh();
    EXPECT_EQ(m_page->soundPathEdit()->text(), "/snd/chosen.wav");
    EXPECT_EQ(m_client->alarmSoundFiles().value(kAlarmMotion), "/snd/chosen.wav");
    EXPECT_TRUE(m_page->globalChanged());

    restoreServerLink();
    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-global.xml"});
    const QByteArray written = readApp(QStringLiteral("sound.ini"));
    EXPECT_TRUE(written.contains("/snd/chosen.wav")) << written.toStdString();
    EXPECT_FALSE(written.contains("/snd/before.wav")) << written.toStdString();
    EXPECT_FALSE(m_page->globalChanged());
}

// sound.ini cannot be written (a folder stands in its place): Apply uploads the documents but
// says the settings could not be saved, never that they were, and keeps the global settings
// marked; once sound.ini can be written again, the next Apply writes it. Alone and in the
// combined save of all three.
TEST_F(AlarmConfigTest, ASoundFileListThatCannotBeWrittenIsReportedAndAppliedAgain) {
    enum Edit { Global = 1, Schedule = 2, Linkage = 4 };
    struct Case {
        const char* name;
        int edits;
        std::vector<std::string> saves;
    };
    const Case cases[] = {
        {"global only", Global, {"1-global.xml"}},
        {"all three", Global | Schedule | Linkage, {"1-global.xml", "1-enable.xml", "1-link.xml"}},
    };
    openPage();
    pressDevice("bus-1");
    const QString soundIni = m_appDir + QStringLiteral("/sound.ini");
    int take = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++take;
        const QString chosen = QStringLiteral("/snd/take%1.wav").arg(take);
        newSaves();
        newBoxes();
        m_chosenFile = chosen;
        QTest::mouseClick(m_page->browseButton(), Qt::LeftButton);
        if (c.edits & Schedule) {
            choose("bus-1-1", 3, take % 2 + 1);
        }
        if (c.edits & Linkage) {
            openEditor("bus-1-2");
            addCamera("van-1-4");
        }
        QFile::remove(soundIni);
        ASSERT_TRUE(QDir().mkpath(soundIni));

        apply();
        EXPECT_EQ(newSaves(), c.saves);
        EXPECT_EQ(newBoxes(), QStringList{box(ModalBoxKind::Critical, ui("Tip.Save failed!"))});
        EXPECT_TRUE(m_page->globalChanged());
        EXPECT_FALSE(m_page->scheduleChanged());
        EXPECT_FALSE(m_page->linkageChanged());
        EXPECT_TRUE(QFileInfo(soundIni).isDir());

        ASSERT_TRUE(QDir(soundIni).removeRecursively());
        apply();
        EXPECT_EQ(newSaves(), std::vector<std::string>{"1-global.xml"});
        EXPECT_EQ(newBoxes(),
                  QStringList{box(ModalBoxKind::Information, ui("Tip.Upload successfully!"))});
        EXPECT_FALSE(m_page->globalChanged());
        EXPECT_TRUE(readApp(QStringLiteral("sound.ini")).contains(chosen.toUtf8()));
    }
}

// All three changed go as one combined save: when the server refuses one of them, only the
// others lose their marks, one failure box is shown, and the next Apply sends the refused one.
TEST_F(AlarmConfigTest, ACombinedSaveWithOneRefusedDocumentKeepsOnlyItsMark) {
    openPage();
    pressDevice("bus-1");
    QTest::keyClick(m_page->dayStartEdit(), Qt::Key_Up);  // 09:00
    choose("bus-1-2", 3, 1);
    openEditor("bus-1-2");
    addCamera("van-1-3");
    ASSERT_TRUE(m_page->globalChanged() && m_page->scheduleChanged() && m_page->linkageChanged());
    newSaves();
    newBoxes();
    m_platform->Cms().RefuseNext(CYQOP_cuSaveData, 500);  // the first: the global settings
    apply();
    EXPECT_EQ(newSaves(), (std::vector<std::string>{"1-global.xml", "1-enable.xml", "1-link.xml"}));
    EXPECT_EQ(newBoxes(), QStringList{box(ModalBoxKind::Critical, ui("Tip.Upload Failed!"))});
    EXPECT_TRUE(m_page->globalChanged());
    EXPECT_FALSE(m_page->scheduleChanged());
    EXPECT_FALSE(m_page->linkageChanged());
    EXPECT_EQ(serverGlobal()->GetPeriod(0)->beginHour, 8);
    ASSERT_NE(serverEnable()->FindDevice("bus-1"), nullptr);
    EXPECT_EQ(serverEnable()->FindDevice("bus-1")->GetChannel(1)->motion, 1);
    ASSERT_NE(serverLink()->FindDevice("bus-1-2"), nullptr);
    EXPECT_TRUE(serverLink()->FindDevice("bus-1-2")->FindType(3)->HasPolicy("van-1-3"));

    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-global.xml"});
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Information, ui("Tip.Upload successfully!"))});
    EXPECT_FALSE(m_page->globalChanged());
    EXPECT_EQ(serverGlobal()->GetPeriod(0)->beginHour, 9);
}

TEST_F(AlarmConfigTest, AnEditMadeBeforeTheTabWasLeftIsStillApplied) {
    openPage();
    newSaves();
    QTest::keyClick(m_page->dayEndEdit(), Qt::Key_Up);
    EXPECT_EQ(m_client->documents()->alarmGlobal()->GetPeriod(0)->endHour, 19);
    m_page->hide();
    m_page->show();
    EXPECT_EQ(m_page->dayEndEdit()->time(), QTime(19, 0));
    EXPECT_TRUE(m_page->globalChanged());
    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-global.xml"});
    EXPECT_EQ(serverGlobal()->GetPeriod(0)->endHour, 19);
}

TEST_F(AlarmConfigTest, RefreshShowsTheServersValuesAndLeavesNothingToApply) {
    writeApp(QStringLiteral("sound.ini"), "[MOTION_DETECT]\nPath=/snd/server.wav\n");
    openPage();
    pressDevice("car-1");
    newSaves();
    newBoxes();
    QTest::keyClick(m_page->nightStartEdit(), Qt::Key_Up);
    choose("car-1-1", 3, 2);
    choose("car-1A0", 2, 0);
    tick(m_page->autoCoverBox());
    m_chosenFile = QStringLiteral("/snd/local.wav");
    QTest::mouseClick(m_page->browseButton(), Qt::LeftButton);

    refresh();
    EXPECT_EQ(m_page->nightStartEdit()->time(), QTime(20, 0));
    EXPECT_FALSE(m_page->autoCoverBox()->isChecked());
    EXPECT_EQ(m_page->soundPathEdit()->text(), "/snd/server.wav");
    EXPECT_EQ(unit("car-1-1", 3)->status(), 1);
    EXPECT_EQ(unit("car-1A0", 2)->status(), 2);
    EXPECT_EQ(m_client->documents()->alarmGlobal()->GetPeriod(1)->beginHour, 20);
    EXPECT_EQ(m_client->documents()->alarmEnable()->FindDevice("car-1")->GetChannel(0)->motionTime,
              0);
    EXPECT_FALSE(m_page->globalChanged() || m_page->scheduleChanged() || m_page->linkageChanged());

    apply();
    EXPECT_TRUE(newSaves().empty());
    EXPECT_TRUE(newBoxes().isEmpty());
}

// The server pushes a changed device list between an edit and Apply: the controller reloads the
// alarm documents with it. The edited ones keep the edits, the others are replaced, the page
// shows what they hold, and Apply uploads the edits.
TEST_F(AlarmConfigTest, ADeviceListPushBetweenAnEditAndApplyKeepsTheEdits) {
    openPage();
    pressDevice("car-1");
    openEditor("car-1-1");
    newSaves();
    newBoxes();
    QTest::keyClick(m_page->dayStartEdit(), Qt::Key_Up);  // 09:00
    choose("car-1-1", 3, 2);
    ASSERT_TRUE(m_page->globalChanged() && m_page->scheduleChanged());
    ASSERT_FALSE(m_page->linkageChanged());

    QSignalSpy reloaded(m_client, &CClient::alarmCfgUpdated);
    ASSERT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return reloaded.count() == 1; }));

    EXPECT_EQ(m_client->documents()->alarmGlobal()->GetPeriod(0)->beginHour, 9);
    EXPECT_EQ(m_page->dayStartEdit()->time(), QTime(9, 0));
    EXPECT_EQ(m_client->documents()->alarmEnable()->FindDevice("car-1")->GetChannel(0)->motionTime,
              1);
    EXPECT_EQ(unit("car-1-1", 3)->status(), 2);
    EXPECT_TRUE(m_page->globalChanged() && m_page->scheduleChanged());
    // The linkage held no edit and was parsed again: the editor shows the new records and its
    // edits land in them.
    QTableWidget* table = linkPanel()->policyTable();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, CAlarmLinkPanel::CameraIdColumn)->text(), "van-1-1");
    pressPolicy(0);
    typeInto(linkPanel()->stayBox(), QStringLiteral("44"));
    AlarmLinkPolicy policy;
    ASSERT_EQ(m_client->documents()->alarmLink()->FindDevice("car-1-1")->FindType(3)->GetPolicy(
                  "van-1-1", &policy),
              0);
    EXPECT_EQ(policy.stay, 44);
    EXPECT_TRUE(m_page->linkageChanged());

    apply();
    EXPECT_EQ(newSaves(), (std::vector<std::string>{"1-global.xml", "1-enable.xml", "1-link.xml"}));
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Information, ui("Tip.Upload successfully!"))});
    EXPECT_EQ(serverGlobal()->GetPeriod(0)->beginHour, 9);
    EXPECT_EQ(serverEnable()->FindDevice("car-1")->GetChannel(0)->motionTime, 1);
    ASSERT_EQ(serverLink()->FindDevice("car-1-1")->FindType(3)->GetPolicy("van-1-1", &policy), 0);
    EXPECT_EQ(policy.stay, 44);
    EXPECT_FALSE(m_page->globalChanged() || m_page->scheduleChanged() || m_page->linkageChanged());

    // Without marks the next push replaces the documents with the session's copy, here one the
    // SDK took from another save of the block, and the page shows it.
    ASSERT_EQ(P_Client_SaveDataInfo(codeOf(AlarmBlock::Global), kGlobalAtTen.c_str(),
                                    static_cast<int>(kGlobalAtTen.size())),
              1);
    ASSERT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return reloaded.count() == 2; }));
    EXPECT_EQ(m_client->documents()->alarmGlobal()->GetPeriod(0)->beginHour, 10);
    EXPECT_EQ(m_page->dayStartEdit()->time(), QTime(10, 0));
    EXPECT_FALSE(m_page->globalChanged());
}

// The server changes the organisation while the page shows bus-1's rows with the linkage editor
// open: the rows follow the device's channels and inputs as they are now (the editor closing
// when they change), keep showing the document's choices, and go when the device goes.
TEST_F(AlarmConfigTest, TheRowsFollowAnOrganisationChangeOfTheDeviceShown) {
    struct Case {
        const char* name;
        std::string bus;  // bus-1 as the new organisation holds it; empty: none
        QStringList rows;
        bool editorStays;
    };
    const std::string r = "9001:1,2,3,4$9002:1,2,3,4$9007:1,2,3,4";
    const Case cases[] = {
        {"a channel renamed, an input more",
         orgtext::device("bus-1", "bus", 4, r, {{1, "b1"}, {2, "b2 new"}, {3, "b3"}, {4, "b4"}}, 3),
         {"b1", "b2 new", "b3", "b4", "input 1", "input 2", "input 3"},
         false},
        {"another device changed",
         orgtext::device("bus-1", "bus", 4, r, {{1, "b1"}, {2, "b2 new"}, {3, "b3"}, {4, "b4"}}, 3),
         {"b1", "b2 new", "b3", "b4", "input 1", "input 2", "input 3"},
         true},
        {"the device gone", "", {}, false},
        {"the device back with fewer channels",
         orgtext::device("bus-1", "bus", 2, r, {{1, "b1"}, {2, "b2"}}, 1),
         {"b1", "b2", "input 1"},
         false},
    };
    openPage();
    pressDevice("bus-1");
    choose("bus-1-1", 3, 2);
    QSignalSpy reloaded(m_client, &CClient::alarmCfgUpdated);
    int pushes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (m_page->schedulePanel()->row(QStringLiteral("bus-1-1"))) {
            openEditor("bus-1-1");
            ASSERT_TRUE(linkPanel()->isVisible());
        }
        const std::string van = orgtext::device("van-1", pushes == 1 ? "van renamed" : "van", 4, r,
                                                {{1, "v1"}, {2, "v2"}, {3, "v3"}, {4, "v4"}});
        m_platform->Cms().SetOrganisation(
            1, orgtext::organization(
                   orgtext::department(1, "North",
                                       c.bus + orgtext::device("car-1", "car", 2, r,
                                                               {{1, "front"}, {2, "rear"}}, 1)) +
                   orgtext::department(2, "South", van)));
        ASSERT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
        ++pushes;
        ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return reloaded.count() == pushes; }));
        EXPECT_EQ(rowNames(m_page->schedulePanel()), c.rows);
        EXPECT_EQ(m_page->currentDeviceId(), "bus-1");
        EXPECT_EQ(linkPanel()->isVisible(), c.editorStays);
        if (!c.rows.isEmpty()) {
            EXPECT_EQ(unit("bus-1-1", 3)->status(), 2);
            EXPECT_EQ(unit("bus-1-2", 3)->status(), 0);
        }
        EXPECT_TRUE(m_page->scheduleChanged());
    }
    // A choice in a rebuilt row is stored as any other.
    choose("bus-1A0", 2, 1);
    EXPECT_EQ(m_client->documents()->alarmEnable()->FindDevice("bus-1")->GetOutside(0), 1);
}

// The organisation of the page's tests with one more device, rig-1, that has more channels and
// alarm inputs (33 each) than an arm-schedule record has slots for (32 each).
class AlarmConfigWideDeviceTest : public AlarmConfigTest {
protected:
    static constexpr int kSources = AlarmEnableDevice::kChannels + 1;

    std::string organisationText() const override {
        std::string channels;
        for (int n = 1; n <= kSources; ++n) {
            channels += orgtext::channel("rig-1", {n, "r" + std::to_string(n)});
        }
        std::string rig =
            orgtext::device("rig-1", "rig", kSources, "9001:1$9002:1$9007:1", {}, kSources);
        rig.insert(rig.find('>') + 1, channels);
        std::string text = AlarmConfigTest::organisationText();
        text.insert(text.rfind("</Organization>"), orgtext::department(3, "West", rig));
        return text;
    }
};

// A record keeps 32 channels and 32 inputs: a choice for the 33rd is not stored, and its box
// goes back to what the record holds instead of showing a choice that is not kept. Without a
// record none is added; with one it stays as it was; the 32nd is stored as any other.
TEST_F(AlarmConfigWideDeviceTest, AChoiceBeyondTheRecordsSlotsIsNotKeptAndItsBoxShowsSo) {
    struct Case {
        const char* name;
        const char* source;
        int kind;
    };
    const Case beyond[] = {{"channel 33", "rig-1-33", kAlarmMotion},
                           {"input 33", "rig-1A32", kAlarmExternal}};
    const Case last[] = {{"channel 32", "rig-1-32", kAlarmMotion},
                         {"input 32", "rig-1A31", kAlarmExternal}};
    openPage();
    pressDevice("rig-1");
    ASSERT_EQ(m_page->schedulePanel()->rows().size(), 2 * kSources);
    XMLAlarmEnableParser* schedule = m_client->documents()->alarmEnable();
    // The operator steps a box from "Alarm.NoDefined" to "Alarm.DayTime".
    auto stepDown = [&](const Case& c) {
        CAlarmDefinedUnit* u = unit(c.source, c.kind);
        ASSERT_NE(u, nullptr);
        ASSERT_EQ(u->status(), 0);
        QTest::keyClick(u->comboBox(), Qt::Key_Down);
    };

    for (const Case& c : beyond) {
        SCOPED_TRACE(std::string("without a record, ") + c.name);
        stepDown(c);
        EXPECT_EQ(unit(c.source, c.kind)->status(), 0);
        EXPECT_EQ(unit(c.source, c.kind)->comboBox()->currentText(), ui("Alarm.NoDefined"));
        EXPECT_EQ(schedule->FindDevice("rig-1"), nullptr);
        EXPECT_FALSE(m_page->scheduleChanged());
    }
    for (const Case& c : last) {
        SCOPED_TRACE(c.name);
        stepDown(c);
        EXPECT_EQ(unit(c.source, c.kind)->status(), 1);
        const AlarmEnableDevice* record = schedule->FindDevice("rig-1");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(alarmconfig::readChoice(record, c.kind, kSources - 2), alarmconfig::DayTime);
        EXPECT_TRUE(m_page->scheduleChanged());
    }
    const std::string before = printedSchedule();
    for (const Case& c : beyond) {
        SCOPED_TRACE(std::string("with a record, ") + c.name);
        stepDown(c);
        EXPECT_EQ(unit(c.source, c.kind)->status(), 0);
        EXPECT_EQ(printedSchedule(), before);
    }
    // Shown again from the document, every box reads as it did.
    pressDevice("car-1");
    pressDevice("rig-1");
    for (const Case& c : beyond) {
        EXPECT_EQ(unit(c.source, c.kind)->status(), 0) << c.name;
    }
    for (const Case& c : last) {
        EXPECT_EQ(unit(c.source, c.kind)->status(), 1) << c.name;
    }
}

// A stored time that is no time of day shows as 0:00, not as the time shown before.
TEST_F(AlarmConfigTest, AStoredTimeThatIsNoTimeOfDayShowsAsMidnight) {
    struct Case {
        const char* name;
        const char* stored;  // the day period's begin
    };
    const Case cases[] = {{"hour past 23", "25:10"}, {"minute past 59", "07:75"}};
    openPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = alarmconfigtest::kGlobal;
        text.replace(text.find("begintime=\"08:00\""), 18,
                     std::string("begintime=\"") + c.stored + "\"");
        ASSERT_EQ(P_Client_SaveDataInfo(codeOf(AlarmBlock::Global), text.c_str(),
                                        static_cast<int>(text.size())),
                  1);
        refresh();
        EXPECT_EQ(m_page->dayStartEdit()->time(), QTime(0, 0));
        EXPECT_EQ(m_page->dayEndEdit()->time(), QTime(18, 0));
        EXPECT_FALSE(m_page->globalChanged());
        // Back to a real time in between, so that each case starts from one shown.
        ASSERT_EQ(P_Client_SaveDataInfo(codeOf(AlarmBlock::Global), kGlobalAtTen.c_str(),
                                        static_cast<int>(kGlobalAtTen.size())),
                  1);
        refresh();
        ASSERT_EQ(m_page->dayStartEdit()->time(), QTime(10, 0));
    }
}

// The bus's first camera named with markup on the server.
class AlarmConfigNamesTest : public AlarmConfigTest {
protected:
    std::string organisationText() const override {
        std::string text = AlarmConfigTest::organisationText();
        const std::string first = "title=\"b1\"";
        return text.replace(
            text.find(first), first.size(),
            std::string("title=\"") + sendral::test::kImageTagNameXml + " rear door\"");
    }
};

// A channel name too long for its row shows whole in the row's tip, as the text it is.
TEST_F(AlarmConfigNamesTest, ACutChannelNameShowsAsItsTextInTheRowsTip) {
    openPage();
    pressDevice("bus-1");
    const QList<CAlarmChnlDefinedUint*> rows = m_page->schedulePanel()->rows();
    ASSERT_FALSE(rows.isEmpty());
    CAlarmChnlDefinedUint* row = rows.first();
    const QString name = QString::fromUtf8(sendral::test::kImageTagName) + " rear door";
    ASSERT_EQ(row->text(), name);
    const QString tip = sendral::test::HoverTip(row, QPoint(5, row->height() / 2));
    EXPECT_EQ(sendral::test::TipReadsAs(tip), name);
    QToolTip::hideText();
}

}  // namespace
