// The one table of result texts: each code's key where it is shown, and each place's fallback.
#include <gtest/gtest.h>

#include <QString>

#include "client/controller/ResultTexts.h"
#include "client/foundation/InitLanguage.h"
#include "sdk/include/Sendral.h"
#include "tests/client/controller/ControllerFixture.h"

namespace {

// Checks the lookup from a place of use and a result code to a text, in three stages. Tables of
// rows first compare the raw key and whether the place knows the code, once for known codes and
// once for fallbacks. A second kind of table then compares the finished text, where a place may
// work the code into its fallback. The last test loads the real language files one after the other
// through Config.ini and looks at the translated recording texts, so it needs the fixture's
// folders while the earlier tests need none.
struct KeyRow {
    ResultTextUse use;
    // A plain int, because live rows also use the bare numbers 1 to 5 besides the named result
    // codes.
    int code;
    // The key as the table holds it: not translated, and with any %1 still unfilled.
    const char* key;
};

// This helper and the ones after it each fix the place of use, so a table row shows only the code
// and its key, and rows of several places can stand in one array.
KeyRow login(int code, const char* key) {
    return {ResultTextUse::Login, code, key};
}
KeyRow live(int code, const char* key) {
    return {ResultTextUse::LiveOpen, code, key};
}
KeyRow search(int code, const char* key) {
    return {ResultTextUse::RecordSearch, code, key};
}
KeyRow playback(int code, const char* key) {
    return {ResultTextUse::Playback, code, key};
}
KeyRow password(int code, const char* key) {
    return {ResultTextUse::PasswordChange, code, key};
}
KeyRow talk(int code, const char* key) {
    return {ResultTextUse::Talk, code, key};
}

// Each row's key, and whether it is the use's own text (false: the fallback).
template <size_t N>
void expectKeys(const KeyRow (&rows)[N], bool known) {
    // The array comes in by reference, so its length is deduced and a row can be added without
    // changing a count. The checks are EXPECTs, so one wrong row does not hide the rows after it.
    for (const KeyRow& row : rows) {
        // Compares the characters, not the pointers; the place and code are printed on failure
        // because the loop gives every row the same source position.
        EXPECT_STREQ(resulttext::key(row.use, row.code), row.key)
            << static_cast<int>(row.use) << " " << row.code;
        // Checked apart from the key, because the key alone does not tell a known code from a
        // fallback: an empty key, as for P_CLIENT_OK in a live window, still counts as known.
        EXPECT_EQ(resulttext::known(row.use, row.code), known)
            << static_cast<int>(row.use) << " " << row.code;
    }
}

TEST(ResultTexts, EachCodeGivesItsKeyWhereItIsShown) {
    // The place is part of the lookup, not just the code: P_CLIENT_ERR_QUERY_TIMEOUT is "Query
    // record time out" in a record search, "Tip.Timeout!" in playback and "Tip.Password change
    // outcome unknown" in a password change. Two codes may also share a key, as the two
    // locked-account codes do at login. Success is silent for live and playback but has a message
    // for a password change.
    const KeyRow rows[] = {
        login(P_CLIENT_ERR_LOGIN_TIMEOUT, "Tip.LoginServer timeout."),
        login(P_CLIENT_ERR_NO_SUCH_USER, "Tip.User no find."),
        login(P_CLIENT_ERR_WRONG_PASSWORD, "Tip.User password error."),
        login(P_CLIENT_ERR_ALREADY_LOGGED_IN, "Tip.User has logined."),
        login(P_CLIENT_ERR_CONNECT, "Tip.Can't connect the server,check the ip address and port!"),
        login(P_CLIENT_ERR_USER_LOCKED, "Tip.User has locked."),
        login(P_CLIENT_ERR_ACCOUNT_LOCKED, "Tip.User has locked."),
        login(P_CLIENT_ERR_INVALID_USER_ID, "Tip.Invalid user ID!"),
        login(P_CLIENT_ERR_BAD_ARGUMENT,
              "Tip.Can't connect the server,check the ip address and port!"),
        live(P_CLIENT_OK, ""),
        live(1, ""),
        live(2, "Request channel"),
        live(3, "Request Rtsp"),
        live(4, "Waiting data"),
        live(P_CLIENT_ERR_LIVE_REFUSED, "Tip.VIDEO_Rtsp_Ack_Failed."),
        live(P_CLIENT_ERR_MEDIA_SERVER_LOST, "Tip.Mts disconnect."),
        live(P_CLIENT_ERR_LIVE_NO_RIGHT, "Tip.No right to monitor"),
        live(P_CLIENT_ERR_DEVICE_OFFLINE, "Tip.DeviceOffLine."),
        live(P_CLIENT_ERR_DEVICE_LOGIN_FAILED, "Tip.LoginDevice failed"),
        live(P_CLIENT_ERR_SERVER_NO_CONNECT, "No connect"),
        live(P_CLIENT_ERR_SERVER_INVALID, "Invalid server"),
        live(P_CLIENT_ERR_SERVER_NO_DOMAIN, "No domain"),
        live(P_CLIENT_ERR_SERVER_NO_OBJECT, "No server bean"),
        live(P_CLIENT_ERR_NO_MEDIA_SERVER, "No MTS to use"),
        live(P_CLIENT_ERR_SESSION_DELETED, "Session delete"),
        live(P_CLIENT_ERR_NO_DEVICE_SERVER_FREE, "No DMS to use"),
        live(P_CLIENT_ERR_GRANT_CHANGED, "Device grant changed"),
        live(P_CLIENT_ERR_GRANT_FAILED, "Grant failed"),
        live(P_CLIENT_ERR_SYSTEM_LIMIT, "Reach system limit"),
        live(P_CLIENT_ERR_INVALID_PROVIDER, "Invalid device provider"),
        live(P_CLIENT_ERR_NO_STORAGE_SERVER_FREE, "No SS to use"),
        search(P_CLIENT_ERR_INVALID_TIME_SPAN, "invalid time"),
        search(P_CLIENT_ERR_INVALID_SOURCE, "invalid source"),
        search(P_CLIENT_ERR_INVALID_RECORD_TYPE, "invalid type"),
        search(P_CLIENT_ERR_NOT_PLAYBACK, "invalid param"),
        search(P_CLIENT_ERR_UNKNOWN_CHANNEL, "no camera"),
        search(P_CLIENT_ERR_PLAYBACK_NO_RIGHT, "no rights"),
        search(P_CLIENT_ERR_QUERY_TIMEOUT, "Query record time out"),
        search(P_CLIENT_ERR_RECORDER_UNREACHABLE, "login device failed"),
        search(P_CLIENT_ERR_RECORD_SEARCH_FAILED, "Query record failed"),
        search(P_CLIENT_ERR_NO_STORAGE_SERVER, "no mtss to user"),
        search(P_CLIENT_ERR_NOTHING_FOUND, "Tip.No Record"),
        search(P_CLIENT_ERR_PLAYBACK_ENDED, "ss exception"),
        playback(P_CLIENT_OK, ""),
        playback(P_CLIENT_ERR_NOT_LOGGED_IN, "Tip.Not login"),
        playback(P_CLIENT_ERR_QUERY_TIMEOUT, "Tip.Timeout!"),
        playback(P_CLIENT_ERR_RECORDER_UNREACHABLE, "Tip.Login device failed"),
        playback(P_CLIENT_ERR_RECORD_SEARCH_FAILED, "Tip.Query failed"),
        playback(P_CLIENT_ERR_NO_STORAGE_SERVER, "Tip.No VOD"),
        playback(P_CLIENT_ERR_NOTHING_FOUND, "Tip.No Record"),
        playback(P_CLIENT_ERR_PLAYBACK_ENDED, "Tip.SS disconnected"),
        playback(P_CLIENT_ERR_LOCAL_FILE, "Tip.Open file error"),
        playback(P_CLIENT_ERR_PLAYBACK_EVENT_2, "Tip.Write file error"),
        playback(P_CLIENT_ERR_PLAYBACK_END_MARK, "Tip.Abnormal finish"),
        playback(P_CLIENT_ERR_PLAYBACK_NO_CONNECTION, "Tip.SS server port may not mapping"),
        playback(P_CLIENT_ERR_PLAYBACK_REFUSED, "Tip.VIDEO_Rtsp_Ack_Failed."),
        playback(P_CLIENT_ERR_PLAYBACK_RESULT_13, "Tip.Connect Rtp Error"),
        playback(P_CLIENT_ERR_PLAYBACK_BUSY, "Tip.Camera playback or download is under process"),
        playback(P_CLIENT_ERR_PLAYBACK_MISSING, "Tip.No device"),
        playback(P_CLIENT_ERR_PLAYBACK_SERVER_536, "Tip.Reach the limit of PU playback"),
        playback(P_CLIENT_ERR_PLAYBACK_LIMIT, "Tip.Reach system limit."),
        playback(P_CLIENT_ERR_PLAYBACK_SERVER_535, "Tip.Other user is playbacking this camera"),
        playback(P_CLIENT_ERR_STOP_PENDING, "Tip.Recorde removed"),
        password(P_CLIENT_OK, "Tip.Success to modify password!"),
        password(P_CLIENT_ERR_WRONG_PASSWORD, "Tip.Invalid old password!"),
        password(P_CLIENT_ERR_ALREADY_LOGGED_IN, "Tip.Failed to write new password to database!"),
        password(P_CLIENT_ERR_QUERY_TIMEOUT, "Tip.Password change outcome unknown"),
        // A talk names its cause: the platform's refusal apart from what this computer lacks.
        talk(P_CLIENT_ERR_GENERAL, "Talk.Refused by the platform"),
        talk(P_CLIENT_ERR_TALK_RUNNING, "Error.Talk already running"),
        talk(P_CLIENT_ERR_TALK_DEVICE_GONE, "Talk.Media server lost"),
        talk(P_CLIENT_ERR_TALK_NO_DEVICE, "Talk.Device not reachable"),
        talk(P_CLIENT_ERR_TALK_CAPTURE_FAILED, "Talk.No microphone"),
        talk(P_CLIENT_ERR_TALK_PLAYER_FAILED, "Talk.No sound output"),
        talk(P_CLIENT_ERR_TALK_NO_CONNECTION, "Talk.No media connection"),
        talk(P_CLIENT_ERR_TALK_RECORDER_UNREACHABLE, "Talk.Recorder not reachable"),
    };
    expectKeys(rows, true);
}

// A code with a text in one place falls back in another: the places do not share rows by
// accident.
TEST(ResultTexts, UnknownCodesGiveEachPlacesFallback) {
    // Several of these codes have a text elsewhere: P_CLIENT_ERR_NOTHING_FOUND is known to search
    // and playback but not to live, and P_CLIENT_ERR_LOCAL_FILE to playback but not to search.
    // Live knows the numbers 1 to 4, so 5 is the first one past them. Even P_CLIENT_OK falls back
    // at login, so a caller there must not ask for a text after a success.
    const KeyRow rows[] = {
        login(P_CLIENT_ERR_GENERAL, "Tip.UnKnow_Error"),
        login(P_CLIENT_ERR_USER_DATA_TIMEOUT, "Tip.UnKnow_Error"),
        login(P_CLIENT_ERR_LOGIN_REFUSED, "Tip.UnKnow_Error"),
        login(P_CLIENT_ERR_SAVE_REFUSED, "Tip.UnKnow_Error"),
        login(P_CLIENT_OK, "Tip.UnKnow_Error"),
        live(P_CLIENT_ERR_NOT_LIVE_WINDOW, "Tip.Unkonw error num %1"),
        live(P_CLIENT_ERR_NOTHING_FOUND, "Tip.Unkonw error num %1"),
        live(5, "Tip.Unkonw error num %1"),
        search(P_CLIENT_ERR_GENERAL, "unknown failed"),
        search(P_CLIENT_ERR_LOCAL_FILE, "unknown failed"),
        search(P_CLIENT_ERR_LOGIN_TIMEOUT, "unknown failed"),
        playback(P_CLIENT_ERR_GENERAL, "Tip.UnKnow_Error"),
        playback(P_CLIENT_ERR_PLAYBACK_SERVER_541, "Tip.UnKnow_Error"),
        playback(P_CLIENT_ERR_LIVE_REFUSED, "Tip.UnKnow_Error"),
        playback(1, "Tip.UnKnow_Error"),
        password(P_CLIENT_ERR_GENERAL, "Tip.Failed to modify password!"),
        password(P_CLIENT_ERR_NOT_LOGGED_IN, "Tip.Failed to modify password!"),
        talk(P_CLIENT_ERR_NOT_INITIALISED, "Talk.Failed with code %1"),
        talk(P_CLIENT_ERR_NO_SUCH_TALK, "Talk.Failed with code %1"),
    };
    // The fallback key is still returned in full; only the flag tells the caller that the place
    // had no text of its own.
    expectKeys(rows, false);
}

// Without a language file a key is its own text, so the texts show how each place composes.
TEST(ResultTexts, TextsCarryTheCodeWhereThePlaceShowsIt) {
    // The code -999 has no row in the places tried here, so it brings out each fallback. Live,
    // talk and cruise editing put the number into their text: "Tip.Unkonw error num %1" becomes
    // "Tip.Unkonw error num -999". Playback's key has no %1, so " code:-999" is appended instead,
    // while search and login leave the number out. A known code gets its text alone, without the
    // number.
    const struct {
        ResultTextUse use;
        int code;
        QString text;
    } rows[] = {
        {ResultTextUse::LiveOpen, -999, "Tip.Unkonw error num -999"},
        {ResultTextUse::LiveOpen, P_CLIENT_OK, QString()},
        {ResultTextUse::LiveOpen, 2, "Request channel"},
        {ResultTextUse::Playback, -999, "Tip.UnKnow_Error code:-999"},
        {ResultTextUse::Playback, P_CLIENT_OK, QString()},
        {ResultTextUse::Playback, P_CLIENT_ERR_LOCAL_FILE, "Tip.Open file error"},
        {ResultTextUse::RecordSearch, -999, "unknown failed"},
        {ResultTextUse::Login, -999, "Tip.UnKnow_Error"},
        {ResultTextUse::Talk, -999, "Talk.Failed with code -999"},
        {ResultTextUse::Talk, P_CLIENT_ERR_TALK_CAPTURE_FAILED, "Talk.No microphone"},
        {ResultTextUse::CruiseEdit, -999, "PTZ.Cruise edit failed -999"},
        {ResultTextUse::CruiseEdit, P_CLIENT_ERR_CRUISE_CHANGED, "PTZ.Cruises changed elsewhere"},
        {ResultTextUse::CruiseEdit, P_CLIENT_ERR_SAVE_TIMEOUT, "PTZ.Cruise save unanswered"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(resulttext::text(row.use, row.code), row.text)
            << static_cast<int>(row.use) << " " << row.code;
    }
}

}  // namespace

namespace {

// Switches languages by way of the settings file in the test's own application folder, with the
// translations taken from the resource folder.
class RecordingStopTexts : public ControllerFixture {
protected:
    // The language Config.ini names from now on, read again as at a start.
    void useLanguage(const char* language) {
        // Must be written before the init below, which takes the language from this file.
        writeApp(QStringLiteral("Config.ini"),
                 QByteArray("[skin]\nLanguage=") + QByteArray(language) + '\n');
        // Drops the instance that still holds the previous language, so the next instance() call
        // starts afresh; without this the second pass of the loop could see the first pass's
        // texts.
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_appDir, resourceDir());
        // Makes sure the switch took effect before texts are judged. A failed ASSERT leaves only
        // this helper, not the test that called it, so the caller's checks still run.
        ASSERT_EQ(CInitLanguage::instance()->language(), QLatin1String(language));
    }
};

// A recording stop that saved nothing (no whole picture came) and one whose file could not be
// written each have a text of their own, in both languages; any other failure has none there
// (the stop shows its code's text).
TEST_F(RecordingStopTexts, NothingSavedAndNotWrittenHaveTextsOfTheirOwn) {
    const ResultTextUse use = ResultTextUse::Recording;
    EXPECT_STREQ(resulttext::key(use, P_CLIENT_ERR_NO_PICTURE), "Error.Recording held no picture");
    // The same code reads "Tip.Open file error" in playback; a recording needs its own row because
    // here the file was being written.
    EXPECT_STREQ(resulttext::key(use, P_CLIENT_ERR_LOCAL_FILE), "Error.Recording not written");
    EXPECT_FALSE(resulttext::known(use, P_CLIENT_ERR_GENERAL));
    EXPECT_FALSE(resulttext::known(use, P_CLIENT_ERR_NOT_LIVE_WINDOW));
    for (const char* language : {"English", "Chinese"}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        const QString noPicture = resulttext::text(use, P_CLIENT_ERR_NO_PICTURE);
        const QString notWritten = resulttext::text(use, P_CLIENT_ERR_LOCAL_FILE);
        for (const QString& text : {noPicture, notWritten}) {
            EXPECT_FALSE(text.isEmpty());
            // A key missing from the language file would come back as its own text, and both keys
            // start with "Error.", so this prefix gives away a missing translation.
            EXPECT_FALSE(text.startsWith(QLatin1String("Error."))) << text.toStdString();
        }
        EXPECT_NE(noPicture, notWritten);
        // The missing-picture text must not read like playback's file error either.
        EXPECT_NE(noPicture, resulttext::text(ResultTextUse::Playback, P_CLIENT_ERR_LOCAL_FILE));
        if (QLatin1String(language) == QLatin1String("Chinese")) {
            // Being non-empty and free of the key prefix would also hold for English text, so one
            // expected character shows that the Chinese entry was really used.
            EXPECT_TRUE(noPicture.contains(QChar(0x5F55))) << "录: the Chinese file's text";
        }
    }
}

}  // namespace
