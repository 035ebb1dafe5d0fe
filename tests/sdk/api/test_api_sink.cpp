// The API sink's table: every code range of answers and notifications reaches its handler, and
// code 10 is told apart by the module that sent it; every message lands where it did before.

#include <gtest/gtest.h>

#include "sdk/api/ApiSink.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/NoticeCodes.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/bus/TalkCodes.h"

namespace {

// Checks ApiSinkRouteOf, which picks a handler from a message's kind, code and sending module
// without needing a running library. One test walks a labelled list of cases built from the named
// codes, chosen at the edges of each range. The other compares the function with a reference
// written in plain numbers, over each combination of kind, module and code in a wide span. A
// change in routing therefore has to be made in the reference as well, and usually in the list.
struct RouteCase {
    const char* what;
    int32_t kind;
    int32_t code;
    int32_t source;
    ApiSinkRoute route;
};

// The sender is fixed to the CMS module because the reference below never looks at the source of
// an answer.
RouteCase Answer(const char* what, int32_t code, ApiSinkRoute route) {
    return {what, kLogicResponse, code, kModuleCms, route};
}
// The source can be chosen here because a notification's route may depend on it: code 10 goes to
// the talk or to live video according to its sender.
RouteCase Notice(const char* what, int32_t code, ApiSinkRoute route, int32_t source = kModuleCms) {
    return {what, kLogicNotify, code, source, route};
}

TEST(ApiSink, RoutesEveryCodeRangeToItsHandler) {
    const RouteCase cases[] = {
        Answer("live stop, first of its range", kLiveStop, ApiSinkRoute::kLiveAnswer),
        Answer("live record stop, last of its range", kLiveStopRecord, ApiSinkRoute::kLiveAnswer),
        Answer("centre record start", kCmsCenterRecordStart, ApiSinkRoute::kLiveAnswer),
        Answer("centre record stop", kCmsCenterRecordStop, ApiSinkRoute::kLiveAnswer),
        Answer("before the live range", kLiveStop - 1, ApiSinkRoute::kNone),
        Answer("after the live range", kLiveStopRecord + 1, ApiSinkRoute::kNone),
        Answer("talk start", kTalkStart, ApiSinkRoute::kTalkAnswer),
        Answer("talk stop", kTalkStop, ApiSinkRoute::kTalkAnswer),
        Answer("talk stop all is no answer", kTalkStopAll, ApiSinkRoute::kNone),
        Answer("preset set or clear", kCodePresetAction, ApiSinkRoute::kPresetAnswer),
        Answer("record query, first of the playback range", kPlaybackQueryRecord,
               ApiSinkRoute::kPlaybackAnswer),
        Answer("seek, last of the playback range", kPlaybackSeek, ApiSinkRoute::kPlaybackAnswer),
        Answer("flow control goes to its call only", kPlaybackFlowControl, ApiSinkRoute::kNone),
        Notice("live result", kLiveEventResult, ApiSinkRoute::kLiveEvent, kModuleLiveVideo),
        Notice("video exception", kLiveEventException, ApiSinkRoute::kLiveEvent, kModuleLiveVideo),
        Notice("10 from live video", kLiveEventPlayback, ApiSinkRoute::kLiveEvent,
               kModuleLiveVideo),
        Notice("10 from the talk", kTalkEventEnded, ApiSinkRoute::kTalkEnded, kModuleTalk),
        Notice("playback event", kPlaybackEvent, ApiSinkRoute::kPlaybackEvent, kModulePlayback),
        Notice("alarm", kNoticeAlarm, ApiSinkRoute::kPushedData, kModuleDms),
        Notice("serial data", kNoticeSerialData, ApiSinkRoute::kPushedData, kModuleDms),
        Notice("upload data", kNoticeUploadData, ApiSinkRoute::kPushedData, kModuleDms),
        Notice("2003 lies between the pushes", kNoticeAlarm + 1, ApiSinkRoute::kSession),
        Notice("grant result", kNoticeGrantResult, ApiSinkRoute::kSession),
        Notice("data changed", kNoticeDataChanged, ApiSinkRoute::kSession),
        Notice("device status", kNoticeDeviceStatus, ApiSinkRoute::kSession, kModuleDms),
        {"a request to the interface", kLogicRequest, kLiveStop, kModuleCms, ApiSinkRoute::kNone},
    };
    for (const RouteCase& c : cases) {
        // EXPECT lets the loop go on after a mismatch, and the label tells which case failed.
        EXPECT_EQ(ApiSinkRouteOf(c.kind, c.code, c.source), c.route) << c.what;
    }
}

// The routing the sink did before it had a table, written out case by case: every kind, every
// code up to past the highest routed one and every sending module must land where it did. The
// playback answers (1202-1205) were taken apart by their kept request's code.
ApiSinkRoute RouteBeforeTheTable(int32_t kind, int32_t code, int32_t source) {
    // Literal numbers are used on purpose of comparison: they stay put if a named constant changes
    // its value, so such a change shows up as a difference.
    if (kind == kLogicResponse) {
        if ((code >= 1002 && code <= 1007) || code == 1630 || code == 1631) {
            return ApiSinkRoute::kLiveAnswer;
        }
        if (code == 2102 || code == 2103) {
            return ApiSinkRoute::kTalkAnswer;
        }
        if (code >= 1202 && code <= 1205) {
            return ApiSinkRoute::kPlaybackAnswer;
        }
        // An answer that matches nothing is dropped as kNone, unlike a notification, which falls
        // through to the session handler at the end.
        return code == 1404 ? ApiSinkRoute::kPresetAnswer : ApiSinkRoute::kNone;
    }
    if (kind != kLogicNotify) {
        return ApiSinkRoute::kNone;
    }
    if (code == 2002 || code == 2004 || code == 2005) {
        return ApiSinkRoute::kPushedData;
    }
    // This test must come before the next one, which also accepts 10. From kModuleTalk code 10
    // ends as kTalkEnded; from any other module, kModuleCms for example, it ends as kLiveEvent.
    if (code == 10 && source == kModuleTalk) {
        return ApiSinkRoute::kTalkEnded;
    }
    if (code == 4 || code == 7 || code == 10) {
        return ApiSinkRoute::kLiveEvent;
    }
    // The session handler is the catch-all for notifications, so even code -1 or 2003 lands there.
    return code == 15 ? ApiSinkRoute::kPlaybackEvent : ApiSinkRoute::kSession;
}

TEST(ApiSink, RoutesEveryMessageAsBeforeTheTable) {
    const int32_t kinds[] = {kLogicRequest, kLogicResponse, kLogicNotify};
    const int32_t sources[] = {kModuleNone, kModuleLiveVideo, kModulePlayback, kModuleCms,
                               kModuleDms,  kModuleApi,       kModuleTalk};
    for (int32_t kind : kinds) {
        for (int32_t source : sources) {
            // The codes from -1 to 2300 are 2302 values, which with 3 kinds and 7 modules makes
            // 48,342 comparisons. The highest code the reference routes specially is 2103, so the
            // span runs well past it.
            for (int32_t code = -1; code <= 2300; ++code) {
                // ASSERT stops at the first difference; with EXPECT one wrong range could print
                // thousands of failures.
                ASSERT_EQ(ApiSinkRouteOf(kind, code, source),
                          RouteBeforeTheTable(kind, code, source))
                    << "kind " << kind << ", code " << code << ", module " << source;
            }
        }
    }
}

}  // namespace
