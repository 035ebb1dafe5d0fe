// The DMS module's request table: for every bus code the DMS operation it sends, built from the
// request, and whether a directly reached device takes the request instead.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "sdk/core/bus/AlarmSearchCodes.h"
#include "sdk/core/bus/BusPayload.h"
#include "sdk/core/bus/DeviceRequestView.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/servers/DMSCommMdl.h"
#include "sdk/core/servers/DMSRows.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"

namespace {

// A signed copy of the view's limit, so that it can be compared with signed lengths without a
// conversion.
constexpr int kMaxSerialBytes =
    static_cast<int>(DeviceRequestView<const LogicMsgBody>::kMaxSerialBytes);
// Configuration blocks go out as their type plus 1, which leaves 0 to serial writes as long as
// configuration types start at 0.
constexpr uint32_t kSerialWriteType = 0;

// The message comes with one reference. The builders pass it on through out->msg and do not
// release it themselves.
template <class T>
T* NewDmsMessage() {
    T* msg = new T;
    msg->AddRef();
    return msg;
}

// "device$channel": the camera id of a channel of the device.
template <size_t N>
void CameraId(char (&field)[N], const char* deviceId, int channel) {
    // Device "abc" and channel 2 give "abc$2". Text too long for the buffer or the field is cut,
    // and the channel at the end is lost first.
    char text[300];
    snprintf(text, sizeof text, "%s$%d", deviceId, channel);
    fieldtext::CutToFit(field, text);
}

// Keeps the low 8 bits only: 256 becomes 0 and -1 becomes 255. Callers get no error for a word out
// of range.
uint8_t U8(int32_t word) {
    return static_cast<uint8_t>(word);
}

int BuildPreset(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    const PtzView words(b);
    auto* m = NewDmsMessage<CYQCUPointRequest>();
    fieldtext::CutToFit(m->devid, words.DeviceId());
    fieldtext::CutToFit(m->filename, words.ChannelId(), 31);
    m->channelno = U8(words.DmsChannel());
    // The action comes from the request here, while BuildGotoPreset sends the same message with a
    // fixed type of 1.
    m->type = U8(words.PresetAction());
    m->point = U8(words.Preset());
    m->clientid = dms.UserId();
    out->msg = m;
    return kBusOk;
}

int BuildArrange(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    const PtzView words(b);
    // Only commands 1 to 3 are sent. The check stands before the allocation, so a refusal leaves
    // no message to release.
    if (words.ArrangeCommand() < 1 || words.ArrangeCommand() > 3) {
        return kBusFailed;
    }
    auto* m = NewDmsMessage<CYQCUPtzArrangeRequest>();
    fieldtext::CutToFit(m->id, words.DeviceId());
    m->channelno = U8(words.DmsChannel());
    m->command = static_cast<uint32_t>(words.ArrangeCommand());
    m->clientid = dms.UserId();
    out->msg = m;
    return kBusOk;
}

// cuPtz with a direction code and a step.
int PtzMessage(CDMSCommMdl& dms, const LogicMsgBody& b, int direct, int step, DmsOutgoing* out) {
    const PtzView words(b);
    auto* m = NewDmsMessage<CYQCUPtzRequest>();
    fieldtext::CutToFit(m->id, words.DeviceId());
    m->direct = U8(direct);
    m->step = U8(step);
    m->channelno = U8(words.DmsChannel());
    m->clientid = dms.UserId();
    out->msg = m;
    return kBusOk;
}

int BuildPtz(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    // The command of the request is the direction code as it stands, and the speed travels as the
    // step.
    return PtzMessage(dms, b, PtzView(b).Command(), PtzView(b).Speed(), out);
}

int BuildPtzStep19(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    // The direction code is fixed at 19, and the step comes from the request's step word, not from
    // its speed.
    return PtzMessage(dms, b, 19, PtzView(b).Step(), out);
}

int BuildPtzStep20(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    return PtzMessage(dms, b, 20, PtzView(b).Step(), out);
}

int BuildServerCruise(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    // A switch word of 1 sends direction code 21, and every other value sends 22. The step is not
    // used and goes out as 0.
    return PtzMessage(dms, b, PtzView(b).SwitchWord() == 1 ? 21 : 22, 0, out);
}

int BuildCameraOperation(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    // Lens codes 9-14 (zoom in, focus far, iris open, zoom out, focus near, iris close).
    static const uint8_t kOperations[] = {1, 3, 5, 2, 4, 6};
    const PtzView words(b);
    const int32_t command = words.Command();
    auto* m = NewDmsMessage<CYQCUCameraOperationRequest>();
    fieldtext::CutToFit(m->id, words.DeviceId());
    CameraId(m->cameraid, words.DeviceId(), words.DmsChannel());
    m->channelno = U8(words.DmsChannel());
    // The speed travels in the type field of this message.
    m->type = U8(words.Speed());
    // The table is indexed from code 9, so iris open, code 11, takes entry 2 and sends 5, and zoom
    // out, code 12, takes entry 3 and sends 2. A code outside 9 to 14 is not refused but sent as
    // operation 0.
    m->operation = command >= 9 && command <= 14 ? kOperations[command - 9] : 0;
    m->clientid = dms.UserId();
    out->msg = m;
    return kBusOk;
}

int BuildSit(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    const PtzView words(b);
    auto* m = NewDmsMessage<CYQCUSitRequest>();
    fieldtext::CutToFit(m->devid, words.DeviceId());
    // This request has its own channel word. The camera id and channelno must both use it, or they
    // would name different channels.
    CameraId(m->cameraid, words.DeviceId(), words.SitChannel());
    m->channelno = U8(words.SitChannel());
    m->pointX = static_cast<uint32_t>(words.SitX());
    m->pointY = static_cast<uint32_t>(words.SitY());
    m->pointZ = static_cast<uint32_t>(words.SitZ());
    m->clientid = dms.UserId();
    out->msg = m;
    return kBusOk;
}

int BuildGotoPreset(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    const PtzView words(b);
    auto* m = NewDmsMessage<CYQCUPointRequest>();
    fieldtext::CutToFit(m->devid, words.DeviceId());
    m->channelno = U8(words.DmsChannel());
    m->point = U8(words.Preset());
    m->type = 1;
    m->clientid = dms.UserId();
    out->msg = m;
    return kBusOk;
}

// A request object the sender built itself: one reference comes with the request.
int BuildReady(CDMSCommMdl&, const LogicMsgBody& b, DmsOutgoing* out) {
    // A missing message and one that is not a request both give null here, and both are refused.
    auto* ready = dynamic_cast<CYQMessageRequest*>(b.message);
    if (!ready) {
        return kBusFailed;
    }
    // OnRequest drops the request's own reference after sending. This second one belongs to
    // out->msg, as with the messages the other builders create.
    ready->AddRef();
    out->msg = ready;
    return kBusOk;
}

int BuildAlarmOutput(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    const AlarmSearchView output(b);
    auto* m = NewDmsMessage<CYQCUControlOutRequest>();
    fieldtext::CutToFit(m->id, output.DeviceId(), 31);
    m->channelno = static_cast<uint32_t>(output.Output());
    m->command = static_cast<uint32_t>(output.Command());
    m->clientid = dms.UserId();
    out->msg = m;
    return kBusOk;
}

// Opening and closing a serial channel share one message and differ only in status, 1 or 0. The
// line settings are filled in for both.
int SerialControl(const LogicMsgBody& b, uint8_t status, DmsOutgoing* out) {
    const DeviceRequestView serial(b);
    auto* m = NewDmsMessage<CYQCUTransPortCtrlRequest>();
    fieldtext::CutToFit(m->id, serial.DeviceId(), 31);
    m->status = status;
    m->type = U8(serial.SerialMode());
    m->baudrate = static_cast<uint32_t>(serial.BaudRate());
    m->databits = static_cast<uint32_t>(serial.DataBits());
    m->stopbits = static_cast<uint32_t>(serial.StopBits());
    m->parity = static_cast<uint32_t>(serial.Parity());
    out->msg = m;
    return kBusOk;
}

int BuildSerialOpen(CDMSCommMdl&, const LogicMsgBody& b, DmsOutgoing* out) {
    return SerialControl(b, 1, out);
}

int BuildSerialClose(CDMSCommMdl&, const LogicMsgBody& b, DmsOutgoing* out) {
    return SerialControl(b, 0, out);
}

// cuDevSet with its block as a large body.
int DeviceSet(CDMSCommMdl& dms, const LogicMsgBody& b, uint32_t type, uint32_t subtype,
              const char* data, int64_t length, DmsOutgoing* out) {
    // The limit of 2048 bytes below INT32_MAX also keeps the cast to int below from overflowing. A
    // length of 0 is allowed even without data.
    if (length < 0 || length > INT32_MAX - 2048 || (length > 0 && !data)) {
        return kBusNotEncodable;
    }
    auto* m = NewDmsMessage<CYQCUDeviceSetRequest>();
    // Set before the steps that can fail, so the caller has the message and its reference even
    // when kBusNotEncodable is returned.
    out->msg = m;
    out->withAddress = true;
    m->clientid = dms.UserId();
    const DeviceRequestView set(b);
    fieldtext::CutToFit(m->devid, set.DeviceId());
    m->type = type;
    m->subtype = subtype;
    // Signed, so a channel of -1 stays -1 in the message, unlike the channels that go through U8.
    m->channelno = static_cast<int8_t>(set.Channel());
    m->dataLength = static_cast<uint32_t>(length);
    // The order matters: the data must be in the message before the body is built from it, and
    // BuildBody is skipped when SetData fails.
    if (m->SetData(static_cast<int>(length), data) != 0 || m->BuildBody() != 0) {
        return kBusNotEncodable;
    }
    // Pointer and length are read only after BuildBody succeeded, because that call makes the
    // body.
    out->largeBody = m->GetLargeBody();
    out->largeLength = m->GetLargeBodyLength();
    return kBusOk;
}

int BuildSerialWrite(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    const DeviceRequestView serial(b);
    // A negative length becomes 0, and bytes beyond kMaxSerialBytes are left out without an error.
    const int64_t length =
        std::min<int64_t>(std::max<int64_t>(serial.SerialLength(), 0), kMaxSerialBytes);
    // The serial mode travels as the subtype, next to the fixed type for serial writes.
    return DeviceSet(dms, b, kSerialWriteType, static_cast<uint32_t>(serial.SerialMode()),
                     serial.SerialData(), length, out);
}

int BuildConfigSet(CDMSCommMdl& dms, const LogicMsgBody& b, DmsOutgoing* out) {
    const CBusPayload* payload = RequestPayload(b);
    const DeviceRequestView config(b);
    const int64_t length = config.ConfigLength();
    // The claimed length may be shorter than the payload, and then only that many bytes are sent.
    // A longer one is refused, because DeviceSet would read past the end of the copy. The sign is
    // checked before the cast to unsigned.
    if (!payload || length < 0 || static_cast<uint64_t>(length) > payload->Size()) {
        return kBusNotEncodable;  // the block must travel in the request's own copy
    }
    // The type on the wire is one higher than the bus type: 0 is sent as 1. BuildQuerySetting
    // shifts it the same way, so reading and writing a setting use the same number.
    return DeviceSet(dms, b, static_cast<uint32_t>(config.ConfigType() + 1), 0, payload->Data(),
                     length, out);
}

int BuildTransportInfo(CDMSCommMdl&, const LogicMsgBody& b, DmsOutgoing* out) {
    const DeviceRequestView data(b);
    auto* m = NewDmsMessage<CYQCUTransPortInfoRequest>();
    fieldtext::CutToFit(m->id, data.DeviceId());
    m->type = static_cast<uint32_t>(data.DataType());
    // Clamped to between 0 and kMaxSerialBytes before the copy uses it: a length of -5 copies
    // nothing, and one above the limit is cut to it.
    m->len = static_cast<uint32_t>(std::min(std::max(data.DataLength(), 0), kMaxSerialBytes));
    std::memcpy(m->message, data.Data(), m->len);
    out->msg = m;
    return kBusOk;
}

int BuildQuerySetting(CDMSCommMdl&, const LogicMsgBody& b, DmsOutgoing* out) {
    constexpr int kGpsTrack = 11;
    const DeviceRequestView config(b);
    auto* m = NewDmsMessage<CYQCUQueryDeviceSettingRequest>();
    fieldtext::CutToFit(m->devid, config.DeviceId());
    m->type = static_cast<uint32_t>(config.ConfigType() + 1);
    m->channelno = static_cast<int8_t>(config.Channel());
    // Compared with the bus type before the shift, so this request leaves as type 12. Only this
    // type carries a time span, and for the others the two fields keep what the constructor gave
    // them.
    if (config.ConfigType() == kGpsTrack) {
        m->begintime = static_cast<uint32_t>(config.SpanBegin());
        m->endtime = static_cast<uint32_t>(config.SpanEnd());
    }
    out->msg = m;
    return kBusOk;
}

int BuildUploadSwitch(CDMSCommMdl&, const LogicMsgBody& b, DmsOutgoing* out) {
    const DeviceRequestView upload(b);
    auto* m = NewDmsMessage<CYQCUControlCarInfoRequest>();
    fieldtext::CutToFit(m->id, upload.DeviceId(), 31);
    // The flag is passed on as it is, with no check of its range.
    m->command = static_cast<uint32_t>(upload.UploadFlag());
    out->msg = m;
    return kBusOk;
}

// clang-format off
const DmsRow kDmsRows[] = {
    {kCodePresetAction, BuildPreset, false},
    {kCodePtzArrange, BuildArrange, false},
    {kCodePtzMove, BuildPtz, false},
    {kCodePtzLens, BuildCameraOperation, false},
    {kCodePtzSit, BuildSit, false},
    {kCodeGotoPreset, BuildGotoPreset, false},
    {kCodePtzStep19, BuildPtzStep19, false},
    {kCodePtzStep20, BuildPtzStep20, false},
    {kCodeServerCruise, BuildServerCruise, false},
    {kCodePtzReady, BuildReady, false},
    {kDmsAlarmOutput, BuildAlarmOutput, false},
    {kDmsSerialOpen, BuildSerialOpen, true},
    {kDmsSerialClose, BuildSerialClose, true},
    {kDmsSerialWrite, BuildSerialWrite, true},
    {kDmsTransportData, BuildTransportInfo, false},
    {kDmsTransportDataSecond, BuildTransportInfo, false},
    {kDmsConfigSet, BuildConfigSet, true},
    {kDmsConfigGet, BuildQuerySetting, false},
    {kDmsUploadSwitch, BuildUploadSwitch, false},
};
// clang-format on

}  // namespace

// Searches the table from the top, so the first row with the code wins. The row is static and the
// pointer stays valid. Null makes OnRequest return kBusNotHandled, so a new bus code needs a row
// here before it can be sent.
const DmsRow* FindDmsRow(int32_t code) {
    for (const DmsRow& row : kDmsRows) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}
