// Writes the organisation texts: the demo's sample and organisations of any size.

#include "tools/platform-sim/cms/SimSampleOrg.h"

#include <algorithm>

namespace {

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
    return "9001:" + list + "$9002:" + list + "$9003:" + list + "$9007:" + list + "$9005";
}

// Where a recorder of the organisation is logged in to directly.
struct RecorderLogin {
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
    xml += "<Alarmout num=\"1\" title=\"siren\" alertdev=\"1\" alerttype=\"4\"/>";
    xml += "</Device>";
}

void AppendDecoder(std::string& xml, const std::string& id) {
    xml += "<Decoder id=\"" + id + "\" title=\"TV wall " + id +
           "\" ip=\"127.0.0.1\" type=\"decoder\" channel=\"4\" rights=\"9001\">";
    for (int c = 1; c <= 4; ++c) {
        const std::string n = std::to_string(c);
        xml += "<Channel id=\"" + id + "-" + n + "\" num=\"" + n + "\" title=\"output " + n +
               "\" camera=\"\" type=\"0\"/>";
    }
    xml += "</Decoder>";
}

const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

}  // namespace

std::string BuildSampleOrganization(const SimOrgShape& shape, std::vector<std::string>* ids) {
    // Department names: "East", "West" and "North" districts in GB18030 bytes.
    static const char* const kNames[] = {"\xB6\xAB\xC7\xF8", "\xCE\xF7\xC7\xF8",
                                         "\xB1\xB1\xC7\xF8"};
    const int span = std::max(1, shape.maxChannels - shape.minChannels + 1);
    std::string xml = kHead;
    xml += "<Organization grade=\"3\" id=\"1\" modifiedTime=\"1700000000\">";
    int recorder = 0;
    for (int d = 1; d <= shape.departments; ++d) {
        const std::string name = d <= 3 ? kNames[d - 1] : "District " + std::to_string(d);
        xml += "<Department id=\"" + std::to_string(d) + "\" name=\"" + name +
               "\" type=\"1\" coding=\"D" + std::to_string(d) + "\">";
        for (int r = 1; r <= shape.recordersPerDepartment; ++r, ++recorder) {
            const std::string id = shape.idPrefix + std::to_string(d) + "-" + std::to_string(r);
            const int channels = shape.minChannels + (recorder * 4) % span;
            AppendRecorder(xml, id, "Bus " + std::to_string(d) + "0" + std::to_string(r), channels,
                           shape.alarmInputs,
                           RecorderLogin{shape.dmsIp, shape.recorderPort, shape.recorderUser,
                                         shape.recorderPassword});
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
