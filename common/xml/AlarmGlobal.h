#pragma once
// The operator's global alarm settings, the document "AlarmGlobal": per alarm kind whether a
// sound plays, whether the alarm is shown and which sound file belongs to it; the general
// values of the alarm handling; and the day and night periods.
//
//   <AlarmGlobal>
//       <Notice><MotionDetect sound="1" view="1" file="a.wav" /> ...</Notice>
//       <Other><VideoStay value="30" /> ... <ShellExecute enable="0" shell="" cmdline="" /></Other>
//       <AlarmPeriod><Period begintime="07:00" endtime="19:00" schemeId="0" /> ...</AlarmPeriod>
//
// Reading clears nothing: what the text holds overwrites, what it lacks stays. The ShellExecute
// values are only kept and written back; nothing here runs them. Not thread-safe.

#include <cstdint>
#include <map>
#include <memory>

#include "common/xml/AlarmCommon.h"
#include "common/xml/XmlDocument.h"

struct AlarmNotice {
    uint8_t kind = 0;
    uint8_t sound = 0;
    uint8_t view = 0;
    char file[256] = {};

    // Copies at most 255 bytes; nothing for a null text.
    void SetFile(const char* path);
};

class XMLAlarmGlobalParser : public XmlDocument<XMLAlarmGlobalParser> {
public:
    static constexpr bool kEmptiesBeforeRead = false;

    XMLAlarmGlobalParser();
    ~XMLAlarmGlobalParser();
    XMLAlarmGlobalParser(const XMLAlarmGlobalParser&) = delete;
    XMLAlarmGlobalParser& operator=(const XMLAlarmGlobalParser&) = delete;

    // 0; -201 no root, -202 no Notice, -203 a notice element missing, -204 no Other, -205 no
    // VideoStay or AlarmStay, -301 a missing number, -302 a missing text. Values read before
    // the failure stay.
    int FromXml(TiXmlNode* document);
    // 0, or -201 when a notice record is missing.
    int ToXml(TiXmlNode* document) const;

    // The record of kind 1, 2, 3, 4 or 7; null for another kind.
    AlarmNotice* FindNotice(uint8_t kind) const;

    int GetVideoStay() const { return videoStay_; }
    void SetVideoStay(int v) { videoStay_ = v; }
    int GetAlarmStay() const { return alarmStay_; }
    void SetAlarmStay(int v) { alarmStay_ = v; }
    int GetPlaySoundLoop() const { return playSoundLoop_; }
    void SetPlaySoundLoop(int v) { playSoundLoop_ = v; }
    int GetAutoSelWnd() const { return autoSelWnd_; }
    void SetAutoSelWnd(int v) { autoSelWnd_ = v; }
    int GetChangeWndNum() const { return changeWndNum_; }
    void SetChangeWndNum(int v) { changeWndNum_ = v; }
    int GetCoverPrevious() const { return coverPrevious_; }
    void SetCoverPrevious(int v) { coverPrevious_ = v; }
    int GetShellExecute() const { return shellExecute_; }
    void SetShellExecute(int v) { shellExecute_ = v; }
    const char* GetShell() const { return shell_; }
    void SetShell(const char* text);  // at most 255 bytes
    const char* GetCmdline() const { return cmdline_; }
    void SetCmdline(const char* text);

    // Period 0 (day) or 1 (night); null otherwise.
    AlarmPeriod* GetPeriod(int index);

    int CopyNotices(const XMLAlarmGlobalParser* other);  // -1 for null
    int CopyFrom(const XMLAlarmGlobalParser* other);     // -1 for null
    XMLAlarmGlobalParser* Clone() const;

private:
    std::map<uint8_t, std::unique_ptr<AlarmNotice>> notices_;
    int videoStay_ = 0;
    int alarmStay_ = 0;
    int playSoundLoop_ = 0;
    int autoSelWnd_ = 0;
    int changeWndNum_ = 0;
    int coverPrevious_ = 0;
    int shellExecute_ = 0;
    char shell_[256] = {};
    char cmdline_[256] = {};
    AlarmPeriod periods_[2];
};
