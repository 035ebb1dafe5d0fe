// What a live window asks of its decoder: fluency, snapshot, sound, colour, display region,
// on-screen text and local recording.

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

}  // namespace

int CRealMonitorProcessor::WindowAction(const LogicMsg& msg) {
    const LogicMsgBody& body = msg.body;
    const bool request = body.kind == kLogicRequest;
    LiveChannelRecord* record = FindChannel(body.textA);
    if (record == nullptr) {
        return request ? kLiveNoSession : 0;
    }
    if (body.code == kLiveFluency) {
        record->fluency = body.w[0];  // kept only
        return 0;
    }
    CRealMonitorSession* session = record->sessionId != 0 ? FindSession(*record) : nullptr;
    if (session == nullptr) {
        return request ? kLiveNoSession : 0;
    }
    const HWND window = body.window;
    auto call = [&](const std::function<int(CDecodeSoftChannel&)>& fn) {
        return session->CallWindowDecoder(window, fn);
    };
    switch (body.code) {
        case kLiveCapture: {
            const int written = call([&](CDecodeSoftChannel& d) { return d.Capture(body.textB); });
            CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_SNAPSHOT_EMAP, 0, nullptr,
                                               written > 0 ? 1 : 0, body.textB);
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
                return d.SetColorValues(body.w[0], body.w[1], static_cast<int>(body.W64(4)),
                                        static_cast<int>(body.W64(6)));
            });
            break;
        case kLiveDisplayRegion: {
            const uint8_t enable = body.W64(4) != 0 ? 1 : 0;
            const PlayerRect rect = enable ? PlayerRect{body.w[6], body.w[7], body.w[8], body.w[9]}
                                           : PlayerRect{0, 0, 1, 1};
            session->SetWindowDisplayRegion(window, enable, rect);
            break;
        }
        case kLiveOsd: {
            if (record->windows.count(window) == 0) {
                break;
            }
            auto* text = dynamic_cast<COsdTextBlock*>(body.message);
            if (body.w[0] == 1 && text != nullptr) {
                const OsdTextRecord osd = OsdFrom(text->record);
                session->SetWindowOsd(window, &osd, 1);
            } else if (body.w[0] == 0 && body.W64(4) != 0) {
                session->SetWindowOsd(window, nullptr, 1);  // shown again: the text kept
            } else {
                session->SetWindowOsd(window, nullptr, 0);
            }
            break;
        }
        case kLiveStartRecord:
        case kLiveStopRecord: {
            // Failure is answered as such: no decoder, or the player did not start (stop).
            const int done = call([&](CDecodeSoftChannel& d) {
                return body.code == kLiveStartRecord ? d.StartDataRecord(body.textB, body.w[0])
                                                     : d.StopDataRecord();
            });
            Answer(msg, done > 0 ? kLiveOk : kLiveNoSession);
            return 0;
        }
        default:
            break;
    }
    return 0;
}
