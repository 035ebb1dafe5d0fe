/*
 * Sendral: the client SDK's public C interface.
 *
 * Every function returns an int result code unless said otherwise: 0 (or a positive id) on
 * success, a negative P_CLIENT_ERR_* value on failure. Records that cross the interface are
 * filled into buffers the caller owns. Text is 8-bit (GB18030 bytes); the SDK does not convert it.
 *
 * Threads: exports may be called from any thread. Callbacks run on SDK threads (each callback
 * type says which); a callback must not call P_Client_ClearUp. After P_Client_ClearUp returns no
 * callback runs.
 */
#ifndef SENDRAL_PUBLIC_H
#define SENDRAL_PUBLIC_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Calling convention of every export and callback: the platform default. */
#define P_CLIENT_CALL

#ifdef __cplusplus
#define SENDRAL_EXTERN_C extern "C"
#else
#define SENDRAL_EXTERN_C extern
#endif
#define SENDRAL_API SENDRAL_EXTERN_C __attribute__((visibility("default")))

/* A native window handle (the identity of a play window); pointer-sized and opaque. */
typedef struct P_Client_WindowTag* HWND;

/* ---- result codes ---------------------------------------------------------------------- */
enum P_Client_Result {
    P_CLIENT_OK = 0,
    P_CLIENT_ERR_GENERAL = -1,
    P_CLIENT_ERR_LOGIN_TIMEOUT = -2,
    P_CLIENT_ERR_NO_SUCH_USER = -3,
    P_CLIENT_ERR_WRONG_PASSWORD = -4,
    P_CLIENT_ERR_ALREADY_LOGGED_IN = -5,
    P_CLIENT_ERR_CONNECT = -6,
    P_CLIENT_ERR_USER_DATA_TIMEOUT = -7,
    P_CLIENT_ERR_ORGANIZATION_TIMEOUT = -8,
    P_CLIENT_ERR_ORGANIZATION_PARSE = -9,
    P_CLIENT_ERR_USER_LOCKED = -10,
    P_CLIENT_ERR_INVALID_USER_ID = -11,
    P_CLIENT_ERR_LOGIN_REFUSED = -12,  /* the server refused the login (its error 428) */
    P_CLIENT_ERR_ACCOUNT_LOCKED = -13, /* the server's user check found the user locked (426) */
    /* Earlier names of -12 and -13, kept for callers built against them. */
    P_CLIENT_ERR_LOGIN_12 = P_CLIENT_ERR_LOGIN_REFUSED,
    P_CLIENT_ERR_USER_LOCKED_2 = P_CLIENT_ERR_ACCOUNT_LOCKED,
    P_CLIENT_ERR_SAVE_REFUSED = -14,
    P_CLIENT_ERR_NOT_INITIALISED = -50,
    P_CLIENT_ERR_NOT_LOGGED_IN = -51,
    P_CLIENT_ERR_BAD_ARGUMENT = -52,
    P_CLIENT_ERR_NO_SUCH_DEVICE = -53,
    /* Failures of live video, playback, talk and centre recording that a server answer or a
     * media event reports. A name ending in a number names a server error word (or a media
     * module's result word) that the SDK passes on without a meaning of its own. */
    P_CLIENT_ERR_LIVE_NO_CONNECTION = -100, /* the media server could not be reached */
    P_CLIENT_ERR_LIVE_REFUSED = -101,       /* the media server refused the stream */
    P_CLIENT_ERR_LIVE_RESULT_9 = -103,
    P_CLIENT_ERR_MEDIA_RESULT_13 = -104,
    P_CLIENT_ERR_NO_PICTURE = -105, /* no play port, or the picture could not be decoded */
    P_CLIENT_ERR_MEDIA_SERVER_LOST = -106,
    P_CLIENT_ERR_LIVE_STOP_TIMEOUT = -107,
    P_CLIENT_ERR_LIVE_MISSING = -108, /* the play, channel or device is not known */
    P_CLIENT_ERR_NOT_LIVE_WINDOW = -111,
    P_CLIENT_ERR_LIVE_STOPPED_BY_SERVER = -112,
    P_CLIENT_ERR_LIVE_NO_RIGHT = -113,
    P_CLIENT_ERR_DEVICE_OFFLINE = -114,
    P_CLIENT_ERR_DEVICE_LOGIN_FAILED = -115,
    P_CLIENT_ERR_INVALID_TIME_SPAN = -200, /* a record search whose begin is not before its end */
    P_CLIENT_ERR_INVALID_SOURCE = -201,    /* a record source other than centre (0) or device (1) */
    P_CLIENT_ERR_INVALID_RECORD_TYPE = -202, /* a record type the source does not know */
    P_CLIENT_ERR_NOT_PLAYBACK = -203,
    P_CLIENT_ERR_UNKNOWN_CHANNEL = -204,
    P_CLIENT_ERR_PLAYBACK_NO_RIGHT = -205,
    P_CLIENT_ERR_QUERY_TIMEOUT = -206,
    P_CLIENT_ERR_RECORDER_UNREACHABLE = -207, /* no connection to the recorder of the records */
    P_CLIENT_ERR_RECORD_SEARCH_FAILED = -208,
    P_CLIENT_ERR_NO_STORAGE_SERVER = -209,
    P_CLIENT_ERR_NOTHING_FOUND = -210,
    P_CLIENT_ERR_PLAYBACK_ENDED = -211, /* the server ended or lost the playback */
    P_CLIENT_ERR_LOCAL_FILE = -212,     /* a local file could not be written */
    P_CLIENT_ERR_PLAYBACK_EVENT_2 = -213,
    P_CLIENT_ERR_PLAYBACK_END_MARK = -214,
    P_CLIENT_ERR_PLAYBACK_NO_CONNECTION = -215,
    P_CLIENT_ERR_PLAYBACK_REFUSED = -216,
    P_CLIENT_ERR_PLAYBACK_RESULT_13 = -217,
    P_CLIENT_ERR_PLAYBACK_BUSY = -218,
    P_CLIENT_ERR_PLAYBACK_MISSING = -219,
    P_CLIENT_ERR_PLAYBACK_SERVER_536 = -220,
    P_CLIENT_ERR_PLAYBACK_LIMIT = -221, /* the server reached its limit */
    P_CLIENT_ERR_PLAYBACK_SERVER_535 = -222,
    P_CLIENT_ERR_PLAYBACK_SERVER_541 = -223,
    P_CLIENT_ERR_TALK_RUNNING = -300,
    P_CLIENT_ERR_TALK_DEVICE_GONE = -301,
    P_CLIENT_ERR_NO_SUCH_TALK = -302,
    P_CLIENT_ERR_TALK_NO_DEVICE = -303,
    P_CLIENT_ERR_TALK_CAPTURE_FAILED = -304,
    P_CLIENT_ERR_TALK_PLAYER_FAILED = -305,
    P_CLIENT_ERR_TALK_NO_CONNECTION = -306,
    P_CLIENT_ERR_TALK_RECORDER_UNREACHABLE = -307,
    P_CLIENT_ERR_PTZ_ARGUMENT = -400,
    P_CLIENT_ERR_CONFIG_ARGUMENT = -401,
    P_CLIENT_ERR_NO_DEVICE_SERVER = -402,
    P_CLIENT_ERR_DEVICE_TIMEOUT = -403,
    P_CLIENT_ERR_CONFIG_SIZE = -404,
    P_CLIENT_ERR_NO_CRUISE = -405,
    P_CLIENT_ERR_EMPTY_CRUISE = -406,
    P_CLIENT_ERR_SAVE_TIMEOUT = -408,
    P_CLIENT_ERR_CRUISE_REFUSED = -409,
    P_CLIENT_ERR_PRESET_REFUSED = -410,
    /* A cruise edit found the server's cruises of the camera other than the library held: the
       library now holds the server's, and the edit was not made. */
    P_CLIENT_ERR_CRUISE_CHANGED = -411,
    P_CLIENT_ERR_CENTER_RECORD_NO_CHANNEL = -500,
    P_CLIENT_ERR_CENTER_RECORD_SERVER_557 = -501,
    P_CLIENT_ERR_CENTER_RECORD_SERVER_562 = -502,
    P_CLIENT_ERR_CENTER_RECORD_LIMIT = -503,
    P_CLIENT_ERR_CENTER_RECORD_SERVER_563 = -504,
    P_CLIENT_ERR_CENTER_RECORD_SERVER_564 = -505,
    /* Errors of the platform's servers, passed on from their answers. */
    P_CLIENT_ERR_SERVER_NO_CONNECT = -601,
    P_CLIENT_ERR_SERVER_INVALID = -602,
    P_CLIENT_ERR_SERVER_NO_DOMAIN = -603,
    P_CLIENT_ERR_SERVER_NO_OBJECT = -604,
    P_CLIENT_ERR_NO_MEDIA_SERVER = -605,
    P_CLIENT_ERR_SESSION_DELETED = -606,
    P_CLIENT_ERR_SERVER_527 = -607,
    P_CLIENT_ERR_NO_DEVICE_SERVER_FREE = -701,
    P_CLIENT_ERR_GRANT_CHANGED = -702,
    P_CLIENT_ERR_GRANT_FAILED = -703,
    P_CLIENT_ERR_SERVER_541 = -704,
    P_CLIENT_ERR_SYSTEM_LIMIT = -705,
    P_CLIENT_ERR_INVALID_PROVIDER = -706,
    P_CLIENT_ERR_SERVER_544 = -707,
    P_CLIENT_ERR_NO_STORAGE_SERVER_FREE = -708,
    P_CLIENT_ERR_STOP_PENDING = -1000
};

/* Offsets added to a request's sequence number to form the ids the caller sees. */
enum P_Client_IdBase {
    P_CLIENT_LIVE_ID_BASE = 100221,
    P_CLIENT_TALK_ID_BASE = 200442,
    P_CLIENT_PLAY_ID_BASE = 300663
};

/* ---- status messages (msgType of P_Client_StatusCallBack) -------------------------------- */
enum P_Client_StatusMsg {
    P_CLIENT_STATUS_CMS_LINK = 0,         /* param 0 lost, 1 restored by re-login */
    P_CLIENT_STATUS_GRANT = 1,            /* param, text = device id, value */
    P_CLIENT_STATUS_DEVICE = 2,           /* param 1 online / 0, text = device id */
    P_CLIENT_STATUS_VIDEO_EXCEPTION = 3,  /* param event 1-5 or 0, extra = channel text */
    P_CLIENT_STATUS_RELOAD_FAILED = 4,    /* organisation could not be reloaded: restart */
    P_CLIENT_STATUS_SESSION_ENDED = 5,    /* the server ended the session */
    P_CLIENT_STATUS_DEVICES_CHANGED = 6,  /* organisation reloaded */
    P_CLIENT_STATUS_SERVER_DATA = 7,      /* data held on the server changed */
    P_CLIENT_STATUS_LIVE = 8,             /* param event, value real-play id, extra window */
    P_CLIENT_STATUS_PLAYBACK = 9,         /* param event, value play id, extra event data */
    P_CLIENT_STATUS_PLAYBACK_CLOSED = 10, /* value play id */
    P_CLIENT_STATUS_TALK = 11,            /* param result, value talk id */
    P_CLIENT_STATUS_PRESET = 12,          /* param 2 set, 3 cleared, -410 refused */
    P_CLIENT_STATUS_SNAPSHOT_EMAP = 13,   /* param 0 snapshot / 1 E-map */
    /* A password change answered after P_Client_ModifyPassword stopped waiting: param the
     * result that call would have returned (0: the server and the re-login use the new one). */
    P_CLIENT_STATUS_PASSWORD = 14,
    /* A live or playback window's local recording could not be written (a full disk, a file-size
     * limit), told at its first failed write: param P_CLIENT_ERR_LOCAL_FILE, text the recording's
     * file, extra the window. The recording writes nothing more; P_Client_StopLocalRecord ends
     * it. */
    P_CLIENT_STATUS_LOCAL_RECORD = 15
};

/* Alarm types delivered by P_Client_AlarmCallBack; any other value is passed through. */
typedef enum enum_P_Client_AlarmMsg {
    P_CLIENT_ALARM_VIDEO_LOST = 1,
    P_CLIENT_ALARM_EXTERNAL_INPUT = 2,
    P_CLIENT_ALARM_MOTION = 3,
    P_CLIENT_ALARM_VIDEO_COVER = 4,
    P_CLIENT_ALARM_DISK_FULL = 5,
    P_CLIENT_ALARM_DISK_FAULT = 6,
    P_CLIENT_ALARM_VIDEO_ANALYSIS = 7,
    P_CLIENT_ALARM_OVERSPEED = 8
} enum_P_Client_AlarmMsg;

/* ---- callback types ---------------------------------------------------------------------- */
/* Status messages. Called on the SDK's bus thread, a processor thread or its notice thread;
 * text and extra point at SDK memory valid during the call only (either may be null). */
typedef void(P_CLIENT_CALL* P_Client_StatusCallBack)(int msgType, int param, const char* text,
                                                     int reserved, int value, const void* extra,
                                                     void* user);
/* Pushed alarms, on the SDK's alarm-handler thread; deviceId valid during the call only. */
typedef void(P_CLIENT_CALL* P_Client_AlarmCallBack)(int alarmType, const char* deviceId,
                                                    int channel, int param, int reserved,
                                                    void* user);
/* Transparent serial data of a device, on the alarm-handler thread; buffers valid during the
 * call only. */
typedef void(P_CLIENT_CALL* P_Client_TransPortCallBack)(const char* deviceId, const char* data,
                                                        int length, void* user);
/* Device upload data (GPS text), on the alarm-handler thread or a playback thread; buffers valid
 * during the call only. */
typedef void(P_CLIENT_CALL* P_Client_UploadDataCallBack)(const char* deviceId, int reserved,
                                                         const char* data, int length, void* user);
/* Raw stream data of a live or played stream, on the stream's receiving thread; data valid during
 * the call only. While set, the stream is not decoded for the window. */
typedef void(P_CLIENT_CALL* P_Client_StreamDataCallBack)(int id, int kind, const char* data,
                                                         int length, void* user);
/* Decoded pictures (BGR24, rows top first) of a channel opened without display, on the player's
 * decoding thread; the picture is valid during the call only. */
typedef void(P_CLIENT_CALL* P_Client_DecodedFrameCallBack)(int reserved, const unsigned char* bgr,
                                                           int width, int height, void* channel);
/* Playback end or failure (value 0 or an error code) and download progress in percent, on the
 * SDK's bus thread. */
typedef void(P_CLIENT_CALL* P_Client_PlayProgressCallBack)(int playId, int value, void* user);

/* ---- records ----------------------------------------------------------------------------- */
/* Local calendar time. */
typedef struct P_Client_TIME {
    int year;
    int month; /* 1-12 */
    int day;
    int hour;
    int minute;
    int second;
} P_Client_TIME;

/* Live-video request of P_Client_ConnectRealPlay. */
typedef struct P_Client_RealPlayParam {
    char channelId[32];
    int streamType; /* 1 main stream */
    HWND window;    /* may be null */
    P_Client_StreamDataCallBack streamCallback;
    P_Client_DecodedFrameCallBack frameCallback;
    void* user;            /* given to both callbacks */
    unsigned char display; /* kept in the window's play record; 1 draws into the window */
} P_Client_RealPlayParam;

/* Record-query request of P_Client_QueryRecord. */
typedef struct P_Client_QueryRecordParam {
    char channelId[32];
    int source;     /* 0 centre storage, 1 device storage */
    int recordType; /* 0 or 10 all, 1-4, 5-9 picture types (device storage only) */
    char extra[32];
    P_Client_TIME start;
    P_Client_TIME end;
    int direct; /* non-zero asks for direct device access */
} P_Client_QueryRecordParam;

/* One found record file. */
typedef struct P_Client_RecordFileInfo {
    unsigned char source; /* 2 device storage, 3 centre storage */
    unsigned char kind2;
    unsigned short word2;
    P_Client_TIME start;
    P_Client_TIME end;
    char fileName[256];
    int sizeKb;
    int pass1;
    int pass2;
    char passText1[32];
    int pass3;
    char passText2[32];
    int pass4;
} P_Client_RecordFileInfo;

/* Playback-by-file request; files lists fileCount record pointers, played in order. */
typedef struct P_Client_PlaybackFileParam {
    char channelId[32];
    HWND window;
    int direct;
    P_Client_StreamDataCallBack streamCallback;
    P_Client_DecodedFrameCallBack frameCallback;
    void* user;
    int processorWord;
    const P_Client_RecordFileInfo* const* files;
    int fileCount;
    unsigned char flag;
} P_Client_PlaybackFileParam;

/* Playback-by-time request. */
typedef struct P_Client_PlaybackTimeParam {
    char channelId[32];
    HWND window;
    int source; /* 0 centre storage, 1 device storage */
    int direct;
    P_Client_TIME start;
    P_Client_TIME end;
    int recordType;
    P_Client_StreamDataCallBack streamCallback;
    P_Client_DecodedFrameCallBack frameCallback;
    void* user;
    unsigned char flag;
} P_Client_PlaybackTimeParam;

/* Download-by-file request. */
typedef struct P_Client_DownloadFileParam {
    char channelId[32];
    int direct;
    P_Client_PlayProgressCallBack callback;
    int processorWord;
    void* user;
} P_Client_DownloadFileParam;

/* Download-by-time request. */
typedef struct P_Client_DownloadTimeParam {
    char channelId[32];
    int source; /* 0 centre storage, 1 device storage */
    int direct;
    P_Client_TIME start;
    P_Client_TIME end;
    int recordType;
    P_Client_PlayProgressCallBack callback;
    int processorWord;
    void* user;
} P_Client_DownloadTimeParam;

/* On-screen text placed over a live window by the player. */
typedef struct P_CLIENT_OSD_INFO_TXT {
    int x;
    int y;
    int color;
    char text[256];
    int background;
    int fontSize;
    int reserved1;
    int reserved2;
    int visible;
} P_CLIENT_OSD_INFO_TXT;

/* One point of a GPS track (degrees; southern latitudes and western longitudes negative). */
typedef struct P_Client_GpsPoint {
    double latitude;
    double longitude;
} P_Client_GpsPoint;

/* GPS track query: P_Client_GetDeviceConfig with configuration type 11 and this record as the
 * buffer (size = sizeof(P_Client_GpsTrackQuery)). With points null the SDK stores the number of
 * points of the track in count; otherwise it fills up to count points and stores in count the
 * number it filled. */
typedef struct P_Client_GpsTrackQuery {
    P_Client_TIME begin;
    P_Client_TIME end;
    int count;
    P_Client_GpsPoint* points;
} P_Client_GpsTrackQuery;

/* One device of the logged-in user's organisation. */
typedef struct OrvDevice_Info {
    char deviceId[36]; /* at most 31 characters */
    int vendor;        /* maker code: 0 xiongmai, 2 hik, 3 weiqian, or 0-3 as given */
    int deviceType;    /* 1 IPC, 2 NVS, 3 MCD, else 0 */
    int channelCount;
    int alarmInCount;
    int alarmOutCount;
    char title[256];
    char channelIds[32][32]; /* channel id by channel index 0..31 */
    char reserved[7168];     /* not written by the SDK */
} OrvDevice_Info;

/* One camera channel. */
typedef struct OrvChannel_Info {
    char channelId[32];
    int index; /* 0-based */
    char deviceId[32];
    char title[256];
} OrvChannel_Info;

/* ---- library ----------------------------------------------------------------------------- */
SENDRAL_API int P_CLIENT_CALL P_Client_Init(P_Client_StatusCallBack callback, void* user);
SENDRAL_API int P_CLIENT_CALL P_Client_ClearUp(void);
SENDRAL_API const char* P_CLIENT_CALL P_Client_Version(void);
SENDRAL_API int P_CLIENT_CALL P_Client_SetAlarmCallBack(P_Client_AlarmCallBack callback,
                                                        void* user);
SENDRAL_API int P_CLIENT_CALL P_Client_SetTransPortCallBack(P_Client_TransPortCallBack callback,
                                                            void* user);
SENDRAL_API int P_CLIENT_CALL P_Client_SetUploadDataCallBack(P_Client_UploadDataCallBack callback,
                                                             void* user);
SENDRAL_API int P_CLIENT_CALL P_Client_SetVisitType(int visitType);
SENDRAL_API int P_CLIENT_CALL P_Client_SetMediaProtocol(int protocol);
SENDRAL_API void P_CLIENT_CALL P_Client_SetCustomerID(int id);

/* Audio a recorder sends back during a voice talk, as it arrives (one talk frame: the 8-byte
 * talk header and its encoded payload), on the talk's receiving thread; data valid during the
 * call only. After P_Client_StopTalk's stop has been carried out, no call follows. */
typedef void(P_CLIENT_CALL* P_Client_TalkAudioCallBack)(const char* data, int length, void* user);

/* ---- login and organisation ---------------------------------------------------------------- */
/* A port outside 1..65535 is refused with P_CLIENT_ERR_BAD_ARGUMENT before anything is sent; a
 * session that runs goes on then. */
SENDRAL_API int P_CLIENT_CALL P_Client_LoginServer(const char* server, int port, const char* user,
                                                   const char* password, int timeoutMs);
/* The length of the organisation text P_Client_GetDevices prints now (a buffer of this + 1
 * holds it, unless the organisation changes in between), or a negative code. */
SENDRAL_API int P_CLIENT_CALL P_Client_GetDevicesLen(void);
SENDRAL_API int P_CLIENT_CALL P_Client_GetDevices(char* buffer, int size);
SENDRAL_API int P_CLIENT_CALL P_Client_GetDeviceCount(int* count);
/* *count: on entry the number of elements list holds; on return the number filled. */
SENDRAL_API int P_CLIENT_CALL P_Client_GetDeviceList(OrvDevice_Info* list, int* count);
SENDRAL_API int P_CLIENT_CALL P_Client_GetChannelInfo(const char* channelId, OrvChannel_Info* info);
SENDRAL_API int P_CLIENT_CALL P_Client_GetDeviceStatus(const char* deviceId);

/* ---- live video, talk, centre recording ---------------------------------------------------- */
/* The longest local file path (in bytes, without the terminating zero) that snapshots, local
 * recordings and downloads take; a longer one is refused, never cut. */
enum { P_CLIENT_LOCAL_PATH_BYTES = 255 };
SENDRAL_API int P_CLIENT_CALL P_Client_ConnectRealPlay(const P_Client_RealPlayParam* request);
SENDRAL_API int P_CLIENT_CALL P_Client_StopRealPlay(HWND window, bool wait);
SENDRAL_API int P_CLIENT_CALL P_Client_StopRealPlayByID(int realPlayId, bool wait);
SENDRAL_API int P_CLIENT_CALL P_Client_Capture(HWND window, const char* path);
SENDRAL_API int P_CLIENT_CALL P_Client_OpenSound(HWND window);
SENDRAL_API int P_CLIENT_CALL P_Client_CloseSound(HWND window);
SENDRAL_API int P_CLIENT_CALL P_Client_StartLocalRecord(HWND window, const char* path);
SENDRAL_API int P_CLIENT_CALL P_Client_StopLocalRecord(HWND window);
SENDRAL_API int P_CLIENT_CALL P_Client_AdjustColor(HWND window, int brightness, int contrast,
                                                   int saturation, int hue);
SENDRAL_API int P_CLIENT_CALL P_Client_GetColor(HWND window, int* brightness, int* contrast,
                                                int* saturation, int* hue);
SENDRAL_API int P_CLIENT_CALL P_Client_SetFluency(HWND window, int fluency);
SENDRAL_API int P_CLIENT_CALL P_Client_SelectedRangeVideo(HWND window, int x1, int y1, int x2,
                                                          int y2, int width, int height, int flag);
SENDRAL_API int P_CLIENT_CALL P_Clinet_SetOSDEnalble(HWND window, bool enable);
SENDRAL_API int P_CLIENT_CALL P_Client_SetOSDText(HWND window, const P_CLIENT_OSD_INFO_TXT* text);
SENDRAL_API int P_CLIENT_CALL P_Client_ClearOSDText(HWND window);
SENDRAL_API int P_CLIENT_CALL P_Client_SetVolume(HWND window, int volume);
SENDRAL_API int P_CLIENT_CALL P_Client_GetVolume(HWND window, int* volume);
/* By-id volume: accepted and ignored (0; the output is untouched). */
SENDRAL_API int P_CLIENT_CALL P_Client_SetVolumeByID(int playId, int volume);
SENDRAL_API int P_CLIENT_CALL P_Client_GetVolumeByID(int playId, int* volume);
SENDRAL_API int P_CLIENT_CALL P_Client_GetDeviceUploadData(HWND window, char* buffer, int size);
/* callback (may be null) receives the recorder's audio while the talk runs. */
SENDRAL_API int P_CLIENT_CALL P_Client_StartTalk(const char* deviceId,
                                                 P_Client_TalkAudioCallBack callback, void* user);
SENDRAL_API int P_CLIENT_CALL P_Client_StopTalk(int talkId);
SENDRAL_API int P_CLIENT_CALL P_Client_StartCenterRecord(const char* channelId);
SENDRAL_API int P_CLIENT_CALL P_Client_StopCenterRecord(const char* channelId);

/* ---- record query, playback, download ------------------------------------------------------ */
SENDRAL_API int P_CLIENT_CALL P_Client_QueryRecord(const P_Client_QueryRecordParam* request);
SENDRAL_API int P_CLIENT_CALL P_Client_GetNextRecord(int queryId, P_Client_RecordFileInfo* out);
SENDRAL_API int P_CLIENT_CALL P_Client_CloseQueryRecord(int queryId);
SENDRAL_API int P_CLIENT_CALL P_Client_PlaybackByFile(const P_Client_PlaybackFileParam* request,
                                                      P_Client_PlayProgressCallBack callback,
                                                      void* user);
SENDRAL_API int P_CLIENT_CALL P_Client_PlaybackByTime(const P_Client_PlaybackTimeParam* request,
                                                      P_Client_PlayProgressCallBack callback,
                                                      void* user);
SENDRAL_API int P_CLIENT_CALL P_Client_DownLoadByFile(const P_Client_DownloadFileParam* request,
                                                      const char* path,
                                                      const P_Client_RecordFileInfo* file);
SENDRAL_API int P_CLIENT_CALL P_Client_DownLoadByTime(const P_Client_DownloadTimeParam* request,
                                                      const char* path, const char* text);
SENDRAL_API int P_CLIENT_CALL P_Client_StopPlaybackByFile(HWND window);
SENDRAL_API int P_CLIENT_CALL P_Client_StopPlaybackByFileByID(int playId);
SENDRAL_API int P_CLIENT_CALL P_Client_StopPlaybackByTime(HWND window);
SENDRAL_API int P_CLIENT_CALL P_Client_StopPlaybackByTimeByID(int playId);
SENDRAL_API int P_CLIENT_CALL P_Client_StopDownloadByFile(int playId);
SENDRAL_API int P_CLIENT_CALL P_Client_StopDownloadByTime(int playId, int kind);
SENDRAL_API int P_CLIENT_CALL P_Client_SetPlayTimePos(HWND window, int offsetSeconds);
SENDRAL_API int P_CLIENT_CALL P_Client_SetPlayTimePosByID(int playId, int offsetSeconds);
SENDRAL_API int P_CLIENT_CALL P_Client_PlaybackControl(HWND window, int code);
SENDRAL_API int P_CLIENT_CALL P_Client_PlaybackControlByID(int playId, int code);
SENDRAL_API int P_CLIENT_CALL P_Client_GetPlayCurTime(HWND window, P_Client_TIME* out);
SENDRAL_API int P_CLIENT_CALL P_Client_GetPlayCurTimeByID(int playId, P_Client_TIME* out);

/* ---- PTZ ------------------------------------------------------------------------------------ */
/* The highest preset a cruise point may name (presets 1 to this). */
#define P_CLIENT_CRUISE_PRESET_MAX 128
SENDRAL_API int P_CLIENT_CALL P_Client_PTZControl(const char* channelId, int command, int p1,
                                                  int p2, int p3, bool stop);
SENDRAL_API int P_CLIENT_CALL P_Client_GetPrePonitData(const char* channelId, int* out);
SENDRAL_API int P_CLIENT_CALL P_Client_GetPTZTourData(const char* channelId, char* buffer);

/* ---- device data, transparent channel, password, fences, E-map ------------------------------- */
SENDRAL_API int P_CLIENT_CALL P_Client_GetDataInfo(int type, char* buffer, int size);
/* Type 1 takes at most 1048576 bytes: a longer text is refused with -52, sent nowhere and not
 * kept (the server would otherwise receive an empty block in its place). */
SENDRAL_API int P_CLIENT_CALL P_Client_SaveDataInfo(int type, const char* text, int length);
/* Reads block `type` from the server again (1 the user's data block, 3 to 6 the server documents;
 * the picture-map document comes through P_Client_UpdateEmapInfo) and makes what the server holds
 * the copy that P_Client_GetDataInfo returns. Returns that copy's length, 0 when the server holds
 * no such document (the copy is then dropped); -50, -51, -52 for another type; -206 when the
 * server did not answer within timeoutMs, -1 when it refused the read (the copy then stays as it
 * was). The calling thread blocks for the wait. */
SENDRAL_API int P_CLIENT_CALL P_Client_ReloadDataInfo(int type, unsigned long timeoutMs);
/* data is read only: the SDK rewrites its own copy where a type needs it. */
SENDRAL_API int P_CLIENT_CALL P_Client_SetDeviceConfig(int configType, const char* deviceId,
                                                       int channel, const void* data, int length);
SENDRAL_API int P_CLIENT_CALL P_Client_GetDeviceConfig(int configType, const char* deviceId,
                                                       int channel, void* buffer, int size,
                                                       unsigned int* outLength);
SENDRAL_API int P_CLIENT_CALL P_Client_OpenTransport(const char* deviceId, int mode, int baud,
                                                     int dataBits, int stopBits, int parity);
SENDRAL_API int P_CLIENT_CALL P_Client_CloseTransport(const char* deviceId, int mode);
SENDRAL_API int P_CLIENT_CALL P_Client_WriteTransportData(const char* deviceId, int mode,
                                                          const char* data, int length);
SENDRAL_API int P_CLIENT_CALL P_Client_SetDeviceUploadData(const char* deviceId, int flag);
/* Waits as long as a data-block save for the server's answer; an answer that comes later is
 * told by status message 14. */
SENDRAL_API int P_CLIENT_CALL P_Client_ModifyPassword(const char* oldPassword,
                                                      const char* newPassword);
SENDRAL_API int P_CLIENT_CALL P_Client_GetFenceList(char* const buffer, int* const count,
                                                    unsigned long timeoutMs);
SENDRAL_API int P_CLIENT_CALL P_Client_GetFence(int fenceId, char* const buffer, int* const length,
                                                unsigned long timeoutMs);
SENDRAL_API int P_CLIENT_CALL P_Client_ModifyFence(unsigned int* fenceId, const char* name,
                                                   const char* geometry, int geometryLength,
                                                   int fenceType, unsigned long timeoutMs);
SENDRAL_API int P_CLIENT_CALL P_Client_GetFenceInfo(int fenceId, char* const buffer,
                                                    int* const length, unsigned long timeoutMs);
SENDRAL_API int P_CLIENT_CALL P_Client_SetFenceInfo(int fenceId, const char* record, int length,
                                                    unsigned long timeoutMs);
SENDRAL_API int P_CLIENT_CALL P_Client_UpdateEmapInfo(void);

/* ---- AMR-NB encoder (8 kHz, 160-sample frames) ---------------------------------------------- */
/* Opens an encoder state into *state (null on failure); dtx 1 enables discontinuous transmission.
 * 0 on success, -1 on failure. */
SENDRAL_API int P_CLIENT_CALL AMR_Encode_Init(void** state, int dtx);
/* Encodes one frame of 160 16-bit samples at mode 0-7 (4.75 to 12.2 kbps) into out (at least 32
 * bytes). Format 0 writes the storage frame with its header byte. Returns the byte count, or a
 * value not above 0 on failure. */
SENDRAL_API int P_CLIENT_CALL AMR_Encode_Frame(void* state, const short* pcm, unsigned char* out,
                                               int mode, int format);
/* Closes a state opened by AMR_Encode_Init; 0, or -1 for a null state. */
SENDRAL_API int P_CLIENT_CALL AMR_Encode_Exit(void* state);

#endif /* SENDRAL_PUBLIC_H */
