// What the CMS module does with the notices the CMS pushes (cuFunMessage): one row per notice
// code in CmsNotices::kRows. Pushes are never answered.

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "sdk/core/bus/DevicePushView.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/MediaServerNotice.h"
#include "sdk/core/bus/NoticeCodes.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/TalkCodes.h"
#include "sdk/core/servers/AddressHelpers.h"
#include "sdk/core/servers/CMSCommMdl.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"

namespace {

// The payload of API notification 8 that carries a notice's code.
LogicMsgBody DataChanged(const CYQCUMessageRequest& notice) {
    LogicMsgBody body;
    SessionNoticeView(body).SetNoticeCode(notice.code);
    return body;
}

// Decimal text of a number, the form in which ServerChanged and DecoderStatus look ids up in the
// store: 42 becomes "42". The largest uint32_t, 4294967295, takes ten digits and a terminator, so
// 16 bytes are enough.
std::string NumberText(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    return text;
}

// Host and port of both URLs of "url1|url2" into text A, w0 and text B, w1.
LogicMsgBody StreamAddresses(const CYQCUMessageRequest& notice) {
    LogicMsgBody body;
    MediaServerNoticeView addresses(body);
    char first[256] = {};
    char second[256] = {};
    SplitAlternateAddress(first, sizeof first, notice.msg1, second, sizeof second);
    char host[kUrlHostMax + 1] = {};
    int port = 0;
    // A port is set only when its URL parses, while the host is set either way from a buffer that
    // starts zeroed.
    if (ParseUrlHostPort(host, sizeof host, first, &port) == 0) {
        addresses.SetPort(port);
    }
    addresses.SetHost(host);
    char alternateHost[kUrlHostMax + 1] = {};
    // The variable is shared by both parses; clearing it keeps the first URL's port out of the
    // second parse.
    port = 0;
    if (ParseUrlHostPort(alternateHost, sizeof alternateHost, second, &port) == 0) {
        addresses.SetAlternatePort(port);
    }
    addresses.SetAlternateHost(alternateHost);
    return body;
}

}  // namespace

// The module's handling of the pushed notices, one function per kind of notice; the table below
// names the codes each one takes.
struct CmsNotices {
    using Handle = void (*)(CCMSCommMdl& cms, const CYQCUMessageRequest& notice);
    struct Row {
        int32_t code;
        Handle handle;
    };
    // Declared here and defined below the struct; OnFunMessage walks it to find the handler of a
    // code.
    static const Row kRows[];

    // Passes on the code alone: the notice's parameters and text do not reach the API this way.
    // PieceChanged and Text exist for the notices that need one of them.
    static void TellApi(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        cms.NotifyApi(kNoticeDataChanged, DataChanged(notice));
    }
    // The grants are cancelled before the API is told, so the notice goes out when the old grants
    // have already been dealt with.
    static void CancelGrantsAndTell(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        cms.CancelAllGrants();
        TellApi(cms, notice);
    }
    // Takes both the changed and the removed code; the receiver tells them apart by the code in
    // the body and finds param1 beside it as the detail.
    static void PieceChanged(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        cms.CancelAllGrants();
        LogicMsgBody api = DataChanged(notice);
        SessionNoticeView(api).SetNoticeDetail(static_cast<int32_t>(notice.param1));
        cms.NotifyApi(kNoticeDataChanged, api);
    }
    static void Text(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        LogicMsgBody api = DataChanged(notice);
        SessionNoticeView(api).SetNoticeText(notice.msg1);
        cms.NotifyApi(kNoticeDataChanged, api);
    }
    // Only a notice about the first department, matched by param1, reaches the API. One about
    // another department, or one that comes while the organisation has no department, is dropped.
    static void DepartmentChanged(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        CDataStore& store = cms.Store();
        // Held while the department is read, since the pointer leads into the organisation, which
        // a reload may replace. The lock lasts through TellApi as well.
        std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
        const CYQDepartment* first = store.Organization().GetFirstDepartment();
        if (first && first->id == notice.param1) {
            TellApi(cms, notice);
        }
    }
    static void DeviceServersChanged(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        cms.CancelAllGrants();
        cms.m_logic->ClearDMS();
        TellApi(cms, notice);
    }
    static void DmsRemoved(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        // The notice names two address and port pairs, msg1 with param1 and msg2 with param2. The
        // casts keep the low 16 bits of each port, so 65537 would be looked up as 1.
        const int64_t key =
            cms.m_logic->RemoveDMS(notice.msg1, static_cast<uint16_t>(notice.param1), notice.msg2,
                                   static_cast<uint16_t>(notice.param2));
        // Without a key there are no device servers to take, so the grants stay as they are and
        // the API hears nothing.
        if (key == 0) {
            return;
        }
        std::map<std::string, DeviceServerRecord> served;
        cms.Store().TakeDeviceServersByKey(key, &served);
        for (const auto& entry : served) {
            // Assignment puts a blank entry in place of whatever was pending for this server, or
            // creates one. The API then gets one notice per server served, not one for the whole
            // DMS.
            cms.m_pendingGrants[entry.first] = CmsGrantEntry{};
            LogicMsgBody removed;
            SessionNoticeView(removed).SetServerRemoved(1, entry.first.c_str());
            cms.NotifyApi(kNoticeDeviceServerRemoved, removed);
        }
    }
    // One set of addresses goes to three modules, each under its own code, so that live video, the
    // API and talk can each react.
    static void MediaServer(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        const LogicMsgBody addresses = StreamAddresses(notice);
        cms.Notify(kLiveMediaServerLost, kModuleLiveVideo, addresses);
        cms.Notify(kNoticeMediaServerCopy, kModuleApi, addresses);
        cms.Notify(kTalkServerNotice, kModuleTalk, addresses);
    }
    static void PlaybackServer(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        const LogicMsgBody addresses = StreamAddresses(notice);
        cms.Notify(kPlaybackCmsLost, kModulePlayback, addresses);
        cms.Notify(kNoticePlaybackServerCopy, kModuleApi, addresses);
    }
    // The blank grant entry and the API notice depend on the store reporting 0 for the removal; on
    // any other result nothing changes here. The flag is 0, where DmsRemoved passes 1.
    static void DeviceServerRemoved(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        if (cms.Store().RemoveDeviceServer(notice.msg1) == 0) {
            cms.m_pendingGrants[notice.msg1] = CmsGrantEntry{};
            LogicMsgBody removed;
            SessionNoticeView(removed).SetServerRemoved(0, notice.msg1);
            cms.NotifyApi(kNoticeDeviceServerRemoved, removed);
        }
    }
    static void ServerChanged(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        // Filled by the lookup but not read: only whether the store has the server matters. For an
        // id it does not have, the grants are kept and the API is not told.
        std::string server;
        if (cms.Store().GetServer(NumberText(notice.param1), &server) == 0) {
            CancelGrantsAndTell(cms, notice);
        }
    }
    static void DecoderStatus(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        CDataStore& store = cms.Store();
        const std::string id = NumberText(notice.param1);
        const int status = static_cast<int>(notice.param2);
        // An id that is no decoder is ignored, and so is a status equal to the stored one, so a
        // repeated notice does not reach the API twice.
        if (!store.IsDecoder(id) || store.GetDecoderStatus(id) == status) {
            return;
        }
        // Stored before the message is sent, so a receiver that reads the store on hearing of the
        // change finds the new status.
        store.SetDecoderStatus(id, status);
        LogicMsg changed;
        changed.body.code = kNoticeDeviceStatus;
        changed.body.kind = kLogicNotify;
        DevicePushView decoder(changed.body);
        decoder.SetStatus(status, kDeviceStatusOfDecoder);
        decoder.SetDeviceId(id.c_str());
        // The message is built by hand because it names the DMS module as its source, although the
        // CMS module sends it.
        changed.src.module = kModuleDms;
        changed.dst.module = kModuleApi;
        cms.Send(changed);
    }
    // Only stores the value; no module is notified.
    static void ServerWord(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        cms.Store().serverWord = static_cast<int>(notice.param1);
    }
    // Hands param1 to the live video module as the CMS's number of the video; the API is not
    // notified from here. PlaybackStopped does the same for playback with the CMS handle.
    static void VideoStopped(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        LogicMsgBody body;
        LiveView(body).SetCmsVideoNumber(static_cast<int32_t>(notice.param1));
        cms.Notify(kLiveServerStopVideo, kModuleLiveVideo, body);
    }
    static void PlaybackStopped(CCMSCommMdl& cms, const CYQCUMessageRequest& notice) {
        LogicMsgBody body;
        PlaybackView(body).SetCmsHandle(static_cast<int32_t>(notice.param1));
        cms.Notify(kPlaybackCmsEnded, kModulePlayback, body);
    }
};

// Several codes may share a handler, but a code belongs in one row only: the search stops at the
// first match, so a second row for it would never run.
const CmsNotices::Row CmsNotices::kRows[] = {
    {kCmsNoticeUserChanged, CancelGrantsAndTell},
    {kCmsNoticeSessionEnded, TellApi},
    {kCmsNoticePieceChanged, PieceChanged},
    {kCmsNoticePieceRemoved, PieceChanged},
    {kCmsNoticeText, Text},
    {kCmsNoticeGroupChanged, CancelGrantsAndTell},
    {kCmsNoticeRightsChanged, CancelGrantsAndTell},
    {kCmsNoticeDevicesChanged, CancelGrantsAndTell},
    {kCmsNoticeUserRemoved, TellApi},
    {kCmsNoticeDepartmentAdded, DepartmentChanged},
    {kCmsNoticeDepartmentChanged, DepartmentChanged},
    {kCmsNoticeDepartmentRemoved, DepartmentChanged},
    {kCmsNoticeDeviceServersChanged, DeviceServersChanged},
    {kCmsNoticeDmsRemoved, DmsRemoved},
    {kCmsNoticeMediaServer, MediaServer},
    {kCmsNoticePlaybackServer, PlaybackServer},
    {kCmsNoticeDeviceServerRemoved, DeviceServerRemoved},
    {kCmsNoticeServerChanged, ServerChanged},
    {kCmsNoticeDecoderStatus, DecoderStatus},
    {kCmsNoticeServerStateChanged, ServerChanged},
    {kCmsNoticeServerWord, ServerWord},
    {kCmsNoticeVideoStopped, VideoStopped},
    {kCmsNoticePlaybackStopped, PlaybackStopped},
};

// A message of another type, or a null one, fails the cast and is ignored. The message is not
// released here.
void CCMSCommMdl::OnPush(CYQMessage* msg) {
    if (auto* notice = dynamic_cast<CYQCUMessageRequest*>(msg)) {
        OnFunMessage(*notice);
    }
}

void CCMSCommMdl::OnFunMessage(const CYQCUMessageRequest& notice) {
    for (const CmsNotices::Row& row : CmsNotices::kRows) {
        if (row.code == notice.code) {
            row.handle(*this, notice);
            return;
        }
    }
    // A code the client does not know: pushes are never answered, so nothing happens.
}
