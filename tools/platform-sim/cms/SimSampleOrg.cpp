// Writes the organisation texts: the demo's sample and organisations of any size.

#include "tools/platform-sim/cms/SimSampleOrg.h"

#include <algorithm>
#include <cstdint>

namespace {

// Builds organisation XML by joining strings, reads decoder details back out of such text, and
// generates the test pattern of a decoder output. Both organisation builders open with the same
// XML head, nest devices in departments and write recorders through AppendRecorder; only the
// sample adds decoders. Values are inserted as they are, so ids, titles and login data must
// already be valid inside a quoted attribute. SimDecoderOutputs searches the text with AttributeAt
// instead of parsing it, and relies on the attribute style written here.
std::string ChannelList(int channels) {
    std::string list;
    for (int c = 1; c <= channels; ++c) {
        list += (c > 1 ? "," : "") + std::to_string(c);
    }
    return list;
}

// Live, playback, PTZ and alarm rights on every channel.
std::string Rights(int channels) {
    const std::string list = ChannelList(channels);
    // For two channels this gives "9001:1,2$9002:1,2$9003:1,2$9007:1,2$9005"; the last right
    // carries no channel list.
    return "9001:" + list + "$9002:" + list + "$9003:" + list + "$9007:" + list + "$9005";
}

// Where a recorder of the organisation is logged in to directly.
struct RecorderLogin {
    // These defaults serve BuildOrganizationOfSize; the sample sets all four fields from its
    // shape.
    std::string ip = "127.0.0.1";
    int port = 34567;
    std::string user = "admin";
    std::string password;
};

void AppendRecorder(std::string& xml, const std::string& id, const std::string& title, int channels,
                    int alarms, const RecorderLogin& login) {
    xml += "<Device id=\"" + id + "\" title=\"" + title + "\" desc=\"bus\" ip=\"" + login.ip +
           "\" type=\"dvr\" manufacturer=\"0\" model=\"sim\" channel=\"" +
           std::to_string(channels) + "\" alertout=\"1\" alert=\"" + std::to_string(alarms) +
           "\" rights=\"" + Rights(channels) + "\" port=\"" + std::to_string(login.port) +
           "\" user=\"" + login.user + "\" password=\"" + login.password + "\" typeid=\"1\">";
    // Channel ids extend the device id, so channel 3 of "dev1-1" is "dev1-1-3". The loop must
    // write as many channels as the channel attribute and the rights announce.
    for (int c = 1; c <= channels; ++c) {
        const std::string n = std::to_string(c);
        xml += "<Channel id=\"" + id + "-" + n + "\" num=\"" + n + "\" title=\"" + title + " cam " +
               n + "\" camera=\"1\" type=\"1\"/>";
    }
    for (int a = 1; a <= alarms; ++a) {
        const std::string n = std::to_string(a);
        xml +=
            "<Alarm num=\"" + n + "\" title=\"input " + n + "\" alertgrade=\"1\" alerttype=\"2\"/>";
    }
    // Exactly one output is written, matching alertout="1" in the device element.
    xml += "<Alarmout num=\"1\" title=\"siren\" alertdev=\"1\" alerttype=\"4\"/>";
    xml += "</Device>";
}

// A decoder is a device of type "decoder": its inputs are channels of type 0, its outputs
// (the TV-wall screens it drives) channels of type 1 numbered after them, so the channel count
// and the output count differ.
void AppendDecoder(std::string& xml, const std::string& id) {
    const int channels = kSimDecoderInputs + kSimDecoderOutputs;
    xml += "<Device id=\"" + id + "\" title=\"TV wall " + id +
           "\" desc=\"decoder\" ip=\"127.0.0.1\" type=\"decoder\" manufacturer=\"0\" model=\"sim\" "
           "channel=\"" +
           std::to_string(channels) + "\" alertout=\"0\" alert=\"0\" rights=\"" + Rights(channels) +
           "\" port=\"37777\" user=\"admin\" password=\"\" typeid=\"1\">";
    for (int c = 1; c <= channels; ++c) {
        const std::string n = std::to_string(c);
        // With 4 inputs, channel 5 is the first output: it is titled "output 1" but keeps 5 as its
        // number and in its id.
        const bool output = c > kSimDecoderInputs;
        const std::string title =
            output ? "output " + std::to_string(c - kSimDecoderInputs) : "input " + n;
        xml += "<Channel id=\"" + id + "-" + n + "\" num=\"" + n + "\" title=\"" + title +
               "\" camera=\"1\" type=\"" + (output ? "1" : "0") + "\"/>";
    }
    xml += "</Device>";
}

// The value of an attribute of the element that starts at `at`, or "".
std::string AttributeAt(const std::string& xml, size_t at, const std::string& name) {
    const size_t end = xml.find('>', at);
    // The leading space makes the whole name match: without it, looking for "id" could stop at
    // "typeid", and "type" at "alerttype".
    const std::string key = " " + name + "=\"";
    const size_t found = xml.find(key, at);
    // A hit beyond the closing '>' belongs to a later element, so the attribute counts as absent.
    if (found == std::string::npos || found > end) {
        return std::string();
    }
    const size_t begin = found + key.size();
    const size_t close = xml.find('"', begin);
    return close == std::string::npos ? std::string() : xml.substr(begin, close - begin);
}

const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

}  // namespace

std::string BuildSampleOrganization(const SimOrgShape& shape, std::vector<std::string>* ids) {
    // Department names: "East", "West" and "North" districts in GB18030 bytes.
    static const char* const kNames[] = {"\xB6\xAB\xC7\xF8", "\xCE\xF7\xC7\xF8",
                                         "\xB1\xB1\xC7\xF8"};
    // The lower bound of 1 keeps the modulo below from dividing by zero when maxChannels is less
    // than minChannels.
    const int span = std::max(1, shape.maxChannels - shape.minChannels + 1);
    std::string xml = kHead;
    xml += "<Organization grade=\"3\" id=\"1\" modifiedTime=\"1700000000\">";
    // Runs on across departments, so the channel counts keep varying instead of restarting in each
    // one.
    int recorder = 0;
    for (int d = 1; d <= shape.departments; ++d) {
        const std::string name = d <= 3 ? kNames[d - 1] : "District " + std::to_string(d);
        xml += "<Department id=\"" + std::to_string(d) + "\" name=\"" + name +
               "\" type=\"1\" coding=\"D" + std::to_string(d) + "\">";
        for (int r = 1; r <= shape.recordersPerDepartment; ++r, ++recorder) {
            const std::string id = shape.idPrefix + std::to_string(d) + "-" + std::to_string(r);
            // With 4 to 16 channels the span is 13, and the recorders get 4, 8, 12, 16, then 4 +
            // 16 % 13 = 7, 11, 15 and so on.
            const int channels = shape.minChannels + (recorder * 4) % span;
            AppendRecorder(xml, id, "Bus " + std::to_string(d) + "0" + std::to_string(r), channels,
                           shape.alarmInputs,
                           RecorderLogin{shape.dmsIp, shape.recorderPort, shape.recorderUser,
                                         shape.recorderPassword});
            // Ids are appended without clearing the list, so a caller can collect several
            // organisations in one vector.
            if (ids) {
                ids->push_back(id);
            }
        }
        for (int k = 1; k <= shape.decoders; ++k) {
            AppendDecoder(xml, "dec" + std::to_string(d) + "-" + std::to_string(k));
        }
        xml += "</Department>";
    }
    xml += "</Organization>";
    return xml;
}

std::string BuildOrganizationOfSize(int devices, std::vector<std::string>* ids) {
    std::string xml = kHead;
    xml += "<Organization grade=\"1\" id=\"1\" modifiedTime=\"1700000000\">";
    // Each pass writes one department. 250 devices give departments 1 to 3 with 100, 100 and 50
    // recorders; 0 devices give an organisation without departments.
    for (int start = 0; start < devices; start += 100) {
        const int department = start / 100 + 1;
        xml += "<Department id=\"" + std::to_string(department) + "\" name=\"d" +
               std::to_string(department) + "\" type=\"1\">";
        for (int i = start; i < std::min(devices, start + 100); ++i) {
            const std::string id = "v" + std::to_string(i);
            AppendRecorder(xml, id, id, 4, 1, RecorderLogin{});
            if (ids) {
                ids->push_back(id);
            }
        }
        xml += "</Department>";
    }
    xml += "</Organization>";
    return xml;
}

std::string SimDecoderBlock(const std::string& decoderId, int output) {
    // A different byte at every offset, shifted per decoder and output: a block that comes back
    // with one byte moved, cut or taken from another output does not match.
    uint32_t seed = static_cast<uint32_t>(output) * 131u;
    // Reading the id as unsigned char gives the same seed whether or not plain char is signed.
    // Multiplying before each addition makes the order of the characters count, so "dec1-2" and
    // "dec2-1" differ.
    for (unsigned char c : decoderId) {
        seed = seed * 31u + c;
    }
    std::string block(kSimDecoderBlockBytes, '\0');
    for (size_t i = 0; i < block.size(); ++i) {
        // The remainder is 0 to 250, so adding 1 gives 1 to 251 and no byte is zero. The i >> 8
        // term shifts the pattern by one more every 256 bytes.
        block[i] = static_cast<char>((i * 7u + (i >> 8) + seed) % 251u + 1u);
    }
    return block;
}

std::vector<std::pair<std::string, int>> SimDecoderOutputs(const std::string& xml) {
    std::vector<std::pair<std::string, int>> decoders;
    // The space after the name keeps the search to opening tags with attributes, and at + 1 moves
    // it past the current one.
    for (size_t at = xml.find("<Device "); at != std::string::npos;
         at = xml.find("<Device ", at + 1)) {
        // This check has to come first, because a recorder's channels are also of type 1 and would
        // be counted as outputs.
        if (AttributeAt(xml, at, "type") != "decoder") {
            continue;
        }
        const size_t end = xml.find("</Device>", at);
        int outputs = 0;
        // Stops at this device's closing tag, so the channels of the next device are not counted.
        // A sample decoder has ten channels, of which the six of type 1 count.
        for (size_t c = xml.find("<Channel ", at); c != std::string::npos && c < end;
             c = xml.find("<Channel ", c + 1)) {
            outputs += AttributeAt(xml, c, "type") == "1" ? 1 : 0;
        }
        // A decoder without outputs is still listed, with 0.
        decoders.emplace_back(AttributeAt(xml, at, "id"), outputs);
    }
    return decoders;
}
