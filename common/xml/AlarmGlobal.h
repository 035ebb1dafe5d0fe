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
#include "common/xml/XmlMerge.h"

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
    // How its elements are matched when edits are written over the text read.
    static xmlmerge::Rules MergeRules();
    // Whether Parse's code says the text is in a form this reader cannot read at all (not XML,
    // another root, a required part missing), rather than read in part up to a record.
    static bool UnreadableForm(int code);

    // The record of kind 1, 2, 3, 4 or 7; null for another kind.
    AlarmNotice* FindNotice(uint8_t kind) const;

    int GetVideoStay() const { return m_videoStay; }
    void SetVideoStay(int v) { m_videoStay = v; }
    int GetAlarmStay() const { return m_alarmStay; }
    void SetAlarmStay(int v) { m_alarmStay = v; }
    int GetPlaySoundLoop() const { return m_playSoundLoop; }
    void SetPlaySoundLoop(int v) { m_playSoundLoop = v; }
    int GetAutoSelWnd() const { return m_autoSelWnd; }
    void SetAutoSelWnd(int v) { m_autoSelWnd = v; }
    int GetChangeWndNum() const { return m_changeWndNum; }
    void SetChangeWndNum(int v) { m_changeWndNum = v; }
    int GetCoverPrevious() const { return m_coverPrevious; }
    void SetCoverPrevious(int v) { m_coverPrevious = v; }
    int GetShellExecute() const { return m_shellExecute; }
    void SetShellExecute(int v) { m_shellExecute = v; }
    const char* GetShell() const { return m_shell; }
    void SetShell(const char* text);  // at most 255 bytes
    const char* GetCmdline() const { return m_cmdline; }
    void SetCmdline(const char* text);

    // Period 0 (day) or 1 (night); null otherwise.
    AlarmPeriod* GetPeriod(int index);

    int CopyNotices(const XMLAlarmGlobalParser* other);  // -1 for null
    int CopyFrom(const XMLAlarmGlobalParser* other);     // -1 for null
    XMLAlarmGlobalParser* Clone() const;

private:
    std::map<uint8_t, std::unique_ptr<AlarmNotice>> m_notices;
    int m_videoStay = 0;
    int m_alarmStay = 0;
    int m_playSoundLoop = 0;
    int m_autoSelWnd = 0;
    int m_changeWndNum = 0;
    int m_coverPrevious = 0;
    int m_shellExecute = 0;
    char m_shell[256] = {};
    char m_cmdline[256] = {};
    AlarmPeriod m_periods[2];
};
