#pragma once
// CClientSettings: the controller's local settings, alarm sounds, mail settings and notice mails.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "client/controller/settings/LocalSettings.h"

class CDevice;
class CWriteTurn;

// The operator's local settings (Config.ini, sound.ini, tempConfig in the application folder),
// the alarm sounds, the mail settings with the mail sender, and the notice mails of alarms and
// devices gone offline. Owned by CClient (a child), which forwards its settings and mail methods
// here; the sender lives from the first load to CClient::clearUp. GUI thread.
//
// Every write of a settings file it runs off the GUI thread lands in the order it was asked, with
// the alarm page's write of sound.ini (CWriteTurn): a later save of a file is never overwritten by
// an earlier one.
class CClientSettings : public QObject {
    Q_OBJECT

public:
    // The mails' times read the controller's clock (CWindowFiles::now).
    CClientSettings(QObject* parent, std::function<QDateTime()> clock);

    LocalSettings& local() { return m_settings; }
    const LocalSettings& local() const { return m_settings; }
    AlarmSoundMap& alarmSounds() { return m_alarmSounds; }

    // Reads Config.ini (see localsettings::load) and creates the mail sender on the first call;
    // 0.
    int loadLocalSettings();
    // Saves the wanted settings off the GUI thread (CServerCalls, a disk that syncs slowly never
    // holds it): Config.ini (only the keys that changed; see localsettings::save) and the
    // autostart entry of `program` as wanted.autoStart asks (written only when it does not say
    // so already). Once Config.ini is written the settings it holds are put to use (those
    // localsettings::takeSaved names: the mail settings stay as they are by then) and the
    // backup copy goes; when it could not be, the settings in use stay and the
    // backup is kept. The outcome comes in localSettingsSaved. False, with nothing started, while
    // a save runs. A quit meanwhile waits for the save (the controller's clear-up).
    bool startLocalSettingsSave(const LocalSettings& wanted, const QString& program);
    bool localSettingsSaveRunning() const;
    // The alarm sounds of sound.ini as they are.
    void loadAlarmSoundPaths();
    // The alarm sounds of sound.ini, each missing one given its default file (written back off
    // the GUI thread, as startLocalSettingsSave: a quit waits for it; a failure is logged).
    void loadAlarmSoundsWithDefaults();
    bool defaultSoundsSaveRunning() const;
    // Writes the mail settings and both flags to Config.ini off the GUI thread (as
    // startLocalSettingsSave), then keeps the flags and hands the settings to the sender;
    // nothing is kept when the file could not be written. The outcome comes in emailConfigSaved.
    // False, with nothing started, while a save of them runs.
    bool startEmailConfigSave(const EmailConfig& config, bool alarmEmail, bool offlineEmail);
    bool emailConfigSaveRunning() const;
    void getEmailConfig(EmailConfig* out) const;
    // Ends the mail sender (the controller's clean-up); mails are sent no more.
    void releaseMailSender();

    // Notice mails, queued to the mail sender when their flag is on. The time piece reads the
    // controller's clock.
    void sendAlarmEmail(const QString& alarmText, CDevice* device, const QString& channelId);
    void sendOfflineEmail(const QString& text, CDevice* device);

    // The mail sender's failure: the notice for its code, and the code with the sender's
    // detail (a refused certificate, a time-out) in the error log. The settings it failed
    // under, the password among them, are neither shown nor logged.
    void onEmailCfgErr(int code, QString server, int port, QString sender, QString password,
                       QString receiver, QString detail = QString());

    // Runs `write`, the login dialog's write of what a login that succeeded leaves in Config.ini,
    // off the GUI thread (as startLocalSettingsSave): it must use only what it holds. False from
    // `write` is told as "Tip.Password not remembered". A write asked while one runs follows it
    // (only the newest waits). A quit meanwhile waits for the write (the controller's clear-up).
    void startLoginSave(std::function<bool()> write);
    bool loginSaveRunning() const;
    // The clear-up, before it waits for every running call: the writes waiting for one of their
    // kind to end (whose answers would never start them) start now, each after the running one
    // in its place among the writes, so that a quit keeps what the newest login or late password
    // left.
    void startWaitingWrites();

    // The password change of the dialog, asked of the server off the GUI thread (CServerCalls;
    // one change at a time): false, with nothing sent, while one runs. A password the server
    // took is remembered for the next automatic login by the same job, so that login does not
    // fail with the old one (only when the operator asked to keep it: Config.ini's
    // Login_Info/Check); its answer ends in passwordChangeAnswered. A change the server did not
    // answer in time has an unknown outcome: when its answer comes late (onLatePasswordAnswer)
    // and the server took it, the password is remembered then, off the GUI thread too, as the
    // server and the SDK's re-login use it from there on ("Tip.Password not remembered" when it
    // could not be). A later change's password is never overwritten by an earlier one's.
    bool startPasswordChange(const QString& oldPassword, const QString& newPassword);
    // Status message 14: the late answer of a password change, with its result (0 taken).
    void onLatePasswordAnswer(int result);
    // Whether the password of a late answer is being written.
    bool latePasswordSaveRunning() const;
    bool passwordChangeRunning() const;

signals:
    // The end of startLocalSettingsSave: whether Config.ini was written (the settings are in use)
    // and whether the autostart entry says what was wanted (when it was written; false: the
    // autoStart flag now follows the entry as it is).
    void localSettingsSaved(bool saved, bool autoStartSet);
    // The end of startEmailConfigSave: whether Config.ini was written (the settings are in use).
    void emailConfigSaved(bool saved);
    // The end of startPasswordChange: the SDK's result, and whether a password the server took
    // is kept where it was to be (false: it was to be kept and could not be).
    void passwordChangeAnswered(int code, bool remembered);

private:
    // The mail pieces that describe a device, and the time, "Type" and text pieces after them.
    QStringList deviceMailPieces(const CDevice& device) const;
    QStringList timeAndTypePieces(const QString& text) const;
    // Wipes the new password of the change sent last (answered in time), or of the oldest
    // change whose late answer was awaited.
    void forgetLatePassword(bool last);
    // Starts the login write waiting (m_loginSave) unless one runs.
    void startWaitingLoginSave();
    // Writes the password of the late answer waiting (m_lateSave) unless a write runs.
    void startLatePasswordSave();
    // The write of the late answer's password waiting (m_lateSave, set), with its turn.
    std::function<bool()> takeLatePasswordSave();

    // A change's new password and its number (the order the changes were sent in).
    struct LatePassword {
        QString password;
        uint64_t change = 0;
    };

    std::function<QDateTime()> m_clock;
    LocalSettings m_settings;
    AlarmSoundMap m_alarmSounds;
    // The new passwords of the changes whose answers have not come, oldest first: the server
    // answers them in the order they were sent. GUI thread.
    QList<LatePassword> m_latePasswords;
    // The password of the newest late answer the server took, waiting for the write that runs,
    // and its place among the writes (CWriteTurn).
    std::optional<LatePassword> m_lateSave;
    std::shared_ptr<CWriteTurn> m_lateSaveTurn;
    // The login write waiting for the one that runs, with its place among the writes.
    std::function<bool()> m_loginSave;
};
