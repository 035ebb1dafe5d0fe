// The exports that move data between the caller and the CMS: the user's data blocks, the
// E-map fetch, the password change and the geofences.

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/DeviceRequests.h"
#include "sdk/api/GetEMapXmlThread.h"
#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/BusPayload.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/CmsDataView.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/LoginCredentials.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/SyncPrimitives.h"

namespace {

// Serves the user's data blocks from the store and exchanges blocks, passwords and geofences with
// the CMS. Reading a block stays local; a save changes the store before it sends its request, and
// a reload waits for the CMS before it reads the store. The fence functions go through AskFence,
// which waits, checks the result and hands over the block kept under the request's sequence
// number. The E-map is left to a thread, so that call returns without its outcome.
constexpr int kUserDataBlock = 1;
constexpr int kEmapBlock = 2;
constexpr int kMaxUserDataBytes = 1048576;  // what the user-data upload takes
// Indexed by block type, so type 3 is global.xml. Types 1 and 2 have no file name, and the callers
// branch them off or refuse them before they index the table.
constexpr const char* kBlockFiles[] = {
    nullptr, nullptr, nullptr, "global.xml", "enable.xml", "link.xml", "nvrscreenLayout.xml"};
constexpr size_t kFenceListBytes = 2048;  // 512 fence ids
constexpr size_t kFenceInfoRecord = sizeof(FenceInfoRecord);

// An accepted type may be used as an index into kBlockFiles, so that table needs an entry for each
// type up to the store's limit.
bool IsBlockType(int type) {
    return type >= 1 && type <= CDataStore::kBlobTypes;
}

// A tenth of the caller's time-out: the fence functions wait that long (unless a test set a
// wait of its own).
int FenceWaitMs(unsigned long timeoutMs) {
    if (Timeouts().fenceWaitMs > 0) {
        return Timeouts().fenceWaitMs;
    }
    // A time-out of 30000 gives a wait of 3000 ms, and one below 10 gives 0. The cap keeps the
    // cast to int in range where unsigned long is wider.
    return static_cast<int>(std::min<unsigned long>(timeoutMs / 10, INT_MAX));
}

// Asks the CMS and takes the block its module kept for this request. The interface result.
int AskFence(CLogicMdl* core, const LogicMsgBody& body, unsigned long timeoutMs,
             ConfigAnswer* block) {
    DeviceAnswer answer = AskBus(core, body, FenceWaitMs(timeoutMs));
    ConfigAnswer kept;
    // Taken before the arrival and the result are checked, so that a failed request leaves no
    // block behind.
    const bool found = core->Store().TakeConfigAnswer(answer.seq, &kept) == 0;
    if (!answer.arrived) {
        return P_CLIENT_ERR_QUERY_TIMEOUT;
    }
    if (int r = CmsDataResult(answer.body)) {
        return r;
    }
    // A good answer without a kept block gives the caller a default one, which reads as no bytes
    // and not as an error. A null block means the caller wants the result alone.
    if (block) {
        *block = found ? std::move(kept) : ConfigAnswer{};
    }
    return 0;
}

}  // namespace

int P_Client_GetDataInfo(int type, char* buffer, int size) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, IsBlockType(type), &core)) {
        return r;
    }
    // A null buffer forces the size to 0, so the store is never told of room that does not exist.
    return core->Store().GetDataBlob(buffer ? size : 0, type, buffer);
}

int P_Client_SaveDataInfo(int type, const char* text, int length) {
    std::shared_ptr<CLogicMdl> core;
    // The length limit applies to type 1 alone, and it is checked before the store is changed.
    const bool fits = type != kUserDataBlock || length <= kMaxUserDataBytes;
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, IsBlockType(type) && fits, &core)) {
        return r;
    }
    if (text && length > 0) {
        // The request below carries no text, so the store must hold the new block first. Null text
        // or a length of 0 or less leaves the kept block as it is and the request still goes out.
        // A refused or timed-out save does not undo the change here.
        core->Store().SetDataBlob(type, text, length);
    }
    if (type == kEmapBlock) {
        return P_CLIENT_ERR_BAD_ARGUMENT;  // kept here only
    }
    LogicMsgBody body;
    if (type == kUserDataBlock) {
        body.code = kCmsSaveUserData;
    } else {
        body.code = kCmsSaveDataFile;
        CmsDataView(body).SetDataFile(type, kBlockFiles[type]);
    }
    DeviceAnswer answer = AskBus(core.get(), body, Timeouts().dataSaveMs);
    if (!answer.arrived) {
        return P_CLIENT_ERR_SAVE_TIMEOUT;
    }
    return answer.body.result == kBusOk ? 1 : P_CLIENT_ERR_SAVE_REFUSED;
}

int P_Client_ReloadDataInfo(int type, unsigned long timeoutMs) {
    std::shared_ptr<CLogicMdl> core;
    // Type 2 has no file name to ask for; P_Client_UpdateEmapInfo fetches the E-map instead.
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, IsBlockType(type) && type != kEmapBlock, &core)) {
        return r;
    }
    LogicMsgBody body;
    LoginView<LogicMsgBody> read(body);
    if (type == kUserDataBlock) {
        body.code = kCmsGetUserBlock;
    } else {
        body.code = kCmsGetConfigFile;
        read.SetConfigFile(kBlockFiles[type]);
    }
    read.SetReplacesKept();
    // Clamped, because a larger value could turn negative in the cast to int.
    const int waitMs = static_cast<int>(std::min<unsigned long>(timeoutMs, INT_MAX));
    DeviceAnswer answer = AskBus(core.get(), body, waitMs);
    if (!answer.arrived) {
        return P_CLIENT_ERR_QUERY_TIMEOUT;
    }
    // A missing file is a valid state and not a failure: the local copy is dropped, so the caller
    // does not go on reading old data.
    if (answer.body.result == kBusHttpStatus &&
        AnswerView(answer.body).StatusWord() == kLoginErrorNoSuchFile) {
        core->Store().ClearDataBlob(type);  // the server holds none
        return 0;
    }
    if (answer.body.result != kBusOk) {
        return P_CLIENT_ERR_GENERAL;
    }
    // The same store call as P_Client_GetDataInfo makes for a null buffer, so both return the same
    // value.
    return core->Store().GetDataBlob(0, type, nullptr);
}

int P_Client_UpdateEmapInfo(void) {
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, nullptr)) {
        return r;
    }
    CGetEMapXmlThread& thread = CGetEMapXmlThread::Instance();
    // The thread object is shared, so an earlier fetch is stopped before a new one starts. The 1
    // returned does not say whether the map arrived.
    thread.Stop();
    thread.Start();
    return 1;
}

int P_Client_ModifyPassword(const char* oldPassword, const char* newPassword) {
    std::shared_ptr<CLogicMdl> core;
    // Only an initialised core is required, so a password can be changed without being logged in.
    if (int r = AcquireCore(ApiNeeds::kInitialised, &core)) {
        return r;
    }
    LogicMsgBody body;
    body.code = kCmsChangePassword;
    // The passwords travel in a block of their own (the receiver's reference), never in the
    // words or texts that queues, kept requests and answers copy.
    body.message = new CLoginCredentialsBlock(passwordchange::Make(oldPassword, newPassword));
    body.message->AddRef();
    DeviceAnswer answer = AskBus(core.get(), body, Timeouts().passwordMs);
    return answer.arrived ? CmsDataResult(answer.body) : P_CLIENT_ERR_QUERY_TIMEOUT;
}

int P_Client_GetFenceList(char* const buffer, int* const count, unsigned long timeoutMs) {
    std::shared_ptr<CLogicMdl> core;
    // The function takes no buffer size: the caller must provide room for 512 ids, which is 2048
    // bytes.
    if (int r = AcquireCore(ApiNeeds::kInitialised, buffer && count, &core)) {
        return r;
    }
    LogicMsgBody body;
    body.code = kCmsFenceList;
    ConfigAnswer block;
    if (int r = AskFence(core.get(), body, timeoutMs, &block)) {
        return r;
    }
    // The ids that arrived, at most 512, and their number: the server's announced count may
    // be larger than what the buffer holds or what came.
    const size_t ids =
        std::min<size_t>({static_cast<size_t>(static_cast<uint32_t>(block.words[0])),
                          block.bytes.size() / sizeof(int32_t), kFenceListBytes / sizeof(int32_t)});
    // With 600 ids announced and 2400 bytes received, 512 are copied; with 10 announced and 12
    // bytes received, 3 are.
    std::memcpy(buffer, block.bytes.data(), ids * sizeof(int32_t));
    *count = static_cast<int>(ids);
    return 0;
}

int P_Client_GetFence(int fenceId, char* const buffer, int* const length, unsigned long timeoutMs) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kInitialised, length != nullptr, &core)) {
        return r;
    }
    // On entry length holds the room in the buffer, on return the size of the fence, so it is read
    // before the answer overwrites it. With a null buffer its first value is ignored and the call
    // only asks for the size.
    const int capacity = buffer ? *length : 0;
    LogicMsgBody body;
    body.code = kCmsFenceGet;
    CmsDataView(body).SetFenceId(fenceId);
    ConfigAnswer block;
    if (int r = AskFence(core.get(), body, timeoutMs, &block)) {
        return r;
    }
    const int size = static_cast<int>(block.bytes.size());
    *length = size;
    if (!buffer) {
        return 0;
    }
    // By now length holds the size needed, so the caller can enlarge its buffer and call again.
    if (size > capacity) {
        return P_CLIENT_ERR_BAD_ARGUMENT;  // the caller's buffer is smaller than the fence
    }
    if (size > 0) {  // an empty outline has no bytes to copy (and no storage)
        std::memcpy(buffer, block.bytes.data(), static_cast<size_t>(size));
    }
    return 0;
}

int P_Client_ModifyFence(unsigned int* fenceId, const char* name, const char* geometry,
                         int geometryLength, int fenceType, unsigned long timeoutMs) {
    std::shared_ptr<CLogicMdl> core;
    const bool valid = fenceId && geometryLength >= 0 && (geometry || geometryLength == 0);
    if (int r = AcquireCore(ApiNeeds::kInitialised, valid, &core)) {
        return r;
    }
    enum { kCreate = 0, kModify = 1, kDelete = 2 };
    // The arguments select the action: id 0 creates, even without a name; id 7 with a name
    // modifies fence 7; id 7 with a null name deletes it.
    const int action = *fenceId == 0 ? kCreate : (name ? kModify : kDelete);
    LogicMsgBody body;
    body.code = kCmsFenceModify;
    CmsDataView fence(body);
    fence.SetFenceModify(action, static_cast<int32_t>(*fenceId), fenceType);
    if (action != kDelete) {
        fence.SetFenceGeometry(geometryLength, name);
        AttachPayload(&body, new CBusPayload(geometry, static_cast<size_t>(geometryLength)));
    }
    ConfigAnswer block;
    if (int r = AskFence(core.get(), body, timeoutMs, &block)) {
        return r;
    }
    // Written only after success, so a failed create leaves the id at 0 and the same call can be
    // repeated.
    if (action == kCreate) {
        *fenceId = static_cast<unsigned int>(block.words[1]);
    }
    return 0;
}

int P_Client_GetFenceInfo(int fenceId, char* const buffer, int* const length,
                          unsigned long timeoutMs) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kInitialised, buffer != nullptr, &core)) {
        return r;
    }
    LogicMsgBody body;
    body.code = kCmsFenceInfo;
    CmsDataView(body).SetFenceId(fenceId);
    ConfigAnswer block;
    if (int r = AskFence(core.get(), body, timeoutMs, &block)) {
        return r;
    }
    // The caller's buffer needs room for a whole FenceInfoRecord, since length is output only. A
    // longer answer is cut to that size; a shorter one leaves the rest of the buffer as it was.
    const size_t size = std::min(block.bytes.size(), kFenceInfoRecord);
    std::memcpy(buffer, block.bytes.data(), size);
    if (length) {
        *length = static_cast<int>(size);
    }
    return 0;
}

int P_Client_SetFenceInfo(int fenceId, const char* record, int length, unsigned long timeoutMs) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kInitialised, record && length >= 0, &core)) {
        return r;
    }
    LogicMsgBody body;
    body.code = kCmsFenceAssign;
    CmsDataView(body).SetFenceAssign(fenceId, length);
    // The module reads a whole assignment record: a shorter one is padded with zeros.
    const size_t copied = std::min(static_cast<size_t>(length), kFenceInfoRecord);
    // The second argument limits what is read from the caller, the third is the size of the block
    // sent. Reading a full record from a shorter buffer would run past its end.
    AttachPayload(&body, new CBusPayload(record, copied, kFenceInfoRecord));
    return AskFence(core.get(), body, timeoutMs, nullptr);
}
