// The decode channel's calls into the player families, per player type: which functions, in
// which order, with which arguments, and what the channel answers. The families are the real
// table's rows with every present column replaced by a recorder, so the rows' gaps are the
// real ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sdk/media/decode/DecodeChannel.h"

namespace {

// Shared log of the recorders. Each recorder appends one string such as "PLAY.play(10,p)", and the
// tests compare the whole vector, so a missing, extra or reordered call fails. It outlives a
// single test, so it has to be cleared after the preparing calls and before the step under test.
std::vector<std::string> g_calls;
// What a recorder returns, cast to the column's own return type. 7 differs from the 0 and 1 that
// the channel answers by itself, so a 7 in a result shows that the family's answer was passed
// through.
int g_answer = 7;

std::string Arg(int v) {
    return std::to_string(v);
}
std::string Arg(unsigned short v) {
    return std::to_string(v);
}
// Logged in whole hundredths, so that a position compares as plain text: 0.5 becomes "50".
std::string Arg(float v) {
    return std::to_string(static_cast<int>(v * 100));
}
// Chosen over the pointer template below for a const PlayerRect*, because a non-template wins when
// both match equally. A column taking a non-const pointer would match the template better and log
// just "p".
std::string Arg(const PlayerRect* r) {
    return r ? "{" + Arg(r->left) + "," + Arg(r->top) + "," + Arg(r->right) + "," + Arg(r->bottom) +
                   "}"
             : "0";
}
std::string Arg(const PlayerOsdText* t) {
    return t ? std::string("'") + t->text + "'" : "0";
}
// Other pointers, callbacks included, are logged by presence alone, since their addresses change
// from run to run. A new overload of Arg has to stand above Log, or the calls inside Log do not
// find it.
template <typename T>
std::string Arg(T* p) {
    return p ? "p" : "0";
}

// Builds one entry, for example "PLAY.pause(10,1)". The port is taken apart from the other
// arguments because it has no comma before it; the fold then adds a comma and a text for each
// remaining argument, and nothing for a column that takes the port alone.
template <typename... P>
void Log(const char* family, const char* column, int port, P... args) {
    std::string call = std::string(family) + "." + column + "(" + Arg(port);
    ((call += "," + Arg(args)), ...);
    g_calls.push_back(call + ")");
}

// Left undefined on purpose of matching: a column that is not a pointer to a function with an int
// as its first parameter stops the build instead of going unrecorded.
template <int F, auto Column, typename Sig>
struct Rec;
// F and Column give each family and column a function and a pair of names of their own. A plain
// function pointer carries no state, so without F two families with the same signature would share
// one recorder and the name written last would appear for both.
template <int F, auto Column, typename R, typename... P>
struct Rec<F, Column, R (*)(int, P...)> {
    // Both names are filled in by the macro below just before Fn is put into the row.
    static inline const char* family = "";
    static inline const char* column = "";
    static R Fn(int port, P... args) {
        Log(family, column, port, args...);
        return static_cast<R>(g_answer);
    }
};

// Swaps one column for its recorder. A null column stays null, which keeps the gaps of the real
// row visible to the channel. The macro expects a variable named row and a template parameter F
// around it.
#define SENDRAL_RECORD_COLUMN(col)                               \
    if (row.col != nullptr) {                                    \
        using R = Rec<F, &PlayerFamily::col, decltype(row.col)>; \
        R::family = row.name;                                    \
        R::column = #col;                                        \
        row.col = &R::Fn;                                        \
    }

// Works on a copy of the row, so the real table is left alone. A column missing from this list
// would keep its real function: the channel would then call the player itself and nothing would be
// logged, so a new column of PlayerFamily needs a line here.
template <int F>
PlayerFamily Recording(PlayerFamily row) {
    SENDRAL_RECORD_COLUMN(setStreamOpenMode)
    SENDRAL_RECORD_COLUMN(openStream)
    SENDRAL_RECORD_COLUMN(closeStream)
    SENDRAL_RECORD_COLUMN(setFileRefCallBack)
    SENDRAL_RECORD_COLUMN(openFile)
    SENDRAL_RECORD_COLUMN(closeFile)
    SENDRAL_RECORD_COLUMN(play)
    SENDRAL_RECORD_COLUMN(stop)
    SENDRAL_RECORD_COLUMN(inputData)
    SENDRAL_RECORD_COLUMN(fast)
    SENDRAL_RECORD_COLUMN(slow)
    SENDRAL_RECORD_COLUMN(pause)
    SENDRAL_RECORD_COLUMN(setPlayPos)
    SENDRAL_RECORD_COLUMN(getPlayPos)
    SENDRAL_RECORD_COLUMN(stepForward)
    SENDRAL_RECORD_COLUMN(stepBack)
    SENDRAL_RECORD_COLUMN(getBufferValue)
    SENDRAL_RECORD_COLUMN(getSourceBufferRemain)
    SENDRAL_RECORD_COLUMN(resetSourceBuffer)
    SENDRAL_RECORD_COLUMN(resetBuffer)
    SENDRAL_RECORD_COLUMN(refreshPlay)
    SENDRAL_RECORD_COLUMN(playSoundShare)
    SENDRAL_RECORD_COLUMN(stopSoundShare)
    SENDRAL_RECORD_COLUMN(catchPic)
    SENDRAL_RECORD_COLUMN(setColor)
    SENDRAL_RECORD_COLUMN(getColor)
    SENDRAL_RECORD_COLUMN(getPlayedTime)
    SENDRAL_RECORD_COLUMN(getCurTimeStamp)
    SENDRAL_RECORD_COLUMN(getVolume)
    SENDRAL_RECORD_COLUMN(setVolume)
    SENDRAL_RECORD_COLUMN(startDataRecord)
    SENDRAL_RECORD_COLUMN(stopDataRecord)
    SENDRAL_RECORD_COLUMN(setFileEndCallBack)
    SENDRAL_RECORD_COLUMN(setDisplayRegion)
    SENDRAL_RECORD_COLUMN(setInfoFrameCallBack)
    SENDRAL_RECORD_COLUMN(setDisplayCallBack)
    SENDRAL_RECORD_COLUMN(setOsdTex)
    SENDRAL_RECORD_COLUMN(deleteOsdTex)
    SENDRAL_RECORD_COLUMN(getLastError)
    return row;
}

// Built on first use and kept until the program ends, so it outlasts the channels that are given
// it.
const PlayerFamilyTable& RecordingFamilies() {
    // The template number repeats the row index to keep the three sets of recorders apart.
    static const PlayerFamilyTable table{{Recording<0>(EnginePlayerFamilies().rows[0]),
                                          Recording<1>(EnginePlayerFamilies().rows[1]),
                                          Recording<2>(EnginePlayerFamilies().rows[2])}};
    return table;
}

constexpr int kPort = 10;
// Just a non-null value: the recorders log it as "p" and do not follow it. "Play without display"
// expects 0 in its place.
void* const kWindow = reinterpret_cast<void*>(0x5150);
// The 36 bytes after the four letters are zero. PlayM4 is expected to receive the header and its
// length at the open, while the other two families get 0,0.
const unsigned char kHeader[40] = {'S', 'N', 'D', 'H'};

// The calls in their exact order, and what the operation returned to its caller.
struct Expect {
    std::vector<std::string> calls;
    int result;
};

// One operation with its starting state, run once for each of the three player types.
struct Case {
    const char* name;
    uint8_t display;  // display flag of the channel
    bool open;        // OpenStream(type, 0, header, 40) first (calls not checked)
    bool osd;         // an on-screen text is kept before anything else
    int answer;       // what every family function answers
    // Runs after the log is cleared, so it can rely on the channel's type being set already; the
    // open cases read it through c.Type().
    std::function<int(CDecodeSoftChannel&)> op;
    // Indexed by the player type, so the order of the three entries matters.
    Expect byType[3];  // H264_PLAY, PLAY, PlayM4
};

int Open(CDecodeSoftChannel& c, int type, int realtime) {
    return c.OpenStream(type, realtime, kHeader, 40);
}

// Operations that make two calls mostly return first * 10 + second. With the answer 7 that gives
// 77 when both are answered, 7 when just the second is, and 0 when neither is. The order at an
// open differs by family: H264_PLAY and PLAY set the mode first, PlayM4 opens first, so a refused
// PlayM4 open sets no mode. A logged call does not promise its answer as the result: PLAY.pause is
// called, yet Pause returns 0.
const Case kCases[] = {
    {"OpenStream, drawing, with text",
     1,
     false,
     true,
     7,
     [](CDecodeSoftChannel& c) { return Open(c, c.Type(), 0); },
     {{{"H264_PLAY.setStreamOpenMode(10,1)", "H264_PLAY.openStream(10,0,0,4096000)",
        "H264_PLAY.setOsdTex(10,'cam:one')"},
       7},
      {{"PLAY.setStreamOpenMode(10,1)", "PLAY.openStream(10,0,0,4096000)"}, 7},
      {{"PlayM4.openStream(10,p,40,4096000)", "PlayM4.setStreamOpenMode(10,1)"}, 7}}},
    {"OpenStream realtime, decoding for the frame callback",
     0,
     false,
     false,
     7,
     [](CDecodeSoftChannel& c) { return Open(c, c.Type(), 1); },
     {{{"H264_PLAY.setStreamOpenMode(10,0)", "H264_PLAY.openStream(10,0,0,4096000)",
        "H264_PLAY.setDisplayCallBack(10,p,p)"},
       7},
      {{"PLAY.setStreamOpenMode(10,0)", "PLAY.openStream(10,0,0,4096000)"}, 7},
      {{"PlayM4.openStream(10,p,40,4096000)", "PlayM4.setStreamOpenMode(10,0)"}, 7}}},
    {"OpenStream refused",
     1,
     false,
     false,
     0,
     [](CDecodeSoftChannel& c) { return Open(c, c.Type(), 0); },
     {{{"H264_PLAY.setStreamOpenMode(10,1)", "H264_PLAY.openStream(10,0,0,4096000)"}, 0},
      {{"PLAY.setStreamOpenMode(10,1)", "PLAY.openStream(10,0,0,4096000)"}, 0},
      {{"PlayM4.openStream(10,p,40,4096000)"}, 0}}},
    {"CloseStream with text",
     1,
     true,
     true,
     7,
     [](CDecodeSoftChannel& c) { return c.CloseStream(); },
     {{{"H264_PLAY.deleteOsdTex(10,7)", "H264_PLAY.closeStream(10)"}, 7},
      {{"PLAY.closeStream(10)"}, 7},
      {{"PlayM4.closeStream(10)"}, 7}}},
    {"OpenFile",
     1,
     false,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.OpenFile(c.Type(), "/tmp/x"); },
     {{{"H264_PLAY.setFileRefCallBack(10,p,p)", "H264_PLAY.openFile(10,p)"}, 7},
      {{"PLAY.setFileRefCallBack(10,p,p)", "PLAY.openFile(10,p)"}, 7},
      {{"PlayM4.setFileRefCallBack(10,p,p)", "PlayM4.openFile(10,p)"}, 7}}},
    {"Play into the window",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.Play(); },
     {{{"H264_PLAY.play(10,p)"}, 7}, {{"PLAY.play(10,p)"}, 7}, {{"PlayM4.play(10,p)"}, 7}}},
    {"Play without display",
     0,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.Play(); },
     {{{"H264_PLAY.play(10,0)"}, 7}, {{"PLAY.play(10,0)"}, 7}, {{"PlayM4.play(10,0)"}, 7}}},
    {"Stop",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.Stop(); },
     {{{"H264_PLAY.stop(10)", "H264_PLAY.setDisplayCallBack(10,0,p)"}, 7},
      {{"PLAY.stop(10)"}, 7},
      {{"PlayM4.stop(10)"}, 7}}},
    {"colour waits for the next data block, once",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) {
         // The answer is 1, not the recorders' 7, because no family function is involved yet. Four
         // different values show that their order is kept in setColor(10,0,10,20,30,40).
         EXPECT_EQ(c.SetColorValues(10, 20, 30, 40), 1);
         EXPECT_TRUE(g_calls.empty()) << "stored only";
         const unsigned char data[5] = {};
         // This block sends the stored colour ahead of its data. The second block must log
         // inputData alone, which shows that the pending colour was used up.
         c.InputData(data, 5);
         return c.InputData(data, 5);
     },
     {{{"H264_PLAY.setColor(10,0,10,20,30,40)", "H264_PLAY.inputData(10,p,5)",
        "H264_PLAY.inputData(10,p,5)"},
       7},
      {{"PLAY.setColor(10,0,10,20,30,40)", "PLAY.inputData(10,p,5)", "PLAY.inputData(10,p,5)"}, 7},
      {{"PlayM4.setColor(10,0,10,20,30,40)", "PlayM4.inputData(10,p,5)",
        "PlayM4.inputData(10,p,5)"},
       7}}},
    {"ApplyColor refused",
     1,
     true,
     false,
     0,
     [](CDecodeSoftChannel& c) { return c.ApplyColor(); },
     {{{"H264_PLAY.setColor(10,0,64,64,64,64)", "H264_PLAY.getLastError(10)"}, 0},
      {{"PLAY.setColor(10,0,64,64,64,64)"}, 0},
      {{"PlayM4.setColor(10,0,64,64,64,64)"}, 0}}},
    {"Pause",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.Pause(1); },
     {{{"H264_PLAY.pause(10,1)"}, 7}, {{"PLAY.pause(10,1)"}, 0}, {{"PlayM4.pause(10,1)"}, 7}}},
    {"steps",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.StepForward() + c.StepBack(); },
     {{{"H264_PLAY.stepForward(10)", "H264_PLAY.stepBack(10)"}, 14},
      {{"PLAY.stepForward(10)", "PLAY.stepBack(10)"}, 14},
      {{"PlayM4.stepForward(10)", "PlayM4.stepBack(10)"}, 14}}},
    {"ResetAllBuffers",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.ResetAllBuffers(); },
     {{{"H264_PLAY.resetBuffer(10,3)", "H264_PLAY.resetBuffer(10,1)",
        "H264_PLAY.resetSourceBuffer(10)"},
       7},
      {{"PLAY.resetBuffer(10,3)", "PLAY.resetBuffer(10,1)", "PLAY.resetSourceBuffer(10)"}, 7},
      {{"PlayM4.resetBuffer(10,3)", "PlayM4.resetBuffer(10,1)"}, 7}}},
    {"sound on and off",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.OpenSound() * 10 + c.CloseSound(); },
     {{{"H264_PLAY.playSoundShare(10)", "H264_PLAY.stopSoundShare(10)"}, 77},
      {{"PLAY.playSoundShare(10)", "PLAY.stopSoundShare(10)"}, 77},
      {{"PlayM4.stopSoundShare(10)"}, 7}}},
    {"Capture",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.Capture("/tmp/a.bmp"); },
     {{{"H264_PLAY.catchPic(10,p)"}, 7}, {{"PLAY.catchPic(10,p)"}, 7}, {{}, 0}}},
    {"volume",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.SetVolume(300) * 10 + c.GetVolume(); },
     {{{"H264_PLAY.setVolume(10,300)", "H264_PLAY.getVolume(10)"}, 77},
      {{"PLAY.setVolume(10,300)", "PLAY.getVolume(10)"}, 77},
      {{"PlayM4.getVolume(10)"}, 7}}},
    {"data record",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return c.StartDataRecord("/tmp/r", 0) * 10 + c.StopDataRecord(); },
     {{{"H264_PLAY.startDataRecord(10,p,0)", "H264_PLAY.stopDataRecord(10)"}, 77},
      {{"PLAY.startDataRecord(10,p,0)", "PLAY.stopDataRecord(10)"}, 77},
      {{}, 0}}},
    {"display region",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) {
         // Four different edges make a swapped side visible in {1,2,3,4}. The trailing 1 is
         // expected as the last argument of the call.
         return c.SetDisplayRegion(PlayerRect{1, 2, 3, 4}, 1);
     },
     {{{"H264_PLAY.setDisplayRegion(10,0,{1,2,3,4},0,1)"}, 7}, {{}, 0}, {{}, 0}}},
    {"file-end and info-frame callbacks",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) {
         // Lambdas without a capture convert to plain function pointers and are logged as "p"; the
         // null user word is logged as 0.
         return c.SetFileEndCallBack([](int, void*) {}, nullptr) * 10 +
                c.SetInfoFrameCallBack([](int, const char*, int, void*) {}, nullptr);
     },
     {{{"H264_PLAY.setFileEndCallBack(10,p,0)", "H264_PLAY.setInfoFrameCallBack(10,p,0)"}, 77},
      {{}, 0},
      {{}, 0}}},
    {"played seconds always from H264_PLAY",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) { return static_cast<int>(c.GetPlayedSeconds()); },
     {{{"H264_PLAY.getPlayedTime(10)"}, 7},
      {{"H264_PLAY.getPlayedTime(10)"}, 7},
      {{"H264_PLAY.getPlayedTime(10)"}, 7}}},
    {"positions, buffers, speed, colour read",
     1,
     true,
     false,
     7,
     [](CDecodeSoftChannel& c) {
         // Needed for their addresses alone: the recorder writes nothing through them and they are
         // not read here.
         int b, ct, s, h;
         // Ten calls answering 7 each add up to 70, so an operation that did not pass its answer
         // on would lower the sum.
         return static_cast<int>(c.GetPlayPos()) + c.SetPlayPos(0.5f) +
                static_cast<int>(c.GetBufferValue(1) + c.GetSourceBufferRemain()) +
                c.ResetSourceBuffer() + c.RefreshPlay() + c.Fast() + c.Slow() +
                c.GetColor(&b, &ct, &s, &h) + c.CloseFile();
     },
     {{{"H264_PLAY.getPlayPos(10)", "H264_PLAY.setPlayPos(10,50)", "H264_PLAY.getBufferValue(10,1)",
        "H264_PLAY.getSourceBufferRemain(10)", "H264_PLAY.resetSourceBuffer(10)",
        "H264_PLAY.refreshPlay(10)", "H264_PLAY.fast(10)", "H264_PLAY.slow(10)",
        "H264_PLAY.getColor(10,0,p,p,p,p)", "H264_PLAY.closeFile(10)"},
       70},
      {{"PLAY.getPlayPos(10)", "PLAY.setPlayPos(10,50)", "PLAY.getBufferValue(10,1)",
        "PLAY.getSourceBufferRemain(10)", "PLAY.resetSourceBuffer(10)", "PLAY.refreshPlay(10)",
        "PLAY.fast(10)", "PLAY.slow(10)", "PLAY.getColor(10,0,p,p,p,p)", "PLAY.closeFile(10)"},
       70},
      {{"PlayM4.getPlayPos(10)", "PlayM4.setPlayPos(10,50)", "PlayM4.getBufferValue(10,1)",
        "PlayM4.getSourceBufferRemain(10)", "PlayM4.resetSourceBuffer(10)",
        "PlayM4.refreshPlay(10)", "PlayM4.fast(10)", "PlayM4.slow(10)",
        "PlayM4.getColor(10,0,p,p,p,p)", "PlayM4.closeFile(10)"},
       70}}},
};

// The text returns as 'cam:one' in the expected setOsdTex call, which ties the kept record to what
// the family is shown.
OsdTextRecord Caption() {
    OsdTextRecord r{};
    r.x = 10;
    r.y = 10;
    r.color = 255;
    std::strcpy(r.text, "cam:one");
    r.size = 10;
    r.visible = 1;
    return r;
}

// Brings a fresh channel to the state a case asks for. The text goes in before the open, because
// the open is what hands it to the family.
void Prepare(CDecodeSoftChannel& c, const Case& k, int type) {
    if (k.osd) {
        OsdTextRecord caption = Caption();
        c.SetOsd(1, &caption);
    }
    c.SetPlayWnd(kWindow);
    // The preparing open has to succeed even in a case whose own answer is 0, such as "ApplyColor
    // refused", so the case's answer is set at the very end.
    g_answer = 7;
    if (k.open) {
        Open(c, type, 0);
    } else {
        // Fixes the type without an open: a file open with a null path, whose calls are dropped.
        c.OpenFile(type, nullptr);
    }
    // Drops the calls of the preparation; what is logged from here on belongs to the operation
    // under test.
    g_calls.clear();
    g_answer = k.answer;
}

}  // namespace

TEST(DecodeDispatch, EachPlayerTypeCallsItsFamilyInOrder) {
    for (const Case& k : kCases) {
        for (int type = 0; type < 3; ++type) {
            // A new channel for each run, so that a stored colour, text or open state cannot leak
            // into the next one.
            CDecodeSoftChannel channel(k.display, kPort, RecordingFamilies());
            Prepare(channel, k, type);
            const int result = k.op(channel);
            EXPECT_EQ(g_calls, k.byType[type].calls) << k.name << ", type " << type;
            EXPECT_EQ(result, k.byType[type].result) << k.name << ", type " << type;
        }
    }
}

// Type 3 lies just past the three rows. Even the played seconds, which types 1 and 2 take from
// H264_PLAY, must not reach a family here.
TEST(DecodeDispatch, AnUnknownPlayerTypeCallsNothing) {
    for (const Case& k : kCases) {
        CDecodeSoftChannel channel(k.display, kPort, RecordingFamilies());
        Prepare(channel, k, 3);
        const int result = k.op(channel);
        EXPECT_TRUE(g_calls.empty()) << k.name;
        // True for names that begin with "CloseStream". Closing answers 1 without a family, while
        // the other operations answer 0, so renaming that case would break this test.
        const bool close = std::string(k.name).rfind("CloseStream", 0) == 0;
        EXPECT_EQ(result, close ? 1 : 0) << k.name;
    }
    CDecodeSoftChannel channel(1, kPort, RecordingFamilies());
    // The open answers 0, yet the channel counts as opened until CloseStream.
    EXPECT_EQ(channel.OpenStream(3, 0, nullptr, 0), 0);
    EXPECT_EQ(channel.IsOpened(), 1);
    EXPECT_EQ(channel.CloseStream(), 1);
    EXPECT_EQ(channel.IsOpened(), 0);
    EXPECT_TRUE(g_calls.empty());
}

// The played time of a stream: every family adds the caller's start to its played seconds;
// without a start H264_PLAY reads the shown picture's own time stamp. Too small a record is
// refused untouched.
TEST(DecodeDispatch, PlayedTimeAsLocalCalendarTime) {
    // The expected time is answer + start. In the first row that is 31536000 + 0, one year of 365
    // days; in the others it is 5 + 31536000.
    struct Case {
        int type;
        int answer;
        int64_t start;
        const char* call;
    } cases[] = {{0, 86400 * 365, 0, "H264_PLAY.getCurTimeStamp(10)"},
                 {0, 5, 86400 * 365, "H264_PLAY.getPlayedTime(10)"},
                 {1, 5, 86400 * 365, "PLAY.getPlayedTime(10)"},
                 {2, 5, 86400 * 365, "PlayM4.getPlayedTime(10)"}};
    for (const Case& c : cases) {
        CDecodeSoftChannel channel(1, kPort, RecordingFamilies());
        Open(channel, c.type, 0);
        g_answer = c.answer;
        // Filled with -1, which no field of a valid result holds, so a write by the refused call
        // would show.
        int32_t out[6] = {-1, -1, -1, -1, -1, -1};
        int size = 0;
        g_calls.clear();
        // Six 32-bit fields take 24 bytes. One byte less must be refused before any family is
        // asked, hence the empty log.
        EXPECT_EQ(channel.GetPlayedTime(out, 23, &size, c.start), 0);
        EXPECT_EQ(out[0], -1);
        EXPECT_TRUE(g_calls.empty());
        ASSERT_EQ(channel.GetPlayedTime(out, 24, &size, c.start), 1);
        EXPECT_EQ(g_calls, std::vector<std::string>{c.call});
        time_t expected = c.answer + c.start;
        struct tm local;
        // Converted with the machine's own time zone, as a fixed date would hold in some zones and
        // fail in others.
        localtime_r(&expected, &local);
        EXPECT_EQ(size, 24);
        // tm_year counts from 1900 and tm_mon from 0: a tm_year of 71 must come out as 1971, and a
        // tm_mon of 0 as 1.
        EXPECT_EQ(out[0], local.tm_year + 1900) << c.type;
        EXPECT_EQ(out[1], local.tm_mon + 1);
        EXPECT_EQ(out[2], local.tm_mday);
        EXPECT_EQ(out[5], local.tm_sec);
    }
}

// The kept on-screen text is the caller's 288 bytes and four zero bytes; disabling hides it and
// keeps it for the next enable.
TEST(DecodeDispatch, OnScreenTextCopyIsBounded) {
    CDecodeSoftChannel channel(1, kPort, RecordingFamilies());
    OsdTextRecord given;
    // Fills every byte, the end of the text and the reserved field included, so the bytes the
    // channel sets itself stand out from the copied ones.
    std::memset(&given, 0x41, sizeof given);
    ASSERT_TRUE(channel.SetOsd(1, &given));
    ASSERT_NE(channel.Osd(), nullptr);
    // Covers the fields before the text and its first 255 characters, which must arrive unchanged.
    // The character after them is the channel's terminator and is checked below.
    EXPECT_EQ(std::memcmp(channel.Osd(), &given, offsetof(OsdTextRecord, text) + 255), 0);
    EXPECT_EQ(channel.Osd()->visible, 0x41414141);
    // The caller's record held 0x41 bytes here, so the zero must come from the channel.
    EXPECT_EQ(channel.Osd()->reserved2, 0);
    EXPECT_EQ(channel.Osd()->text[255], '\0') << "the text stays terminated";
    EXPECT_TRUE(channel.SetOsd(1, nullptr));
    EXPECT_NE(channel.Osd(), nullptr) << "enabling keeps the text held";
    EXPECT_TRUE(channel.SetOsd(0, nullptr));
    ASSERT_NE(channel.Osd(), nullptr) << "hidden, the text is kept";
    EXPECT_EQ(channel.Osd()->visible, 0x41414141);
    // Disabling changes this flag and leaves the record's own visible field as it was.
    EXPECT_FALSE(channel.OsdEnabled());
}

namespace {

// What the channel registered as its display callback. The test calls it directly and so plays the
// part of the player.
PlayerDisplayCallback g_display = nullptr;
void* g_displayUser = nullptr;

// Stands in for one H264_PLAY column and keeps both the callback and the user word, since the
// callback has to be called with the word registered beside it.
int CatchDisplayCallBack(int, PlayerDisplayCallback callback, void* user) {
    g_display = callback;
    g_displayUser = user;
    return 1;
}

// Collects what the frame callback receives. OnFrame is static because a plain function pointer is
// needed; the object comes back through the user word.
struct Frames {
    int calls = 0, width = 0, height = 0;
    void* user = nullptr;
    std::vector<uint8_t> first;
    static void OnFrame(int, const unsigned char* bgr, int w, int h, void* user) {
        auto* self = static_cast<Frames*>(user);
        ++self->calls;
        self->width = w;
        self->height = h;
        self->user = user;
        // Copies the first pixel, three bytes, so nothing refers to the picture after the callback
        // returns.
        self->first.assign(bgr, bgr + 3);
    }
};

}  // namespace

// The player's decoded pictures reach the frame callback as BGR with the caller's user word;
// a picture whose size does not fit (checked in 64 bits with absolute values) converts nothing.
TEST(DecodeDispatch, DisplayCallbackChecksPictureSizes) {
    // A copy, so that replacing a column leaves the shared recording table intact for the other
    // tests.
    static PlayerFamilyTable families = RecordingFamilies();
    families.rows[kPlayerH264Play].setDisplayCallBack = &CatchDisplayCallBack;
    CDecodeSoftChannel channel(0, kPort, families);
    Frames frames;
    channel.SetFrameCallBack(&Frames::OnFrame, &frames, 100222);
    ASSERT_EQ(channel.OpenStream(kPlayerH264Play, 1, nullptr, 0), 1);
    ASSERT_NE(g_display, nullptr);
    // A 4:2:0 picture takes width * height * 3 / 2 bytes, here 3110400. Brightness 16 and, after
    // the first 2073600 bytes, colour 128 make black.
    std::vector<unsigned char> picture(1920 * 1080 * 3 / 2, 16);
    std::fill(picture.begin() + 1920 * 1080, picture.end(), 128);
    const int whole = static_cast<int>(picture.size());
    // 2 x 2 needs 6 bytes, so a size of 5 is refused; 1920 x 1082 needs 3116160, more than the
    // buffer has. 65536 x 65536 would wrap to 0 in 32 bits, 46341 x 46341 just passes the largest
    // 32-bit int, and INT32_MIN has no positive 32-bit counterpart. A negative height such as
    // -1080 counts by its absolute value.
    struct Case {
        int width, height, size;
        bool converted;
    } cases[] = {
        {2, 2, whole, true},          {1920, 1080, whole, true},
        {1920, -1080, whole, true},   {1920, 1082, whole, false},
        {65536, 65536, whole, false}, {-65536, 65536, whole, false},
        {46341, 46341, whole, false}, {2, 2, 5, false},
        {1, 4, whole, false},         {0, 0, whole, false},
        {INT32_MIN, 2, whole, false},
    };
    for (const Case& c : cases) {
        // Reset in place: the address registered as the user word stays valid.
        frames = Frames{};
        g_display(kPort, picture.data(), c.size, c.width, c.height, 0, 0, g_displayUser);
        EXPECT_EQ(frames.calls, c.converted ? 1 : 0) << c.width << " x " << c.height;
        if (c.converted) {
            EXPECT_EQ(frames.user, &frames) << "the caller's user word";
            EXPECT_EQ(frames.width, c.width);
            if (c.width == 1920) {
                EXPECT_EQ(frames.first, std::vector<uint8_t>(3, 0)) << "black picture";
            }
        }
    }
    channel.ClearFrameCallBack();
    frames = Frames{};
    // A 2 x 2 picture was converted above, so zero calls here can be put down to the cleared
    // callback and not to the size.
    g_display(kPort, picture.data(), whole, 2, 2, 0, 0, g_displayUser);
    EXPECT_EQ(frames.calls, 0) << "no callback once cleared";
}
