// The CMS module's rows of the video, playback, record, talk, alarm, decoder, matrix and fence
// operations.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/core/bus/AlarmSearchCodes.h"
#include "sdk/core/bus/BusPayload.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/CmsDataView.h"
#include "sdk/core/bus/CmsDeviceView.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/bus/TalkCodes.h"
#include "sdk/core/servers/CMSRows.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/base/SdkLog.h"
#include "sdk/protocol/messages/CYQCmsFenceMessages.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"

namespace {

// "device$channel": the camera id the CMS knows a channel by.
template <size_t N>
void CameraId(char (&field)[N], const char* deviceId, int channel) {
    // The device id is limited to 31 characters, so with "$" and the longest int the text needs at
    // most 43 and fits the buffer. Device "dev7" with channel 2 gives "dev7$2".
    char text[64];
    snprintf(text, sizeof text, "%.31s$%d", deviceId, channel);
    fieldtext::CutToFit(field, text);  // a camera id longer than the field is cut
}

// The camera id of a channel of the store; false when the channel is unknown.
template <size_t N>
bool ChannelCameraId(CCMSCommMdl& cms, const char* channelId, char (&field)[N]) {
    ChannelRecord channel;
    // The store's channel record supplies both halves of the camera id, the device id and the
    // channel's index on that device.
    if (CmsRows::Store(cms).GetChannel(channelId, &channel) != 0) {
        return false;
    }
    CameraId(field, channel.deviceId, channel.index);
    return true;
}

// The presets and cruises of a channel: the device and channel the PTZ processor forwarded.
template <class T>
int BuildPtzQuery(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    const PtzView words(request.body);
    auto* query = NewCmsMessage<T>();
    query->clientid = CmsRows::UserId(cms);
    query->channelno = static_cast<uint8_t>(words.CmsChannel());
    fieldtext::CutToFit(query->devid, words.DeviceId(), 31);
    // Built from the devid field just filled, not from the request, so both fields hold the same
    // cut device id. The two lines must stay in this order.
    CameraId(query->cameraid, query->devid, words.CmsChannel());
    out->msg = query;
    return kBusOk;
}

int BuildSaveCruise(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    auto* save = NewCmsMessage<CYQCUSaveCruiseRequest>();
    // The message goes into out at once, so the early return below still leaves it with the caller
    // instead of losing it.
    out->msg = save;
    // Printed under the list's lock: a caller thread may edit or replace the list meanwhile.
    const int printed = CmsRows::Store(cms).ReadCruiseList(
        PtzView(request.body).ChannelId(), [save](XMLCruiseConfigParser* cruises) {
            int length = 0;
            // A missing list and one that cannot be printed into the xml field give different
            // results: kBusFailed for the first, kBusNotEncodable for the second.
            if (!cruises) {
                return kBusFailed;
            }
            return cruises->Print(save->xml, sizeof save->xml, &length) == 0 ? kBusOk
                                                                             : kBusNotEncodable;
        });
    if (printed != kBusOk) {
        return printed;
    }
    save->clientid = CmsRows::UserId(cms);
    const PtzView words(request.body);
    save->channelno = static_cast<uint8_t>(words.CmsChannel());
    fieldtext::CutToFit(save->devid, words.DeviceId(), 31);
    CameraId(save->cameraid, save->devid, words.CmsChannel());
    return kBusOk;
}

int BuildRequestVideo(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    // A copy: a stop answered on the bus thread removes the live record meanwhile.
    P_Client_RealPlayParam live;
    if (!CmsRows::Store(cms).RealPlays().Get(LiveView(request.body).PlayNumber(), &live)) {
        return kBusFailed;
    }
    auto* video = NewCmsMessage<CYQCUVideoRequest>();
    out->msg = video;
    // A play whose channel has left the store since it was started is refused here, before any
    // stream is asked for.
    if (!ChannelCameraId(cms, live.channelId, video->cameraid)) {
        return kBusFailed;
    }
    video->type = 1;
    video->streamtype = static_cast<uint32_t>(live.streamType);
    return kBusOk;
}

int BuildControlDecoder(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    auto* decode = NewCmsMessage<CYQCUDecodeRequest>();
    out->msg = decode;
    const CmsDeviceView asked(request.body);
    fieldtext::CutToFit(decode->decodeId, asked.DecoderId());
    decode->window = static_cast<uint32_t>(asked.DecoderWindow());
    decode->type = 1;
    decode->streamtype = 1;
    // The source is read in one of two ways: as a device id, where "dev7" becomes "dev7$0", or as
    // a channel id that must be in the store.
    if (asked.ShowsCameraId() != 0) {
        CameraId(decode->cameraid, asked.DecoderSource(), 0);
    } else if (!ChannelCameraId(cms, asked.DecoderSource(), decode->cameraid)) {
        return kBusFailed;
    }
    return kBusOk;
}

int BuildQueryAlarm(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    AlarmQueryRecord query;
    // The request carries just the search number; the device, time range and alarm type are read
    // from the store. The message is created after this check, so a failure leaves nothing to
    // release.
    if (CmsRows::Store(cms).GetAlarmQuery(AlarmSearchView(request.body).SearchNumber(), &query) !=
        0) {
        return kBusFailed;
    }
    auto* alarms = NewCmsMessage<CYQCUQueryAlarmRequest>();
    alarms->userId = CmsRows::UserId(cms);
    fieldtext::CutToFit(alarms->devid, query.deviceId);
    alarms->channelno = static_cast<uint32_t>(query.channel);
    alarms->startTime = static_cast<uint32_t>(query.start);
    alarms->endtime = static_cast<uint32_t>(query.end);
    alarms->type = query.alarmType;
    out->msg = alarms;
    return kBusOk;
}

int AnswerQueryAlarm(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage& answer,
                     const char* body, int length, LogicMsgBody* reply) {
    constexpr int kAlarmRecord = 64;
    // Only whole records count: 200 bytes give 3 records, and the last 8 bytes are ignored. A null
    // or empty body gives 0, and an empty result is then stored.
    const int count = body && length > 0 ? length / kAlarmRecord : 0;
    std::vector<uint8_t> records(body, body + count * kAlarmRecord);
    // The records are put into the store before the reply is made, because the reply itself brings
    // only the status and the requester looks for the records under its search number.
    CmsRows::Store(cms).SetAlarmQueryResult(AlarmSearchView(request.body).SearchNumber(),
                                            std::move(records));
    return CmsRows::AnswerStatus(cms, request, answer, body, length, reply);
}

// ---- record queries and playback addresses ----

std::vector<RecordFileEntry> RecordEntries(const char* body, int length) {
    // The body is taken as an array of RecordFileEntry, so that struct's layout is the wire format
    // and cannot be changed on its own. A trailing part of an entry is left out.
    const size_t count =
        body && length > 0 ? static_cast<size_t>(length) / sizeof(RecordFileEntry) : 0;
    std::vector<RecordFileEntry> entries(count);
    if (count) {
        // The bytes are copied instead of read in place, since a received body need not be aligned
        // for the struct. For a count of 0 the copy is skipped, as body may then be null.
        memcpy(entries.data(), body, count * sizeof(RecordFileEntry));
    }
    return entries;
}

int BuildQueryRecord(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    RecordQueryRecord query;
    const int32_t number = PlaybackView(request.body).QueryNumber();
    // The request names the query by number alone, and its channel, time range and filters are
    // read from the store.
    if (CmsRows::Store(cms).GetRecordQuery(number, &query) != 0) {
        sdklog::Line("CCMSCommMdl::HandleQueryRecord ELR_Failed\n");
        return kBusFailed;
    }
    auto* records = NewCmsMessage<CYQCUQueryRecordRequest>();
    out->msg = records;
    if (!ChannelCameraId(cms, query.channelId, records->cameraid)) {
        sdklog::Line("CCMSCommMdl::HandleQueryRecord ELR_Failed2\n");
        return kBusFailed;
    }
    records->id = CmsRows::UserId(cms);
    records->begintime = static_cast<uint32_t>(query.start);
    records->endtime = static_cast<uint32_t>(query.end);
    records->source = static_cast<uint8_t>(query.source);
    records->type = static_cast<uint8_t>(query.recordType);
    fieldtext::CutToFit(records->cardinfo, query.extra);
    sdklog::Line("Send QueryRecord pdu\n");
    return kBusOk;
}

int AnswerQueryRecord(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage& answer,
                      const char* body, int length, LogicMsgBody* reply) {
    CDataStore& store = CmsRows::Store(cms);
    RecordQueryRecord query;
    const int32_t number = PlaybackView(request.body).QueryNumber();
    if (store.GetRecordQuery(number, &query) != 0) {
        return CmsRows::kDropAnswer;  // the query was closed meanwhile
    }
    // The entries are passed on together with the query's own time range, taken from the copy read
    // above.
    store.AppendRecordQueryResult(number, RecordEntries(body, length), query.start, query.end);
    return CmsRows::AnswerStatus(cms, request, answer, body, length, reply);
}

// Playback of a file (kinds 0, 2 or 4) or of a time range (other kinds) of a play number.
int BuildStartPlayback(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    CDataStore& store = CmsRows::Store(cms);
    const PlaybackView asked(request.body);
    const int32_t number = asked.PlayNumber();
    const int32_t kind = asked.Kind();
    if (kind == 0 || kind == 2 || kind == 4) {
        FilePlaybackRecord copy;
        // play points to a local copy, so the file list and index checked below cannot change
        // under this thread before they are used.
        const FilePlaybackRecord* play = store.FilePlays().Get(number, &copy) ? &copy : nullptr;
        // The index must name a file in the list: three files allow 0 to 2, and an empty list
        // refuses every index.
        if (!play || play->currentFile < 0 ||
            static_cast<size_t>(play->currentFile) >= play->files.size()) {
            return kBusFailed;
        }
        const RecordFileEntry& file = play->files[static_cast<size_t>(play->currentFile)];
        auto* start = NewCmsMessage<CYQCUStartPlayBackRequest>();
        out->msg = start;
        if (!ChannelCameraId(cms, play->channelId, start->cameraid)) {
            // An unknown channel is reported as kBusUnknownDevice, which sets it apart from the
            // kBusFailed of a missing play record.
            return kBusUnknownDevice;
        }
        start->id = CmsRows::UserId(cms);
        start->source = file.source;
        // The entry's pass fields go into the request as they stand; nothing here interprets them.
        start->ssId = static_cast<uint32_t>(file.pass2);
        fieldtext::CutToFit(start->diskid, file.passText1);
        start->handle = static_cast<uint32_t>(file.pass3);
        fieldtext::CutToFit(start->filename, file.fileName, 255);
        start->isDownload = static_cast<uint8_t>(play->download);
        return kBusOk;
    }
    TimePlaybackRecord copy;
    // A range playback has no file list, so the record's existence is the only check before the
    // channel lookup. The CMS gets the start and end times in place of a file.
    const TimePlaybackRecord* play = store.TimePlays().Get(number, &copy) ? &copy : nullptr;
    if (!play) {
        return kBusFailed;
    }
    auto* start = NewCmsMessage<CYQCUTimePlayRequest>();
    out->msg = start;
    if (!ChannelCameraId(cms, play->channelId, start->cameraid)) {
        return kBusUnknownDevice;
    }
    start->id = CmsRows::UserId(cms);
    start->source = static_cast<uint8_t>(play->source);
    start->begintime = static_cast<uint32_t>(play->start);
    start->endtime = static_cast<uint32_t>(play->end);
    start->isDownload = static_cast<uint8_t>(play->download);
    return kBusOk;
}

int BuildRecordsByAlarm(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    RecordByAlarmRequest query;
    const int32_t number = AlarmSearchView(request.body).SearchNumber();
    // As with the alarm query, the parameters wait in the store under the search number, and the
    // message is created only once they are found.
    if (CmsRows::Store(cms).GetRecordByAlarmQuery(number, &query) != 0) {
        return kBusFailed;
    }
    auto* records = NewCmsMessage<CYQCUQueryRecordByAlarmRequest>();
    records->id = CmsRows::UserId(cms);
    records->alarmTime = static_cast<uint32_t>(query.alarmTime);
    records->planId = static_cast<uint32_t>(query.planId);
    out->msg = records;
    return kBusOk;
}

int AnswerRecordsByAlarm(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage& answer,
                         const char* body, int length, LogicMsgBody* reply) {
    RecordQueryResult result;
    result.entries = RecordEntries(body, length);
    // This answer is treated as the complete result, so total and part count are the same: a body
    // of 5 entries sets both to 5.
    result.total = result.partCount = static_cast<int32_t>(result.entries.size());
    // The result is filed under the search number the requester chose and has to be in place
    // before the status answer is built.
    CmsRows::Store(cms).SetRecordQueryResult(AlarmSearchView(request.body).SearchNumber(),
                                             std::move(result));
    return CmsRows::AnswerStatus(cms, request, answer, body, length, reply);
}

// ---- fences: each answer is kept for the request that asked for it ----

void KeepAnswer(CCMSCommMdl& cms, const LogicMsg& request, ConfigAnswer answer) {
    // Keyed by the request's sequence number, so two fence requests under way together do not
    // overwrite each other's answers.
    CmsRows::Store(cms).SetConfigAnswer(request.body.seq, std::move(answer));
}

int BuildAllFences(CCMSCommMdl&, const LogicMsg&, CmsOutgoing* out) {
    out->msg = NewCmsMessage<CYQCUGetAllFencesRequest>();
    return kBusOk;
}

int AnswerAllFences(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage& answer, const char* body,
                    int length, LogicMsgBody* reply) {
    auto* fences = dynamic_cast<CYQCUGetAllFencesResponse*>(&answer);
    if (!fences) {
        return kBusNotParsable;
    }
    ConfigAnswer kept;
    // Word 0 holds the announced number of fences. The bytes below are always the full id array,
    // so a reader needs this word to know how many ids count.
    kept.words[0] = static_cast<int32_t>(fences->fences);
    const char* ids = reinterpret_cast<const char*>(fences->fenceid);
    kept.bytes.assign(ids, ids + sizeof fences->fenceid);
    KeepAnswer(cms, request, std::move(kept));
    return CmsRows::AnswerStatus(cms, request, answer, body, length, reply);
}

int BuildGetFence(CCMSCommMdl&, const LogicMsg& request, CmsOutgoing* out) {
    auto* get = NewCmsMessage<CYQCUGetFenceRequest>();
    get->fenceid = static_cast<uint32_t>(CmsDataView(request.body).FenceId());
    out->msg = get;
    return kBusOk;
}

int AnswerGetFence(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage& answer, const char* body,
                   int length, LogicMsgBody* reply) {
    auto* fence = dynamic_cast<CYQCUGetFenceResponse*>(&answer);
    if (!fence) {
        return kBusNotParsable;
    }
    // An answer without a body keeps nothing for the request; only its status goes back.
    if (body && length > 0) {
        if (fence->ParseBody(body, length) != 0) {
            return kBusHttpStatus;
        }
        ConfigAnswer kept;
        // Word 1 holds the fence id here as well as in the modify and info answers, and word 2
        // holds the type. Whoever reads the kept answer depends on these positions.
        kept.words[1] = static_cast<int32_t>(fence->fenceid);
        kept.words[2] = static_cast<int32_t>(fence->fencetype);
        // The announced count is the peer's word: never more than the bytes that arrived.
        const uint32_t size = std::min(fence->count, fence->dataLength);
        // An announced count of 500 with 120 bytes received keeps 120 bytes.
        kept.bytes.assign(fence->GetData(), fence->GetData() + size);
        KeepAnswer(cms, request, std::move(kept));
    }
    return CmsRows::AnswerStatus(cms, request, answer, body, length, reply);
}

int BuildModifyFence(CCMSCommMdl&, const LogicMsg& request, CmsOutgoing* out) {
    const CmsDataView fence(request.body);
    auto* modify = NewCmsMessage<CYQCUModifyFenceRequest>();
    out->msg = modify;
    modify->operatetype = static_cast<uint32_t>(fence.ModifyAction());
    modify->fencetype = static_cast<uint32_t>(fence.FenceType());
    modify->fenceid = static_cast<uint32_t>(fence.ModifiedFenceId());
    fieldtext::CutToFit(modify->fencename, fence.FenceName());
    const CBusPayload* payload = RequestPayload(request.body);
    // Without a payload the length is 0 whatever the request says, so SetData is called with a
    // null pointer and no bytes.
    const int length = payload ? fence.GeometryLength() : 0;
    // The order of the tests matters. A negative length is ruled out before the cast to size_t,
    // and the length is held against the payload's size before SetData is given the pointer.
    if (length < 0 || (payload && static_cast<size_t>(length) > payload->Size()) ||
        modify->SetData(length, payload ? payload->Data() : nullptr) != 0 ||
        modify->BuildBody() != 0) {
        return kBusNotEncodable;
    }
    // The large body is fetched only after SetData and BuildBody have both succeeded, as it is the
    // body they built.
    out->largeBody = modify->GetLargeBody();
    out->largeLength = modify->GetLargeBodyLength();
    return kBusOk;
}

int AnswerModifyFence(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage& answer,
                      const char* body, int length, LogicMsgBody* reply) {
    auto* modified = dynamic_cast<CYQCUModifyFenceResponse*>(&answer);
    if (!modified) {
        return kBusNotParsable;
    }
    ConfigAnswer kept;
    // The id is the one the CMS answered with, not the one in the request.
    kept.words[1] = static_cast<int32_t>(modified->fenceid);
    KeepAnswer(cms, request, std::move(kept));
    return CmsRows::AnswerStatus(cms, request, answer, body, length, reply);
}

int BuildFenceInfo(CCMSCommMdl&, const LogicMsg& request, CmsOutgoing* out) {
    auto* info = NewCmsMessage<CYQCUGetFenceInfoRequest>();
    info->id = static_cast<uint32_t>(CmsDataView(request.body).FenceId());
    out->msg = info;
    return kBusOk;
}

int AnswerFenceInfo(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage& answer, const char* body,
                    int length, LogicMsgBody* reply) {
    auto* info = dynamic_cast<CYQCUGetFenceInfoResponse*>(&answer);
    if (!info) {
        return kBusNotParsable;
    }
    // Zeroed first because the record is handed on as raw bytes, so whatever is not filled below
    // must still have a defined value.
    FenceInfoRecord record{};
    record.fenceid = info->fenceid;
    record.fencetype = info->fencetype;
    // The size is that of the record's field, so the message's field must not be smaller. The same
    // holds for the device list copied below.
    memcpy(record.fencename, info->fencename, sizeof record.fencename);
    // The record holds 200 device slots, whatever count the peer announced.
    record.devicecount = std::min<uint32_t>(info->devicecount, FenceInfoRecord::kDeviceSlots);
    memcpy(record.devicelist, info->devicelist, sizeof record.devicelist);
    ConfigAnswer kept;
    // Word 0 takes the limited count from the record, not the announced one: 350 announced devices
    // are kept as 200.
    kept.words[0] = static_cast<int32_t>(record.devicecount);
    kept.words[1] = static_cast<int32_t>(info->fenceid);
    const char* bytes = reinterpret_cast<const char*>(&record);
    // The kept bytes are an image of FenceInfoRecord, so whoever reads them must use the same
    // struct. BuildSetFenceInfo takes a record in this form in the other direction.
    kept.bytes.assign(bytes, bytes + sizeof record);
    KeepAnswer(cms, request, std::move(kept));
    return CmsRows::AnswerStatus(cms, request, answer, body, length, reply);
}

int BuildSetFenceInfo(CCMSCommMdl&, const LogicMsg& request, CmsOutgoing* out) {
    auto* set = NewCmsMessage<CYQCUSetFenceInfoRequest>();
    set->fenceid = static_cast<uint32_t>(CmsDataView(request.body).FenceId());
    // The record travels in the request's own copy (a whole record).
    const CBusPayload* payload = RequestPayload(request.body);
    // The payload is read only when it can hold a whole record. Otherwise the fence id is the only
    // field set here.
    if (payload && payload->Size() >= sizeof(FenceInfoRecord)) {
        const auto* record = reinterpret_cast<const FenceInfoRecord*>(payload->Data());
        set->devicecount = record->devicecount;
        memcpy(set->devicelist, record->devicelist, sizeof set->devicelist);
    }
    out->msg = set;
    return kBusOk;
}

int BuildCloseMatrix(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    auto* close = NewCmsMessage<CYQCUMatrixCloseRequest>();
    close->clientid = CmsRows::UserId(cms);
    const CmsDeviceView asked(request.body);
    // The matrix id arrives as text; a text that does not start with a number becomes 0.
    close->matrixId = static_cast<uint32_t>(strtoul(asked.MatrixId(), nullptr, 10));
    // Held as unsigned so that shifting down from bit 31 brings in no sign bits.
    const uint32_t outputs = static_cast<uint32_t>(asked.MatrixOutputs());
    for (int i = 0; i < 32; ++i) {
        // Bit i of the mask becomes entry i of the list: a mask of 5 sets output 0 and output 2 to
        // 1 and the other 30 to 0.
        close->output[i] = (outputs >> i) & 1u;
    }
    out->msg = close;
    return kBusOk;
}

int BuildStartTalk(CCMSCommMdl&, const LogicMsg& request, CmsOutgoing* out) {
    auto* talk = NewCmsMessage<CYQCUStartTalkRequest>();
    const TalkView asked(request.body);
    // The target id is sent as it stands, without a channel lookup in the store, so the requester
    // must already supply it in the form the CMS expects.
    fieldtext::CutToFit(talk->cameraid, asked.TargetId(), 31);
    talk->autiotype = static_cast<uint32_t>(asked.AudioType());
    out->msg = talk;
    return kBusOk;
}

// Text B "device@status@channel".
int BuildAlarmUpdate(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out) {
    const CmsDeviceView asked(request.body);
    const std::string text = asked.AlarmText();
    const size_t first = text.find('@');
    // The second search runs only after a first "@" was found, because npos + 1 would wrap to 0
    // and search from the start again. "dev7@2@1" gives positions 4 and 6.
    const size_t second = first == std::string::npos ? first : text.find('@', first + 1);
    // Catches both a text without "@" and one with a single "@", before a message is created.
    if (second == std::string::npos) {
        return kBusFailed;
    }
    auto* update = NewCmsMessage<CYQCUAlarmUpdateRequest>();
    fieldtext::CutToFit(update->devid, text.substr(0, first).c_str(), 31);
    // strtoul stops at the next "@", so the status needs no cutting out: "dev7@2@1" gives device
    // "dev7", status 2 and channel 1.
    update->status = static_cast<uint8_t>(strtoul(text.c_str() + first + 1, nullptr, 10));
    update->channelno = static_cast<uint8_t>(strtoul(text.c_str() + second + 1, nullptr, 10));
    update->type = static_cast<uint8_t>(asked.AlarmType());
    update->alarmLevel = static_cast<uint32_t>(asked.AlarmLevel());
    update->alarmTime = static_cast<uint32_t>(asked.AlarmTime());
    update->confirmTime = static_cast<uint32_t>(asked.ConfirmTime());
    update->userId = CmsRows::UserId(cms);
    fieldtext::CutToFit(update->username, CmsRows::UserName(cms), 63);
    // The user name follows the message text without a separator, so "ok" from user "ann" is sent
    // as "okann". At most 1023 characters of the text are used, and snprintf cuts the whole to the
    // field.
    snprintf(update->message, sizeof update->message, "%.1023s%s", asked.AlarmMessage(),
             CmsRows::UserName(cms));
    out->msg = update;
    return kBusOk;
}

// Serves both the start and the stop of a centre recording, so both message types must keep the
// same three fields. The recording is named by device, channel and kind, not by a session.
template <class T>
int BuildCentreRecord(CCMSCommMdl&, const LogicMsg& request, CmsOutgoing* out) {
    auto* record = NewCmsMessage<T>();
    const LiveView words(request.body);
    fieldtext::CutToFit(record->devid, words.CenterDeviceId(), 31);
    record->channelno = static_cast<uint32_t>(words.CenterChannelIndex());
    record->rectype = static_cast<uint32_t>(words.CenterRecordKind());
    out->msg = record;
    return kBusOk;
}

}  // namespace

// Each row joins a bus code to the function that builds the CMS request and the one that handles
// its answer. Rows whose answer carries data to be kept have an answer function of their own in
// this file, which stores the data and then ends in AnswerStatus. A new operation needs its row
// here as well as its builder.
const CmsRows::Row CmsRows::kMediaRows[] = {
    {kCodeLoadPresets, BuildPtzQuery<CYQCUQueryPointRequest>, AnswerObject},
    {kCodeLoadCruises, BuildPtzQuery<CYQCULoadCruiseRequest>, AnswerObject},
    {kCodeSaveCruises, BuildSaveCruise, AnswerObject},
    {kCmsRequestVideo, BuildRequestVideo, AnswerObject},
    {kCmsQueryRecord, BuildQueryRecord, AnswerQueryRecord},
    {kCmsStartPlayback, BuildStartPlayback, AnswerObject},
    {kCmsControlDecoder, BuildControlDecoder, AnswerObject},
    {kCmsCloseMatrix, BuildCloseMatrix, AnswerOk},
    {kCmsStartTalk, BuildStartTalk, AnswerObject},
    {kCmsAlarmUpdate, BuildAlarmUpdate, AnswerOk},
    {kCmsCenterRecordStart, BuildCentreRecord<CYQCUStartRecordRequest>, AnswerObject},
    {kCmsCenterRecordStop, BuildCentreRecord<CYQCUStopRecordRequest>, AnswerObject},
    {kCmsQueryAlarm, BuildQueryAlarm, AnswerQueryAlarm},
    {kCmsRecordsByAlarm, BuildRecordsByAlarm, AnswerRecordsByAlarm},
    {kCmsFenceList, BuildAllFences, AnswerAllFences},
    {kCmsFenceGet, BuildGetFence, AnswerGetFence},
    {kCmsFenceModify, BuildModifyFence, AnswerModifyFence},
    {kCmsFenceInfo, BuildFenceInfo, AnswerFenceInfo},
    {kCmsFenceAssign, BuildSetFenceInfo, AnswerStatus},
};
// Computed from the table, so adding a row needs no change here. It has to follow the table, whose
// size is known only once its rows are listed.
const int CmsRows::kMediaRowCount = sizeof kMediaRows / sizeof kMediaRows[0];
