#pragma once
// Small "Organization" texts for controller tests: channels, recorders, departments.

#include <string>

// Small "Organization" texts for controller tests, written out directly.
namespace orgtext {

struct Channel {
    int num;  // 1-based
    std::string title;
    int type = 0;
};

inline std::string channel(const std::string& deviceId, const Channel& c) {
    return "<Channel id=\"" + deviceId + "-" + std::to_string(c.num) + "\" num=\"" +
           std::to_string(c.num) + "\" title=\"" + c.title + "\" camera=\"1\" type=\"" +
           std::to_string(c.type) + "\"/>";
}

// A recorder with its channels and `alarms` alarm inputs; `type` is the organisation's type word
// ("decoder" for a decoder, empty for a device the organisation gives none).
inline std::string device(const std::string& id, const std::string& title, int channelCount,
                          const std::string& rights, std::initializer_list<Channel> channels,
                          int alarms = 0, int typeId = 1, int manufacturer = 0,
                          const std::string& type = "device.type.Bus") {
    std::string xml = "<Device id=\"" + id + "\" title=\"" + title +
                      "\" desc=\"\" ip=\"10.0.0.7\" type=\"" + type + "\" manufacturer=\"" +
                      std::to_string(manufacturer) + "\" model=\"m\" channel=\"" +
                      std::to_string(channelCount) + "\" alertout=\"0\" alert=\"" +
                      std::to_string(alarms) + "\" rights=\"" + rights +
                      "\" port=\"34567\" user=\"admin\" password=\"devsecret\" typeid=\"" +
                      std::to_string(typeId) + "\">";
    for (const Channel& c : channels) {
        xml += channel(id, c);
    }
    for (int a = 1; a <= alarms; ++a) {
        xml += "<Alarm num=\"" + std::to_string(a) + "\" title=\"input " + std::to_string(a) +
               "\" alertgrade=\"1\" alerttype=\"2\"/>";
    }
    return xml + "</Device>";
}

inline std::string department(int id, const std::string& name, const std::string& body) {
    return "<Department id=\"" + std::to_string(id) + "\" name=\"" + name + "\" type=\"1\">" +
           body + "</Department>";
}

inline std::string organization(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Organization grade=\"1\" "
           "modifiedTime=\"1700000000\">" +
           body + "</Organization>";
}

}  // namespace orgtext
