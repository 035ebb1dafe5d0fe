// The routes, upload texts and driving thread of the simulated platform's moving vehicles.

#include "tools/platform-sim/app/SimVehicles.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "tools/platform-sim/dms/SimDms.h"

namespace {

// Computes closed routes from a vehicle number and a step, writes each point as a GPRMC sentence,
// and lets one thread push these texts to a DMS at a steady pace. SimVehicleRoutePoint takes the
// place from Position and derives course and speed from the following point; SimVehicleUploadText
// formats the result. Start hands Run its recorder ids, and Stop ends it through m_stop, guarded
// by m_lock, with m_wake cutting the wait short.
constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kRouteRadiusDegrees = 0.003;  // about 330 m north to south
constexpr double kKmhPerKnot = 1.852;
constexpr int kVehiclesPerRow = 10;

// The route's point without course and speed.
SimRoutePoint Position(int vehicle, int step) {
    // Centres form a grid, ten to a row: vehicle 23 has remainder 3 and quotient 2, so its centre
    // is 39.96 north, 116.46 east. Step 0 is the northernmost point, and the drive goes clockwise.
    const double centreLat = 39.90 + 0.02 * (vehicle % kVehiclesPerRow);
    const double centreLon = 116.40 + 0.03 * (vehicle / kVehiclesPerRow);
    const double angle = 2 * kPi * (step % kSimRouteSteps) / kSimRouteSteps;
    SimRoutePoint point;
    point.latitude = centreLat + kRouteRadiusDegrees * std::cos(angle);
    // A degree of longitude is shorter than one of latitude here, so the radius is widened to keep
    // the route round on the ground: at 39.90 degrees, 0.003 becomes about 0.0039.
    point.longitude =
        centreLon + kRouteRadiusDegrees / std::cos(centreLat * kPi / 180) * std::sin(angle);
    return point;
}

// "ddmm.mmmm" (or "dddmm.mmmm") of the magnitude of a coordinate.
std::string DegreesMinutes(double degrees, int degreeDigits) {
    // Rounding once, before the split, keeps the minutes from ever reading 60.0000. For 39.903 the
    // units are 23941800, which gives 39 degrees and 54.1800 minutes: "3954.1800".
    const long long units = std::llround(std::fabs(degrees) * 60 * 10000);  // 1e-4 minutes
    char text[64];
    std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld", degreeDigits, units / 600000,
                  units % 600000 / 10000, units % 10000);
    return text;
}

// The two hex digits of the XOR of the sentence's characters between "$" and "*".
std::string Checksum(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body) {
        sum ^= static_cast<unsigned char>(c);
    }
    char text[3];
    std::snprintf(text, sizeof text, "%02X", sum);
    return text;
}

// Reads the value of attribute `name` of the element that starts at `from`.
std::string Attribute(const std::string& xml, size_t from, const std::string& name) {
    const size_t end = xml.find('>', from);
    // The leading space keeps "id" from matching the end of a longer attribute name.
    const std::string key = " " + name + "=\"";
    const size_t at = xml.find(key, from);
    // A match beyond the tag's ">" belongs to a later element and is not taken.
    if (at == std::string::npos || at > end) {
        return {};
    }
    const size_t value = at + key.size();
    const size_t close = xml.find('"', value);
    return close == std::string::npos ? std::string() : xml.substr(value, close - value);
}

}  // namespace

SimRoutePoint SimVehicleRoutePoint(int vehicle, int step) {
    // The remainder keeps the sign of a negative step, so one more lap is added; step -1 is the
    // last point of the route.
    step %= kSimRouteSteps;
    if (step < 0) {
        step += kSimRouteSteps;
    }
    SimRoutePoint point = Position(vehicle, step);
    const SimRoutePoint next = Position(vehicle, step + 1);
    const double north = (next.latitude - point.latitude) * kMetresPerDegree;
    const double east = (next.longitude - point.longitude) * kMetresPerDegree *
                        std::cos(point.latitude * kPi / 180);
    // With east as the first argument the angle is a compass course: due east gives 90, and due
    // west gives -90, which becomes 270.
    double course = std::atan2(east, north) * 180 / kPi;
    if (course < 0) {
        course += 360;
    }
    point.courseDegrees = course;
    // A step counts as one second whatever interval the thread uses, so a shorter interval does
    // not change the reported speed.
    point.speedKmh = std::hypot(north, east) * 3.6;  // metres in one second
    return point;
}

std::string SimVehicleUploadText(const SimRoutePoint& point, long long utcSeconds) {
    const time_t seconds = static_cast<time_t>(utcSeconds);
    tm utc{};
    gmtime_r(&seconds, &utc);
    char time[40];
    char date[40];
    std::snprintf(time, sizeof time, "%02d%02d%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
    // Day, month, year: 5 March 2024 gives "050324", as tm_mon counts from 0 and tm_year from
    // 1900.
    std::snprintf(date, sizeof date, "%02d%02d%02d", utc.tm_mday, utc.tm_mon + 1,
                  utc.tm_year % 100);
    char motion[48];
    std::snprintf(motion, sizeof motion, "%.1f,%.1f", point.speedKmh / kKmhPerKnot,
                  point.courseDegrees);
    const std::string body =
        std::string("GPRMC,") + time + ",A," + DegreesMinutes(point.latitude, 2) +
        (point.latitude < 0 ? ",S," : ",N,") + DegreesMinutes(point.longitude, 3) +
        (point.longitude < 0 ? ",W," : ",E,") + motion + "," + date + ",,,A";
    return "GPS:$" + body + "*" + Checksum(body) + ";";
}

std::vector<std::string> SimRecorderIds(const std::string& organisationXml) {
    std::vector<std::string> ids;
    // The space after the name keeps longer element names from matching. Elements without an id
    // are skipped, and repeated ids are kept.
    for (size_t at = organisationXml.find("<Device "); at != std::string::npos;
         at = organisationXml.find("<Device ", at + 1)) {
        std::string id = Attribute(organisationXml, at, "id");
        if (!id.empty()) {
            ids.push_back(std::move(id));
        }
    }
    return ids;
}

CSimVehicles::~CSimVehicles() {
    Stop();
}

// The DMS is held by reference and must outlive the thread. Stopping first matters because
// assigning to a std::thread that is still joinable ends the program.
void CSimVehicles::Start(CSimDms& dms, std::vector<std::string> deviceIds, int intervalMs) {
    Stop();
    if (deviceIds.empty()) {
        return;
    }
    m_stop = false;
    m_thread = std::thread(&CSimVehicles::Run, this, std::ref(dms), std::move(deviceIds),
                           intervalMs > 0 ? intervalMs : 1);
}

void CSimVehicles::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        // Changing the flag under the lock keeps Run from missing it between its check and its
        // sleep.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CSimVehicles::Run(CSimDms& dms, std::vector<std::string> deviceIds, int intervalMs) {
    auto due = std::chrono::steady_clock::now();
    for (int step = 0;; step = (step + 1) % kSimRouteSteps) {
        const long long now = static_cast<long long>(::time(nullptr));
        for (size_t i = 0; i < deviceIds.size(); ++i) {
            const SimRoutePoint point = SimVehicleRoutePoint(static_cast<int>(i), step);
            // The index in the list is the route number. The lock is not held while pushing, so
            // Stop waits for the current round to finish.
            dms.PushCarInfo(deviceIds[i], 0, SimVehicleUploadText(point, now));
        }
        // Counting from the previous due time keeps the pushing time from adding up: with 1000 ms
        // and 30 ms of pushing, the wait is 970 ms.
        due += std::chrono::milliseconds(intervalMs);
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_wake.wait_until(lock, due, [this] { return m_stop; })) {
            return;
        }
    }
}
