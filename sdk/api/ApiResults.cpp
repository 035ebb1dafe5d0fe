// The one mapping from failed bus answers and failure events to the interface's result codes.

#include "sdk/api/ApiFrame.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/TalkCodes.h"

namespace {

constexpr int32_t kAny = INT32_MIN;

// For messages: first = the answer's result word, second = its error word (w0).
// For the events 4, 7, 10 and 15: first = the event's first word (w0), second = its second (w1).
struct ResultRow {
    int32_t code;
    int32_t first;
    int32_t second;
    int result;
};

// clang-format off
constexpr ResultRow kResultRows[] = {
    {kLiveEventResult, 8, kAny, -108}, {kLiveEventResult, 9, kAny, -103},
    {kLiveEventResult, 10, kAny, -100}, {kLiveEventResult, 11, kAny, -101},
    {kLiveEventResult, 13, kAny, -104}, {kLiveEventResult, 14, kAny, -105},
    {kLiveEventResult, 18, kAny, -113}, {kLiveEventResult, 23, kAny, -114},
    {kLiveEventResult, 28, kAny, -115},
    {kLiveEventResult, kBusHttpStatus, 521, -601}, {kLiveEventResult, kBusHttpStatus, 522, -602},
    {kLiveEventResult, kBusHttpStatus, 523, -603}, {kLiveEventResult, kBusHttpStatus, 524, -604},
    {kLiveEventResult, kBusHttpStatus, 525, -605}, {kLiveEventResult, kBusHttpStatus, 526, -606},
    {kLiveEventResult, kBusHttpStatus, 527, -607}, {kLiveEventResult, kBusHttpStatus, 528, -101},
    {kLiveEventResult, kBusHttpStatus, 537, -701}, {kLiveEventResult, kBusHttpStatus, 538, -702},
    {kLiveEventResult, kBusHttpStatus, 540, -703}, {kLiveEventResult, kBusHttpStatus, 541, -704},
    {kLiveEventResult, kBusHttpStatus, 542, -705}, {kLiveEventResult, kBusHttpStatus, 543, -706},
    {kLiveEventResult, kBusHttpStatus, 544, -707}, {kLiveEventResult, kBusHttpStatus, 545, -708},
    {6, kBusHttpStatus, 521, -601}, {6, kBusHttpStatus, 522, -602}, {6, kBusHttpStatus, 523, -603},
    {6, kBusHttpStatus, 524, -604},
    {6, kBusHttpStatus, 526, -606},
    {6, kBusHttpStatus, 537, -701}, {6, kBusHttpStatus, 538, -702}, {6, kBusHttpStatus, 540, -703},
    {6, kBusHttpStatus, 541, -704},
    {6, kBusHttpStatus, 542, -705}, {6, kBusHttpStatus, 543, -706}, {6, kBusHttpStatus, 544, -707},
    {6, kBusHttpStatus, 545, -708},
    {kLiveEventException, 3, kAny, -105}, {kLiveEventException, 4, kAny, -112},
    {kTalkEventEnded, 2, kAny, -301},
    {kPlaybackEvent, 0, kAny, -212}, {kPlaybackEvent, 1, kAny, -105},
    {kPlaybackEvent, 2, kAny, -213}, {kPlaybackEvent, 8, kAny, -211},
    {kPlaybackEvent, 10, kAny, -214},
    {kLiveMediaServerLost, kAny, kAny, -106},
    {kPlaybackQueryRecord, 28, kAny, -207}, {kPlaybackQueryRecord, 29, kAny, -206},
    {kPlaybackQueryRecord, 30, kAny, -208},
    {kPlaybackQueryRecord, kBusHttpStatus, 432, -204},
    {kPlaybackQueryRecord, kBusHttpStatus, 528, -207},
    {kPlaybackQueryRecord, kBusHttpStatus, 545, -209},
    {kPlaybackQueryRecord, kBusHttpStatus, 546, -206},
    {kPlaybackQueryRecord, kBusHttpStatus, 547, -208},
    {kPlaybackStart, 8, kAny, -219}, {kPlaybackStart, 10, kAny, -215},
    {kPlaybackStart, 11, kAny, -216},
    {kPlaybackStart, 13, kAny, -217}, {kPlaybackStart, 16, kAny, -218},
    {kPlaybackStart, 17, kAny, -212},
    {kPlaybackStart, 18, kAny, -205}, {kPlaybackStart, 31, kAny, -207},
    {kPlaybackStart, 32, kAny, -205},
    {kPlaybackStart, kBusHttpStatus, 427, -218}, {kPlaybackStart, kBusHttpStatus, 430, -211},
    {kPlaybackStart, kBusHttpStatus, 432, -219}, {kPlaybackStart, kBusHttpStatus, 435, -219},
    {kPlaybackStart, kBusHttpStatus, 527, -211}, {kPlaybackStart, kBusHttpStatus, 528, -207},
    {kPlaybackStart, kBusHttpStatus, 535, -222}, {kPlaybackStart, kBusHttpStatus, 536, -220},
    {kPlaybackStart, kBusHttpStatus, 541, -223}, {kPlaybackStart, kBusHttpStatus, 542, -221},
    {kPlaybackStart, kBusHttpStatus, 545, -211},
    {kPlaybackCmsLost, kAny, kAny, -211},
    {kCmsCenterRecordStart, kBusHttpStatus, 432, -500},
    {kCmsCenterRecordStart, kBusHttpStatus, 542, -503},
    {kCmsCenterRecordStart, kBusHttpStatus, 557, -501},
    {kCmsCenterRecordStart, kBusHttpStatus, 562, -502},
    {kCmsCenterRecordStart, kBusHttpStatus, 563, -504},
    {kCmsCenterRecordStart, kBusHttpStatus, 564, -505},
    {kCmsCenterRecordStart, kBusHttpStatus, 565, -505},
    {kDmsConfigSet, 29, kAny, -403},
    {kDmsConfigSet, kBusHttpStatus, 521, -601}, {kDmsConfigSet, kBusHttpStatus, 522, -602},
    {kDmsConfigSet, kBusHttpStatus, 523, -603}, {kDmsConfigSet, kBusHttpStatus, 524, -604},
    {kDmsConfigGet, kBusHttpStatus, 521, -601}, {kDmsConfigGet, kBusHttpStatus, 522, -602},
    {kDmsConfigGet, kBusHttpStatus, 523, -603}, {kDmsConfigGet, kBusHttpStatus, 524, -604},
    {kDmsConfigGet, 29, kAny, -206},
    {kTalkStart, 8, kAny, -303}, {kTalkStart, 10, kAny, -306}, {kTalkStart, 13, kAny, -104},
    {kTalkStart, 19, kAny, -300}, {kTalkStart, 20, kAny, -304}, {kTalkStart, 21, kAny, -305},
    {kTalkStart, 28, kAny, -307},
};
// clang-format on

bool IsEvent(int32_t code) {
    return code == kLiveEventResult || code == kLiveEventException || code == kLiveEventPlayback ||
           code == kPlaybackEvent;
}

bool Matches(int32_t key, int32_t value) {
    return key == kAny || key == value;
}

}  // namespace

int MapAnswerResult(const LogicMsgBody& answer) {
    int32_t first = IsEvent(answer.code) ? answer.w[0] : answer.result;
    int32_t second = IsEvent(answer.code) ? answer.w[1] : answer.w[0];
    for (const ResultRow& row : kResultRows) {
        if (row.code == answer.code && Matches(row.first, first) && Matches(row.second, second)) {
            return row.result;
        }
    }
    return P_CLIENT_ERR_GENERAL;
}
