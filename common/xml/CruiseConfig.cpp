#include "common/xml/CruiseConfig.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "common/xml/ListCursor.h"
#include "common/xml/XmlText.h"

namespace {

constexpr int kNoRoot = -201;
constexpr int kMissingAttribute = -202;
constexpr int kCruiseNotAdded = -205;
constexpr int kPointNotAdded = -206;

using listcursor::AfterRemoval;
using listcursor::FirstOf;
using listcursor::kEnd;
using listcursor::NextOf;

// The preset and dwell of a step; false without a point.
bool CopyStep(const CruisePoint* point, int* code, int* stay) {
    if (!point)
        return false;
    *code = point->GetCode();
    *stay = point->GetStay();
    return true;
}

// The written form of the stored 32-bit values is unsigned.
std::string Unsigned(int value) {
    return std::to_string(static_cast<uint32_t>(value));
}

}  // namespace

// ---- CruiseInfo -------------------------------------------------------------------------------

CruiseInfo::CruiseInfo(int id, const char* name) : id_(id) {
    xmltext::CopyField(name_, name);
}

int CruiseInfo::GetPointCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return static_cast<int>(points_.size());
}

CruisePoint* CruiseInfo::AddPoint(int code, int stay) {
    std::lock_guard<std::mutex> lock(lock_);
    pointCounter_ = static_cast<int>(static_cast<uint32_t>(pointCounter_) + 1u);
    points_.push_back(std::make_unique<CruisePoint>(pointCounter_, code, stay));
    return points_.back().get();
}

int CruiseInfo::RemovePoint(int id) {
    std::lock_guard<std::mutex> lock(lock_);
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (points_[i]->GetId() != id)
            continue;
        points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(i));
        AfterRemoval(&listNext_, i);
        if (stepNext_ == i) {
            if (i >= points_.size())
                stepNext_ = points_.empty() ? kEnd : 0;
        } else {
            AfterRemoval(&stepNext_, i);
        }
        return 0;
    }
    return -1;
}

void CruiseInfo::ClearPoints() {
    std::lock_guard<std::mutex> lock(lock_);
    points_.clear();
    listNext_ = kEnd;
    stepNext_ = kEnd;
}

CruisePoint* CruiseInfo::GetFirstPoint() {
    return FirstOf(points_, &listNext_);
}

CruisePoint* CruiseInfo::GetNextPoint() {
    return NextOf(points_, &listNext_);
}

CruisePoint* CruiseInfo::StepFirst() {
    stepNext_ = points_.size() > 1 ? 1 : kEnd;
    return points_.empty() ? nullptr : points_.front().get();
}

CruisePoint* CruiseInfo::FirstPoint() {
    std::lock_guard<std::mutex> lock(lock_);
    StepFirst();
    return FirstOf(points_, &listNext_);
}

bool CruiseInfo::FirstStep(int* code, int* stay) {
    std::lock_guard<std::mutex> lock(lock_);
    return CopyStep(StepFirst(), code, stay);
}

CruisePoint* CruiseInfo::TakeStep() {
    if (stepNext_ == kEnd || stepNext_ >= points_.size())
        return nullptr;
    CruisePoint* point = points_[stepNext_].get();
    if (++stepNext_ == points_.size())
        stepNext_ = 0;
    return point;
}

CruisePoint* CruiseInfo::NextStepPoint() {
    std::lock_guard<std::mutex> lock(lock_);
    return TakeStep();
}

bool CruiseInfo::NextStep(int* code, int* stay) {
    std::lock_guard<std::mutex> lock(lock_);
    return CopyStep(TakeStep(), code, stay);
}

// ---- XMLCruiseConfigParser --------------------------------------------------------------------

XMLCruiseConfigParser::XMLCruiseConfigParser() = default;
XMLCruiseConfigParser::~XMLCruiseConfigParser() = default;

bool XMLCruiseConfigParser::HasCruise(int id) const {
    return FindCruise(id) != nullptr;
}

CruiseInfo* XMLCruiseConfigParser::FindCruise(int id) const {
    for (const auto& cruise : cruises_) {
        if (cruise->GetId() == id)
            return cruise.get();
    }
    return nullptr;
}

CruiseInfo* XMLCruiseConfigParser::AddCruise(int id, const char* name) {
    if (!name)
        return nullptr;
    auto cruise = std::make_unique<CruiseInfo>(id, name);
    if (std::strpbrk(cruise->GetName(), "&<>\"'"))
        return nullptr;
    cruises_.push_back(std::move(cruise));
    return cruises_.back().get();
}

int XMLCruiseConfigParser::RemoveCruise(int id) {
    for (std::size_t i = 0; i < cruises_.size(); ++i) {
        if (cruises_[i]->GetId() == id) {
            cruises_.erase(cruises_.begin() + static_cast<std::ptrdiff_t>(i));
            AfterRemoval(&next_, i);
            return 0;
        }
    }
    return -1;
}

void XMLCruiseConfigParser::Clear() {
    cruises_.clear();
    next_ = kEnd;
}

CruiseInfo* XMLCruiseConfigParser::GetFirstCruise() {
    return FirstOf(cruises_, &next_);
}

CruiseInfo* XMLCruiseConfigParser::GetNextCruise() {
    return NextOf(cruises_, &next_);
}

namespace {

// Reads the named attributes in order as atoi does; false when one is missing.
template <std::size_t N>
bool ReadAll(const TiXmlElement& e, const char* const (&names)[N], int (&values)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        const char* text = e.Attribute(names[i]);
        if (!text)
            return false;
        values[i] = xmltext::ReadInt32(text);
    }
    return true;
}

int ReadPoints(const TiXmlElement& cruiseElement, CruiseInfo& cruise) {
    static const char* const kNames[] = {"id", "code", "stay"};
    for (const TiXmlElement* e = cruiseElement.FirstChildElement("PrePoint"); e;
         e = e->NextSiblingElement("PrePoint")) {
        int v[3];
        if (!ReadAll(*e, kNames, v))
            return kMissingAttribute;
        CruisePoint* point = cruise.AddPoint(v[1], v[2]);
        if (!point)
            return kPointNotAdded;
        point->SetId(v[0]);
    }
    return 0;
}

}  // namespace

int XMLCruiseConfigParser::FromXml(TiXmlNode* document) {
    const TiXmlElement* root = document ? document->FirstChildElement("CruiseConfig") : nullptr;
    if (!root)
        return kNoRoot;
    for (const TiXmlElement* e = root->FirstChildElement("Cruise"); e;
         e = e->NextSiblingElement("Cruise")) {
        const char* id = e->Attribute("id");
        const char* name = e->Attribute("name");
        const char* pointId = e->Attribute("pointId");
        if (!id || !name || !pointId)
            return kMissingAttribute;
        CruiseInfo* cruise = AddCruise(xmltext::ReadInt32(id), name);
        if (!cruise)
            return kCruiseNotAdded;
        cruise->SetPointCounter(xmltext::ReadInt32(pointId));
        if (const int rc = ReadPoints(*e, *cruise))
            return rc;
    }
    return 0;
}

int XMLCruiseConfigParser::ToXml(TiXmlNode* document) const {
    if (!document)
        return kNoRoot;
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("CruiseConfig");
    document->LinkEndChild(root);
    for (const auto& cruise : cruises_) {
        std::lock_guard<std::mutex> lock(cruise->lock_);
        auto* e = new TiXmlElement("Cruise");
        e->SetAttribute("id", Unsigned(cruise->id_).c_str());
        e->SetAttribute("name", cruise->name_);
        e->SetAttribute("pointId", Unsigned(cruise->pointCounter_).c_str());
        for (const auto& p : cruise->points_) {
            auto* point = new TiXmlElement("PrePoint");
            point->SetAttribute("id", Unsigned(p->GetId()).c_str());
            point->SetAttribute("code", Unsigned(p->GetCode()).c_str());
            point->SetAttribute("stay", Unsigned(p->GetStay()).c_str());
            e->LinkEndChild(point);
        }
        root->LinkEndChild(e);
    }
    return 0;
}
