// The recorder visitor's login and file search, and the time and file-key helpers they share.

#include "sdk/media/device/DHDeviceVisitor.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "sdk/media/device/DeviceNetApi.h"
#include "sdk/protocol/base/CalendarTime.h"
#include "sdk/protocol/base/FieldText.h"

namespace {

// Login error word of the library -> visitor result; any other word gives 1.
struct LoginErrorRow {
    int libraryError;
    int result;
};
// Login turns the library's error word into its own return value through this table. None of the
// results is 0, because 0 is what Login returns on success.
constexpr LoginErrorRow kLoginErrorMap[] = {
    {NETDEV_LOGIN_BAD_PASSWORD, 5}, {NETDEV_LOGIN_NO_USER, 4}, {NETDEV_LOGIN_TIMEOUT, 3},
    {NETDEV_LOGIN_ALREADY, 6},      {NETDEV_LOGIN_LOCKED, 7},  {NETDEV_LOGIN_BLOCKED, 8},
    {NETDEV_LOGIN_BUSY, 9},         {NETDEV_LOGIN_CONNECT, 2},
};

// How long FindFile lets the library wait for the recorder, in milliseconds.
constexpr int kSearchWaitMs = 5000;

}  // namespace

// ---- shared helpers ---------------------------------------------------------------------------

int MapDeviceLoginError(int vendorError) {
    for (const auto& row : kLoginErrorMap) {
        if (row.libraryError == vendorError) {
            return row.result;
        }
    }
    return kDevFailed;
}

// The library's file type is the record type less 10: 12 becomes 2 and 22 becomes 12. The types 15
// to 19 lie inside the outer range but have no counterpart, so 17 gives 7 and is turned into -1.
int DeviceFileTypeForRecordType(int recordType) {
    if (recordType < 10 || recordType > 24) {
        return -1;
    }
    const int type = recordType - 10;
    return (type <= 4 || type >= 10) ? type : -1;
}

// On failure *out keeps its former contents, so callers that ignore the result must have
// initialised it. The calendar fields are shifted because struct tm counts years from 1900 and
// months from 0. localtime_r is used since it writes to the caller's buffer and not to one shared
// between threads.
bool DeviceLocalTime(int64_t seconds, NetDevTime* out) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm {};
    if (!localtime_r(&t, &tm)) {
        return false;
    }
    *out = NetDevTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                      tm.tm_min,         tm.tm_sec,     tm.tm_wday, tm.tm_isdst};
    return true;
}

// The daylight flag goes along with the calendar fields because a wall-clock time in the hour
// repeated at the end of daylight time names two different instants.
int64_t DeviceSeconds(const NetDevTime& time) {
    return LocalCalendarSeconds(time.year, time.month, time.day, time.hour, time.minute,
                                time.second, DaylightRuleOfFlag(time.isDst));
}

// Taking the key by reference to an array of 256 keeps its size known, so sizeof bounds the write
// and a longer text is cut with its terminator in place.
void FormatDeviceFileKey(char (&key)[256], int channel, int size, const char* name, int32_t begin,
                         int32_t end) {
    snprintf(key, sizeof(key), "%d#%d#%s#%d#%d", channel, size, name, begin, end);
}

// Splits "3#2048#a.dav#100#200" at the first four separators into channel 3, size 2048, name
// "a.dav" and begin 100; what remains is end 200. *out is written after all four splits succeed,
// so a refused key leaves it unchanged. The numbers aren't checked for digits: text that isn't a
// number reads as 0.
bool ParseDeviceFileKey(const char* key, DeviceFileKey* out) {
    // Four separated fields with their length limits; the rest is the end seconds.
    constexpr size_t kLimits[4] = {10, 10, kDevFileNameBytes - 1, 10};
    char fields[4][kDevFileNameBytes] = {};
    const char* p = key;
    for (int i = 0; i < 4; ++i) {
        const char* sep = strchr(p, '#');
        if (!sep || !fieldtext::CopyWhole(fields[i], p, static_cast<size_t>(sep - p), kLimits[i])) {
            return false;
        }
        p = sep + 1;
    }
    out->channel = atoi(fields[0]);
    out->size = atoi(fields[1]);
    fieldtext::CutToFit(out->name, fields[2]);
    out->begin = static_cast<int32_t>(strtol(fields[3], nullptr, 10));
    out->end = static_cast<int32_t>(strtol(p, nullptr, 10));
    return true;
}

// ---- CDeviceVisitor ---------------------------------------------------------------------------

CDeviceVisitor::CDeviceVisitor() = default;
CDeviceVisitor::~CDeviceVisitor() = default;

// Default for visitors that offer no download; CDHDeviceVisitor overrides both this and
// StopDownload.
int CDeviceVisitor::DownloadByName(int, int32_t, int32_t, int, const char*, const char*,
                                   IDevPlaybackListener*, int*) {
    return kDevFailed;
}

int CDeviceVisitor::StopDownload(int) {
    return kDevFailed;
}

// Takes all the parameters or none: a null pointer or port 0 leaves the earlier values standing.
// Login reads these members, so this has to come first.
void CDeviceVisitor::SetParams(const char* deviceId, const char* address, int port,
                               const char* user, const char* password) {
    if (!deviceId || !address || port == 0 || !user || !password) {
        return;
    }
    fieldtext::CutToFit(m_deviceId, deviceId);
    fieldtext::CutToFit(m_address, address);
    m_port = port;
    fieldtext::CutToFit(m_user, user);
    fieldtext::CutToFit(m_password, password);
}

// ---- CDHDeviceVisitor: login and search -------------------------------------------------------

CDHDeviceVisitor::~CDHDeviceVisitor() {
    Logout();  // no callback of the login runs after this
    // The records can go only after the logout, since live callbacks hold a raw pointer to their
    // record and playback callbacks look theirs up in the table.
    FreeTables();
}

void CDHDeviceVisitor::FreeTables() {
    {
        std::lock_guard<std::mutex> lock(m_playLock);
        for (auto& entry : m_play) {
            delete entry.second;
        }
        m_play.clear();
    }
    std::lock_guard<std::mutex> lock(m_liveLock);
    for (auto& entry : m_live) {
        delete entry.second;
    }
    m_live.clear();
}

// Handle 0 stands for "not logged in", which matches Login storing nonzero handles and Logout
// putting 0 back.
int CDHDeviceVisitor::IsLoggedIn() const {
    return m_loginHandle.load() != 0 ? 1 : 0;
}

int CDHDeviceVisitor::Login() {
    int error = 0;
    const long handle = DeviceNet().Login(m_address, static_cast<uint16_t>(m_port), m_user,
                                          m_password, &m_deviceInfo, &error);
    if (handle != 0) {
        m_loginHandle.store(handle);
        return 0;
    }
    return MapDeviceLoginError(error);
}

int CDHDeviceVisitor::Logout() {
    // The exchange makes taking and clearing the handle one step. If StopAllStreams and another
    // Logout run together, one gets the handle and the other gets 0, so the library isn't asked to
    // log out of the same handle twice.
    const long handle = m_loginHandle.exchange(0);
    if (handle != 0) {
        DeviceNet().Logout(handle);
    }
    return 0;
}

// Searches the recorder and turns each hit into a RecordFileEntry. A search without hits succeeds
// with a count of 0; on failure neither entries nor *count is written.
int CDHDeviceVisitor::FindFile(int channel, int recordType, int64_t begin, int64_t end,
                               const char* nameFilter, RecordFileEntry* entries, int maxEntries,
                               int* count) {
    const int fileType = DeviceFileTypeForRecordType(recordType);
    if (fileType < 0 || !entries || maxEntries <= 0) {
        return kDevFailed;
    }
    NetDevFindCondition condition{};
    if (!DeviceLocalTime(begin, &condition.begin) || !DeviceLocalTime(end, &condition.end)) {
        return kDevFailed;
    }
    condition.channel = channel;
    condition.fileType = fileType;
    fieldtext::CutToFit(condition.fileName, nameFilter);
    std::vector<NetDevFileInfo> files(static_cast<size_t>(maxEntries));
    int found = 0;
    if (!DeviceNet().FindFile(m_loginHandle.load(), &condition, files.data(), maxEntries, &found,
                              kSearchWaitMs)) {
        // A timeout is reported apart from other failures, so the caller can tell a slow recorder
        // from a refused search.
        return DeviceNet().GetLastError() == NETDEV_ERR_TIMEOUT ? kDevTimeout : kDevFailed;
    }
    // The reported count is held within 0 and maxEntries because it bounds the reads from files
    // and the writes to the caller's array.
    found = std::max(0, std::min(found, maxEntries));
    for (int i = 0; i < found; ++i) {
        const NetDevFileInfo& file = files[static_cast<size_t>(i)];
        RecordFileEntry& entry = entries[i];
        char name[kDevFileNameBytes];
        fieldtext::CutToFit(name, file.fileName);  // the recorder's field is read within its bound
        entry.source = 2;
        entry.kind2 = static_cast<uint8_t>(recordType);
        entry.start = static_cast<uint32_t>(DeviceSeconds(file.begin));
        entry.end = static_cast<uint32_t>(DeviceSeconds(file.end));
        entry.sizeKb = static_cast<uint32_t>(file.sizeKB);
        // The key holds what PlayBackByName needs to rebuild the library's file record later,
        // without a second search.
        FormatDeviceFileKey(entry.fileName, file.channel, file.sizeKB, name,
                            static_cast<int32_t>(entry.start), static_cast<int32_t>(entry.end));
    }
    if (count) {
        *count = found;
    }
    return 0;
}
