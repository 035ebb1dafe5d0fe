// The simulator's moving vehicles: their closed routes, the upload texts the client's parser
// reads back as the route's points, and the recorders of an organisation that drive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "client/services/map/GPSRMCParse.h"
#include "tools/platform-sim/app/SimVehicles.h"

namespace {

constexpr double kMetresPerDegree = 111320.0;

double DistanceMetres(const SimRoutePoint& a, const SimRoutePoint& b) {
    const double north = (b.latitude - a.latitude) * kMetresPerDegree;
    const double east =
        (b.longitude - a.longitude) * kMetresPerDegree * std::cos(a.latitude * M_PI / 180);
    return std::hypot(north, east);
}

// A closed route of short, even legs around a centre of its own per vehicle.
TEST(SimVehicles, RoutesAreShortClosedLoopsOfEvenLegs) {
    for (int vehicle : {0, 1, 9, 10, 57}) {
        SCOPED_TRACE(vehicle);
        const SimRoutePoint start = SimVehicleRoutePoint(vehicle, 0);
        const SimRoutePoint again = SimVehicleRoutePoint(vehicle, kSimRouteSteps);
        EXPECT_EQ(start.latitude, again.latitude);
        EXPECT_EQ(start.longitude, again.longitude);
        EXPECT_EQ(SimVehicleRoutePoint(vehicle, -1).latitude,
                  SimVehicleRoutePoint(vehicle, kSimRouteSteps - 1).latitude);
        double farthest = 0;
        for (int step = 0; step < kSimRouteSteps; ++step) {
            const SimRoutePoint here = SimVehicleRoutePoint(vehicle, step);
            const SimRoutePoint next = SimVehicleRoutePoint(vehicle, step + 1);
            const double leg = DistanceMetres(here, next);
            EXPECT_NEAR(leg, 17.5, 0.5) << step;  // about 63 km/h at one point a second
            EXPECT_NEAR(here.speedKmh, leg * 3.6, 1e-6);
            farthest = std::max(farthest, DistanceMetres(start, here));
        }
        EXPECT_GT(farthest, 600.0);
        EXPECT_LT(farthest, 700.0);
    }
    EXPECT_GT(DistanceMetres(SimVehicleRoutePoint(0, 0), SimVehicleRoutePoint(1, 0)), 1000.0);
}

// The text of a point is one RMC sentence that the client's parser reads back as that point,
// with its speed, course and UTC time.
TEST(SimVehicles, UploadTextParsesBackToTheRoutePoint) {
    const long long utc = 1796083199;  // 2026-11-30 23:59:59 UTC
    for (int step : {0, 29, 30, 61, 119}) {
        SCOPED_TRACE(step);
        const SimRoutePoint point = SimVehicleRoutePoint(3, step);
        const std::string text = SimVehicleUploadText(point, utc);
        GpsPosition position{};
        ASSERT_EQ(CGPSRMCParse().parse(text.data(), static_cast<int>(text.size()), &position,
                                       nullptr, nullptr, nullptr),
                  0);
        EXPECT_NEAR(position.latitude, point.latitude, 2e-6) << text;
        EXPECT_NEAR(position.longitude, point.longitude, 2e-6) << text;
        EXPECT_NEAR(position.speed, point.speedKmh, 0.1);
        EXPECT_NEAR(position.course, point.courseDegrees, 0.06);
        EXPECT_EQ(position.latitudeLetter, 'N');
        EXPECT_EQ(position.longitudeLetter, 'E');
        EXPECT_EQ((std::vector<int>{position.year, position.month, position.day, position.hour,
                                    position.minute, position.second}),
                  (std::vector<int>{2026, 11, 30, 23, 59, 59}));
    }
    // Clockwise from north: east at the start, west half way round.
    EXPECT_NEAR(SimVehicleRoutePoint(0, 0).courseDegrees, 90, 2);
    EXPECT_NEAR(SimVehicleRoutePoint(0, kSimRouteSteps / 2).courseDegrees, 270, 2);
}

// Minutes that round up to a whole degree carry into the degrees, and the sentence carries its
// checksum.
TEST(SimVehicles, UploadTextWritesWholeMinutesAndItsChecksum) {
    SimRoutePoint point;
    point.latitude = -39.99999999;
    point.longitude = -116.5;
    const std::string text = SimVehicleUploadText(point, 0);
    EXPECT_EQ(text, "GPS:$GPRMC,000000,A,4000.0000,S,11630.0000,W,0.0,0.0,010170,,,A*79;");
    unsigned char sum = 0;
    for (size_t i = text.find('$') + 1; text[i] != '*'; ++i) {
        sum ^= static_cast<unsigned char>(text[i]);
    }
    EXPECT_EQ(sum, 0x79);
}

TEST(SimVehicles, RecordersOfAnOrganisationInDocumentOrder) {
    const std::string xml =
        "<Organization><Department id=\"1\" name=\"a\">"
        "<Device title=\"t\" id=\"bus-1\" type=\"dvr\"><Channel id=\"bus-1-1\"/></Device>"
        "<Decoder id=\"dec-1\" type=\"decoder\"></Decoder>"
        "<Department id=\"2\"><Device id=\"van-2\" type=\"dvr\"/></Department>"
        "<Device type=\"dvr\"/>"
        "</Department></Organization>";
    EXPECT_EQ(SimRecorderIds(xml), (std::vector<std::string>{"bus-1", "van-2"}));
    EXPECT_TRUE(SimRecorderIds("").empty());
}

}  // namespace
