/*
 * Turns an organisation into one plain text, so that two organisations can be compared as strings
 * and a difference shows up in readable form. Describe starts at the root and recurses through the
 * departments; each helper appends to the same string. The order is fixed: sub-departments with
 * all they hold come before a department's own devices, and a device's line is followed by its
 * channels and then its alarms.
 */
#pragma once
// The organisation as a device model walks it, written out line by line, so that the index of a
// text and the index of the tree read from it can be compared (field texts up to their ends).

#include <cstdio>
#include <string>

#include "common/xml/OrganizationRecords.h"
#include "common/xml/OrganizationTree.h"

namespace orgrecords {

inline void AddText(std::string& out, const char* name, const char* field, std::size_t size) {
    out += ' ';
    out += name;
    out += '=';
    // A field that fills its whole array may have no terminator, so the length is bounded by the
    // array size; bytes after the first NUL are left out of the comparison.
    out.append(field, strnlen(field, size));
}

inline void AddNumber(std::string& out, const char* name, long long value) {
    out += ' ';
    out += name;
    out += '=';
    out += std::to_string(value);
}

// The field must be a true array: sizeof(record).field is the size of the member, so a pointer
// would give the size of a pointer. #field makes the member's name the label in the text.
#define ORG_TEXT(out, record, field) AddText(out, #field, (record).field, sizeof(record).field)
#define ORG_NUMBER(out, record, field) AddNumber(out, #field, (record).field)

inline void DescribeDevice(std::string& out, OrgRecords& records, const OrgRecords::Device& d) {
    out += "device ";
    out += d.key;
    const OrgDeviceRecord& r = records.Record(d);
    const CYQDeviceFields& f = *r.fields;
    ORG_TEXT(out, f, id);
    ORG_TEXT(out, f, title);
    ORG_TEXT(out, f, desc);
    ORG_TEXT(out, f, ip);
    ORG_TEXT(out, f, type);
    ORG_TEXT(out, f, manufacturer);
    ORG_TEXT(out, f, model);
    ORG_NUMBER(out, f, channelCount);
    ORG_NUMBER(out, f, alarmOutCount);
    ORG_NUMBER(out, f, port);
    ORG_TEXT(out, f, user);
    ORG_TEXT(out, f, password);
    ORG_NUMBER(out, f, alarmInCount);
    ORG_TEXT(out, f, coding);
    ORG_NUMBER(out, f, typeId);
    out += " rights=" + f.rights.Format() + " has=" + std::to_string(f.rights.hasRights) + "\n";
    for (const CYQChannelFields* c : r.channels) {
        out += "  channel";
        ORG_NUMBER(out, *c, index);
        ORG_NUMBER(out, *c, type);
        ORG_TEXT(out, *c, id);
        ORG_TEXT(out, *c, camera);
        ORG_TEXT(out, *c, title);
        out += '\n';
    }
    for (const CYQAlarmFields* a : r.alarms) {
        out += "  alarm";
        ORG_NUMBER(out, *a, index);
        ORG_TEXT(out, *a, title);
        ORG_NUMBER(out, *a, alertGrade);
        ORG_NUMBER(out, *a, alertType);
        out += '\n';
    }
}

inline void DescribeDepartment(std::string& out, OrgRecords& records,
                               const OrgRecords::Department& d, int depth) {
    for (const OrgRecords::Department& sub : d.departments) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "department";
        ORG_NUMBER(out, sub.fields, id);
        ORG_TEXT(out, sub.fields, type);
        ORG_TEXT(out, sub.fields, name);
        ORG_TEXT(out, sub.fields, coding);
        out += '\n';
        DescribeDepartment(out, records, sub, depth + 1);
    }
    for (const OrgRecords::Device& device : d.devices) {
        DescribeDevice(out, records, device);
    }
}

#undef ORG_TEXT
#undef ORG_NUMBER

// Every department, device, channel and alarm input in the order of the walk.
inline std::string Describe(OrgRecords& records) {
    // The root is only a container here: its own fields are not written, just what lies below it.
    std::string out;
    DescribeDepartment(out, records, records.Root(), 0);
    return out;
}

}  // namespace orgrecords
