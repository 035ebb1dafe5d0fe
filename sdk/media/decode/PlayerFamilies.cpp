// The rows of the player family table, one per family, filled with that family's functions.

#include "sdk/media/decode/PlayerFamilies.h"

namespace {

// Columns whose function has the same name in every family that has it.
#define SENDRAL_FAMILY_COMMON(f, P)                     \
    f.setStreamOpenMode = P##SetStreamOpenMode;         \
    f.openStream = P##OpenStream;                       \
    f.closeStream = P##CloseStream;                     \
    f.openFile = P##OpenFile;                           \
    f.closeFile = P##CloseFile;                         \
    f.play = P##Play;                                   \
    f.stop = P##Stop;                                   \
    f.inputData = P##InputData;                         \
    f.fast = P##Fast;                                   \
    f.slow = P##Slow;                                   \
    f.pause = P##Pause;                                 \
    f.setPlayPos = P##SetPlayPos;                       \
    f.getPlayPos = P##GetPlayPos;                       \
    f.getBufferValue = P##GetBufferValue;               \
    f.getSourceBufferRemain = P##GetSourceBufferRemain; \
    f.resetSourceBuffer = P##ResetSourceBuffer;         \
    f.resetBuffer = P##ResetBuffer;                     \
    f.refreshPlay = P##RefreshPlay;                     \
    f.stopSoundShare = P##StopSoundShare;               \
    f.setColor = P##SetColor;                           \
    f.getColor = P##GetColor;                           \
    f.getPlayedTime = P##GetPlayedTime;                 \
    f.getVolume = P##GetVolume

// Builds the fullest of the three rows: the shared macro and the lines after it together give a
// value to each function column of PlayerFamily. EnginePlayerFamilies calls it once and copies the
// result into slot 0.
PlayerFamily H264PlayRow() {
    // The empty braces set the pointers to null and the flags to false. A column that a row
    // builder doesn't assign therefore reads as "the family lacks this" rather than as garbage, so
    // the braces must stay.
    PlayerFamily f{};
    f.name = "H264_PLAY";
    f.openOrder = StreamOpenOrder::kModeThenOpen;
    f.resetAllResetsSource = true;
    f.playedTimeFromStamp = true;
    SENDRAL_FAMILY_COMMON(f, H264_PLAY_);
    f.setFileRefCallBack = H264_PLAY_SetFileRefCallBack;
    f.stepForward = H264_PLAY_NextFrame;
    f.stepBack = H264_PLAY_PrevFrame;
    f.playSoundShare = H264_PLAY_PlaySoundShare;
    // H264_PLAY_CatchPic takes a third argument that the column has no room for, so the lambda
    // supplies 0. It must stay without captures, because a capturing lambda doesn't convert to a
    // plain function pointer.
    f.catchPic = [](int port, const char* path) { return H264_PLAY_CatchPic(port, path, 0); };
    f.getCurTimeStamp = H264_PLAY_GetCurTimeStamp;
    f.setVolume = H264_PLAY_SetVolume;
    f.startDataRecord = H264_PLAY_StartDataRecord;
    f.stopDataRecord = H264_PLAY_StopDataRecord;
    f.setFileEndCallBack = H264_PLAY_SetFileEndCallBack;
    f.setDisplayRegion = H264_PLAY_SetDisplayRegion;
    f.setInfoFrameCallBack = H264_PLAY_SetInfoFrameCallBack;
    f.setDisplayCallBack = H264_PLAY_SetDisplayCallBack;
    f.setOsdTex = H264_PLAY_SetOsdTex;
    f.deleteOsdTex = H264_PLAY_DeleteOsdTex;
    f.getLastError = H264_PLAY_GetLastError;
    f.setRecordErrorCallBack = H264_PLAY_SetRecordErrorCallBack;
    return f;
}

// The columns from getCurTimeStamp to setRecordErrorCallBack that H264PlayRow adds beyond volume
// and recording stay null here, for instance setOsdTex and getLastError. Since playedTimeFromStamp
// stays false, the null getCurTimeStamp isn't needed for played time.
PlayerFamily PlayRow() {
    PlayerFamily f{};
    f.name = "PLAY";
    f.openOrder = StreamOpenOrder::kModeThenOpen;
    f.pauseAnswersZero = true;
    f.resetAllResetsSource = true;
    SENDRAL_FAMILY_COMMON(f, PLAY_);
    // The family's own name for this function ends in Ex, which is why the column is set here and
    // not through the macro.
    f.setFileRefCallBack = PLAY_SetFileRefCallBackEx;
    f.stepForward = PLAY_OneByOne;
    f.stepBack = PLAY_OneByOneBack;
    f.playSoundShare = PLAY_PlaySoundShare;
    f.catchPic = PLAY_CatchPic;
    f.setVolume = PLAY_SetVolume;
    f.startDataRecord = PLAY_StartDataRecord;
    f.stopDataRecord = PLAY_StopDataRecord;
    return f;
}

// The sparsest row, with the three behaviour flags left false. It can read the volume but not set
// it, and has stopSoundShare without playSoundShare, so a caller must test each column by itself
// and not infer one from its partner.
PlayerFamily PlayM4Row() {
    PlayerFamily f{};
    f.name = "PlayM4";
    f.openOrder = StreamOpenOrder::kOpenWithHeaderThenMode;
    SENDRAL_FAMILY_COMMON(f, PlayM4_);
    f.setFileRefCallBack = PlayM4_SetFileRefCallBack;
    f.stepForward = PlayM4_OneByOne;
    f.stepBack = PlayM4_OneByOneBack;
    return f;
}

#undef SENDRAL_FAMILY_COMMON

}  // namespace

const PlayerFamilyTable& EnginePlayerFamilies() {
    // The order of the initialisers is the lookup key: Find uses the player type as an index, so
    // H264 must stay at 0, PLAY at 1 and PlayM4 at 2. The local static is built on the first call,
    // and the language guarantees that concurrent first calls build it once.
    static const PlayerFamilyTable table{{H264PlayRow(), PlayRow(), PlayM4Row()}};
    return table;
}
