/*
 * Renders organisation XML as plain strings and parses it into the tree that the store takes over.
 * Device and Channel each build one element, and ServerOne and ServerTwo nest those elements into
 * whole documents. Parse turns such a text into an owned CYQOrganization. The two documents
 * overlap on purpose in departments 10 and 11 and in bus-01, so a test can add both and look at
 * the merged result.
 */
#pragma once
// Organisation documents of two servers, as a CMS hands them out, for the data-store tests.

#include <memory>
#include <string>

#include "common/xml/OrganizationTree.h"

namespace orgfixture {

// A 31-character device id and channel id: the longest the records hold.
inline const std::string kLongDevice = "D234567890123456789012345678901";
// Together with its terminating zero each of these ids takes exactly 32 bytes.
inline const std::string kLongChannel = "C234567890123456789012345678901";

// Nothing is escaped here: attrs must hold complete name="value" pairs, and children must be
// finished elements. A quote, an ampersand or a less-than sign in the id would break the document.
inline std::string Device(const std::string& id, const std::string& attrs,
                          const std::string& children) {
    return "<Device id=\"" + id +
           "\" type=\"device.type.NVS\" model=\"m\" ip=\"10.1.0.1\" desc=\"\" " + attrs + ">" +
           children + "</Device>";
}

// Always writes a num attribute, so a channel without a number has to be spelled out by hand, as
// ServerOne does for bus-01-cx.
inline std::string Channel(int num, const std::string& id, const std::string& title,
                           const std::string& camera = "1") {
    return "<Channel num=\"" + std::to_string(num) + "\" id=\"" + id + "\" title=\"" + title +
           "\" camera=\"" + camera + "\" />";
}

// Server 1: a department tree with a hik recorder (channels 1-3 and one without a number), a
// server-only recorder with 40 channels, a camera without channels and a decoder.
inline std::string ServerOne() {
    std::string wide;
    for (int n = 1; n <= 40; ++n) {
        wide += Channel(n, "wide-" + std::to_string(n), "W" + std::to_string(n));
    }
    // Forty characters, longer than the 31-character ids, to bring in a title of unusual length.
    std::string longTitle(40, 'T');
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<Organization grade=\"2\" id=\"1\">"
           "<Department id=\"10\" name=\"Fleet\" type=\"1\">"
           "<Department id=\"11\" name=\"Line 5\" type=\"1\">" +
           Device("bus-01",
                  "title=\"Bus 01\" channel=\"4\" manufacturer=\"HIK\" port=\"34567\" "
                  "user=\"admin\" password=\"secret\" typeid=\"0\" alert=\"2\" alertout=\"1\" "
                  "rights=\"9001:1,3$9002:2$9007:1\"",
                  Channel(1, "bus-01-c1", "Front", "2") + Channel(2, "bus-01-c2", "Door", "3") +
                      Channel(3, "bus-01-c3", longTitle) +
                      "<Channel id=\"bus-01-cx\" title=\"loose\" camera=\"1\" />"
                      "<Alarm num=\"1\" title=\"a1\" /><Alarm num=\"2\" title=\"a2\" />"
                      "<Alarmout num=\"1\" title=\"o1\" />") +
           "</Department>" +
           Device("wide",
                  "title=\"Wide\" channel=\"40\" manufacturer=\"1\" typeid=\"5\" "
                  "rights=\"9001:1,40$9002\"",
                  wide) +
           "</Department>" +
           Device("cam-09",
                  "title=\"Gate camera\" channel=\"0\" manufacturer=\"weiqian\" "
                  "rights=\"9001$9002\"",
                  "") +
           Device(kLongDevice, "title=\"Long\" channel=\"1\" manufacturer=\"xiongmai\" rights=\"\"",
                  Channel(1, kLongChannel, "L1")) +
           "<Decoder id=\"dec-1\" type=\"tv\" ip=\"10.0.0.9\" title=\"Wall\" channel=\"1\" "
           "rights=\"\" />"
           "</Organization>";
}

// Server 2: the same department and bus-01 again with more rights, and a recorder of its own.
inline std::string ServerTwo() {
    // Here bus-01 lists only channels 1 and 2, writes its manufacturer in lower case, and grants
    // 9001 on channel 2. ServerOne grants 9001 on 1 and 3, so the two together cover 1, 2 and 3.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<Organization grade=\"5\" id=\"2\">"
           "<Department id=\"10\" name=\"Fleet\" type=\"1\">"
           "<Department id=\"11\" name=\"Line 5\" type=\"1\">" +
           Device("bus-01", "title=\"Bus 01\" channel=\"4\" manufacturer=\"hik\" rights=\"9001:2\"",
                  Channel(1, "bus-01-c1", "Front", "2") + Channel(2, "bus-01-c2", "Door", "3")) +
           "</Department></Department>" +
           Device("bus-77", "title=\"Bus 77\" channel=\"1\" manufacturer=\"0\" rights=\"9001:1\"",
                  Channel(1, "bus-77-c1", "Cab")) +
           "</Organization>";
}

inline std::unique_ptr<CYQOrganization> Parse(const std::string& text) {
    auto org = std::make_unique<CYQOrganization>(OrgDialect::kSdk);
    // A non-zero result means the text was refused; the half-built tree is freed and the caller
    // gets null, which it must check before use.
    if (org->Parse(text.c_str()) != 0) {
        return nullptr;
    }
    return org;
}

}  // namespace orgfixture
