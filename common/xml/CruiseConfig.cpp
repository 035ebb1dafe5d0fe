// Cruises and their steps, and the "CruiseConfig" document read and written.

#include "common/xml/CruiseConfig.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "common/xml/ListCursor.h"
#include "common/xml/XmlText.h"

namespace {

// Keeps the cruises of a channel and their stops in memory, and converts them from and to TinyXML
// elements. Reading goes through the same AddCruise and AddPoint calls that editing uses, then
// puts the stored point ids back. Each cruise carries two independent indexes into its point
// vector, one for listing and one for running the circuit, so a removal has to adjust both. The
// step methods take the cruise's lock and leave the work to StepFirst and TakeStep, which expect
// it to be held already, because std::mutex must not be locked twice by one thread.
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
    // A stored -1 is written as 4294967295.
    return std::to_string(static_cast<uint32_t>(value));
}

}  // namespace

// ---- CruiseInfo -------------------------------------------------------------------------------

CruiseInfo::CruiseInfo(int id, const char* name) : m_id(id) {
    xmltext::CopyField(m_name, name);
}

int CruiseInfo::GetPointCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_points.size());
}

CruisePoint* CruiseInfo::AddPoint(int code, int stay) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Adding as unsigned avoids signed overflow, which is undefined: 2147483647 is followed by
    // -2147483648. The counter is not compared with the ids of points in the list.
    m_pointCounter = static_cast<int>(static_cast<uint32_t>(m_pointCounter) + 1u);
    m_points.push_back(std::make_unique<CruisePoint>(m_pointCounter, code, stay));
    return m_points.back().get();
}

int CruiseInfo::RemovePoint(int id) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        if (m_points[i]->GetId() != id)
            continue;
        m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(i));
        AfterRemoval(&m_listNext, i);
        // A step cursor on the erased index stays put, because the following point has slid into
        // that place. Only when the last point went does it wrap: with three points and the cursor
        // at 2, removing index 2 leaves two points and the cursor at 0. In an emptied list, 0
        // would point at nothing, hence kEnd.
        if (m_stepNext == i) {
            if (i >= m_points.size())
                m_stepNext = m_points.empty() ? kEnd : 0;
        } else {
            AfterRemoval(&m_stepNext, i);
        }
        return 0;
    }
    return -1;
}

void CruiseInfo::ClearPoints() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_points.clear();
    m_listNext = kEnd;
    m_stepNext = kEnd;
}

CruisePoint* CruiseInfo::GetFirstPoint() {
    return FirstOf(m_points, &m_listNext);
}

CruisePoint* CruiseInfo::GetNextPoint() {
    return NextOf(m_points, &m_listNext);
}

CruisePoint* CruiseInfo::StepFirst() {
    // With a single point the cursor goes to the end, so no further step follows. AddPoint does
    // not move it: points added later are stepped to only after the cruise is started again.
    m_stepNext = m_points.size() > 1 ? 1 : kEnd;
    return m_points.empty() ? nullptr : m_points.front().get();
}

// Resets both cursors, so the next listing call and the next step call each give the second point,
// independently of one another.
CruisePoint* CruiseInfo::FirstPoint() {
    std::lock_guard<std::mutex> lock(m_lock);
    StepFirst();
    return FirstOf(m_points, &m_listNext);
}

bool CruiseInfo::FirstStep(int* code, int* stay) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The copy is made while the lock is held; a pointer handed out instead could dangle as soon
    // as another thread removes the point.
    return CopyStep(StepFirst(), code, stay);
}

CruisePoint* CruiseInfo::TakeStep() {
    if (m_stepNext == kEnd || m_stepNext >= m_points.size())
        return nullptr;
    CruisePoint* point = m_points[m_stepNext].get();
    // Wrapping here keeps the cursor on a valid index between calls: with three points, the step
    // from index 2 returns the third point and leaves 0.
    if (++m_stepNext == m_points.size())
        m_stepNext = 0;
    return point;
}

CruisePoint* CruiseInfo::NextStepPoint() {
    std::lock_guard<std::mutex> lock(m_lock);
    return TakeStep();
}

bool CruiseInfo::NextStep(int* code, int* stay) {
    std::lock_guard<std::mutex> lock(m_lock);
    return CopyStep(TakeStep(), code, stay);
}

// ---- XMLCruiseConfigParser --------------------------------------------------------------------

XMLCruiseConfigParser::XMLCruiseConfigParser() = default;
XMLCruiseConfigParser::~XMLCruiseConfigParser() = default;

bool XMLCruiseConfigParser::HasCruise(int id) const {
    return FindCruise(id) != nullptr;
}

CruiseInfo* XMLCruiseConfigParser::FindCruise(int id) const {
    for (const auto& cruise : m_cruises) {
        if (cruise->GetId() == id)
            return cruise.get();
    }
    return nullptr;
}

CruiseInfo* XMLCruiseConfigParser::AddCruise(int id, const char* name) {
    if (!name)
        return nullptr;
    auto cruise = std::make_unique<CruiseInfo>(id, name);
    // The check runs on the stored, already shortened name, so a character that was cut off does
    // not count. TinyXML decodes entities, so a document name "A&amp;B" arrives as "A&B" and is
    // refused, which ends FromXml with -205.
    if (std::strpbrk(cruise->GetName(), "&<>\"'"))
        return nullptr;
    m_cruises.push_back(std::move(cruise));
    return m_cruises.back().get();
}

int XMLCruiseConfigParser::RemoveCruise(int id) {
    for (std::size_t i = 0; i < m_cruises.size(); ++i) {
        if (m_cruises[i]->GetId() == id) {
            m_cruises.erase(m_cruises.begin() + static_cast<std::ptrdiff_t>(i));
            // This lets a listing loop remove the cruise it was just given: after index 1 was
            // returned the cursor is 2, the removal makes it 1, and the next call returns the
            // cruise that followed.
            AfterRemoval(&m_next, i);
            return 0;
        }
    }
    return -1;
}

void XMLCruiseConfigParser::Clear() {
    m_cruises.clear();
    m_next = kEnd;
}

CruiseInfo* XMLCruiseConfigParser::GetFirstCruise() {
    return FirstOf(m_cruises, &m_next);
}

CruiseInfo* XMLCruiseConfigParser::GetNextCruise() {
    return NextOf(m_cruises, &m_next);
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
        // AddPoint has numbered the point from the counter; the document's own id replaces that
        // number.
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
        // Set before the points are read, and AddPoint then advances it once for each: pointId="2"
        // with two points leaves 4, so the next point added gets id 5.
        cruise->SetPointCounter(xmltext::ReadInt32(pointId));
        // The cruise is already in the list by now, so a failure leaves it there with the points
        // read so far.
        if (const int rc = ReadPoints(*e, *cruise))
            return rc;
    }
    return 0;
}

int XMLCruiseConfigParser::ToXml(TiXmlNode* document) const {
    if (!document)
        return kNoRoot;
    // LinkEndChild hands the node to its parent, which deletes it later; nothing here may delete
    // what was linked.
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("CruiseConfig");
    document->LinkEndChild(root);
    for (const auto& cruise : m_cruises) {
        // Held for one cruise at a time. The loop reads the members directly, since a call such as
        // GetPointCount would lock the same mutex again. The list of cruises itself has no lock.
        std::lock_guard<std::mutex> lock(cruise->m_lock);
        auto* e = new TiXmlElement("Cruise");
        e->SetAttribute("id", Unsigned(cruise->m_id).c_str());
        e->SetAttribute("name", cruise->m_name);
        e->SetAttribute("pointId", Unsigned(cruise->m_pointCounter).c_str());
        for (const auto& p : cruise->m_points) {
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
