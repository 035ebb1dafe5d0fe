#pragma once
// The PTZ commands of the interface: the command numbers a caller gives, the internal codes the
// SDK works with, and the argument ranges of the cruise edits.

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

// Internal codes (the interface's command numbers map onto them through PtzInternalCode).
enum PtzInternal : int32_t {
    kPtzMoveFirst = 1,  // 1-8: pan and tilt in eight directions
    kPtzMoveLast = 8,
    kPtzLensFirst = 9,  // 9-14: zoom in, focus far, iris open, zoom out, focus near, iris close
    kPtzLensLast = 14,
    kPtzGotoPreset = 22,
    kPtzCruiseRun = 25,  // start (stop flag 0) or stop (stop flag 1) a cruise stepped by the SDK
    kPtzServerCruise = 30,
    kPtzAddPoint = 33,
    kPtzRemovePoint = 34,
    kPtzDeleteCruise = 35,
    kPtzSetPreset = 36,
    kPtzClearPreset = 37,
};

// Bus codes of the PTZ requests and where their words travel in a LogicMsgBody (the words the
// exported functions and the PTZ workers fill):
//   1402 / 1403 load presets / cruises   textA channel id, w0 non-zero when it names a device;
//                                        1403: w2 the data store's load ticket
//   1405 save cruises                    textA channel id (the store's list is sent)
//   1404 set or clear a preset           textB channel id, w0 preset, w1 2 set (else clear)
//   1406 arrange                         textB device id, w1 command (1 to 3), W64(6) channel
//   1407 / 1408 move / lens              textA channel id, w0 command (internal code 1-14),
//                                        w1 speed, W64(6) stop flag
//   1409 sit                             textB device id, w0 / w1 / w6 the point, w4 channel
//   1410 go to preset                    textA channel id, w0 preset
//   1411 / 1412 step                     textB device id, w0 the step, W64(6) channel
//   1413 switch a recorder function      textA channel id, w0 on (non-zero) or off
// 1404, 1407, 1408, 1410 and 1413 name a device (channel 0) when W64(4) is non-zero. Forwarded
// requests carry the device id in textB, the channel number in w1 (to the CMS) or W64(6) (to the
// DMS). A failed answer carries the server's word as its status word (AnswerView); a DMS
// refusal 524 also the holder's name in textB and level in w1 (1410: the channel's name in
// textA). The PTZ processor serves 1402-1405, 1407, 1408, 1410 and 1413; the DMS module the
// forwarded ones and 1406, 1409, 1411, 1412 and 1415.
enum PtzCode : int32_t {
    kCodeLoadPresets = 1402,
    kCodeLoadCruises = 1403,
    kCodePresetAction = 1404,
    kCodeSaveCruises = 1405,
    kCodePtzArrange = 1406,
    kCodePtzMove = 1407,
    kCodePtzLens = 1408,
    kCodePtzSit = 1409,
    kCodeGotoPreset = 1410,
    kCodePtzStep19 = 1411,
    kCodePtzStep20 = 1412,
    kCodeServerCruise = 1413,
    kCodePtzReady = 1415,
};

// The internal code of an interface command number, or -1 when there is none.
int32_t PtzInternalCode(int command);
// True for the movement and lens codes (1-14), which the SDK repeats while they are held.
bool IsPtzHeldCode(int32_t internal);
// The bus code of a held movement (1407 for 1-8, 1408 for 9-14), 0 for other codes.
int32_t PtzHeldBusCode(int32_t internal);
// Whether the arguments of a cruise edit (add point, remove point, delete cruise) are in range:
// cruise ids and preset numbers up to 128 (compared unsigned, so negative values are refused),
// a point id from 1, a dwell of 5 to 600 seconds. True for any other code.
bool PtzCruiseArgumentsValid(int32_t internal, int p1, int p2, int p3);

// Named words of the PTZ requests over one body (where each travels: the table above PtzCode);
// setters need a writable body.
template <class Body>
class PtzView {
public:
    explicit PtzView(Body& body) : m_body(body) {}

    // The id a request names: the channel's, or the device's when NamesDevice (1404 carries it
    // in text B, every other code in text A).
    const char* TargetId() const {
        return m_body.code == kCodePresetAction ? m_body.textB : m_body.textA;
    }
    const char* ChannelId() const { return m_body.textA; }
    void SetChannelId(const char* id) { m_body.SetTextA(id); }
    const char* PresetChannelId() const { return m_body.textB; }
    void SetPresetChannelId(const char* id) { m_body.SetTextB(id); }
    // 1404, as answered: the preset's name.
    const char* PresetName() const { return m_body.textA; }
    // Whether the request names a device rather than a channel (1402, 1403 and 1405 in w0, the
    // others in W64(4)).
    bool NamesDevice() const {
        switch (m_body.code) {
            case kCodeLoadPresets:
            case kCodeLoadCruises:
            case kCodeSaveCruises:
                return m_body.w[0] != 0;
            default:
                return m_body.W64(4) != 0;
        }
    }

    // 1407, 1408: the internal command and speed; the stop flag (1404, 1410: the interface's
    // set flag or 2 for a cruise step, replaced by the channel when forwarded to the DMS).
    int32_t Command() const { return m_body.w[0]; }
    int32_t Speed() const { return m_body.w[1]; }
    int64_t StopFlag() const { return m_body.W64(6); }
    void SetMove(int32_t command, int32_t speed) {
        m_body.w[0] = command;
        m_body.w[1] = speed;
    }
    void SetStopFlag(int64_t flag) { m_body.SetW64(6, flag); }

    // 1404, 1410: the preset number; 1404: the action (2 set, 3 clear; 1410 carries 1).
    int32_t Preset() const { return m_body.w[0]; }
    int32_t PresetAction() const { return m_body.w[1]; }
    void SetPreset(int32_t preset) { m_body.w[0] = preset; }
    void SetPresetAction(int32_t action) { m_body.w[1] = action; }

    // 1413: on (non-zero) or off.
    int32_t SwitchWord() const { return m_body.w[0]; }
    void SetSwitchWord(int32_t on) { m_body.w[0] = on; }

    // 1406: the arrangement command (1 to 3).
    int32_t ArrangeCommand() const { return m_body.w[1]; }
    // 1411, 1412: the step.
    int32_t Step() const { return m_body.w[0]; }
    // 1409: the point to sit at and the channel (w4, where other forwarded requests carry the
    // device flag).
    int32_t SitX() const { return m_body.w[0]; }
    int32_t SitY() const { return m_body.w[1]; }
    int32_t SitZ() const { return m_body.w[6]; }
    int32_t SitChannel() const { return m_body.w[4]; }

    // 1403: the data store's load ticket.
    int32_t CruiseTicket() const { return m_body.w[2]; }
    void SetCruiseTicket(int32_t ticket) { m_body.w[2] = ticket; }

    // A forwarded request: the device id, and the channel number for the CMS (w1) or the DMS
    // (W64(6), read as its low word).
    const char* DeviceId() const { return m_body.textB; }
    void SetDeviceId(const char* id) { m_body.SetTextB(id); }
    int32_t CmsChannel() const { return m_body.w[1]; }
    void SetCmsChannel(int32_t channel) { m_body.w[1] = channel; }
    int32_t DmsChannel() const { return m_body.w[6]; }
    void SetDmsChannel(int64_t channel) { m_body.SetW64(6, channel); }

    // A failed answer (its server word is the answer's status word, AnswerView): a refusal by a
    // holder also names the holder and its level, and for 1410 the channel's name.
    void SetHolder(const char* name, int32_t level) {
        m_body.SetTextB(name);
        m_body.w[1] = level;
    }
    void SetHolderChannelName(const char* name) { m_body.SetTextA(name); }

private:
    Body& m_body;
};
