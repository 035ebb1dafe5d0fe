#pragma once
// The PTZ cruises of one camera channel and their "CruiseConfig" document. A cruise is a named
// circuit of preset positions that the camera visits in turn, staying a number of seconds at
// each. The client lists and edits them; the SDK keeps one list per channel, steps running
// cruises on its cruise thread and prints the list when it saves or hands it out.
//
//   <CruiseConfig>
//       <Cruise id="1" name="gate" pointId="2">
//           <PrePoint id="1" code="3" stay="10" />
//
// Threads: a cruise's point list is guarded by the cruise's own lock in AddPoint, RemovePoint,
// ClearPoints, FirstPoint, NextStepPoint and while ToXml writes it, so the SDK's cruise thread may
// step a cruise while another thread edits or prints it. The enumerations (GetFirst.../GetNext...)
// hand out raw pointers and are for the one thread that edits.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/xml/XmlDocument.h"

// One stop of a cruise: the preset to go to and the dwell time in seconds.
class CruisePoint {
public:
    CruisePoint(int id, int code, int stay) : m_id(id), m_code(code), m_stay(stay) {}

    int GetId() const { return m_id; }
    int GetCode() const { return m_code; }
    int GetStay() const { return m_stay; }
    void SetId(int id) { m_id = id; }
    // Both return the record, so that a point can be set up in one expression.
    CruisePoint* SetCode(int code) {
        m_code = code;
        return this;
    }
    CruisePoint* SetStay(int stay) {
        m_stay = stay;
        return this;
    }

private:
    int m_id;
    int m_code;
    int m_stay;
};

// One cruise: id, name, the point counter (XML "pointId") and the ordered points, plus what the
// SDK's cruise thread needs to run it (the step cursor and the next-step time).
class CruiseInfo {
public:
    static constexpr int kNameSize = 32;  // at most 31 bytes kept

    CruiseInfo(int id, const char* name);
    CruiseInfo(const CruiseInfo&) = delete;
    CruiseInfo& operator=(const CruiseInfo&) = delete;

    int GetId() const { return m_id; }
    const char* GetName() const { return m_name; }
    int GetPointCounter() const { return m_pointCounter; }
    void SetPointCounter(int counter) { m_pointCounter = counter; }
    int GetPointCount() const;

    // Advances the counter; its new value is the new point's id. Appends and returns the point.
    CruisePoint* AddPoint(int code, int stay);
    // Destroys the first point with that id: 0, or -1 when there is none. A step cursor on it
    // moves to the following point (to the first when it was the last, to the end when the list
    // becomes empty).
    int RemovePoint(int id);
    void ClearPoints();

    // Listing in list order with the cursor semantics of the organisation tree.
    CruisePoint* GetFirstPoint();
    CruisePoint* GetNextPoint();

    // For running a cruise. FirstPoint lists the first point and sets the step cursor to the
    // second; NextStepPoint returns the point at the step cursor and advances it, wrapping from
    // the last point to the first, or null when the step cursor is at the end (an empty list,
    // or a cruise of one point after FirstPoint).
    CruisePoint* FirstPoint();
    CruisePoint* NextPoint() { return GetNextPoint(); }
    CruisePoint* NextStepPoint();
    // FirstPoint and NextStepPoint for another thread than the editing one: they copy the
    // point's code and stay under the lock (the point may be removed right after). False when
    // there is no point.
    bool FirstStep(int* code, int* stay);
    bool NextStep(int* code, int* stay);
    // Milliseconds on the SDK's tick clock; 0 at creation. Any thread.
    int64_t GetNextStepTime() const { return m_nextStepTime.load(); }
    void SetNextStepTime(int64_t ms) { m_nextStepTime.store(ms); }

private:
    friend class XMLCruiseConfigParser;  // writes the points under the lock
    CruisePoint* TakeStep();             // NextStepPoint without the lock
    CruisePoint* StepFirst();            // FirstPoint's step cursor move without the lock
    static constexpr std::size_t kEnd = static_cast<std::size_t>(-1);

    std::atomic<int64_t> m_nextStepTime{0};
    int m_id;
    char m_name[kNameSize];
    int m_pointCounter = 0;
    std::vector<std::unique_ptr<CruisePoint>> m_points;
    std::size_t m_listNext = kEnd;  // index the next GetNextPoint returns; kEnd at the end
    std::size_t m_stepNext = kEnd;  // index NextStepPoint returns; kEnd at the end
    mutable std::mutex m_lock;
};

// The SDK's names for the same records.
using CruiseRunInfo = CruiseInfo;
using PrePointInfo = CruisePoint;

// The cruises of one channel, in the order they were added (document order when read).
class XMLCruiseConfigParser : public XmlDocument<XMLCruiseConfigParser> {
public:
    static constexpr bool kEmptiesBeforeRead = true;  // a parsed text replaces the cruises

    XMLCruiseConfigParser();
    ~XMLCruiseConfigParser();
    XMLCruiseConfigParser(const XMLCruiseConfigParser&) = delete;
    XMLCruiseConfigParser& operator=(const XMLCruiseConfigParser&) = delete;

    // 0, -201 (no CruiseConfig root), -202 (a missing attribute), -205 (a cruise that cannot be
    // added), -206 (a point that cannot be added). The first error ends the read; what was read
    // before it stays.
    int FromXml(TiXmlNode* document);
    // Appends the declaration and the CruiseConfig element; 0.
    int ToXml(TiXmlNode* document) const;

    bool HasCruise(int id) const;
    CruiseInfo* FindCruise(int id) const;
    int GetCruiseCount() const { return static_cast<int>(m_cruises.size()); }
    // Appends a new cruise without checking the id (two cruises may share one). Null when the
    // name is null or holds '&', '<', '>', '"' or '\'': the form that saves cruises to the
    // server cannot carry those.
    CruiseInfo* AddCruise(int id, const char* name);
    // Destroys the first cruise with that id: 0, or -1 when there is none.
    int RemoveCruise(int id);
    void Clear();

    CruiseInfo* GetFirstCruise();
    CruiseInfo* GetNextCruise();

private:
    std::vector<std::unique_ptr<CruiseInfo>> m_cruises;
    std::size_t m_next = static_cast<std::size_t>(-1);
};
