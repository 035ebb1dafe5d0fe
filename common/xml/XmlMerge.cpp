// A document's edits written over the text it was read from (the three-way merge of XmlMerge.h).

#include "common/xml/XmlMerge.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "common/xml/XmlDocument.h"

namespace xmlmerge {
namespace {

const Rule* RuleOf(const Rules& rules, const char* name) {
    for (std::size_t i = 0; i < rules.count; ++i) {
        if (std::strcmp(rules.rules[i].element, name) == 0)
            return &rules.rules[i];
    }
    return nullptr;
}

// The element children of a parent (none for null) with their match keys.
struct Siblings {
    std::vector<const TiXmlElement*> elements;
    std::vector<std::string> keys;
};

Siblings ElementsOf(const TiXmlElement* parent, const Rules& rules) {
    Siblings s;
    if (!parent)
        return s;
    for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const Rule* rule = RuleOf(rules, e->Value());
        std::string key = e->Value();
        if (rule && rule->key) {
            const char* value = e->Attribute(rule->key);
            key += value ? std::string(1, '=') + value : std::string(1, '!');
        }
        s.elements.push_back(e);
        s.keys.push_back(key);
    }
    return s;
}

bool ReadsLast(const Rules& rules, const TiXmlElement* e) {
    const Rule* rule = RuleOf(rules, e->Value());
    return rule && rule->repeats == Repeats::LastRead;
}

// Pairs the elements of `a` with those of `b` key by key: in order from the first, or, where
// the reader keeps the last of a key (`lastOfA`), `a`'s last ones with `b`'s first. Each index
// of `a` gets its partner in `b`, or -1.
std::vector<int> MatchByKey(const Siblings& a, const Siblings& b, const Rules& rules,
                            bool lastOfA) {
    std::map<std::string, std::vector<int>> groupsA;
    std::map<std::string, std::vector<int>> groupsB;
    for (std::size_t i = 0; i < a.keys.size(); ++i) groupsA[a.keys[i]].push_back(int(i));
    for (std::size_t i = 0; i < b.keys.size(); ++i) groupsB[b.keys[i]].push_back(int(i));
    std::vector<int> partner(a.keys.size(), -1);
    for (const auto& [key, inA] : groupsA) {
        const auto found = groupsB.find(key);
        if (found == groupsB.end())
            continue;
        const std::vector<int>& inB = found->second;
        const std::size_t pairs = std::min(inA.size(), inB.size());
        const bool fromEnd = lastOfA && ReadsLast(rules, a.elements[inA.front()]);
        const std::size_t first = fromEnd ? inA.size() - pairs : 0;
        for (std::size_t i = 0; i < pairs; ++i) partner[inA[first + i]] = inB[i];
    }
    return partner;
}

std::vector<int> Inverse(const std::vector<int>& partner, std::size_t size) {
    std::vector<int> inverse(size, -1);
    for (std::size_t i = 0; i < partner.size(); ++i) {
        if (partner[i] >= 0)
            inverse[std::size_t(partner[i])] = int(i);
    }
    return inverse;
}

// An attribute the document prints goes as printed (the reader may have given it a new value: a
// free id, a counter moved past the ids in use), in the place it stood.
void MergeAttributes(const TiXmlElement& read, const TiXmlElement* understood,
                     const TiXmlElement& printed, TiXmlElement* out) {
    for (const TiXmlAttribute* a = read.FirstAttribute(); a; a = a->Next()) {
        const char* now = printed.Attribute(a->Name());
        const char* before = understood ? understood->Attribute(a->Name()) : nullptr;
        if (now) {
            out->SetAttribute(a->Name(), now);
        } else if (!before) {
            out->SetAttribute(a->Name(), a->Value());  // not the reader's: kept
        }
    }
    for (const TiXmlAttribute* a = printed.FirstAttribute(); a; a = a->Next()) {
        if (!read.Attribute(a->Name()))
            out->SetAttribute(a->Name(), a->Value());
    }
}

TiXmlElement* MergeElement(const TiXmlElement* read, const TiXmlElement* understood,
                           const TiXmlElement& printed, const Rules& rules);

// The partners of the print's children among the read ones: through the understood child, or,
// for one the edit added, a read child of its key that the reader skipped (a record written
// back after the reader left it aside, as a channel with nothing armed).
struct Partners {
    std::vector<int> printedToRead;
    std::vector<int> printedToUnderstood;
    std::vector<bool> readRemoved;  // matched to an understood child the edit removed
};

Partners MatchChildren(const Siblings& r, const Siblings& b, const Siblings& p,
                       const Rules& rules) {
    Partners m;
    std::vector<int> readToUnderstood = MatchByKey(r, b, rules, true);
    std::vector<int> understoodToRead = Inverse(readToUnderstood, b.elements.size());
    // A reader that numbers a repeated key anew: its element pairs with a leftover read one.
    for (std::size_t j = 0; j < b.elements.size(); ++j) {
        const Rule* rule = RuleOf(rules, b.elements[j]->Value());
        if (understoodToRead[j] >= 0 || !rule || !rule->renumbered)
            continue;
        for (std::size_t i = 0; i < r.elements.size(); ++i) {
            if (readToUnderstood[i] < 0 &&
                std::strcmp(r.elements[i]->Value(), b.elements[j]->Value()) == 0) {
                readToUnderstood[i] = int(j);
                understoodToRead[j] = int(i);
                break;
            }
        }
    }
    m.printedToUnderstood = MatchByKey(p, b, rules, false);
    const std::vector<int> understoodToPrinted = Inverse(m.printedToUnderstood, b.elements.size());
    std::vector<bool> taken(r.elements.size(), false);
    m.printedToRead.assign(p.elements.size(), -1);
    for (std::size_t k = 0; k < p.elements.size(); ++k) {
        const int j = m.printedToUnderstood[k];
        if (j >= 0 && understoodToRead[std::size_t(j)] >= 0) {
            m.printedToRead[k] = understoodToRead[std::size_t(j)];
            taken[std::size_t(m.printedToRead[k])] = true;
        }
    }
    for (std::size_t k = 0; k < p.elements.size(); ++k) {
        if (m.printedToUnderstood[k] >= 0)
            continue;
        const bool last = ReadsLast(rules, p.elements[k]);
        for (std::size_t n = 0; n < r.elements.size(); ++n) {
            const std::size_t i = last ? r.elements.size() - 1 - n : n;
            if (!taken[i] && readToUnderstood[i] < 0 && r.keys[i] == p.keys[k]) {
                m.printedToRead[k] = int(i);
                taken[i] = true;
                break;
            }
        }
    }
    m.readRemoved.assign(r.elements.size(), false);
    std::set<std::string> removedKeys;
    for (std::size_t i = 0; i < r.elements.size(); ++i) {
        const int j = readToUnderstood[i];
        if (j >= 0 && understoodToPrinted[std::size_t(j)] < 0) {
            m.readRemoved[i] = true;
            if (ReadsLast(rules, r.elements[i]))
                removedKeys.insert(r.keys[i]);
        }
    }
    // The skipped repeats of a removed record go with it.
    for (std::size_t i = 0; i < r.elements.size(); ++i) {
        if (!taken[i] && readToUnderstood[i] < 0 && removedKeys.count(r.keys[i]))
            m.readRemoved[i] = true;
    }
    return m;
}

void MergeChildren(const TiXmlElement* read, const TiXmlElement* understood,
                   const TiXmlElement& printed, const Rules& rules, TiXmlElement* out) {
    const Siblings r = ElementsOf(read, rules);
    const Siblings b = ElementsOf(understood, rules);
    const Siblings p = ElementsOf(&printed, rules);
    const Partners m = MatchChildren(r, b, p, rules);
    const std::vector<int> readToPrinted = Inverse(m.printedToRead, r.elements.size());
    // What stays unmatched follows the print's element that its read predecessor became (-1:
    // before all).
    std::map<int, std::vector<const TiXmlNode*>> keptAfter;
    if (read) {
        int anchor = -1;
        std::size_t index = 0;
        for (const TiXmlNode* n = read->FirstChild(); n; n = n->NextSibling()) {
            if (!n->ToElement()) {
                keptAfter[anchor].push_back(n);
                continue;
            }
            const std::size_t i = index++;
            if (readToPrinted[i] >= 0) {
                anchor = readToPrinted[i];
            } else if (!m.readRemoved[i]) {
                keptAfter[anchor].push_back(n);
            }
        }
    }
    const auto linkKept = [&](int anchor) {
        for (const TiXmlNode* n : keptAfter[anchor]) out->LinkEndChild(n->Clone());
    };
    linkKept(-1);
    for (std::size_t k = 0; k < p.elements.size(); ++k) {
        const int i = m.printedToRead[k];
        const int j = m.printedToUnderstood[k];
        out->LinkEndChild(MergeElement(i >= 0 ? r.elements[std::size_t(i)] : nullptr,
                                       j >= 0 ? b.elements[std::size_t(j)] : nullptr,
                                       *p.elements[k], rules));
        linkKept(int(k));
    }
}

TiXmlElement* MergeElement(const TiXmlElement* read, const TiXmlElement* understood,
                           const TiXmlElement& printed, const Rules& rules) {
    if (!read)
        return printed.Clone()->ToElement();
    auto* out = new TiXmlElement(printed.Value());
    MergeAttributes(*read, understood, printed, out);
    MergeChildren(read, understood, printed, rules, out);
    return out;
}

}  // namespace

int Merge(const std::string& read, const std::string& understood, const std::string& printed,
          const Rules& rules, std::string* out) {
    if (read.empty()) {
        *out = printed;
        return 0;
    }
    TiXmlDocument r;
    TiXmlDocument b;
    TiXmlDocument p;
    if (!xmldoc::ParseXmlText(r, read.c_str()) || !xmldoc::ParseXmlText(b, understood.c_str()) ||
        !xmldoc::ParseXmlText(p, printed.c_str()))
        return kNotMerged;
    const TiXmlElement* readRoot = r.RootElement();
    const TiXmlElement* understoodRoot = b.RootElement();
    const TiXmlElement* printedRoot = p.RootElement();
    if (!readRoot || !understoodRoot || !printedRoot ||
        std::strcmp(readRoot->Value(), printedRoot->Value()) != 0 ||
        std::strcmp(understoodRoot->Value(), printedRoot->Value()) != 0)
        return kNotMerged;
    TiXmlDocument merged;
    for (const TiXmlNode* n = p.FirstChild(); n && n != printedRoot; n = n->NextSibling())
        merged.LinkEndChild(n->Clone());
    merged.LinkEndChild(MergeElement(readRoot, understoodRoot, *printedRoot, rules));
    const int length = PrintedXmlLength(merged);
    if (length == INT_MAX)
        return kNotMerged;
    std::vector<char> buffer(std::size_t(length) + 1, '\0');
    int written = 0;
    if (!PrintXmlToBuffer(merged, buffer.data(), length + 1, &written))
        return kNotMerged;
    out->assign(buffer.data(), std::size_t(written));
    return 0;
}

}  // namespace xmlmerge
