// What the CMS module does with the notices the CMS pushes (cuFunMessage): one row per notice
// code. Pushes are never answered.

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "sdk/core/servers/AddressHelpers.h"
#include "sdk/core/servers/CMSCommMdl.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"

namespace {

// The API notification 8 that carries a notice's code.
LogicMsgBody DataChanged(const CYQCUMessageRequest& notice) {
    LogicMsgBody body;
    body.w[0] = notice.code;
    return body;
}

std::string NumberText(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    return text;
}

// Host and port of both URLs of "url1|url2" into text A, w0 and text B, w1.
LogicMsgBody StreamAddresses(const CYQCUMessageRequest& notice) {
    LogicMsgBody body;
    char first[256] = {};
    char second[256] = {};
    SplitAlternateAddress(first, sizeof first, notice.msg1, second, sizeof second);
    int port = 0;
    if (ParseUrlHostPort(body.textA, kUrlHostMax + 1, first, &port) == 0) {
        body.w[0] = port;
    }
    port = 0;
    if (ParseUrlHostPort(body.textB, kUrlHostMax + 1, second, &port) == 0) {
        body.w[1] = port;
    }
    return body;
}

}  // namespace

void CCMSCommMdl::OnPush(CYQMessage* msg) {
    if (auto* notice = dynamic_cast<CYQCUMessageRequest*>(msg)) {
        OnFunMessage(*notice);
    }
}

void CCMSCommMdl::OnFunMessage(const CYQCUMessageRequest& notice) {
    CDataStore& store = Store();
    LogicMsgBody api = DataChanged(notice);
    switch (notice.code) {
        case 1:
        case 8:
        case 9:
        case 10:
            CancelAllGrants();
            NotifyApi(8, api);
            break;
        case 2:
        case 17:
            NotifyApi(8, api);
            break;
        case 3:
        case 4:
            CancelAllGrants();
            api.w[1] = static_cast<int32_t>(notice.param1);
            NotifyApi(8, api);
            break;
        case 7:
            api.SetTextA(notice.msg1);
            NotifyApi(8, api);
            break;
        case 23:
        case 24:
        case 25: {
            std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
            const CYQDepartment* first = store.Organization().GetFirstDepartment();
            if (first && first->id == notice.param1) {
                NotifyApi(8, api);
            }
            break;
        }
        case 29:
            CancelAllGrants();
            m_logic->ClearDMS();
            NotifyApi(8, api);
            break;
        case 51: {
            const int64_t key =
                m_logic->RemoveDMS(notice.msg1, static_cast<uint16_t>(notice.param1), notice.msg2,
                                   static_cast<uint16_t>(notice.param2));
            if (key == 0) {
                break;
            }
            std::map<std::string, DeviceServerRecord> served;
            store.TakeDeviceServersByKey(key, &served);
            for (const auto& entry : served) {
                m_pendingGrants[entry.first] = CmsGrantEntry{};
                LogicMsgBody removed;
                removed.w[0] = 1;
                removed.SetTextA(entry.first.c_str());
                NotifyApi(9, removed);
            }
            break;
        }
        case 52: {
            const LogicMsgBody addresses = StreamAddresses(notice);
            Notify(1016, kModuleLiveVideo, addresses);
            Notify(11, kModuleApi, addresses);
            Notify(2105, kModuleTalk, addresses);
            break;
        }
        case 53: {
            const LogicMsgBody addresses = StreamAddresses(notice);
            Notify(1210, kModulePlayback, addresses);
            Notify(12, kModuleApi, addresses);
            break;
        }
        case 54:
            if (store.RemoveDeviceServer(notice.msg1) == 0) {
                m_pendingGrants[notice.msg1] = CmsGrantEntry{};
                LogicMsgBody removed;
                removed.SetTextA(notice.msg1);
                NotifyApi(9, removed);
            }
            break;
        case 55:
        case 57: {
            std::string server;
            if (store.GetServer(NumberText(notice.param1), &server) == 0) {
                CancelAllGrants();
                NotifyApi(8, api);
            }
            break;
        }
        case 56: {
            const std::string id = NumberText(notice.param1);
            const int status = static_cast<int>(notice.param2);
            if (store.IsDecoder(id) && store.GetDecoderStatus(id) != status) {
                store.SetDecoderStatus(id, status);
                LogicMsg changed;
                changed.body.code = 5;
                changed.body.kind = kLogicNotify;
                changed.body.w[0] = status;
                changed.body.w[1] = 3;
                changed.body.SetTextA(id.c_str());
                changed.src.module = kModuleDms;
                changed.dst.module = kModuleApi;
                Send(changed);
            }
            break;
        }
        case 58:
            store.serverWord = static_cast<int>(notice.param1);
            break;
        case 171: {
            LogicMsgBody body;
            body.w[0] = static_cast<int32_t>(notice.param1);
            Notify(1017, kModuleLiveVideo, body);
            break;
        }
        case 172: {
            LogicMsgBody body;
            body.w[0] = static_cast<int32_t>(notice.param1);
            Notify(1211, kModulePlayback, body);
            break;
        }
        default:
            break;
    }
}
