#pragma once
// Moving vehicles of the simulated platform: recorders that drive a short closed route and push
// an upload text with their position ("GPS:$GPRMC,...;") through the DMS at a fixed interval.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSimDms;

// One point of a vehicle's route, in signed decimal degrees, with the course towards the next
// point (degrees from north, clockwise) and the speed that covers the leg in one second (km/h).
struct SimRoutePoint {
    double latitude = 0;
    double longitude = 0;
    double courseDegrees = 0;
    double speedKmh = 0;
};

// The number of points of every route; point kSimRouteSteps is point 0 again.
constexpr int kSimRouteSteps = 120;

// Point `step` (any value; taken modulo kSimRouteSteps) of the route of vehicle `vehicle`
// (0 = the first recorder). Every vehicle circles its own centre near 39.9 N, 116.4 E.
SimRoutePoint SimVehicleRoutePoint(int vehicle, int step);

// The upload text of a vehicle at a route point: one RMC sentence of the given UTC time
// (seconds since the epoch), as a recorder sends it.
std::string SimVehicleUploadText(const SimRoutePoint& point, long long utcSeconds);

// The ids of the recorders (<Device> elements, not decoders) of an Organization XML, in
// document order.
std::vector<std::string> SimRecorderIds(const std::string& organisationXml);

// Drives the vehicles on a thread of its own. Start and Stop from one thread; once Stop returns,
// nothing more is pushed.
class CSimVehicles {
public:
    CSimVehicles() = default;
    ~CSimVehicles();
    CSimVehicles(const CSimVehicles&) = delete;
    CSimVehicles& operator=(const CSimVehicles&) = delete;

    // Every intervalMs, vehicle i (the i-th id) pushes the text of its next route point, starting
    // at point 0 at once. Nothing happens without ids.
    void Start(CSimDms& dms, std::vector<std::string> deviceIds, int intervalMs);
    void Stop();

private:
    void Run(CSimDms& dms, std::vector<std::string> deviceIds, int intervalMs);

    std::thread m_thread;
    std::mutex m_lock;  // m_stop
    std::condition_variable m_wake;
    bool m_stop = false;
};
