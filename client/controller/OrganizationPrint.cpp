// The organisation's print from the SDK, and the print made ahead after a login.

#include "client/controller/OrganizationPrint.h"

#include <algorithm>
#include <new>
#include <utility>

#include "sdk/include/Sendral.h"

namespace {

// The largest organisation text the controller asks for, and how often it asks for a print.
constexpr std::size_t kMaxOrganizationBytes = std::size_t{1} << 30;
constexpr int kOrganizationPrintAttempts = 4;

}  // namespace

namespace organizationprint {

// Trace with firstBytes 1000: a first answer of -1 asks the length, and a length of 1500 gives
// max(1501, 2000), so the second print gets 2000 bytes. An answer other than -1 ends the loop,
// zero included.
std::unique_ptr<PrintedOrganization> print(std::size_t firstBytes) {
    auto result = std::make_unique<PrintedOrganization>();
    std::size_t size = firstBytes;
    int printed = -1;
    for (int attempt = 0; attempt < kOrganizationPrintAttempts && printed == -1; ++attempt) {
        if (attempt > 0) {
            const int length = P_Client_GetDevicesLen();
            if (length <= 0 && attempt == 1) {
                result->none = true;
                return result;
            }
            // A length lost after the second attempt is a failure, not an absent organisation:
            // `none` stays false and `printed` stays -1.
            if (length <= 0) {
                break;
            }
            size = std::max(static_cast<std::size_t>(length) + 1, size * 2);
        }
        // The cap of 2^30 also keeps the cast of `size` to int below from overflowing.
        if (size > kMaxOrganizationBytes) {
            break;
        }
        result->text.reset(new (std::nothrow) char[size]);
        if (!result->text) {
            break;
        }
        printed = P_Client_GetDevices(result->text.get(), static_cast<int>(size));
        // Only the first answer can mean that there is no organisation; a later code below -1 is
        // returned in `printed`.
        if (printed < -1 && attempt == 0) {
            result->none = true;
            return result;
        }
    }
    result->printed = printed;
    return result;
}

}  // namespace organizationprint

COrganizationPrintAhead::~COrganizationPrintAhead() {
    drop();
}

void COrganizationPrintAhead::start(std::size_t firstBytes, unsigned notices) {
    // Assigning to a std::thread that is still joinable terminates the program, so the earlier
    // thread is joined first.
    drop();
    m_notices = notices;
    m_thread = std::thread([this, firstBytes] {
        std::unique_ptr<PrintedOrganization> organization = organizationprint::print(firstBytes);
        // Every device is read whole: the model's devices are the GUI thread's to ask about.
        if (!organization->none && organization->printed > 0) {
            organization->index =
                organization->records.ReadText(organization->text.get(),
                                               static_cast<std::size_t>(organization->printed))
                    ? PrintedOrganization::Index::Read
                    : PrintedOrganization::Index::Refused;
        }
        m_print = std::move(organization);
    });
}

std::unique_ptr<PrintedOrganization> COrganizationPrintAhead::take(unsigned notices) {
    if (!m_thread.joinable()) {
        return nullptr;
    }
    // The join comes before `m_print` is touched, because the thread writes it without a lock.
    m_thread.join();
    std::unique_ptr<PrintedOrganization> organization = std::move(m_print);
    // With a changed count the print is destroyed here, and a second take finds no joinable thread
    // and gives null.
    return notices == m_notices ? std::move(organization) : nullptr;
}

void COrganizationPrintAhead::drop() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_print.reset();
}
