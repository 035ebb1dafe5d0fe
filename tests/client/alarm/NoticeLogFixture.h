#pragma once
// The notice strip and the log window as the live page makes and wires them, on the controller
// logged in to the simulated platform through the real SDK, without a language file (every text
// is its key). The organisation holds the single-node device "Car 7" and the recorder "Truck 3"
// with the camera "Cam 2"; motion on both is armed by day, and the clock reads noon.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <string>

#include "client/alarm/LogInfoDlg.h"
#include "client/alarm/NoticeBar.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/LogInfo.h"
#include "client/services/alarm/AlarmManager.h"
#include "client/widgets/RollingFrame.h"
#include "client/widgets/TitleBar.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/support/DeviceServers.h"
#include "tests/support/QtWaitUntil.h"

namespace noticelog {

// Motion shown by day (08:00-18:00), without sound.
inline const char kGlobal[] =
    "<AlarmGlobal><Notice><MotionDetect sound=\"0\" view=\"1\" file=\"\" /><VideoLost sound=\"0\" "
    "view=\"1\" file=\"\" /><VAnalyze sound=\"0\" view=\"0\" file=\"\" /><ExternalAlarm "
    "sound=\"0\" view=\"1\" file=\"\" /></Notice><Other><VideoStay value=\"0\" /><AlarmStay "
    "value=\"0\" /><CoverPrevious value=\"0\" /></Other><AlarmPeriod><Period begintime=\"08:00\" "
    "endtime=\"18:00\" schemeId=\"0\" /><Period begintime=\"20:00\" endtime=\"06:00\" "
    "schemeId=\"0\" /></AlarmPeriod></AlarmGlobal>";

// Motion by day on Car 7's camera and on both cameras of Truck 3.
inline const char kEnable[] =
    "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" /><VAnalyze "
    "enable=\"0\" /><ExternalAlarm enable=\"0\" /></ByType><ByDevice><Device id=\"car-7\" "
    "harddisk=\"0\" outside=\"0\" exTime=\"0\"><Channel num=\"1\" motion=\"1\" lost=\"0\" "
    "cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" />"
    "</Device><Device id=\"truck-3\" harddisk=\"0\" outside=\"0\" exTime=\"0\"><Channel num=\"1\" "
    "motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\" "
    "coverTime=\"0\" alizeTime=\"0\" /><Channel num=\"2\" motion=\"1\" lost=\"0\" cover=\"0\" "
    "anylize=\"0\" motionTime=\"0\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" /></Device>"
    "</ByDevice></AlarmEnable>";

// The colours of a row's texts without a skin (a light table).
inline const QColor kUnread(200, 0, 0);
inline const QColor kRead(Qt::black);

class NoticeLogTest : public cliente2e::ClientE2eTest {
protected:
    void SetUp() override {
        cliente2e::ClientE2eTest::SetUp();
        // No language file: every UI text is its key.
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_appDir, m_temp.path() + QStringLiteral("/no-resources"));
        m_clockTime = QDateTime(QDate(2026, 6, 1), QTime(12, 0));
    }
    void TearDown() override {
        m_host.reset();
        cliente2e::ClientE2eTest::TearDown();
    }

    void configureCms(SimCmsConfig& config) override {
        config.dataBlocks["1-global.xml"] = kGlobal;
        config.dataBlocks["1-enable.xml"] = kEnable;
    }

    std::string organisationText() const override {
        const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
        return orgtext::organization(orgtext::department(
            1, "Fleet",
            orgtext::device("car-7", "Car 7", 1, rights, {{1, "Lens"}}) +
                orgtext::device("truck-3", "Truck 3", 2, rights, {{1, "Cam 1"}, {2, "Cam 2"}})));
    }

    // A device's state as the device model holds it (the login's notices are in once it is 1).
    static int storedState(const char* deviceId) {
        const CDevice* device = findDevice(QString::fromLatin1(deviceId));
        return device ? device->state : -1;
    }

    // Logged in with every recorder online, then the strip and the log window made and wired as
    // the display box does (the window's hidePromote to the strip's onHidePromote, a click on the
    // strip shows the window); with `showWindow`, the strip clicked to show the window.
    void openLog(bool showWindow = true) {
        const size_t connects = m_platform->Dms().Log().Count(CYQOP_cuConnectToDMS);
        m_client = CClient::instance();
        m_client->windowFiles()->setClock([this] { return m_clockTime; });
        m_client->init();
        ASSERT_EQ(
            m_client->login(QStringLiteral("127.0.0.1"), QString::number(m_platform->Cms().Port()),
                            QStringLiteral("admin"), QStringLiteral("admin")),
            0);
        m_client->updateDeviceInfo();
        ASSERT_TRUE(sendral::test::QtWaitUntil([&] {
            return m_platform->Dms().Log().Count(CYQOP_cuConnectToDMS) > connects &&
                   storedState("car-7") == 1 && storedState("truck-3") == 1 &&
                   sendral::test::DeviceServersKnown({"car-7", "truck-3"});
        }));
        m_manager = CClient::alarms();
        ASSERT_NE(m_manager, nullptr);
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 40);
        m_bar = new CNoticeBar(m_host.get());
        m_bar->setGeometry(0, 0, 800, 40);
        m_dlg = new CLogInfoDlg(m_host.get());
        QObject::connect(m_dlg, &CLogInfoDlg::hidePromote, m_bar, &CNoticeBar::onHidePromote);
        QObject::connect(m_bar, &CNoticeBar::clicked, m_dlg, [this] {
            m_dlg->show();
            m_dlg->raise();
        });
        m_host->show();
        if (showWindow) {
            QTest::mouseClick(m_bar->rollingFrame(), Qt::LeftButton);
            ASSERT_TRUE(m_dlg->isVisible());
        }
    }

    // One alarm raised through the alarm manager as the controller hands it over; its record id.
    int raise(const char* deviceId, int channel, enum_P_Client_AlarmMsg type) {
        int id = 0;
        const QMetaObject::Connection c = QObject::connect(m_manager, &CAlarmManager::alarmLog,
                                                           [&id](int logged) { id = logged; });
        m_manager->onAlarmEmited(type, QString::fromLatin1(deviceId), channel, 1, 0);
        QObject::disconnect(c);
        return id;
    }

    QStringList lines() const { return m_bar->rollingFrame()->lines(); }
    QTableWidget* table() const { return m_dlg->table(); }
    // The texts of a row of the table, joined by "|".
    QString rowText(int row) const {
        QStringList texts;
        for (int column = 0; column < table()->columnCount(); ++column) {
            const QTableWidgetItem* item = table()->item(row, column);
            texts << (item ? item->text() : QString());
        }
        return texts.join(QLatin1Char('|'));
    }
    QStringList rowTexts() const {
        QStringList rows;
        for (int row = 0; row < table()->rowCount(); ++row) {
            rows << rowText(row);
        }
        return rows;
    }
    QStringList serials() const {
        QStringList out;
        for (int row = 0; row < table()->rowCount(); ++row) {
            out << table()->item(row, 0)->text();
        }
        return out;
    }
    // The row that lists the record, or -1.
    int rowOf(int id) const {
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (table()->item(row, 0)->data(CLogInfoDlg::kIdRole).toLongLong() == id) {
                return row;
            }
        }
        return -1;
    }
    // The colour of each of a row's texts, when they agree; invalid otherwise.
    QColor rowColour(int row) const {
        const QColor first = table()->item(row, 0)->foreground().color();
        for (int column = 1; column < table()->columnCount(); ++column) {
            if (table()->item(row, column)->foreground().color() != first) {
                return QColor();
            }
        }
        return first;
    }
    // A person's click on a row: scrolled into view, then pressed and released.
    void clickRow(int row) {
        QTableWidgetItem* item = table()->item(row, 2);
        table()->scrollToItem(item);
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table()->visualItemRect(item).center());
    }
    void showPage(int page) {
        QTest::mouseClick(m_dlg->pageButton(page), Qt::LeftButton);
        ASSERT_EQ(m_dlg->currentPage(), page);
    }
    LogInfo* record(int id) const { return CPlayWndManager::instance()->findLogInfo(id); }
    QString clockText() const { return m_clockTime.toString(QStringLiteral("hh:mm:ss")); }
    QString dateText() const { return m_clockTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

    CClient* m_client = nullptr;
    CAlarmManager* m_manager = nullptr;
    std::unique_ptr<QWidget> m_host;
    CNoticeBar* m_bar = nullptr;
    CLogInfoDlg* m_dlg = nullptr;
};

}  // namespace noticelog
