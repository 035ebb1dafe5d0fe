#pragma once
// The alarm configuration page as the operator meets it: the controller logged in to the
// simulated platform through the real SDK, the three alarm documents served by the CMS, the page
// built and shown, every box and file chooser answered by the test, and the CMS's saves read
// back.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "client/alarm/config/AlarmConfigPanel.h"
#include "client/alarm/config/AlarmDefinedPanel.h"
#include "client/alarm/config/AlarmDefinedUnits.h"
#include "client/alarm/config/AlarmLinkPanel.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/widgets/FileChooser.h"
#include "client/widgets/DeviceTreeView.h"
#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmGlobal.h"
#include "common/xml/AlarmLink.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "tests/client/alarm/AlarmConfigTestSupport.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace alarmconfigtest {

// Day 08:00-18:00, night 20:00-06:00; motion shown and sounded, the other kinds shown.
inline const char kGlobal[] =
    "<AlarmGlobal><Notice><MotionDetect sound=\"1\" view=\"1\" file=\"\" />"
    "<VideoLost sound=\"0\" view=\"1\" file=\"\" /><VAnalyze sound=\"0\" view=\"0\" file=\"\" />"
    "<ExternalAlarm sound=\"0\" view=\"1\" file=\"\" /><VideoShelter sound=\"0\" view=\"1\" "
    "file=\"\" /></Notice><Other><VideoStay value=\"30\" /><AlarmStay value=\"60\" />"
    "<CoverPrevious value=\"0\" /></Other><AlarmPeriod><Period begintime=\"08:00\" "
    "endtime=\"18:00\" schemeId=\"0\" /><Period begintime=\"20:00\" endtime=\"06:00\" "
    "schemeId=\"0\" /></AlarmPeriod></AlarmGlobal>";

// car-1: motion by day on its first channel, armed with a period of 255 on its second; its
// input armed at night.
inline const char kEnable[] =
    "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" /><VAnalyze "
    "enable=\"0\" /><ExternalAlarm enable=\"1\" /><VideoShelter enable=\"1\" /></ByType>"
    "<ByDevice><Device id=\"car-1\" harddisk=\"0\" outside=\"1\" exTime=\"1\"><Channel num=\"1\" "
    "motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\" "
    "coverTime=\"0\" alizeTime=\"0\" /><Channel num=\"2\" motion=\"1\" lost=\"0\" cover=\"0\" "
    "anylize=\"0\" motionTime=\"255\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" />"
    "</Device></ByDevice></AlarmEnable>";

// car-1-1 motion brings up van-1-1 in window 1 at preset 3 for 15 s.
inline const char kLink[] =
    "<AlarmLink><AlarmDevice id=\"car-1-1\"><MotionDetect resumeTask=\"0\" notice=\"0\" "
    "view=\"0\"><Policy cameraId=\"van-1-1\" window=\"0\" prePoint=\"3\" stay=\"15\" />"
    "</MotionDetect></AlarmDevice></AlarmLink>";

// A document as the CMS holds it after the last save of that block.
template <class Doc>
std::unique_ptr<Doc> parsed(const std::string& text) {
    auto doc = std::make_unique<Doc>();
    EXPECT_EQ(doc->Parse(text.c_str()), 0) << text;
    return doc;
}

class AlarmConfigTest : public cliente2e::ClientE2eTest {
protected:
    void SetUp() override {
        ClientE2eTest::SetUp();
        m_previousChooser = setFileChooserPresenter([this](const FileChooserRequest& request) {
            m_chooserRequests.push_back(request);
            return m_chosenFile;
        });
    }
    void TearDown() override {
        m_page.reset();
        setFileChooserPresenter(m_previousChooser);
        ClientE2eTest::TearDown();
    }

    void configureCms(SimCmsConfig& config) override {
        config.dataBlocks["1-global.xml"] = kGlobal;
        config.dataBlocks["1-enable.xml"] = kEnable;
        config.dataBlocks["1-link.xml"] = kLink;
    }

    // North: bus (four cameras, two inputs), car (two cameras, one input) and a single-node
    // camera; South: van and coach (four cameras each).
    std::string organisationText() const override {
        const std::string r = "9001:1,2,3,4$9002:1,2,3,4$9007:1,2,3,4";
        return orgtext::organization(
            orgtext::department(
                1, "North",
                orgtext::device("bus-1", "bus", 4, r, {{1, "b1"}, {2, "b2"}, {3, "b3"}, {4, "b4"}},
                                2) +
                    orgtext::device("car-1", "car", 2, r, {{1, "front"}, {2, "rear"}}, 1) +
                    orgtext::device("ipc-1", "ipc", 1, r, {{1, "lens"}})) +
            orgtext::department(2, "South",
                                orgtext::device("van-1", "van", 4, r,
                                                {{1, "v1"}, {2, "v2"}, {3, "v3"}, {4, "v4"}}) +
                                    orgtext::device("coach-1", "coach", 4, r,
                                                    {{1, "c1"}, {2, "c2"}, {3, "c3"}, {4, "c4"}})));
    }

    // Logged in, the page built and shown at its default size.
    CAlarmConfigPanel* openPage() {
        m_client = loggedIn();
        m_page = std::make_unique<CAlarmConfigPanel>(nullptr);
        m_page->resize(1000, 700);
        m_page->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_page.get()));
        // The first show reads the documents from the server.
        waitIdle();
        return m_page.get();
    }

    // Presses Apply (or Refresh) as the operator does and waits until the page's server call
    // answered and the operator was told.
    void apply() { clickAndWait(m_page->applyButton()); }
    void refresh() { clickAndWait(m_page->refreshButton()); }
    void clickAndWait(QToolButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        waitIdle();
    }
    void waitIdle() {
        EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return !m_page || !m_page->working(); }));
    }

    QString ui(const char* key) const {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    }

    // Ticks a check box at its indicator.
    static void tick(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    }
    void pressDevice(const char* id) { clickRow(m_page->deviceTree(), QLatin1String(id)); }
    // Presses a schedule row's header at its name.
    void pressScheduleRow(const char* channelId) {
        QPointer<CAlarmChnlDefinedUint> row =
            m_page->schedulePanel()->row(QLatin1String(channelId));
        ASSERT_FALSE(row.isNull()) << channelId;
        // Rows built by an update show, and take their place, once the event loop has run.
        ASSERT_TRUE(sendral::test::QtWaitUntil([&] {
            return row && row->isVisible() && row->height() > 0;
        })) << channelId;
        // The row's name is at its left end: scrolled into view, the panel back at its left.
        m_page->schedulePanel()->ensureWidgetVisible(row);
        m_page->schedulePanel()->horizontalScrollBar()->setValue(0);
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(30, row->height() / 2));
    }
    CAlarmDefinedUnit* unit(const char* channelId, int kind) const {
        CAlarmChnlDefinedUint* row = m_page->schedulePanel()->row(QLatin1String(channelId));
        return row ? row->unit(kind) : nullptr;
    }
    // Moves a schedule choice with the arrow keys, as on a focused combo box.
    void choose(const char* channelId, int kind, int index) {
        CAlarmDefinedUnit* u = unit(channelId, kind);
        ASSERT_NE(u, nullptr) << channelId << " " << kind;
        while (u->status() < index) {
            QTest::keyClick(u->comboBox(), Qt::Key_Down);
        }
        while (u->status() > index) {
            QTest::keyClick(u->comboBox(), Qt::Key_Up);
        }
    }
    CAlarmLinkPanel* linkPanel() const { return m_page->schedulePanel()->linkPanel(); }
    // Presses a schedule row unless the linkage editor is open under it already.
    void openEditor(const char* channelId) {
        CAlarmLinkPanel* editor = linkPanel();
        if (!(editor->isVisible() && editor->sourceId() == QLatin1String(channelId))) {
            pressScheduleRow(channelId);
        }
    }
    // Double-clicks a camera in the open linkage editor's tree.
    void addCamera(const char* channelId) {
        CAlarmLinkPanel* editor = linkPanel();
        ASSERT_TRUE(sendral::test::QtWaitUntil(
            [&] { return editor->isVisible() && editor->deviceTree()->viewport()->height() > 0; }));
        clickRow(editor->deviceTree(), QLatin1String(channelId), true, m_page->schedulePanel());
    }
    // Presses a policy row of the linkage editor at its camera name.
    void pressPolicy(int row) {
        QTableWidget* table = linkPanel()->policyTable();
        const QRect cell =
            table->visualItemRect(table->item(row, CAlarmLinkPanel::CameraNameColumn));
        const QPoint inArea =
            table->viewport()->mapTo(m_page->schedulePanel()->widget(), cell.center());
        m_page->schedulePanel()->ensureVisible(inArea.x(), inArea.y(), 30, 30);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // Types a value into a spin box as the operator would: all selected, the digits, Enter.
    static void typeInto(QSpinBox* box, const QString& digits) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, digits);
        QTest::keyClick(box, Qt::Key_Enter);
    }

    // The arm schedule as it would be uploaded now.
    std::string printedSchedule() const {
        std::vector<char> text(1 << 16, '\0');
        int length = 0;
        EXPECT_GE(
            m_client->documents()->alarmEnable()->Print(text.data(), int(text.size()), &length), 0);
        return std::string(text.data(), size_t(length));
    }

    // The blocks saved since the last call, by their names.
    std::vector<std::string> newSaves() {
        std::vector<std::string> names;
        const auto records = m_platform->Cms().Log().OfOperation(CYQOP_cuSaveData);
        for (size_t i = m_savesSeen; i < records.size(); ++i) {
            // The form's "filename=<name>&" pair names the block.
            const std::string& body = records[i].body;
            const size_t at = body.find("filename=");
            const size_t from = at == std::string::npos ? body.size() : at + 9;
            names.push_back(body.substr(from, body.find('&', from) - from));
        }
        m_savesSeen = records.size();
        return names;
    }
    // The boxes shown since the last call, as "<kind>:<text>".
    QStringList newBoxes() {
        QStringList texts;
        for (int i = m_boxesSeen; i < m_boxes.size(); ++i) {
            texts << QStringLiteral("%1:%2").arg(int(m_boxes[i].kind)).arg(m_boxes[i].text);
        }
        m_boxesSeen = m_boxes.size();
        return texts;
    }
    QString box(ModalBoxKind kind, const QString& text) const {
        return QStringLiteral("%1:%2").arg(int(kind)).arg(text);
    }
    std::unique_ptr<XMLAlarmGlobalParser> serverGlobal() const {
        return parsed<XMLAlarmGlobalParser>(m_platform->Cms().DataBlock("1-global.xml"));
    }
    std::unique_ptr<XMLAlarmEnableParser> serverEnable() const {
        return parsed<XMLAlarmEnableParser>(m_platform->Cms().DataBlock("1-enable.xml"));
    }
    std::unique_ptr<XMLAlarmLinkParser> serverLink() const {
        return parsed<XMLAlarmLinkParser>(m_platform->Cms().DataBlock("1-link.xml"));
    }

    CClient* m_client = nullptr;
    std::unique_ptr<CAlarmConfigPanel> m_page;
    std::vector<FileChooserRequest> m_chooserRequests;
    QString m_chosenFile;
    FileChooserPresenter m_previousChooser;
    size_t m_savesSeen = 0;
    int m_boxesSeen = 0;
};

}  // namespace alarmconfigtest
