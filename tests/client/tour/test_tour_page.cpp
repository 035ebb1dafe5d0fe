// The tour editor worked as a person works it, against the real SDK and the simulated platform:
// stay times, window counts, name checks, refused removals, duplicates and saving.

#include <QSignalSpy>

#include "client/controller/documents/ClientDocuments.h"
#include "client/tour/TourRules.h"
#include "tests/client/tour/TourPageFixture.h"

namespace {

using TourEditorTest = TourPageTest;

// The editor's texts, at the width of the main window's page, show whole or cut short with the
// whole text as their tip: the list's hint row and the task name box.
TEST_F(TourEditorTest, ItsTextsFitOrTipTheirWholeText) {
    openEditor();
    m_editor->resize(990, 600);
    newTask();
    typeName(QStringLiteral("Night patrol north gate"));
    QTreeWidgetItem* hint = list()->topLevelItem(list()->topLevelItemCount() - 1);
    QLineEdit* name = m_editor->nameEdit();
    ASSERT_EQ(name->text(), QStringLiteral("Night patrol north gate"));
    struct Shown {
        const char* what;
        QString text;
        int room;  // the widget's width for text, its frame and padding taken off
        QString tip;
        QFontMetrics metrics;
    };
    const Shown shown[] = {
        {"the add hint", hint->text(0), cellRect(list(), hint, 0).width() - 8, hint->toolTip(0),
         list()->fontMetrics()},
        {"the task name", name->text(), name->width() - 12, name->toolTip(), name->fontMetrics()},
    };
    for (const Shown& s : shown) {
        const bool fits = s.metrics.horizontalAdvance(s.text) <= s.room;
        EXPECT_TRUE(fits || s.tip == s.text)
            << s.what << ": " << s.text.toStdString() << " in " << s.room;
    }
}

// The hint row adds a tour when double-clicked but is never selected itself: while the new
// tour's name is typed, and after, the new tour's row alone is selected.
TEST_F(TourEditorTest, TheHintRowIsNeverSelected) {
    openEditor();
    QTreeWidgetItem* hint = list()->newPlanRow();
    clickCell(list(), hint, 0);
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    QTreeWidgetItem* row = newTask();
    ASSERT_NE(row, hint);
    ASSERT_NE(openNameEditor(), nullptr);
    EXPECT_EQ(list()->selectedItems(), QList<QTreeWidgetItem*>{row}) << "while named";
    typeName(QStringLiteral("Night patrol"));
    EXPECT_EQ(list()->selectedItems(), QList<QTreeWidgetItem*>{row}) << "once named";
}

TEST_F(TourEditorTest, StaySecondsKeepAtLeastFiveOnlyWithoutHoursOrMinutes) {
    openEditor();
    newTask();
    typeName(QStringLiteral("gate"));
    QSpinBox* seconds = m_editor->secondSpin();
    typeValue(seconds, 2);  // below the minimum: not taken
    EXPECT_GE(seconds->value(), 5);
    EXPECT_EQ(seconds->minimum(), 5);
    typeValue(m_editor->minuteSpin(), 1);
    EXPECT_EQ(seconds->minimum(), 0);
    typeValue(seconds, 0);
    EXPECT_EQ(seconds->value(), 0);
    typeValue(m_editor->minuteSpin(), 0);  // back to 0 h 0 min: raised to 5
    EXPECT_EQ(seconds->value(), 5);

    setStay(0, 1, 5);
    clickCell(m_editor->allWindowsView(), m_editor->allWindowsView()->topLevelItem(0), 0);
    doubleClickDevice(QStringLiteral("car-1-1"));
    QTreeWidgetItem* windowRow = m_editor->allWindowsView()->topLevelItem(0);
    ASSERT_EQ(windowRow->childCount(), 1);
    EXPECT_TRUE(windowRow->isExpanded());
    EXPECT_EQ(rowText(windowRow->child(0)),
              QStringLiteral("1|car|front|0:01:05|%1").arg(ui("Monitor.Accessory")));
    EXPECT_EQ(entries(0), QStringList{"car-1-1/2/65"});
    // A device row adds nothing.
    doubleClickDevice(QStringLiteral("van-1"));
    EXPECT_EQ(entries(0).size(), 1);
}

// A camera double-clicked while the all-windows view shows and no window row is chosen goes to
// the first window, as it does on that window's tab; a chosen row (or a row under it) takes it.
TEST_F(TourEditorTest, ACameraAddedWithNoWindowChosenGoesToTheFirstWindow) {
    openEditor();
    newTask();
    typeName(QStringLiteral("dock"));
    chooseWindowCount(4);
    CTableTree* view = m_editor->allWindowsView();
    ASSERT_EQ(m_editor->currentView(), view);
    ASSERT_EQ(view->currentItem(), nullptr);
    doubleClickDevice(QStringLiteral("car-1-1"));
    EXPECT_EQ(entries(0), QStringList{"car-1-1/2/15"});
    QTreeWidgetItem* first = view->topLevelItem(0);
    EXPECT_TRUE(first->isExpanded());
    ASSERT_EQ(first->childCount(), 1);
    EXPECT_EQ(first->child(0)->data(0, itemrole::NodeId).toString(), QStringLiteral("car-1-1"));

    clickCell(view, view->topLevelItem(2), 0);
    doubleClickDevice(QStringLiteral("car-1-1"));
    EXPECT_EQ(entries(0).size(), 1);
    EXPECT_EQ(entries(2), QStringList{"car-1-1/2/15"});
    EXPECT_TRUE(entries(1).isEmpty());
    EXPECT_TRUE(entries(3).isEmpty());
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(TourEditorTest, FewerWindowsDropTheirCamerasAndMoreComeBackEmpty) {
    openEditor();
    newTask();
    typeName(QStringLiteral("yard"));
    chooseWindowCount(9);
    EXPECT_EQ(m_editor->windowTabs()->count(), 10);
    clickTab(6);
    ASSERT_EQ(m_editor->currentView(), m_editor->planTable(6));
    doubleClickDevice(QStringLiteral("car-1-2"));
    doubleClickDevice(QStringLiteral("van-1-1"));
    EXPECT_EQ(m_editor->planTable(6)->topLevelItemCount(), 2);
    EXPECT_EQ(entries(5).size(), 2);

    chooseWindowCount(4);
    EXPECT_EQ(m_editor->windowTabs()->count(), 5);
    EXPECT_EQ(m_editor->currentTask()->GetWindowCount(), 4);
    EXPECT_EQ(m_editor->currentTask()->GetWindow(5), nullptr);
    EXPECT_TRUE(m_editor->allWindowsView()->topLevelItem(5)->isHidden());

    chooseWindowCount(9);
    EXPECT_EQ(m_editor->windowTabs()->count(), 10);
    for (int window = 4; window < 9; ++window) {
        EXPECT_TRUE(entries(window).isEmpty()) << window;
    }
    clickTab(6);
    EXPECT_EQ(m_editor->planTable(6)->topLevelItemCount(), 0);
    clickTab(0);
    QTreeWidgetItem* sixth = m_editor->allWindowsView()->topLevelItem(5);
    EXPECT_FALSE(sixth->isHidden());
    sixth->setExpanded(true);
    EXPECT_EQ(sixth->childCount(), 0);
}

// A new task's window rows from the second on fold up when its window count changes; a saved
// task's rows stay as the operator left them.
TEST_F(TourEditorTest, ANewTasksWindowRowsFoldWhenItsWindowCountChanges) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"dock\" windows=\"4\" />"
        "</Tasks></MonitorScheme>");
    openEditor();
    CTableTree* view = m_editor->allWindowsView();
    struct Row {
        bool newTask;
        bool expandedAfter;
    };
    for (const Row& row : {Row{true, false}, Row{false, true}}) {
        SCOPED_TRACE(row.newTask ? "new task" : "saved task");
        if (row.newTask) {
            newTask();
            typeName(QStringLiteral("yard"));
        } else {
            selectTask(QStringLiteral("dock"));
        }
        chooseWindowCount(4);
        for (int w = 0; w < 4; ++w) {
            view->topLevelItem(w)->setExpanded(true);
        }
        chooseWindowCount(9);
        EXPECT_TRUE(view->topLevelItem(0)->isExpanded());
        for (int w = 1; w < 4; ++w) {
            EXPECT_EQ(view->topLevelItem(w)->isExpanded(), row.expandedAfter) << w;
        }
    }
}

// A task read from the server with a window count the box does not offer shows its own windows
// (at most 64), and the box offers no count of its own until the operator chooses one.
TEST_F(TourEditorTest, ATaskWithACountTheBoxLacksShowsItsOwnWindows) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"4\"><Task id=\"1\" name=\"nine\" windows=\"9\" />"
        "<Task id=\"2\" name=\"six\" windows=\"6\" /><Task id=\"3\" name=\"none\" "
        "windows=\"0\" /><Task id=\"4\" name=\"huge\" windows=\"100\" /></Tasks>"
        "</MonitorScheme>");
    openEditor();
    struct Row {
        const char* task;
        int tabs;
        const char* boxText;
    };
    const Row rows[] = {{"nine", 10, "9"}, {"six", 7, ""},   {"nine", 10, "9"},
                        {"none", 1, ""},   {"huge", 65, ""}, {"six", 7, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.task);
        selectTask(QLatin1String(row.task));
        EXPECT_EQ(m_editor->windowTabs()->count(), row.tabs);
        EXPECT_EQ(m_editor->windowCountBox()->currentText(), QLatin1String(row.boxText));
    }
    // The operator's choice of a count the box offers applies to the task.
    QTest::keyClick(m_editor->windowCountBox(), Qt::Key_Down);
    const int chosen = m_editor->windowCountBox()->currentText().toInt();
    EXPECT_GE(chosen, 1);
    EXPECT_EQ(m_editor->windowTabs()->count(), chosen + 1);
    EXPECT_EQ(m_editor->currentTask()->GetWindowCount(), chosen);
}

TEST_F(TourEditorTest, SavingRefusesBadNamesAndAnExistingNameForANewTask) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"3\" name=\"dock\" windows=\"1\" />"
        "</Tasks></MonitorScheme>");
    openEditor();
    ASSERT_NE(taskRow(QStringLiteral("dock")), nullptr);
    newTask();
    typeName(QStringLiteral("east"));
    const std::string before = m_platform->Cms().UserData();
    struct Row {
        QString name;
        const char* box;
    };
    const Row rows[] = {
        {QString(), "Tip.Task name is empty or longer than 64!"},
        {QString(32, QChar(0x4E2D)), "Tip.Task name is empty or longer than 64!"},  // 64 bytes
        {QStringLiteral("dock"), "Tip.This task has exits!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        m_boxes.clear();
        m_editor->nameEdit()->setText(row.name);  // the box only shows the name; set it here
        clickSaveCurrent();
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Warning);
        EXPECT_EQ(m_boxes.at(0).text, ui(row.box));
        EXPECT_EQ(m_boxes.at(0).title, ui("System.Prompt"));
        EXPECT_EQ(m_editor->currentTask()->getId(), -1);
    }
    EXPECT_EQ(m_platform->Cms().UserData(), before);

    // 31 of those characters fit: saved and uploaded, and the row shows the name.
    m_boxes.clear();
    m_editor->nameEdit()->setText(QString(31, QChar(0x4E2D)));
    clickSaveCurrent();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.Upload successfully!"));
    EXPECT_EQ(m_editor->currentTask()->getId(), 4);
    EXPECT_NE(storedScheme()->FindTask(4), nullptr);
    EXPECT_NE(taskRow(QString(31, QChar(0x4E2D))), nullptr);
}

// A new task whose upload failed is in the document already: saving it again uploads it again
// (the document keeps it once) instead of refusing its name as taken.
TEST_F(TourEditorTest, SavingANewTaskAgainAfterAFailedUploadRetriesTheUpload) {
    openEditor();
    newTask();
    typeName(QStringLiteral("east"));
    const std::string before = m_platform->Cms().UserData();
    m_platform->Cms().RefuseNext(CYQOP_cuUploadMonitorPlay, 500);
    m_boxes.clear();
    clickSaveCurrent();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Critical);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.Upload Failed!"));
    EXPECT_EQ(m_platform->Cms().UserData(), before);
    const int id = m_editor->currentTask()->getId();
    EXPECT_NE(id, -1);

    m_boxes.clear();
    clickSaveCurrent();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.Upload successfully!"));
    const auto stored = storedScheme();
    ASSERT_NE(stored->FindTask(id), nullptr);
    EXPECT_STREQ(stored->FindTask(id)->GetName(), "east");
    int tasks = 0;
    for (MonitorTask* t = stored->GetFirstTask(); t; t = stored->GetNextTask()) {
        ++tasks;
    }
    EXPECT_EQ(tasks, 1);
}

// A new task that "Save all" stored is a saved task for "Save current" too: saving it again
// overwrites it instead of refusing its name or adding it a second time.
TEST_F(TourEditorTest, ANewTaskSavedWithAllIsSavedAgainAsItself) {
    openEditor();
    newTask();
    typeName(QStringLiteral("east"));
    clickSaveAll();
    ASSERT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    const int id = m_editor->currentTask()->getId();
    ASSERT_NE(id, -1);

    chooseWindowCount(4);
    m_boxes.clear();
    clickSaveCurrent();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.Upload successfully!"));
    EXPECT_EQ(m_editor->currentTask()->getId(), id);
    const auto stored = storedScheme();
    ASSERT_NE(stored->FindTask(id), nullptr);
    EXPECT_EQ(stored->FindTask(id)->GetWindowCount(), 4);
    int tasks = 0;
    for (MonitorTask* t = stored->GetFirstTask(); t; t = stored->GetNextTask()) {
        ++tasks;
    }
    EXPECT_EQ(tasks, 1);
}

TEST_F(TourEditorTest, RenamingMakesNamesUniqueAndRefusesEmptyOrIllegalOnes) {
    openEditor();
    QTreeWidgetItem* first = newTask();
    typeName(QStringLiteral("Cam"));
    QTreeWidgetItem* second = newTask();
    typeName(QStringLiteral("Cam"));
    QTreeWidgetItem* third = newTask();
    typeName(QStringLiteral("Cam"));
    EXPECT_EQ(first->text(0), QStringLiteral("Cam"));
    EXPECT_EQ(second->text(0), QStringLiteral("Cam 1"));
    EXPECT_EQ(third->text(0), QStringLiteral("Cam 2"));
    EXPECT_STREQ(list()->taskOf(third)->GetName(), "Cam 2");
    EXPECT_EQ(m_editor->nameEdit()->text(), QStringLiteral("Cam 2"));

    rename(second, QStringLiteral("Cam 1"));  // its own name stays its own
    EXPECT_EQ(second->text(0), QStringLiteral("Cam 1"));

    struct Row {
        QString typed;
        const char* notice;
    };
    const Row refused[] = {{QStringLiteral("a.b"), "Illegal character"},
                           {QStringLiteral("x\\y"), "Illegal character"},
                           {QString(), "task name can't empty"}};
    for (const Row& row : refused) {
        SCOPED_TRACE(row.typed.toStdString());
        m_notices.clear();
        rename(first, row.typed);
        EXPECT_EQ(m_notices, QStringList{ui(row.notice)});
        EXPECT_NE(openNameEditor(), nullptr);  // the editor stays open
        EXPECT_EQ(first->text(0), QStringLiteral("Cam"));
        EXPECT_STREQ(list()->taskOf(first)->GetName(), "Cam");
        typeName(QStringLiteral("Cam"));  // put right, the editor closes
        EXPECT_EQ(openNameEditor(), nullptr);
    }

    // A name that the counter pushes past the 63-byte name field is refused too.
    const QString wide(31, QChar(0x4E2D));
    rename(first, wide);
    EXPECT_EQ(first->text(0), wide);
    m_notices.clear();
    rename(second, wide);
    EXPECT_EQ(m_notices, QStringList{ui("Tip.Task name is empty or longer than 64!")});
    EXPECT_NE(openNameEditor(), nullptr);
    EXPECT_EQ(second->text(0), QStringLiteral("Cam 1"));
    typeName(QStringLiteral("Cam 1"));

    // Keys move the row the edit key opens, and the name goes to that row.
    clickCell(list(), third, 0);
    QTest::keyClick(list(), Qt::Key_Up);
    QTest::keyClick(list(), Qt::Key_F2);
    typeName(QStringLiteral("Zed"));
    EXPECT_EQ(second->text(0), QStringLiteral("Zed"));
    EXPECT_STREQ(list()->taskOf(second)->GetName(), "Zed");
    EXPECT_EQ(third->text(0), QStringLiteral("Cam 2"));
}

// Renaming a row that keys reached while another task is current renames that row only: the
// name box keeps the current task's name, so "Save current" saves that task under its own name.
TEST_F(TourEditorTest, RenamingAnotherRowLeavesTheCurrentTasksNameBoxAlone) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" name=\"east\" windows=\"1\" />"
        "<Task id=\"2\" name=\"west\" windows=\"1\" /></Tasks></MonitorScheme>");
    openEditor();
    selectTask(QStringLiteral("east"));
    ASSERT_EQ(m_editor->currentTask()->getId(), 1);
    QTest::keyClick(list(), Qt::Key_Down);  // the view's cursor to "west"; "east" stays current
    QTest::keyClick(list(), Qt::Key_F2);
    typeName(QStringLiteral("north"));
    ASSERT_NE(taskRow(QStringLiteral("north")), nullptr);
    EXPECT_EQ(list()->taskOf(taskRow(QStringLiteral("north")))->getId(), 2);
    EXPECT_EQ(m_editor->currentTask()->getId(), 1);
    EXPECT_EQ(m_editor->nameEdit()->text(), QStringLiteral("east"));

    clickSaveCurrent();
    EXPECT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    const auto stored = storedScheme();
    ASSERT_NE(stored->FindTask(1), nullptr);
    EXPECT_STREQ(stored->FindTask(1)->GetName(), "east");
    EXPECT_STREQ(stored->FindTask(2)->GetName(), "west");  // renamed in the list, not saved
    EXPECT_NE(taskRow(QStringLiteral("east")), nullptr);

    // Renaming the current task still shows the new name in the box.
    rename(taskRow(QStringLiteral("east")), QStringLiteral("south"));
    EXPECT_EQ(m_editor->nameEdit()->text(), QStringLiteral("south"));
}

// Escape leaves the inline editor without renaming, whatever was typed, an empty name too.
TEST_F(TourEditorTest, EscapeLeavesTheNameEditorWithoutRenaming) {
    openEditor();
    QTreeWidgetItem* row = newTask();
    typeName(QStringLiteral("gate"));
    for (const QString& typed : {QStringLiteral("yard"), QString()}) {
        SCOPED_TRACE(typed.toStdString());
        m_notices.clear();
        doubleClickCell(list(), row, 0);
        QLineEdit* editor = openNameEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        EXPECT_EQ(openNameEditor(), nullptr);
        EXPECT_TRUE(m_notices.isEmpty());
        EXPECT_EQ(row->text(0), QStringLiteral("gate"));
        EXPECT_STREQ(list()->taskOf(row)->GetName(), "gate");
        EXPECT_EQ(m_editor->nameEdit()->text(), QStringLiteral("gate"));
    }
}

TEST_F(TourEditorTest, RemovingFromTheRunningTourIsRefused) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"gate\" windows=\"1\">"
        "<Window wndNO=\"1\"><Channel id=\"car-1-1\" subStream=\"2\" timeSpan=\"10\" "
        "presetPos=\"0\" /></Window></Task></Tasks></MonitorScheme>");
    openEditor();
    m_client->onMonitorPlan(QStringLiteral("gate"));
    ASSERT_EQ(CPlayWndManager::instance()->runningPlanName, QStringLiteral("gate"));
    selectTask(QStringLiteral("gate"));
    clickTab(1);
    CTourPlanTable* table = m_editor->planTable(1);
    ASSERT_EQ(table->topLevelItemCount(), 1);
    m_boxes.clear();
    clickCell(table, table->topLevelItem(0), CTableTree::kCloseColumn);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.Please first stop the task!"));
    EXPECT_EQ(table->topLevelItemCount(), 1);
    EXPECT_EQ(entries(0).size(), 1);

    // Nor can the running tour's row be deleted from the list.
    QSignalSpy closed(list(), &CListWidget::closed);
    m_boxes.clear();
    clickCell(list(), taskRow(QStringLiteral("gate")), 1);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.This task is now running!Can't be deleted!"));
    EXPECT_EQ(closed.count(), 0);  // nothing was closed
    EXPECT_NE(taskRow(QStringLiteral("gate")), nullptr);
    EXPECT_NE(m_client->documents()->monitorScheme()->FindTask(1), nullptr);
}

// The same camera twice at different stays: removing the second row removes the second entry,
// and the first row's stay is what the server keeps.
TEST_F(TourEditorTest, RemovingTheSecondOfTheSameCameraKeepsTheFirstRowsStay) {
    openEditor();
    newTask();
    typeName(QStringLiteral("twice"));
    clickTab(1);
    setStay(0, 0, 10);
    doubleClickDevice(QStringLiteral("car-1-1"));
    setStay(0, 0, 20);
    doubleClickDevice(QStringLiteral("car-1-1"));
    CTourPlanTable* table = m_editor->planTable(1);
    ASSERT_EQ(table->topLevelItemCount(), 2);
    clickCell(table, table->topLevelItem(1), CTableTree::kCloseColumn);
    ASSERT_EQ(table->topLevelItemCount(), 1);
    EXPECT_EQ(table->topLevelItem(0)->text(3), QStringLiteral("0:00:10"));
    clickSaveCurrent();
    EXPECT_EQ(lastBoxText(), ui("Tip.Upload successfully!"));
    const auto stored = storedScheme();
    MonitorTask* task = stored->FindTaskByName("twice");
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->GetWindow(0)->GetChannelCount(), 1);
    EXPECT_EQ(task->GetWindow(0)->GetFirstChannel()->timeSpan, 10);
}

TEST_F(TourEditorTest, SavingAllGivesNewTasksConsecutiveIdsAndDeletionsReachTheServerWithIt) {
    m_platform->Cms().SetUserData(
        "<MonitorScheme><Tasks idCreator=\"7\"><Task id=\"7\" name=\"old\" windows=\"1\" />"
        "</Tasks></MonitorScheme>");
    openEditor();
    newTask();
    typeName(QStringLiteral("north"));
    newTask();
    typeName(QStringLiteral("south"));
    // A saved task deleted leaves the document at once; the server hears of it with the save.
    clickCell(list(), taskRow(QStringLiteral("old")), 1);
    EXPECT_EQ(taskRow(QStringLiteral("old")), nullptr);
    EXPECT_EQ(m_client->documents()->monitorScheme()->FindTask(7), nullptr);
    EXPECT_NE(storedScheme()->FindTask(7), nullptr);

    m_boxes.clear();
    clickSaveAll();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.Upload successfully!"));
    const auto stored = storedScheme();
    EXPECT_EQ(stored->FindTask(7), nullptr);
    ASSERT_NE(stored->FindTask(8), nullptr);
    ASSERT_NE(stored->FindTask(9), nullptr);
    EXPECT_STREQ(stored->FindTask(8)->GetName(), "north");
    EXPECT_STREQ(stored->FindTask(9)->GetName(), "south");
    EXPECT_EQ(list()->taskOf(taskRow(QStringLiteral("south")))->getId(), 9);
}

}  // namespace

namespace {

// The editor's rules without widgets.
TEST(TourRules, StayTextsAndNameChecks) {
    struct Stay {
        int seconds;
        const char* text;
    };
    for (const Stay& s : {Stay{65, "0:01:05"}, Stay{3725, "1:02:05"}, Stay{5, "0:00:05"},
                          Stay{15, "0:00:15"}, Stay{86399, "23:59:59"}}) {
        EXPECT_EQ(tourrules::stayText(s.seconds), QLatin1String(s.text));
    }
    using tourrules::NameFault;
    struct Name {
        QString name;
        NameFault fault;
    };
    const Name names[] = {{QString(), NameFault::Empty},
                          {QStringLiteral("a.b"), NameFault::IllegalCharacter},
                          {QStringLiteral("x\\y"), NameFault::IllegalCharacter},
                          {QStringLiteral("a_b"), NameFault::IllegalCharacter},
                          {QStringLiteral("gate 2"), NameFault::None},
                          {QString::fromUtf8("东门"), NameFault::None}};
    for (const Name& n : names) {
        EXPECT_EQ(tourrules::checkName(n.name), n.fault) << n.name.toStdString();
    }
    const QStringList taken = {QStringLiteral("Cam"), QStringLiteral("Cam 1")};
    EXPECT_EQ(tourrules::uniqueName(QStringLiteral("Cam"),
                                    [&](const QString& name) { return taken.contains(name); }),
              QStringLiteral("Cam 2"));
    // The suffix can push a name of two-byte characters past the 63-byte field.
    EXPECT_TRUE(tourrules::fitsNameField(QString(31, QChar(0x4E2D))));
    EXPECT_FALSE(tourrules::fitsNameField(QString(31, QChar(0x4E2D)) + QStringLiteral(" 1")));
}

}  // namespace
