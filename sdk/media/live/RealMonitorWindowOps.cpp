// What a live window asks of its decoder: fluency, snapshot, sound, colour, display region,
// on-screen text and local recording.
// It runs past 60 lines: WindowAction is the one table of the window's requests, a case each.

#include <cstring>

#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/media/live/RealMonitorProcessor.h"

namespace {

// The text of a 1021 message as the decoder keeps it: the interface's 288 bytes, rest zero.
OsdTextRecord OsdFrom(const P_CLIENT_OSD_INFO_TXT& text) {
    static_assert(sizeof(P_CLIENT_OSD_INFO_TXT) == kOsdInterfaceBytes, "interface record size");
    OsdTextRecord record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, &text, kOsdInterfaceBytes);
    return record;
}

// Tells the caller of a snapshot whether the picture was written (1) or not (0).
void ReportCapture(const char* path, bool written) {
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_SNAPSHOT_EMAP, 0, nullptr, written ? 1 : 0,
                                       path);
}

}  // namespace

int CRealMonitorProcessor::WindowAction(const LogicMsg& msg) {
    const LogicMsgBody& body = msg.body;
    const LiveView words(body);
    const bool request = body.kind == kLogicRequest;
    LiveChannelRecord* record = FindChannel(words.ChannelId());
    // A snapshot of a window whose stream is not set up yet fails, and says so.
    const auto unserved = [&] {
        if (body.code == kLiveCapture) {
            ReportCapture(words.FilePath(), false);
        }
        return request ? kLiveNoSession : kLiveOk;
    };
    if (record == nullptr) {
        return unserved();
    }
    if (body.code == kLiveFluency) {
        record->fluency = words.Fluency();  // kept only
        return kBusOk;
    }
    CRealMonitorSession* session = record->sessionId != 0 ? FindSession(*record) : nullptr;
    if (session == nullptr) {
        return unserved();
    }
    const HWND window = body.window;
    auto call = [&](const std::function<int(CDecodeSoftChannel&)>& fn) {
        return session->CallWindowDecoder(window, fn);
    };
    switch (body.code) {
        case kLiveCapture: {
            const int written =
                call([&](CDecodeSoftChannel& d) { return d.Capture(words.FilePath()); });
            ReportCapture(words.FilePath(), written > 0);
            break;
        }
        case kLiveSoundOn:
            call([](CDecodeSoftChannel& d) { return d.OpenSound(); });
            break;
        case kLiveSoundOff:
            call([](CDecodeSoftChannel& d) { return d.CloseSound(); });
            break;
        case kLiveColor:
            call([&](CDecodeSoftChannel& d) {
                return d.SetColorValues(words.Brightness(), words.Contrast(),
                                        static_cast<int>(words.Saturation()),
                                        static_cast<int>(words.Hue()));
            });
            break;
        case kLiveDisplayRegion: {
            const uint8_t enable = words.RegionEnable() != 0 ? 1 : 0;
            const PlayerRect rect = enable ? PlayerRect{words.RegionLeft(), words.RegionTop(),
                                                        words.RegionRight(), words.RegionBottom()}
                                           : PlayerRect{0, 0, 1, 1};
            session->SetWindowDisplayRegion(window, enable, rect);
            break;
        }
        case kLiveOsd: {
            if (record->windows.count(window) == 0) {
                break;
            }
            auto* text = dynamic_cast<COsdTextBlock*>(body.message);
            if (words.OsdAction() == kOsdText && text != nullptr) {
                const OsdTextRecord osd = OsdFrom(text->record);
                session->SetWindowOsd(window, &osd, 1);
            } else if (words.OsdAction() == kOsdEnable && words.OsdEnable() != 0) {
                session->SetWindowOsd(window, nullptr, 1);  // shown again: the text kept
            } else {
                session->SetWindowOsd(window, nullptr, 0);
            }
            break;
        }
        case kLiveStartRecord:
        case kLiveStopRecord: {
            // Failure is answered as such: no decoder, or the player did not start; a stop
            // says whether the recording held no picture or could not be written.
            int failure = kLiveNoSession;
            const int done = call([&](CDecodeSoftChannel& d) {
                if (body.code == kLiveStartRecord) {
                    return d.StartDataRecord(words.FilePath(), words.RecordKind());
                }
                const CDecodeSoftChannel::DataRecordEnd end = d.FinishDataRecord();
                failure = end == CDecodeSoftChannel::DataRecordEnd::NoPicture ? kLiveRecordNoPicture
                          : end == CDecodeSoftChannel::DataRecordEnd::WriteFailed
                              ? kLiveRecordWriteFailed
                              : kLiveNoSession;
                return end == CDecodeSoftChannel::DataRecordEnd::Saved ? 1 : 0;
            });
            Answer(msg, done > 0 ? kLiveOk : failure);
            return kBusOk;
        }
        default:
            break;
    }
    return kBusOk;
}
