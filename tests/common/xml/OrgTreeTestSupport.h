/*
 * Compares two organisation trees in depth and stops at the first difference. SameOrgFields
 * compares the fields of one node and SameOrgItems two maps, with the comparison for their nodes
 * passed in; SameOrgChildren puts the two together for the kinds of child a node has and calls
 * itself for departments. SameOrganization adds the root's own values and is the entry for a whole
 * tree.
 */
#pragma once
// Field-by-field equality of two organisation trees: the root's numbers, then every node's fields
// (compared as bytes: the field records have no padding and every byte starts zeroed) and keys,
// map by map.

#include <cstring>

#include "common/xml/OrganizationTree.h"

template <class Fields, class Node>
bool SameOrgFields(const Node& a, const Node& b) {
    // The cast picks out the Fields base of the node, so the child maps that a node holds beside
    // it stay out of the byte comparison.
    return std::memcmp(static_cast<const Fields*>(&a), static_cast<const Fields*>(&b),
                       sizeof(Fields)) == 0;
}

template <class Items, class Same>
bool SameOrgItems(const Items& a, const Items& b, Same same) {
    if (a.size() != b.size())
        return false;
    // Equal sizes are checked above, so testing `i` against its end also keeps `j` in range. Pairs
    // are matched by position, so the key has to be compared too.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || !same(*i->second, *j->second))
            return false;
    }
    return true;
}

inline bool SameOrgChildren(const CYQXmlNode& a, const CYQXmlNode& b) {
    const auto channel = [](const CYQChannel& x, const CYQChannel& y) {
        return SameOrgFields<CYQChannelFields>(x, y);
    };
    const auto device = [&](const CYQDevice& x, const CYQDevice& y) {
        return SameOrgFields<CYQDeviceFields>(x, y) &&
               SameOrgItems(x.Channels(), y.Channels(), channel) &&
               SameOrgItems(x.Alarms(), y.Alarms(), SameOrgFields<CYQAlarmFields, CYQAlarm>) &&
               SameOrgItems(x.Alarmouts(), y.Alarmouts(),
                            SameOrgFields<CYQAlarmoutFields, CYQAlarmout>);
    };
    const auto decoder = [&](const CYQDecoder& x, const CYQDecoder& y) {
        return SameOrgFields<CYQDecoderFields>(x, y) &&
               SameOrgItems(x.Channels(), y.Channels(), channel);
    };
    const auto server = [&](const CYQServer& x, const CYQServer& y) {
        return SameOrgFields<CYQServerFields>(x, y) &&
               SameOrgItems(x.Channels(), y.Channels(), channel);
    };
    // The recursion ends at a department without sub-departments.
    const auto department = [](const CYQDepartment& x, const CYQDepartment& y) {
        return SameOrgFields<CYQDepartmentFields>(x, y) && SameOrgChildren(x, y);
    };
    return SameOrgItems(a.Departments(), b.Departments(), department) &&
           SameOrgItems(a.Devices(), b.Devices(), device) &&
           SameOrgItems(a.Decoders(), b.Decoders(), decoder) &&
           SameOrgItems(a.Servers(), b.Servers(), server) &&
           SameOrgItems(a.Domains(), b.Domains(), SameOrgFields<CYQDomainFields, CYQDomain>);
}

inline bool SameOrganization(const CYQOrganization& a, const CYQOrganization& b) {
    return a.grade == b.grade && a.modifiedTime == b.modifiedTime && a.id == b.id &&
           a.GetDialect() == b.GetDialect() && SameOrgChildren(a, b);
}
