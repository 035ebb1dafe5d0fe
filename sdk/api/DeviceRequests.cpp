// Asking the bus for a device-data export: post, wait, find the device's DMS, read the result.

#include "sdk/api/DeviceRequests.h"

#include "sdk/api/ApiFrame.h"
#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/SyncPrimitives.h"

DeviceAnswer AskBus(CLogicMdl* core, LogicMsgBody body, int timeoutMs, int64_t dmsKey) {
    DeviceAnswer answer;
    CApiCall call(&body, timeoutMs);
    answer.seq = call.Seq();
    // Key 0 means that no particular DMS is meant, and the request is routed by its code; any
    // other key picks one instance of module 6.
    if (dmsKey != 0) {
        call.PostTo(core, kModuleDms, dmsKey);
    } else {
        call.Post(core);
    }
    answer.arrived = call.Wait(&answer.body);
    // The caller gets the body by value, so the pointer is cleared along with the release;
    // otherwise the copy would carry a reference that has been given back. Callers can use the
    // words and texts of the answer, not its message.
    if (answer.arrived && answer.body.message) {
        answer.body.message->Release();
        answer.body.message = nullptr;
    }
    return answer;
}

void PostUnwaited(CLogicMdl* core, LogicMsgBody body, int64_t dmsKey) {
    body.kind = kLogicRequest;
    // The request is kept before it is posted, so an answer that comes back at once already finds
    // it.
    CSDKContext::Instance().PutRequest(&body);
    if (dmsKey != 0) {
        PostLogicMsgTo(body, core, kModuleDms, dmsKey);
    } else {
        PostLogicMsg(body, core);
    }
}

// On false, for a null id or a device without a record, *key is left as it was.
bool DeviceServerKey(const CDataStore& store, const char* deviceId, int64_t* key) {
    DeviceServerRecord record;
    if (!deviceId || store.GetDeviceServer(deviceId, &record) != 0) {
        return false;
    }
    *key = record.moduleKey;
    return true;
}

int DeviceResult(const LogicMsgBody& answer) {
    return answer.result == kBusOk ? P_CLIENT_OK : MapAnswerResult(answer);
}

int CmsDataResult(const LogicMsgBody& answer) {
    if (answer.result == kBusOk) {
        return P_CLIENT_OK;
    }
    const int32_t error = AnswerView(answer).StatusWord();
    // The error word counts only together with kBusHttpStatus; the same number under another bus
    // result ends as the general error.
    if (answer.result == kBusHttpStatus && error == kLoginErrorWrongPassword) {
        return P_CLIENT_ERR_WRONG_PASSWORD;
    }
    // The already-logged-in code doubles here as the answer to a CMS database error, so its
    // meaning depends on the export that returns it.
    if (answer.result == kBusHttpStatus && error == kCmsErrorDatabase) {
        return P_CLIENT_ERR_ALREADY_LOGGED_IN;
    }
    return P_CLIENT_ERR_GENERAL;
}
