// The one mapping from failed bus answers and failure events to the interface's result codes.

#include "sdk/api/ApiFrame.h"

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
    {4, 8, kAny, -108}, {4, 9, kAny, -103}, {4, 10, kAny, -100}, {4, 11, kAny, -101},
    {4, 13, kAny, -104}, {4, 14, kAny, -105}, {4, 18, kAny, -113}, {4, 23, kAny, -114},
    {4, 28, kAny, -115},
    {4, 6, 521, -601}, {4, 6, 522, -602}, {4, 6, 523, -603}, {4, 6, 524, -604},
    {4, 6, 525, -605}, {4, 6, 526, -606}, {4, 6, 527, -607}, {4, 6, 528, -101},
    {4, 6, 537, -701}, {4, 6, 538, -702}, {4, 6, 540, -703}, {4, 6, 541, -704},
    {4, 6, 542, -705}, {4, 6, 543, -706}, {4, 6, 544, -707}, {4, 6, 545, -708},
    {6, 6, 521, -601}, {6, 6, 522, -602}, {6, 6, 523, -603}, {6, 6, 524, -604},
    {6, 6, 526, -606},
    {6, 6, 537, -701}, {6, 6, 538, -702}, {6, 6, 540, -703}, {6, 6, 541, -704},
    {6, 6, 542, -705}, {6, 6, 543, -706}, {6, 6, 544, -707}, {6, 6, 545, -708},
    {7, 3, kAny, -105}, {7, 4, kAny, -112},
    {10, 2, kAny, -301},
    {15, 0, kAny, -212}, {15, 1, kAny, -105}, {15, 2, kAny, -213}, {15, 8, kAny, -211},
    {15, 10, kAny, -214},
    {1016, kAny, kAny, -106},
    {1202, 28, kAny, -207}, {1202, 29, kAny, -206}, {1202, 30, kAny, -208},
    {1202, 6, 432, -204}, {1202, 6, 528, -207}, {1202, 6, 545, -209}, {1202, 6, 546, -206},
    {1202, 6, 547, -208},
    {1203, 8, kAny, -219}, {1203, 10, kAny, -215}, {1203, 11, kAny, -216},
    {1203, 13, kAny, -217}, {1203, 16, kAny, -218}, {1203, 17, kAny, -212},
    {1203, 18, kAny, -205}, {1203, 31, kAny, -207}, {1203, 32, kAny, -205},
    {1203, 6, 427, -218}, {1203, 6, 430, -211}, {1203, 6, 432, -219}, {1203, 6, 435, -219},
    {1203, 6, 527, -211}, {1203, 6, 528, -207}, {1203, 6, 535, -222}, {1203, 6, 536, -220},
    {1203, 6, 541, -223}, {1203, 6, 542, -221}, {1203, 6, 545, -211},
    {1210, kAny, kAny, -211},
    {1630, 6, 432, -500}, {1630, 6, 542, -503}, {1630, 6, 557, -501}, {1630, 6, 562, -502},
    {1630, 6, 563, -504}, {1630, 6, 564, -505}, {1630, 6, 565, -505},
    {1809, 29, kAny, -403},
    {1809, 6, 521, -601}, {1809, 6, 522, -602}, {1809, 6, 523, -603}, {1809, 6, 524, -604},
    {1810, 6, 521, -601}, {1810, 6, 522, -602}, {1810, 6, 523, -603}, {1810, 6, 524, -604},
    {1810, 29, kAny, -206},
    {2102, 8, kAny, -303}, {2102, 10, kAny, -306}, {2102, 13, kAny, -104},
    {2102, 19, kAny, -300}, {2102, 20, kAny, -304}, {2102, 21, kAny, -305},
    {2102, 28, kAny, -307},
};
// clang-format on

bool IsEvent(int32_t code) {
    return code == 4 || code == 7 || code == 10 || code == 15;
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
