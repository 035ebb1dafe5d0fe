// The map view's parts without a page or a screen: its fence requests and drawn fences, its
// following of a vehicle, and its balloon's block and hold on the shared video box.
#include <gtest/gtest.h>

#include <QObject>

#include <vector>

#include "client/controller/gps/GpsTracks.h"
#include "client/map/MapBalloon.h"
#include "client/map/MapFenceDrawings.h"
#include "client/map/MapFollow.h"

namespace {

constexpr int kRegion = MapFenceDrawings::kRegion;
constexpr int kRoute = MapFenceDrawings::kRoute;

// One answer of the page to the requests asked before it.
struct TakeCase {
    const char* name;
    int type;
    // Decides the match for a region only: "east" with id 9 takes nothing, while a route's "ring"
    // with id 0 still finds its request.
    int fenceId;
    const char* fenceName;
    bool taken;
    int takenId;  // the id of the request taken (a route's answer carries none)
};

// Each row starts from the same three open requests, so what one row takes is not missing in the
// next.
TEST(MapFenceDrawings, AnAnswerTakesTheOldestOpenRequestOfItsTypeAndName) {
    const TakeCase cases[] = {
        {"a region by name and id", kRegion, 2, "east", true, 2},
        {"a region of another id", kRegion, 9, "east", false, 0},
        {"a route by name alone", kRoute, 0, "ring", true, 5},
        {"a route of another name", kRoute, 5, "east", false, 0},
        {"a region asked as a route", kRegion, 5, "ring", false, 0},
    };
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MapFenceDrawings fences;
        fences.ask(2, QStringLiteral("east"), kRegion);
        fences.ask(5, QStringLiteral("ring"), kRoute);
        // Shares its type and name with request 5, so only age tells them apart: an answer for
        // "ring" must take 5 and leave 7 open.
        fences.ask(7, QStringLiteral("ring"), kRoute);
        MapFenceDrawings::Request request;
        EXPECT_EQ(fences.take(c.type, c.fenceId, QString::fromLatin1(c.fenceName), &request),
                  c.taken);
        // A taken request is closed, so three become two; an answer that fits none leaves all
        // three open.
        EXPECT_EQ(fences.openRequests(), c.taken ? 2 : 3);
        if (c.taken) {
            // The id comes from the stored request, not from the answer: the route row answers
            // with 0 and gets 5.
            EXPECT_EQ(request.fenceId, c.takenId);
            EXPECT_EQ(request.type, c.type);
        }
    }
    MapFenceDrawings fences;
    fences.ask(1, QStringLiteral("east"), kRegion);
    fences.dropRequests();  // a new document
    MapFenceDrawings::Request request;
    // Type, id and name all fit the request asked above, so only the drop can make this fail.
    EXPECT_FALSE(fences.take(kRegion, 1, QStringLiteral("east"), &request));
}

FenceInfo cached(unsigned id, const char* name, int type = kRegion) {
    FenceInfo fence;
    fence.id = id;
    fence.name = QString::fromLatin1(name);
    fence.type = type;
    return fence;
}

// Drawn are 1, 3 and 8; the cache holds 4 and 8. Without the flag the result is what is drawn but
// no longer cached, 1 and 3. With it, the result joins both sets, so 4 is listed although it was
// never drawn.
TEST(MapFenceDrawings, RemovesWhatTheCacheLostOrEveryFenceByName) {
    MapFenceDrawings fences;
    fences.recordDrawn(3, kRegion, QStringLiteral("outline 3"));
    fences.recordDrawn(1, kRoute, QStringLiteral("route 1"));
    fences.recordDrawn(8, kRegion, QStringLiteral("outline 8"));
    const QList<FenceInfo> cache = {cached(8, "eight"), cached(4, "four", kRoute)};
    const QMap<int, QString> lost = fences.toRemove(false, cache);
    // QMap sorts its keys, so the expected order does not depend on the order of drawing (3, 1,
    // 8).
    EXPECT_EQ(lost.keys(), QList<int>({1, 3}));
    // The name comes from the cache, which no longer has fence 1, so it is empty.
    EXPECT_EQ(lost.value(1), QString());
    const QMap<int, QString> every = fences.toRemove(true, cache);
    EXPECT_EQ(every.keys(), QList<int>({1, 3, 4, 8}));
    EXPECT_EQ(every.value(4), QStringLiteral("four"));
    EXPECT_EQ(every.value(8), QStringLiteral("eight"));

    // Asking what to remove changes no record: 3 still counts as drawn until recordRemoved. A
    // fence is shown only if id, type and outline text all match, so a changed outline reads as
    // not shown.
    EXPECT_TRUE(fences.shows(3, kRegion, QStringLiteral("outline 3")));
    EXPECT_FALSE(fences.shows(3, kRoute, QStringLiteral("outline 3")));
    EXPECT_FALSE(fences.shows(3, kRegion, QStringLiteral("outline 3b")));
    fences.recordRemoved(3);
    EXPECT_FALSE(fences.isDrawn(3));
    EXPECT_FALSE(fences.shows(3, kRegion, QStringLiteral("outline 3")));
    EXPECT_EQ(MapFenceDrawings::drawnType(cached(1, "a", 0)), kRegion);
    EXPECT_EQ(MapFenceDrawings::drawnType(cached(1, "a", 1)), kRoute);
    // A type other than 0 need not be 1 to be drawn as a route; 7 is too.
    EXPECT_EQ(MapFenceDrawings::drawnType(cached(1, "a", 7)), kRoute);
}

CoordinatePair at(double latitude, double longitude) {
    return {latitude, longitude};
}

// A position drawn: its marker, whether its device is the chosen one, and what follows.
struct DrawStep {
    int marker;
    bool chosen;
    // The expected return value of positionDrawn for this step.
    bool stripFollows;
    // -1 while no marker is followed.
    int followedAfter;
};

struct FollowCase {
    const char* name;
    bool playback;
    // Run in order on one MapFollow, so a step sees what the earlier ones left: after marker 3 is
    // followed, a chosen marker 5 is refused.
    std::vector<DrawStep> steps;
};

// Outside playback the first chosen marker drawn becomes the followed one and stays so. In
// playback each position is followed, yet no marker is recorded, even for a chosen device.
TEST(MapFollow, TheStripFollowsTheChosenDevicesMarkerFromItsFirstPositionOn) {
    const FollowCase cases[] = {
        {"another device is not followed", false, {{3, false, false, -1}}},
        {"the chosen device's first marker",
         false,
         {{3, true, true, 3}, {4, false, false, 3}, {3, true, true, 3}}},
        {"the first choice's marker stays followed",
         false,
         {{3, true, true, 3}, {5, true, false, 3}}},
        {"playback follows every position", true, {{3, false, true, -1}, {4, true, true, -1}}},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        MapFollow follow;
        for (const DrawStep& step : c.steps) {
            EXPECT_EQ(follow.positionDrawn(step.marker, step.chosen, c.playback, at(1, 2)),
                      step.stripFollows);
            EXPECT_EQ(follow.followedMarker(), step.followedAfter);
        }
    }
}

TEST(MapFollow, AChoiceCentresANewMarkerOnceAndTheCentredMarkersPointIsTheTarget) {
    MapFollow follow;
    // -1 stands for a choice without a marker and leaves the state as it was.
    EXPECT_EQ(follow.centreOn(-1), MapFollow::Choice::NoMarker);
    EXPECT_EQ(follow.followedMarker(), -1);
    EXPECT_FALSE(follow.pageFollows());
    // Marker 0 is the page's centred one from the start.
    EXPECT_EQ(follow.centreOn(0), MapFollow::Choice::AlreadyCentred);
    // Choosing the marker already centred still makes it the followed one, but does not start the
    // page following.
    EXPECT_EQ(follow.followedMarker(), 0);
    EXPECT_FALSE(follow.pageFollows());
    EXPECT_EQ(follow.centreOn(2), MapFollow::Choice::Centre);
    EXPECT_EQ(follow.centredMarker(), 2);
    EXPECT_EQ(follow.followedMarker(), 2);
    EXPECT_TRUE(follow.pageFollows());
    EXPECT_EQ(follow.centreOn(2), MapFollow::Choice::AlreadyCentred);
    follow.stopPageFollowing();
    EXPECT_FALSE(follow.pageFollows());

    // Marker 2 is centred but has had no position drawn since, so there is no target yet.
    EXPECT_FALSE(follow.targetKnown());
    follow.positionDrawn(5, false, false, at(9, 9));  // not the centred marker
    EXPECT_FALSE(follow.targetKnown());
    follow.positionDrawn(2, true, false, at(30.5, 120.25));
    ASSERT_TRUE(follow.targetKnown());
    EXPECT_EQ(follow.target().latitude, 30.5);
    EXPECT_EQ(follow.target().longitude, 120.25);

    // True only when the marker that went was the followed one; 5 was drawn but never followed.
    EXPECT_FALSE(follow.markerGone(5));
    EXPECT_TRUE(follow.markerGone(2));
    EXPECT_EQ(follow.followedMarker(), -1);
    EXPECT_EQ(follow.centredMarker(), 2);  // the page still centres on it
}

TEST(MapFollow, AddressesAndCentringFollowTheInputAndThePage) {
    MapFollow follow;
    follow.centreOn(4);
    EXPECT_FALSE(follow.addressesCome());
    // An address for marker 3 is refused because 4 is followed, yet it proves that the page gives
    // addresses, so addressesCome turns true.
    EXPECT_FALSE(follow.addressGiven(3, QStringLiteral("far street")));
    EXPECT_TRUE(follow.addressesCome());
    // An empty address for the followed marker is still accepted, and so is one for marker -1.
    EXPECT_TRUE(follow.addressGiven(4, QString()));
    EXPECT_TRUE(follow.addressGiven(-1, QStringLiteral("track point")));

    EXPECT_TRUE(follow.centresOnFollowed(false));  // a map taking no input keeps it centred
    // Once the map takes input, the followed marker is kept centred only with centre-on set.
    EXPECT_FALSE(follow.centresOnFollowed(true));
    follow.setCentreOn(true);
    EXPECT_TRUE(follow.centresOnFollowed(true));
}

TEST(MapBalloon, TheBlockEscapesTheNameAndWritesHemispheresWithoutSigns) {
    EXPECT_EQ(mapballoon::positionBlock(QStringLiteral("<b>bus & co</b>"), 'E', 120.123456789, 'N',
                                        30.5, 42.25),
              QStringLiteral("<div height=\"80\" width=\"80\"><div>&lt;b&gt;bus &amp; co&lt;/b&gt;"
                             "</div><div>E120.123, N30.5</div><div>42.25km/h</div></div>"));
    // A sent E or W wins over the sign, so E with -10 stays E. With 0 sent the sign decides: -10
    // gives W and 10 gives E.
    const struct {
        char sent;
        double value;
        const char* letter;
    } rows[] = {{'W', 10, "W"}, {'E', -10, "E"}, {0, -10, "W"}, {0, 10, "E"}, {'x', 0, "W"}};
    for (const auto& row : rows) {
        // On failure the letter is printed as a number, since a char of 0 would put a NUL into the
        // message.
        EXPECT_EQ(mapballoon::letter(row.sent, row.value, 'E', 'W'),
                  QString::fromLatin1(row.letter))
            << int(row.sent) << " " << row.value;
    }
    // No letters are sent here, so the signs become W and S and the numbers are written without
    // them.
    EXPECT_TRUE(mapballoon::positionBlock(QStringLiteral("v"), 0, -73.25, 0, -33.5, 0)
                    .contains(QStringLiteral("W73.25, S33.5")));
}

TEST(MapBalloon, AViewCarriesTheBoxItsBalloonOpenedUntilAnotherClaimsIt) {
    QObject self;
    QObject other;
    MapBalloonBox balloon(nullptr);
    EXPECT_FALSE(balloon.isOpen());
    balloon.opened();
    EXPECT_TRUE(balloon.isOpen());
    EXPECT_FALSE(balloon.carries());  // no box: nothing to carry
    // The first argument is the claimant, the second this view: its own claim changes nothing,
    // another's closes the balloon and returns true.
    EXPECT_FALSE(balloon.claimedBy(&self, &self));
    EXPECT_TRUE(balloon.isOpen());
    EXPECT_TRUE(balloon.claimedBy(&other, &self));
    EXPECT_FALSE(balloon.isOpen());
    // A balloon lost to another claimant can be opened again, and closed() ends it without any
    // claim.
    balloon.opened();
    balloon.closed();
    EXPECT_FALSE(balloon.isOpen());
}

}  // namespace
