// Finds or logs in the visitor of a device with the login data of its organisation node.

#include "sdk/media/device/DeviceVisitorLookup.h"

#include <cstring>
#include <mutex>

#include "common/xml/OrganizationTree.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/media/device/DeviceVisitorMgr.h"

namespace {

// What a login needs of the device, copied out under the organisation lock.
struct DeviceLogin {
    int maker = 0;
    std::string address;
    int port = 0;
    std::string user;
    std::string password;
};

// The device fields are fixed arrays that may be filled to the last byte with no terminator, so
// the length stops at N and a full field is copied whole.
template <size_t N>
std::string Field(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
}

bool CopyDeviceLogin(CDataStore& store, const std::string& deviceId, DeviceLogin* out) {
    // Held until the last field is copied, because record.node points at the organisation node
    // itself and is read after GetDevice returns.
    std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
    DeviceRecord record;
    if (store.GetDevice(deviceId, &record) != 0 || !record.node) {
        return false;
    }
    const CYQDevice& node = *record.node;
    out->maker = record.vendor;
    out->address = Field(node.ip);
    out->port = node.port;
    out->user = Field(node.user);
    out->password = Field(node.password);
    return true;
}

}  // namespace

int GetDeviceVisitor(CDeviceVisitor** out, const std::string& deviceId, CDataStore& store,
                     VisitorLogin who) {
    *out = nullptr;
    CDeviceVisitorMgr* manager = CDeviceVisitorMgr::Instance();
    if (CDeviceVisitor* visitor = manager->Find(deviceId.c_str())) {
        *out = visitor;
        // Find has already added the reference that the caller must release.
        return 0;
    }
    DeviceLogin login;
    if (!CopyDeviceLogin(store, deviceId, &login)) {
        return kVisitorUnknownDevice;
    }
    // A nonzero onlyFind makes Login search the table and return null without contacting the
    // recorder. With kMakerZeroOnly, a device of maker 5 and no visitor therefore ends as
    // kVisitorLoginFailed.
    const int onlyFind = who == VisitorLogin::kAnyMaker ? 0 : login.maker;
    // Login's own code stays here; callers get kVisitorLoginFailed for any null visitor.
    int code = 0;
    *out = manager->Login(onlyFind, deviceId.c_str(), login.address.c_str(), login.port,
                          login.user.c_str(), login.password.c_str(), &code);
    return *out ? 0 : kVisitorLoginFailed;
}
