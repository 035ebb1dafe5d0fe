#pragma once
// The three player function families as rows of one table, so that a decode channel calls the
// family of its player type through named columns instead of three hand-written branches.

#include <cstdint>

#include "platform/players/PlayerApi.h"

// Player type of a stream: which family serves it. Any other value selects no family.
enum PlayerType : int32_t {
    kPlayerH264Play = 0,  // H264_PLAY_*
    kPlayerPlay = 1,      // PLAY_*
    kPlayerPlayM4 = 2,    // PlayM4_*
    kPlayerTypeCount = 3,
};

// How a family's stream is opened.
enum class StreamOpenOrder {
    kModeThenOpen,            // SetStreamOpenMode, then OpenStream without a header
    kOpenWithHeaderThenMode,  // OpenStream with the caller's header; on success SetStreamOpenMode
};

// One family. A null column is an operation the family lacks: the channel answers 0 for it and
// calls nothing. Columns that only one family has are null in the other rows.
struct PlayerFamily {
    const char* name;
    StreamOpenOrder openOrder;
    // Pause answers 0 whatever the player said.
    bool pauseAnswersZero;
    // ResetAllBuffers ends with a source-buffer reset.
    bool resetAllResetsSource;
    // Without a caller's start, played time comes from the picture's time stamp (the stream's
    // own time); with one, from the played seconds plus that start, as for the other families.
    bool playedTimeFromStamp;

    int (*setStreamOpenMode)(int port, int mode);
    int (*openStream)(int port, const unsigned char* header, int length, int bufferSize);
    int (*closeStream)(int port);
    int (*setFileRefCallBack)(int port, PlayerFileRefCallback callback, void* user);
    int (*openFile)(int port, const char* path);
    int (*closeFile)(int port);
    int (*play)(int port, void* window);
    int (*stop)(int port);
    int (*inputData)(int port, const unsigned char* data, int length);
    int (*fast)(int port);
    int (*slow)(int port);
    int (*pause)(int port, int pause);
    int (*setPlayPos)(int port, float position);
    float (*getPlayPos)(int port);
    int (*stepForward)(int port);
    int (*stepBack)(int port);
    unsigned int (*getBufferValue)(int port, int kind);
    unsigned int (*getSourceBufferRemain)(int port);
    int (*resetSourceBuffer)(int port);
    int (*resetBuffer)(int port, int kind);
    int (*refreshPlay)(int port);
    int (*playSoundShare)(int port);
    int (*stopSoundShare)(int port);
    int (*catchPic)(int port, const char* path);
    int (*setColor)(int port, int region, int brightness, int contrast, int saturation, int hue);
    int (*getColor)(int port, int region, int* brightness, int* contrast, int* saturation,
                    int* hue);
    unsigned int (*getPlayedTime)(int port);
    unsigned int (*getCurTimeStamp)(int port);
    unsigned short (*getVolume)(int port);
    int (*setVolume)(int port, unsigned short volume);
    int (*startDataRecord)(int port, const char* path, int kind);
    int (*stopDataRecord)(int port);
    int (*setFileEndCallBack)(int port, PlayerFileEndCallback callback, void* user);
    int (*setDisplayRegion)(int port, int region, const PlayerRect* rect, void* window, int enable);
    int (*setInfoFrameCallBack)(int port, PlayerInfoFrameCallback callback, void* user);
    int (*setDisplayCallBack)(int port, PlayerDisplayCallback callback, void* user);
    int (*setOsdTex)(int port, const PlayerOsdText* text);
    int (*deleteOsdTex)(int port, int handle);
    unsigned int (*getLastError)(int port);
    int (*setRecordErrorCallBack)(int port, PlayerRecordErrorCallback callback, void* user);
};

// The families by player type.
struct PlayerFamilyTable {
    PlayerFamily rows[kPlayerTypeCount];
    // The row of a player type, or null for a type outside 0..2.
    const PlayerFamily* Find(int type) const {
        return type >= 0 && type < kPlayerTypeCount ? &rows[type] : nullptr;
    }
};

// The families of the player engine (platform/players).
const PlayerFamilyTable& EnginePlayerFamilies();
