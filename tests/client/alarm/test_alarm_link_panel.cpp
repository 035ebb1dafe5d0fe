// The video-linkage editor under a schedule row, as the operator uses it against the real SDK
// and the simulated platform: cameras added from its tree, the warnings, deleting, the preset
// box, and edits after the documents were reloaded.
#include <QLabel>

#include <algorithm>
#include <cstring>

#include "client/controller/documents/ClientDocuments.h"
#include "client/foundation/InitLanguage.h"
#include "tests/client/alarm/AlarmConfigFixture.h"
#include "tests/support/CutRows.h"

namespace {

using alarmconfigtest::AlarmConfigTest;

QStringList column(QTableWidget* table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        texts << table->item(row, column)->text();
    }
    return texts;
}

// Every label of the editor comes from the language in use: none stays in Chinese when the
// interface is not Chinese.
TEST_F(AlarmConfigTest, EditorLabelsFollowTheLanguage) {
    openPage();
    pressDevice("bus-1");
    openEditor("bus-1-1");
    ASSERT_NE(CInitLanguage::instance()->language(), QStringLiteral("Chinese"));
    for (const QLabel* label : linkPanel()->findChildren<QLabel*>()) {
        const QString text = label->text();
        const bool chinese = std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
        });
        EXPECT_FALSE(chinese) << label->objectName().toStdString() << ": " << text.toStdString();
    }
}

TEST_F(AlarmConfigTest, AutomaticWindowsFillOneToNineAndTheTenthIsRefused) {
    openPage();
    pressDevice("bus-1");
    openEditor("bus-1-1");
    const char* cameras[] = {"van-1-1",   "van-1-2",   "van-1-3",   "van-1-4", "coach-1-1",
                             "coach-1-2", "coach-1-3", "coach-1-4", "car-1-1", "car-1-2"};
    for (const char* camera : cameras) {
        addCamera(camera);
    }
    QTableWidget* table = linkPanel()->policyTable();
    EXPECT_EQ(column(table, CAlarmLinkPanel::WindowColumn),
              (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Warning, ui("Tip.All windows are exist!"))});
    AlarmLinkType* policies =
        m_client->documents()->alarmLink()->FindDevice("bus-1-1")->FindType(3);
    EXPECT_EQ(policies->GetPolicyCount(), 9);
    EXPECT_FALSE(policies->HasPolicy("car-1-2"));
    EXPECT_TRUE(m_page->linkageChanged());

    // The same camera twice in one list is refused.
    openEditor("bus-1-2");
    addCamera("van-1-1");
    addCamera("van-1-1");
    EXPECT_EQ(newBoxes(), QStringList{box(ModalBoxKind::Warning, ui("Tip.This policy is exist!"))});
    EXPECT_EQ(linkPanel()->policyTable()->rowCount(), 1);
}

TEST_F(AlarmConfigTest, DeletingTheLastPolicyRemovesTheSourcesRecord) {
    openPage();
    pressDevice("car-1");
    openEditor("car-1-1");
    QTableWidget* table = linkPanel()->policyTable();
    ASSERT_EQ(column(table, CAlarmLinkPanel::CameraIdColumn), QStringList{"van-1-1"});
    EXPECT_EQ(column(table, CAlarmLinkPanel::CameraNameColumn), QStringList{"van_v1"});
    EXPECT_EQ(column(table, CAlarmLinkPanel::PresetColumn), QStringList{"3"});
    auto* remove = qobject_cast<QPushButton*>(table->cellWidget(0, CAlarmLinkPanel::DeleteColumn));
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(m_client->documents()->alarmLink()->FindDevice("car-1-1"), nullptr);
    EXPECT_TRUE(m_page->linkageChanged());
    newSaves();
    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-link.xml"});
    EXPECT_EQ(serverLink()->FindDevice("car-1-1"), nullptr);
}

TEST_F(AlarmConfigTest, ASingleChannelDeviceKeepsItsPoliciesUnderTheDeviceId) {
    openPage();
    pressDevice("ipc-1");
    openEditor("ipc-1-1");
    EXPECT_EQ(linkPanel()->sourceId(), "ipc-1");
    EXPECT_EQ(linkPanel()->kindBox()->count(), 4);
    addCamera("van-1-2");
    ASSERT_NE(m_client->documents()->alarmLink()->FindDevice("ipc-1"), nullptr);
    EXPECT_TRUE(
        m_client->documents()->alarmLink()->FindDevice("ipc-1")->FindType(3)->HasPolicy("van-1-2"));
    EXPECT_EQ(m_client->documents()->alarmLink()->FindDevice("ipc-1-1"), nullptr);
}

// A single-node camera is listed only as its device's row: that row is the camera, under the
// device's id and name, and the policy reaches the server.
TEST_F(AlarmConfigTest, ASingleNodeCamerasRowAddsItsPolicy) {
    openPage();
    pressDevice("car-1");
    openEditor("car-1-1");
    addCamera("ipc-1");
    QTableWidget* table = linkPanel()->policyTable();
    EXPECT_EQ(column(table, CAlarmLinkPanel::CameraIdColumn), (QStringList{"van-1-1", "ipc-1"}));
    EXPECT_EQ(column(table, CAlarmLinkPanel::CameraNameColumn), (QStringList{"van_v1", "ipc"}));
    EXPECT_EQ(newBoxes(), QStringList{});
    newSaves();
    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-link.xml"});
    const auto saved = serverLink();
    ASSERT_NE(saved->FindDevice("car-1-1"), nullptr);
    AlarmLinkType* policies = saved->FindDevice("car-1-1")->FindType(3);
    ASSERT_NE(policies, nullptr);
    EXPECT_TRUE(policies->HasPolicy("ipc-1"));
    EXPECT_FALSE(policies->HasPolicy("ipc-1-1"));
}

TEST_F(AlarmConfigTest, EnteringARowMarksTheLinkageAndThePresetStopsAt254) {
    openPage();
    pressDevice("car-1");
    openEditor("car-1-1");
    EXPECT_FALSE(m_page->linkageChanged());
    pressPolicy(0);
    EXPECT_TRUE(m_page->linkageChanged());
    EXPECT_EQ(linkPanel()->currentRow(), 0);
    EXPECT_EQ(linkPanel()->presetBox()->value(), 3);
    EXPECT_EQ(linkPanel()->stayBox()->value(), 15);
    EXPECT_EQ(linkPanel()->windowBox()->currentIndex(), 1);

    typeInto(linkPanel()->presetBox(), QStringLiteral("254"));
    QTest::keyClick(linkPanel()->presetBox(), Qt::Key_Up);
    EXPECT_EQ(linkPanel()->presetBox()->value(), 254);
    AlarmLinkPolicy policy;
    ASSERT_EQ(m_client->documents()->alarmLink()->FindDevice("car-1-1")->FindType(3)->GetPolicy(
                  "van-1-1", &policy),
              0);
    EXPECT_EQ(policy.prePoint, 254);
    EXPECT_EQ(column(linkPanel()->policyTable(), CAlarmLinkPanel::PresetColumn),
              QStringList{"254"});
}

TEST_F(AlarmConfigTest, AfterRefreshTheStayOfTheCurrentRowChangesTheReloadedRecord) {
    openPage();
    pressDevice("car-1");
    openEditor("car-1-1");
    refresh();
    EXPECT_EQ(linkPanel()->currentRow(), -1);
    pressPolicy(0);
    typeInto(linkPanel()->stayBox(), QStringLiteral("45"));
    AlarmLinkPolicy policy;
    ASSERT_EQ(m_client->documents()->alarmLink()->FindDevice("car-1-1")->FindType(3)->GetPolicy(
                  "van-1-1", &policy),
              0);
    EXPECT_EQ(policy.stay, 45);
    newSaves();
    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-link.xml"});
    const auto link = serverLink();
    ASSERT_NE(link->FindDevice("car-1-1"), nullptr);
    ASSERT_EQ(link->FindDevice("car-1-1")->FindType(3)->GetPolicy("van-1-1", &policy), 0);
    EXPECT_EQ(policy.stay, 45);
}

TEST_F(AlarmConfigTest, ARefusedWindowLeavesTheBoxShowingThePolicysWindow) {
    openPage();
    pressDevice("car-1");
    openEditor("car-1-1");
    addCamera("van-1-2");  // the first free window: 2
    pressPolicy(1);
    QComboBox* windows = linkPanel()->windowBox();
    ASSERT_EQ(windows->currentText(), "2");
    newBoxes();
    windows->setFocus();
    QTest::keyClick(windows, Qt::Key_Up);  // window 1, van-1-1's
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Warning, ui("Tip.Current window exists!"))});
    EXPECT_EQ(windows->currentText(), "2");
    AlarmLinkPolicy policy;
    ASSERT_EQ(m_client->documents()->alarmLink()->FindDevice("car-1-1")->FindType(3)->GetPolicy(
                  "van-1-2", &policy),
              0);
    EXPECT_EQ(policy.window, 1);
    EXPECT_EQ(column(linkPanel()->policyTable(), CAlarmLinkPanel::WindowColumn),
              (QStringList{"1", "2"}));

    // A free window is taken, and the box shows it.
    QTest::keyClick(windows, Qt::Key_Down);
    QTest::keyClick(windows, Qt::Key_Down);
    EXPECT_TRUE(newBoxes().isEmpty());
    EXPECT_EQ(windows->currentText(), "4");
    EXPECT_EQ(column(linkPanel()->policyTable(), CAlarmLinkPanel::WindowColumn),
              (QStringList{"1", "4"}));

    // "Alarm.AutoWnd" picked while a row is current leaves that policy's window as it is.
    QTest::keyClick(windows, Qt::Key_Home);
    ASSERT_EQ(windows->currentIndex(), 0);
    EXPECT_TRUE(newBoxes().isEmpty());
    ASSERT_EQ(m_client->documents()->alarmLink()->FindDevice("car-1-1")->FindType(3)->GetPolicy(
                  "van-1-2", &policy),
              0);
    EXPECT_EQ(policy.window, 3);
    EXPECT_EQ(column(linkPanel()->policyTable(), CAlarmLinkPanel::WindowColumn),
              (QStringList{"1", "4"}));

    // A camera added with a numbered window that a policy of the list already has is refused.
    openEditor("car-1-2");
    windows = linkPanel()->windowBox();
    windows->setFocus();
    QTest::keyClick(windows, Qt::Key_Home);
    QTest::keyClick(windows, Qt::Key_Down);  // window 1
    ASSERT_EQ(windows->currentText(), "1");
    addCamera("van-1-3");
    EXPECT_TRUE(newBoxes().isEmpty());
    addCamera("van-1-4");
    EXPECT_EQ(newBoxes(),
              QStringList{box(ModalBoxKind::Warning, ui("Tip.Current window exists!"))});
    EXPECT_EQ(column(linkPanel()->policyTable(), CAlarmLinkPanel::CameraIdColumn),
              QStringList{"van-1-3"});
    EXPECT_EQ(column(linkPanel()->policyTable(), CAlarmLinkPanel::WindowColumn), QStringList{"1"});
}

// The stay is taken once typed: no number on the way to it, a number below the box's minimum as
// the minimum, and a number still being typed when Apply is pressed.
TEST_F(AlarmConfigTest, TheStayIsTakenWhenTypedNotAtEveryDigit) {
    struct Case {
        const char* name;
        const char* digits;
        int stay;  // what the policy holds once the typing ended
    };
    const Case cases[] = {{"a longer number", "120", 120}, {"below the minimum", "5", 10}};
    openPage();
    pressDevice("car-1");
    openEditor("car-1-1");
    pressPolicy(0);
    QSpinBox* stay = linkPanel()->stayBox();
    AlarmLinkType* policies =
        m_client->documents()->alarmLink()->FindDevice("car-1-1")->FindType(3);
    auto stored = [&] {
        AlarmLinkPolicy policy;
        policies->GetPolicy("van-1-1", &policy);
        return int(policy.stay);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = stored();
        stay->setFocus();
        QTest::keyClick(stay, Qt::Key_A, Qt::ControlModifier);
        for (const char* digit = c.digits; *digit; ++digit) {
            QTest::keyClick(stay, *digit);
            EXPECT_EQ(stored(), before) << "after " << digit - c.digits + 1 << " digit(s)";
        }
        QTest::keyClick(stay, Qt::Key_Enter);
        EXPECT_EQ(stored(), c.stay);
        EXPECT_EQ(stay->value(), c.stay);
        EXPECT_EQ(column(linkPanel()->policyTable(), CAlarmLinkPanel::StayColumn),
                  QStringList{QString::number(c.stay)});
    }

    // Typed, and Apply pressed without leaving the box.
    newSaves();
    stay->setFocus();
    QTest::keyClick(stay, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(stay, QStringLiteral("77"));
    apply();
    EXPECT_EQ(newSaves(), std::vector<std::string>{"1-link.xml"});
    AlarmLinkPolicy policy;
    ASSERT_EQ(serverLink()->FindDevice("car-1-1")->FindType(3)->GetPolicy("van-1-1", &policy), 0);
    EXPECT_EQ(policy.stay, 77);
}

// Opening the same source again after its rows were rebuilt shows no row selected, as none is
// current: the editors act on no policy until one is pressed.
TEST_F(AlarmConfigTest, ReopeningTheSameSourceShowsNoRowSelected) {
    openPage();
    pressDevice("car-1");
    openEditor("car-1-1");
    pressPolicy(0);
    QTableWidget* table = linkPanel()->policyTable();
    ASSERT_TRUE(table->selectionModel()->hasSelection());
    pressDevice("van-1");
    pressDevice("car-1");
    openEditor("car-1-1");
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    EXPECT_EQ(table->currentRow(), -1);
    EXPECT_EQ(linkPanel()->currentRow(), -1);
    typeInto(linkPanel()->stayBox(), QStringLiteral("66"));
    AlarmLinkPolicy policy;
    ASSERT_EQ(m_client->documents()->alarmLink()->FindDevice("car-1-1")->FindType(3)->GetPolicy(
                  "van-1-1", &policy),
              0);
    EXPECT_EQ(policy.stay, 15);
}

// The schedule row's header takes no focus: a stay typed and not yet confirmed belongs to the
// policy it was typed for when the operator presses another row.
TEST_F(AlarmConfigTest, AStayTypedBeforePressingAnotherRowStaysWithItsPolicy) {
    openPage();
    pressDevice("car-1");
    openEditor("car-1-1");
    pressPolicy(0);
    QSpinBox* stay = linkPanel()->stayBox();
    stay->setFocus();
    QTest::keyClick(stay, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(stay, QStringLiteral("42"));
    pressScheduleRow("car-1-2");
    EXPECT_EQ(linkPanel()->sourceId(), "car-1-2");
    AlarmLinkPolicy policy;
    ASSERT_EQ(m_client->documents()->alarmLink()->FindDevice("car-1-1")->FindType(3)->GetPolicy(
                  "van-1-1", &policy),
              0);
    EXPECT_EQ(policy.stay, 42);
    EXPECT_TRUE(m_page->linkageChanged());
}

// A stored stay or preset outside the boxes' ranges shows clamped; the operator entering exactly
// the shown value stores it, and a box only visited keeps the stored value.
TEST_F(AlarmConfigTest, EnteringTheClampedValueShownStoresIt) {
    // van-1-1: stay 5, preset "none"; van-1-2: stay 1200, preset "none".
    AlarmLinkType* policies = nullptr;
    auto stored = [&](const char* camera) {
        AlarmLinkPolicy policy;
        EXPECT_EQ(policies->GetPolicy(camera, &policy), 0) << camera;
        return policy;
    };
    openPage();
    policies = m_client->documents()->alarmLink()->FindDevice("car-1-1")->FindType(3);
    AlarmLinkPolicy first = stored("van-1-1");
    first.stay = 5;
    first.prePoint = 255;
    policies->SetPolicy(first.cameraId, first);
    AlarmLinkPolicy second = first;
    std::strcpy(second.cameraId, "van-1-2");
    second.window = 1;
    second.stay = 1200;
    ASSERT_EQ(policies->AddPolicy(second), 0);
    pressDevice("car-1");
    openEditor("car-1-1");

    struct Case {
        const char* name;
        int row;
        const char* camera;
        bool presetBox;  // the preset box, else the stay box
        int shown;
        int stay;    // what the policy holds afterwards
        int preset;  // likewise
    };
    const Case cases[] = {
        {"a stay below the range", 0, "van-1-1", false, 10, 10, 255},
        {"a preset of none", 0, "van-1-1", true, 254, 10, 254},
        {"a stay above the range", 1, "van-1-2", false, 999, 999, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressPolicy(c.row);
        QSpinBox* box = c.presetBox ? linkPanel()->presetBox() : linkPanel()->stayBox();
        // Visited and left without typing: nothing changes.
        const AlarmLinkPolicy before = stored(c.camera);
        box->setFocus();
        linkPanel()->windowBox()->setFocus();
        EXPECT_EQ(stored(c.camera).stay, before.stay);
        EXPECT_EQ(stored(c.camera).prePoint, before.prePoint);
        ASSERT_EQ(box->value(), c.shown);
        // The last digit typed over with itself, then Enter.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClicks(box, QString::number(c.shown % 10));
        QTest::keyClick(box, Qt::Key_Enter);
        EXPECT_EQ(int(stored(c.camera).stay), c.stay);
        EXPECT_EQ(int(stored(c.camera).prePoint), c.preset);
        EXPECT_EQ(linkPanel()
                      ->policyTable()
                      ->item(c.row, c.presetBox ? CAlarmLinkPanel::PresetColumn
                                                : CAlarmLinkPanel::StayColumn)
                      ->text(),
                  QString::number(c.shown));
    }
}

// The van's first two cameras named alike but for their ends, too long for the name column.
class AlarmLinkLongNamesTest : public AlarmConfigTest {
protected:
    std::string organisationText() const override {
        std::string text = AlarmConfigTest::organisationText();
        for (const char* number : {"1", "2"}) {
            const std::string short_ = std::string("title=\"v") + number + "\"";
            text.replace(text.find(short_), short_.size(),
                         std::string("title=\"front door camera at the depot ") + number + "\"");
        }
        return text;
    }
};

// Two linked cameras whose names differ only at their ends read apart in the policy list: each
// name is cut in its middle, marked, and keeps the end that tells it.
TEST_F(AlarmLinkLongNamesTest, CutCameraNamesReadApart) {
    openPage();
    pressDevice("bus-1");
    openEditor("bus-1-1");
    addCamera("van-1-1");
    addCamera("van-1-2");
    QTableWidget* table = linkPanel()->policyTable();
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_TRUE(table->item(0, CAlarmLinkPanel::CameraNameColumn)->text().endsWith("depot 1"));
    table->clearSelection();
    EXPECT_TRUE(sendral::test::cutNamesReadApart(
        table, table->model()->index(0, CAlarmLinkPanel::CameraNameColumn),
        table->model()->index(1, CAlarmLinkPanel::CameraNameColumn)));
}

}  // namespace
