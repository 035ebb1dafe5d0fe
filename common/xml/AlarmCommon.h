#pragma once
// Types that the alarm documents share: the alarm kinds with their element names, the day and
// night periods, and the small attribute helpers of their readers and writers.

#include <cstdint>

class TiXmlElement;

// The alarm kinds the documents know, by their platform numbers (the client's AlarmKind).
enum : uint8_t {
    kAlarmVideoLost = 1,
    kAlarmExternal = 2,
    kAlarmMotion = 3,
    kAlarmVideoCover = 4,
    kAlarmVideoAnalysis = 7,
};

// A kind with the element name the alarm documents give it.
struct AlarmKindName {
    uint8_t kind;
    const char* element;
};

// The five kinds in the order the documents write them: MotionDetect, VideoLost, VAnalyze,
// ExternalAlarm, VideoShelter.
extern const AlarmKindName kAlarmKindsInWriteOrder[5];

// One period of the day and the alarm scheme it points to. Written "%.2d:%.2d".
struct AlarmPeriod {
    int32_t beginHour = 0;
    int32_t beginMinute = 0;
    int32_t endHour = 0;
    int32_t endMinute = 0;
    int32_t schemeId = 0;
};

namespace alarmxml {

// Reads a time text "h:mm": split at the first ':'; with no ':', more than two characters
// before it or a negative hour the values stay as they are, otherwise hour and minute are the
// two sides as atoi reads them.
void ReadTime(const char* text, int32_t* hour, int32_t* minute);
// "%.2d:%.2d".
void FormatTime(int32_t hour, int32_t minute, char (&out)[32]);

// Reads the begin and end of the first two Period children of `periods` (each "begintime" then
// "endtime", -302 when missing; with `readSchemeId` also "schemeId", -301 when missing, as an
// unsigned decimal). A null `periods` reads as none; 0 otherwise.
int ReadPeriods(const TiXmlElement* periods, AlarmPeriod (&out)[2], bool readSchemeId);
// Appends AlarmPeriod with the two Period children to `parent`.
void WritePeriods(TiXmlElement* parent, const AlarmPeriod (&periods)[2]);

// The attribute as a number cut to a byte (atoi rules); false when it is missing.
bool ReadByte(const TiXmlElement& e, const char* name, uint8_t* value);
void SetNumber(TiXmlElement* e, const char* name, long long value);

}  // namespace alarmxml
