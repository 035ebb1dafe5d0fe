// Alarms per second through the alarm manager with the controller's real documents and device
// model: 10,000 recorders of 4 channels, each armed for motion by day in the arm schedule, and a
// linkage rule for every tenth first camera. An armed alarm at noon runs every rule and emits
// its log record, linkage and picture-map signals; the same alarm at night is dropped at the
// period, after the notice, schedule and device lookups.
#include <benchmark/benchmark.h>

#include <string>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/services/alarm/AlarmManager.h"
#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmGlobal.h"
#include "common/xml/AlarmLink.h"
#include "common/xml/OrganizationTree.h"

namespace {

// The digits in the XML below (channel="4", rights for channels 1 to 4) are literals, so a change
// of kChannels has to be made there too.
constexpr int kDevices = 10000;
constexpr int kChannels = 4;
constexpr int kPerDepartment = 100;

std::string DeviceId(int i) {
    return "bus" + std::to_string(i);
}

// A department is closed only when the next one opens: recorder 0 just opens department 1,
// recorder 100 closes it and opens department 2, and the closing tag after the loop ends
// department 100.
std::string OrganizationText() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Organization grade=\"1\">";
    for (int i = 0; i < kDevices; ++i) {
        if (i % kPerDepartment == 0) {
            xml += (i ? "</Department>" : "") + std::string("<Department id=\"") +
                   std::to_string(i / kPerDepartment + 1) + "\" name=\"fleet\" type=\"1\">";
        }
        const std::string id = DeviceId(i);
        xml += "<Device id=\"" + id +
               "\" title=\"bus\" desc=\"\" ip=\"10.1.1.1\" type=\"device.type.Bus\" "
               "manufacturer=\"0\" model=\"m\" channel=\"4\" alertout=\"0\" alert=\"0\" "
               "rights=\"9001:1,2,3,4\" port=\"34567\" user=\"u\" password=\"p\" typeid=\"1\">";
        for (int c = 1; c <= kChannels; ++c) {
            xml += "<Channel id=\"" + id + "-" + std::to_string(c) + "\" num=\"" +
                   std::to_string(c) + "\" title=\"camera\" camera=\"1\" type=\"0\"/>";
        }
        xml += "</Device>";
    }
    return xml + "</Department></Organization>";
}

// The controller with the organisation, the three documents and a counting sound player.
class Alarms {
public:
    // The clock and sound player set here capture this object, so it must stay where it was built
    // for as long as the client lives. A failed parse or a null manager does not stop the set-up;
    // it is kept for ok().
    Alarms() {
        CClient* client = CClient::instance();
        client->windowFiles()->setClock([this] { return m_now; });
        CYQOrganization organization;
        m_ok = organization.Parse(OrganizationText().c_str()) == 0;
        client->deviceManager()->build(&organization);
        XMLAlarmGlobalParser* global = client->documents()->alarmGlobal();
        global->FindNotice(kAlarmMotion)->view = 1;
        global->FindNotice(kAlarmMotion)->sound = 1;
        *global->GetPeriod(0) = AlarmPeriod{8, 0, 18, 0, 0};
        client->alarmSoundFiles()[kAlarmMotion] = QStringLiteral("/snd/motion.wav");
        for (int i = 0; i < kDevices; ++i) {
            AlarmEnableDevice* device =
                client->documents()->alarmEnable()->AddDevice(DeviceId(i).c_str());
            // Channels count from 0 here, while the ids in the organisation text count from 1, so
            // the rule for "bus10-1" below belongs to that recorder's first camera.
            for (int c = 0; c < kChannels; ++c) {
                device->GetChannel(c)->motion = 1;
            }
            if (i % 10 == 0) {
                AlarmLinkDevice* link =
                    client->documents()->alarmLink()->AddDevice((DeviceId(i) + "-1").c_str());
                AlarmLinkPolicy policy;
                link->AddType(kAlarmMotion)->AddPolicy(policy);
            }
        }
        m_manager = CClient::alarms();
        m_ok = m_ok && m_manager;
        if (m_manager) {
            m_manager->setSoundPlayer([this](const QString&) { ++m_sounds; });
            // Releases each log record as its signal arrives, so that a long run does not hold one
            // for every alarm pushed. Without a context object the lambda runs directly in the
            // emitting thread.
            QObject::connect(m_manager, &CAlarmManager::alarmLog,
                             [](int id) { CPlayWndManager::instance()->releaseLogInfo(id); });
        }
    }
    // The members are destroyed only after this body, so callbacks made during the release still
    // find the time and the counter.
    ~Alarms() { CClient::release(); }

    bool ok() const { return m_ok; }
    void at(QTime time) { m_now = QDateTime(QDate(2026, 6, 1), time); }
    // Needs ok() and prepareIds() first. As 4 divides 10,000, a recorder always alarms on the same
    // channel: 7919 gives recorder 7919 and channel 3, recorder 10 gets channel 2 and recorder 20
    // channel 0.
    void push(int i) {
        m_manager->onAlarmEmited(P_CLIENT_ALARM_MOTION, m_ids[i % kDevices], i % kChannels, 1, 0);
    }
    long sounds() const { return m_sounds; }
    // Converts the ids ahead of the timed loop, so that push() costs only a lookup.
    void prepareIds() {
        for (int i = 0; i < kDevices; ++i) {
            m_ids[i] = QString::fromStdString(DeviceId(i));
        }
    }

private:
    QDateTime m_now;
    CAlarmManager* m_manager = nullptr;
    QString m_ids[kDevices];
    long m_sounds = 0;
    bool m_ok = false;
};

// The set-up stands before the loop and is not timed, but it is repeated each time the library
// calls the function to settle its iteration count.
void Run(benchmark::State& state, QTime at) {
    Alarms alarms;
    alarms.prepareIds();
    alarms.at(at);
    if (!alarms.ok()) {
        state.SkipWithError("set-up failed");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        alarms.push(i++ * 7919);
    }
    state.SetItemsProcessed(state.iterations());
    // A rate counter is divided by the run's time, whereas the sounds below are a plain total.
    state.counters["alarms_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["sounds"] = static_cast<double>(alarms.sounds());
}

// Noon lies within the period of 8 to 18 set in the constructor, and 22:00 below lies outside it.
void BM_ArmedAlarm(benchmark::State& state) {
    Run(state, QTime(12, 0));
}

void BM_AlarmOutsideItsPeriod(benchmark::State& state) {
    Run(state, QTime(22, 0));
}

}  // namespace

BENCHMARK(BM_ArmedAlarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlarmOutsideItsPeriod)->Unit(benchmark::kMicrosecond);
