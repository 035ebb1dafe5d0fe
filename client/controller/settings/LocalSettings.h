#pragma once
// The operator's local preferences record, read from and written to "Config.ini".

#include <QMap>
#include <QString>

#include "client/services/alarm/EmailConfig.h"

class CEmailPro;

// The record split interval the configuration page offers: 1 to 120 minutes.
constexpr quint32 kRecordSizeMinSeconds = 60;
constexpr quint32 kRecordSizeMaxSeconds = 120 * 60;

// The operator's local preferences, kept by the controller and filled from "Config.ini" of the
// application folder. The values below are the record's own before anything is read.
struct LocalSettings {
    quint32 recordSize = 5;  // record split interval, seconds
    bool autoStart = false;
    bool autoLogin = false;
    bool alarmVideo = true;
    bool alarmReport = true;
    bool resumeLastTask = false;
    bool useAccessory = false;
    bool singleMulty = false;
    bool visitor = false;
    bool alarmEmail = false;
    bool offlineEmail = false;
    int defaultFluency = 1;  // 0..6
    quint32 wndCountType = 7;
    bool multiPage = false;
    QString language = QStringLiteral("English");
    QString recordPath = QStringLiteral("./Records");
    QString picPath = QStringLiteral("./Pictures");
    QString version = QStringLiteral("V3.00.T.20150101");
    CEmailPro* emailPro = nullptr;  // the mail sender, owned by the controller
};

// Alarm kinds of the alarm documents and pages.
enum AlarmKind {
    AlarmKindVideoLost = 1,
    AlarmKindExternal = 2,
    AlarmKindMotion = 3,
    AlarmKindVideoCover = 4,
    AlarmKindVideoAnalysis = 7,
};

// Alarm kind -> path of the sound file played for it.
using AlarmSoundMap = QMap<int, QString>;

// The files of the local settings, all in the application folder given to each function.
namespace localsettings {

QString configFile(const QString& appPath);  // "Config.ini"
QString backupFile(const QString& appPath);  // "tempConfig"
QString soundFile(const QString& appPath);   // "sound.ini"

// Fills the record from Config.ini (restoring a missing, empty or unreadable Config.ini from
// tempConfig first),
// applies the start-with-the-desktop rule, the defaults and the value limits, creates the two
// folders, and returns the e-mail settings read from the file. A legacy plain e-mail password
// is rewritten in its enciphered form (left as it is when it cannot be enciphered); an
// enciphered one that no longer deciphers loads empty, with a warning in the log.
EmailConfig load(LocalSettings& settings, const QString& appPath);

// Backs Config.ini up to tempConfig (an older backup stays) and writes the record's keys
// (only those whose values changed: nothing at all, and no backup, when none did);
// false when Config.ini could not be written (it then keeps what it held, and so does the
// backup, which the caller removes only after a save that succeeded).
bool save(const LocalSettings& settings, const QString& appPath);
// Copies the fields that save() writes from `saved` into `inUse`, and only those: a save that
// ran meanwhile (the mail flags') keeps what it put to use.
void takeSaved(LocalSettings& inUse, const LocalSettings& saved);

// Writes the e-mail keys and both flags (only those that changed); false, with nothing written,
// when a password cannot be enciphered, and false when Config.ini could not be written.
bool saveEmail(const QString& appPath, const EmailConfig& config, bool alarmEmail,
               bool offlineEmail);

// The stored form of an e-mail password: "enc:" and the cipher's text; empty for an empty
// password or one the cipher does not take.
QString encodeEmailPassword(const QByteArray& plain);
// The password of a stored value; a value without "enc:" is legacy plain text.
QByteArray decodeEmailPassword(const QString& stored);

// Whether the program starts with the desktop session: the autostart entry
// $XDG_CONFIG_HOME/autostart/Client.desktop (~/.config when unset) exists and its Exec= line is
// the quoted program path.
bool autoStartRegistered(const QString& programPath);
QString autoStartFile();
// Writes the autostart entry with Exec= the quoted program path (replacing any earlier entry);
// false when it cannot be written.
bool registerAutoStart(const QString& programPath);
// Removes the autostart entry, whatever program it names; true when none is left.
bool unregisterAutoStart();

// The sound.ini key of each alarm kind, in the order kinds are listed.
struct AlarmSoundKey {
    int kind;
    const char* key;
    const char* defaultFile;  // under the resource folder's "sound" folder
};
extern const AlarmSoundKey kAlarmSoundKeys[5];

// Reads the five paths as they are (an absent key gives an empty path).
AlarmSoundMap readAlarmSounds(const QString& appPath);
// The default file of each kind whose path in `sounds` is empty.
AlarmSoundMap missingAlarmSoundDefaults(const AlarmSoundMap& sounds, const QString& resourcePath);
// Writes the defaults of the kinds whose path the file still has empty; false (logged) when
// sound.ini could not be written. Any thread.
bool writeDefaultAlarmSounds(const QString& appPath, const AlarmSoundMap& defaults);
// readAlarmSounds, then each empty path gets its default file, which is written back.
AlarmSoundMap readAlarmSoundsWithDefaults(const QString& appPath, const QString& resourcePath);
// Writes the entries of the map that differ from the file's (nothing when none does); false
// when sound.ini could not be written (it is replaced whole, so it then keeps what it held).
// Any thread.
bool writeAlarmSounds(const QString& appPath, const AlarmSoundMap& sounds);

}  // namespace localsettings
