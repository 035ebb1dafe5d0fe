// Recorder network library: the client side of direct recorder access.
//
// The SDK's direct device access (CDeviceVisitorMgr, CDHDeviceVisitor) logs in to a recorder
// through these functions and runs live video, record search, playback, download, PTZ, voice talk
// and the transparent serial channel over that login. The library speaks the small TCP protocol
// described in platform/netdev/NetDevProtocol.h to the recorder (tools/platform-sim/recorder is
// the simulated one).
//
// Life cycle: NetDev_Init once, then any number of logins, then NetDev_Cleanup. Every function
// other than NetDev_Init fails (false, 0 or a negative handle) before NetDev_Init and after
// NetDev_Cleanup.
//
// Threads and callbacks
// - Each login owns one TCP connection and two threads of the library: a socket thread that
//   reads the recorder's messages and hands answers to the waiting callers, and a callback thread
//   on which every callback of that login runs (stream data, positions, voice, serial data and
//   the disconnect callback of that login), one at a time, in the order the recorder sent them.
//   A callback may call any function of this library, including ones that wait for the
//   recorder's answer (pausing its own play, for example). A callback that blocks holds back the
//   other callbacks of its login; while more than 8 MiB wait for the callback thread, the socket
//   thread stops reading and TCP slows the recorder down.
// - Buffers handed to a callback belong to the library and are valid during the call only.
// - After a stop function returns (NetDev_StopPlay, NetDev_StopDownload, NetDev_StopLive,
//   NetDev_RemoveLiveDataCallback, NetDev_StopVoice, NetDev_CloseSerial), no callback of that
//   stream or serial port runs any more; after NetDev_Logout returns, no callback of that login
//   runs any more; after NetDev_Cleanup returns, no callback at all. A stop waits for a callback
//   of that stream that is running at that moment, so it must not be called while holding a lock
//   that such a callback takes. Called on the login's own callback thread, it does not wait (the
//   running callback is the caller).
// - The recorder answers an opening request before it sends the stream's first byte, and the
//   first callback of a stream comes after the answer: a caller that enters the new handle in its
//   own table under a lock held across the opening call, and looks the handle up under the same
//   lock in its callbacks, loses no data. Data of a stream that is stopped, or that arrives
//   between a seek and its answer, is dropped inside the library.
//
// Which operation of the SDK's direct device access calls what:
//   manager start / stop        NetDev_Init + NetDev_SetConnectTime / NetDev_Cleanup
//   Login / Logout              NetDev_Login / NetDev_Logout
//   FindFile                    NetDev_FindFile
//   PlayBackByName              NetDev_PlayByName
//   PlayBackByTime              NetDev_PlayByTime (fileType 0, empty fileName)
//   DownloadByName              NetDev_DownloadByName (the library writes the file)
//   StopPlayBack / StopDownload NetDev_StopPlay / NetDev_StopDownload
//   PausePlayBack, SeekPlayBack, ControlPlayBack   NetDev_PlayControl
//   RealPlay                    NetDev_StartLive (with the data callback and its record)
//   StopRealPlay                NetDev_RemoveLiveDataCallback, then NetDev_StopLive
//   PauseRealPlay               NetDev_PauseLive
//   StartVoice / SendVoice / StopVoice   NetDev_StartVoice / NetDev_SendVoice / NetDev_StopVoice
//   PTZControl / PTZControlEx   NetDev_PtzControl / NetDev_PtzControlEx
//   OpenSerial / CloseSerial / WriteSerial   NetDev_OpenSerial / NetDev_CloseSerial /
//                                            NetDev_WriteSerial
//
// Handles: login handles and stream handles are positive and below 2^31; 0 (or a negative value
// where noted) means failure. Stream handles are unique within the process, so one stream table
// can hold the streams of every login.
//
// Errors: a function that fails sets the calling thread's last error (NetDev_GetLastError).
//
// Units: file sizes and stream positions are kilobytes (1024 bytes, rounded up); times that the
// recorder reports or is asked for are its local wall-clock time (NetDevTime); seeking a play by
// time takes seconds since 1970, which the library turns into local time with localtime_r.
#pragma once

#include <cstdint>

// ---- errors ---------------------------------------------------------------------------------

// Login error words: *error of NetDev_Login and the last error after a failed login.
enum NetDevLoginError {
    NETDEV_LOGIN_BAD_PASSWORD = 1,  // the password does not match the user
    NETDEV_LOGIN_NO_USER = 2,       // the recorder has no such user
    NETDEV_LOGIN_TIMEOUT = 3,       // connected, but the recorder did not answer in time
    NETDEV_LOGIN_ALREADY = 4,       // the user is already logged in and may not log in twice
    NETDEV_LOGIN_LOCKED = 5,        // the user is locked after too many failures
    NETDEV_LOGIN_BLOCKED = 6,       // the client address is on the recorder's block list
    NETDEV_LOGIN_BUSY = 7,          // the recorder has no free connection
    NETDEV_LOGIN_PROTOCOL = 8,      // the peer answered something that is not this protocol
    NETDEV_LOGIN_CONNECT = 9,       // no TCP connection within the connect time and attempts
};

// Other last-error values.
enum NetDevError {
    NETDEV_OK = 0,
    NETDEV_ERR_NOT_INIT = -10001,      // NetDev_Init not called, or after NetDev_Cleanup
    NETDEV_ERR_BAD_HANDLE = -10002,    // no such login or stream
    NETDEV_ERR_BAD_ARGUMENT = -10003,  // null pointer, negative size, text too long
    NETDEV_ERR_DISCONNECTED = -10004,  // the login's connection is gone
    NETDEV_ERR_TIMEOUT = -10005,       // the recorder did not answer within the wait time
    NETDEV_ERR_REFUSED = -10006,       // the recorder answered with a failure
    NETDEV_ERR_LOCAL_FILE = -10007,    // the download's local file cannot be created
};

// ---- records --------------------------------------------------------------------------------

// A local wall-clock time of the recorder. weekday (0 = Sunday) and isDst are filled in records
// that the library returns (isDst -1: the recorder does not say, let mktime decide) and ignored
// in records that the caller passes.
struct NetDevTime {
    int year;   // four digits
    int month;  // 1..12
    int day;    // 1..31
    int hour;
    int minute;
    int second;
    int weekday;
    int isDst;
};

// File types of a search: a recording or picture of one kind, or all of them.
enum NetDevFileType {
    NETDEV_FILE_ALL_RECORDINGS = 0,  // matches kinds 1..4
    NETDEV_FILE_REGULAR = 1,
    NETDEV_FILE_ALARM = 2,
    NETDEV_FILE_MOTION = 3,
    NETDEV_FILE_MANUAL = 4,
    NETDEV_FILE_ALL_PICTURES = 10,  // matches kinds 11..14
    NETDEV_FILE_PICTURE_REGULAR = 11,
    NETDEV_FILE_PICTURE_ALARM = 12,
    NETDEV_FILE_PICTURE_MOTION = 13,
    NETDEV_FILE_PICTURE_MANUAL = 14,
};

// One file on the recorder, as NetDev_FindFile returns it and NetDev_PlayByName and
// NetDev_DownloadByName take it (they use channel and fileName; the rest is information).
struct NetDevFileInfo {
    int channel;  // 0-based
    int sizeKB;   // file size in kilobytes
    char fileName[108];
    NetDevTime begin;
    NetDevTime end;
};

// What NetDev_FindFile and NetDev_PlayByTime look for: files of one channel and file type that
// overlap [begin, end]; NetDev_FindFile also keeps only names containing fileName when it is not
// empty. NetDev_PlayByTime ignores fileName.
struct NetDevFindCondition {
    int channel;
    int fileType;  // NetDevFileType
    NetDevTime begin;
    NetDevTime end;
    char fileName[32];
};

// What NetDev_Login learns about the recorder.
struct NetDevDeviceInfo {
    int channelCount;
    char serialNumber[64];
    char model[64];
};

// A live stream request: channel 0-based, streamKind 0 main stream, 1 sub stream.
struct NetDevLiveInfo {
    int channel;
    int streamKind;
};

// The transparent serial port to open: kind 0 the RS-232 port, 1 the RS-485 port.
struct NetDevSerialInfo {
    int kind;
    int baudRate;
    int dataBits;
    int parity;  // 0 none, 1 odd, 2 even
    int stopBits;
};

// Data types of a data callback.
enum NetDevDataType {
    NETDEV_DATA_STREAM = 0,  // stream bytes (MPEG program stream)
    NETDEV_DATA_HEADER = 1,  // a stream header that the recorder sends before the stream bytes
};

// Codes of NetDev_PlayControl.
enum NetDevPlayControl {
    NETDEV_PLAY_PAUSE = 0,     // value ignored
    NETDEV_PLAY_CONTINUE = 1,  // value ignored
    NETDEV_PLAY_SEEK = 2,      // play by name: value = kilobyte offset; play by time: seconds
                               // since 1970 (local time through localtime_r)
    NETDEV_PLAY_FASTER = 3,    // value = new speed step 0..3 (0 normal; step n sends 2^n times
                               // as fast)
    NETDEV_PLAY_SLOWER = 4,    // value = new speed step -3..0 (step -n sends 2^n times slower)
};

// Position callback `done` values besides a kilobyte count.
enum NetDevPositionEnd {
    NETDEV_POS_END = -1,     // the whole stream was delivered (a download's file is closed)
    NETDEV_POS_FAILED = -2,  // the stream broke off: the recorder failed, or writing the download
                             // file failed (the file is closed and incomplete)
};

// ---- callbacks ------------------------------------------------------------------------------
// All run on the login's reader thread (see above).

// The connection of `login` dropped without NetDev_Logout (recorder closed it, network error, or a
// frame that is not this protocol). The login stays known, its streams stay open but silent, and
// calls on it fail with NETDEV_ERR_DISCONNECTED until NetDev_Logout. It runs once per login and
// may call NetDev_Logout(login) and the stop functions.
typedef void (*NetDevDisconnectCallback)(long login, const char* address, long port, void* user);

// Stream bytes of a play, a time play, or a live stream. `type` is a NetDevDataType. The result
// is not examined by the library.
typedef int (*NetDevDataCallback)(long stream, int type, const unsigned char* data, int length,
                                  void* user);

// Progress of a play or download: totalKB is the size of what is sent (for a play by time, of all
// files in the range), doneKB what has been sent so far, or a NetDevPositionEnd value at the end.
typedef void (*NetDevPositionCallback)(long stream, long totalKB, long doneKB, void* user);

// Audio that the recorder sends during a talk; `type` is 0.
typedef void (*NetDevVoiceCallback)(long voice, const unsigned char* data, int length, int type,
                                    void* user);

// Bytes that arrived on a transparent serial port of `login`; `kind` as in NetDevSerialInfo.
typedef void (*NetDevSerialCallback)(long login, int kind, const unsigned char* data, int length,
                                     void* user);

// ---- functions ------------------------------------------------------------------------------

// Starts the library. `onDisconnect` (may be null) is called with `user` when a login's
// connection drops. A second call while started only replaces the callback. True on success.
bool NetDev_Init(NetDevDisconnectCallback onDisconnect, void* user);

// Logs out every login, waits for running callbacks and ends every library thread. Must not be
// called from a callback (it then fails and does nothing).
void NetDev_Cleanup();

// Connect time-out per attempt and number of attempts of NetDev_Login (defaults 5000 ms and 3).
// The same time-out bounds the wait for every answer of the recorder except NetDev_FindFile's,
// which has its own.
void NetDev_SetConnectTime(long waitMs, long attempts);

// The last error of the calling thread (NetDevError or NetDevLoginError).
int NetDev_GetLastError();

// Connects to the recorder at address (numeric or host name) and port and logs in. Returns the
// login handle, or 0 with *error (and the last error) set to a NetDevLoginError. `info` and
// `error` may be null.
long NetDev_Login(const char* address, uint16_t port, const char* user, const char* password,
                  NetDevDeviceInfo* info, int* error);

// Logs out and closes the connection; every stream of the login is gone. False for an unknown
// handle. Also the way to release a login whose connection dropped.
bool NetDev_Logout(long login);

// Searches the recorder's files. Writes at most maxFiles records to files and their number to
// *count; waits at most waitMs for the answer (NETDEV_ERR_TIMEOUT when it does not come).
bool NetDev_FindFile(long login, const NetDevFindCondition* condition, NetDevFileInfo* files,
                     int maxFiles, int* count, int waitMs);

// Plays one file (channel and fileName of `file`), paced like live video. Data goes to onData,
// progress to onPosition (may be null), both with `user`. Returns the stream handle, 0 on failure.
long NetDev_PlayByName(long login, const NetDevFileInfo* file, NetDevDataCallback onData,
                       NetDevPositionCallback onPosition, void* user);

// Plays the files of condition->channel and condition->fileType that overlap [begin, end], in
// time order, starting at begin. Separate user words for the two callbacks.
long NetDev_PlayByTime(long login, const NetDevFindCondition* condition, NetDevDataCallback onData,
                       void* dataUser, NetDevPositionCallback onPosition, void* positionUser);

// Downloads one file as fast as the connection allows and writes it to localPath (created or
// truncated, never through a symbolic link). onPosition (may be null) reports progress and then
// NETDEV_POS_END after the file is complete and closed, or NETDEV_POS_FAILED. onData (may be null)
// receives the same bytes as they are written.
long NetDev_DownloadByName(long login, const NetDevFileInfo* file, const char* localPath,
                           NetDevPositionCallback onPosition, void* positionUser,
                           NetDevDataCallback onData, void* dataUser);

// Stops a download; an unfinished file stays as far as it was written.
bool NetDev_StopDownload(long stream);

// Stops a play by name or by time.
bool NetDev_StopPlay(long stream);

// Pause, continue, seek or change the speed of a play (NetDevPlayControl). True when the recorder
// accepted it. After a seek returns true, the data delivered comes from the new position.
bool NetDev_PlayControl(long stream, int code, long value);

// Starts a live stream whose data goes to onData (may be null) with `user`, from its first
// packet on (a header packet included). Data that arrives while no callback is set is dropped.
// Returns the stream handle, 0 on failure.
long NetDev_StartLive(long login, const NetDevLiveInfo* live, NetDevDataCallback onData,
                      void* user);

// Sets (replaces) the data callback of a live stream.
bool NetDev_SetLiveDataCallback(long stream, NetDevDataCallback onData, void* user);

// Removes the data callback when it is the one given (same function and user word).
bool NetDev_RemoveLiveDataCallback(long stream, NetDevDataCallback onData, void* user);

// Stops a live stream.
bool NetDev_StopLive(long stream);

// Pauses (non-zero) or resumes (0) the sending of a live stream at the recorder.
bool NetDev_PauseLive(long stream, int pause);

// Opens the recorder's voice channel: audio sent with NetDev_SendVoice plays at the recorder; its
// audio comes to onVoice. Returns the voice handle, or -1 on failure.
long NetDev_StartVoice(long login, NetDevVoiceCallback onVoice, void* user);

// Sends one audio frame on a voice channel.
bool NetDev_SendVoice(long voice, const unsigned char* data, long length);

// Closes a voice channel.
bool NetDev_StopVoice(long voice);

// PTZ command on a channel: start (stop false) or stop a movement at the given speed. True when
// the recorder accepted it.
bool NetDev_PtzControl(long login, int channel, int command, bool stop, int speed);

// PTZ command with three parameters (presets: command, preset number, 0, 0).
bool NetDev_PtzControlEx(long login, int channel, int command, int param1, int param2, int param3,
                         bool stop);

// Opens a transparent serial port; bytes that arrive on it go to onData (may be null) until
// NetDev_CloseSerial. Opening an open port again replaces the callback.
bool NetDev_OpenSerial(long login, const NetDevSerialInfo* serial, NetDevSerialCallback onData,
                       void* user);

// Closes a transparent serial port (kind 0 or 1).
bool NetDev_CloseSerial(long login, int kind);

// Writes bytes to an open transparent serial port.
bool NetDev_WriteSerial(long login, int kind, const unsigned char* data, long length);
