#pragma once
// The organisation as the SDK prints it, with the index the device model reads it by, and the
// print a login starts ahead on a thread of its own.

#include <cstddef>
#include <memory>
#include <thread>

#include "common/xml/OrganizationRecords.h"

// One print of the organisation and, when it was read, its index.
struct PrintedOrganization {
    // The SDK had no organisation to print: the device model stays as it is.
    bool none = false;
    // P_Client_GetDevices's answer: the bytes printed into `text`, or a failure code.
    int printed = -1;
    std::unique_ptr<char[]> text;
    // Whether `records` holds the text's index: not read yet, read, or refused (a text only the
    // tree reader reads).
    enum class Index { NotRead, Read, Refused };
    Index index = Index::NotRead;
    OrgRecords records;
};

namespace organizationprint {

// Prints the organisation. Asking the length prints the whole organisation just as the print
// does, so the first print goes without it into a buffer of `firstBytes` that holds most
// organisations (its pages are used only as far as the text goes). A print that does not fit (-1:
// larger, or grown since a re-login merged another server's) is asked again, a few times, with
// the length asked first and at least twice the buffer. No organisation to print (a negative code
// first, or no length) gives `none`; any other failure ends the attempts. Any thread.
std::unique_ptr<PrintedOrganization> print(std::size_t firstBytes);

}  // namespace organizationprint

// The print of the organisation that a login starts ahead: a thread of its own prints it and
// reads its index while the GUI thread creates the main window's pages; the first rebuild of the
// device model takes it instead of printing again. A print is taken only while no notice of the
// SDK that may change the organisation came since it was started (the caller counts them and
// hands the count in). GUI thread only; the thread's print is handed over when it is joined.
class COrganizationPrintAhead {
public:
    COrganizationPrintAhead() = default;
    ~COrganizationPrintAhead();
    COrganizationPrintAhead(const COrganizationPrintAhead&) = delete;
    COrganizationPrintAhead& operator=(const COrganizationPrintAhead&) = delete;

    // Starts a print (an earlier one is dropped); `notices` is the count of the organisation's
    // notices so far.
    void start(std::size_t firstBytes, unsigned notices);
    // The print started last when no notice came since (`notices` unchanged), else null. Waits
    // for the thread; a print is taken once.
    std::unique_ptr<PrintedOrganization> take(unsigned notices);
    // Waits for the thread and forgets its print. Before the SDK is cleaned up: the thread calls
    // into it.
    void drop();

private:
    std::thread m_thread;
    // Written by the thread alone until it is joined.
    std::unique_ptr<PrintedOrganization> m_print;
    unsigned m_notices = 0;
};
