// The simulated CMS's presets, cruises and geofences.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdk/protocol/messages/CYQCmsFenceMessages.h"
#include "tools/platform-sim/cms/SimCms.h"
#include "tools/platform-sim/server/SimForm.h"
#include "tools/platform-sim/server/SimReply.h"

namespace {

// Holds the simulator's camera presets, cruise texts and fences in maps guarded by m_lock, and
// answers the client messages that read or change them. The setters seed state from the
// simulator's side, while the message handlers work on the same maps, so each sees the other's
// changes. A typical handler casts the request, prepares a reply of the matching type, fills it
// under the lock and then sends it with a status. Fence ids come from one counter, shared by
// AddFence and the create action of ModifyFence. Put cuts text to the size of the destination
// array and always terminates it.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

enum FenceAction { kFenceCreate = 0, kFenceModify = 1, kFenceDelete = 2 };

}  // namespace

void CSimCms::SetPresets(const std::string& cameraId, const std::vector<SimPreset>& presets) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_presets[cameraId] = presets;
}

void CSimCms::SetCruises(const std::string& cameraId, const std::string& xml) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_cruises[cameraId] = xml;
}

std::string CSimCms::Cruises(const std::string& cameraId) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_cruises.find(cameraId);
    return it == m_cruises.end() ? std::string() : it->second;
}

uint32_t CSimCms::AddFence(const SimFence& fence) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The counter holds the last id handed out, so it is raised before use. Removing a fence does
    // not give its id back.
    const uint32_t id = ++m_nextFence;
    m_fences[id] = fence;
    return id;
}

bool CSimCms::RemoveFence(uint32_t id) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fences.erase(id) == 1;
}

// Replaces the whole list without a limit, so a fence can hold more devices here than GetFenceInfo
// is able to list.
bool CSimCms::SetFenceDevices(uint32_t id, const std::vector<std::string>& devices) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_fences.find(id);
    if (it == m_fences.end()) {
        return false;
    }
    it->second.devices = devices;
    return true;
}

void CSimCms::NumberFencesFrom(uint32_t id) {
    std::lock_guard<std::mutex> lock(m_lock);
    // One less is stored because the counter is raised before use: NumberFencesFrom(100) stores 99
    // and the next fence gets 100. Choose a number above the ids in use, since AddFence replaces a
    // fence that already has the id.
    m_nextFence = id - 1;
}

// Returns a copy, so the caller can walk it without the lock while handlers go on changing the
// fences.
std::map<uint32_t, SimFence> CSimCms::Fences() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fences;
}

void CSimCms::QueryPoint(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUQueryPointRequest*>(&request);
    SimReply reply(request, CYQUnitVMS);
    auto* answer = reply.as<CYQCUQueryPointResponse>();
    if (!req || !answer) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Indexing creates an empty list for an unknown camera, which is therefore answered with
        // status 200 and no records, not with an error.
        const std::vector<SimPreset>& presets = m_presets[req->cameraid];
        const size_t n = std::min<size_t>(presets.size(), CYQCUQueryPointResponse::kMaxRecords);
        answer->count = static_cast<uint8_t>(n);
        for (size_t i = 0; i < n; ++i) {
            answer->records[i][0] = presets[i].number;
            // A record has the preset number in byte 0 and the name from byte 4, cut to 31 bytes
            // plus the terminator.
            std::snprintf(reinterpret_cast<char*>(&answer->records[i][4]), 32, "%s",
                          presets[i].name.c_str());
        }
    }
    SetSimStatus(*answer, 200);
    SendAnswer(connection, *answer);
}

void CSimCms::LoadCruise(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCULoadCruiseRequest*>(&request);
    SimReply reply(request, CYQUnitVMS);
    auto* answer = reply.as<CYQCULoadCruiseResponse>();
    if (!req || !answer) {
        return;
    }
    int status = 200;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Uses find, not indexing, so that a camera without a cruise text gets kSimNoSuchFile
        // while one with an empty text saved still gets 200.
        auto it = m_cruises.find(req->cameraid);
        if (it == m_cruises.end()) {
            status = kSimNoSuchFile;
        } else {
            Put(answer->xml, it->second);
        }
    }
    SetSimStatus(*answer, status);
    SendAnswer(connection, *answer);
}

void CSimCms::SaveCruise(int connection, CYQMessageRequest& request, const char*, int) {
    if (auto* req = dynamic_cast<CYQCUSaveCruiseRequest*>(&request)) {
        std::lock_guard<std::mutex> lock(m_lock);
        // The new text replaces the camera's previous one completely; LoadCruise and Cruises
        // return it from then on. The lock ends with this block, before the answer is sent.
        m_cruises[req->cameraid] = req->xml;
    }
    Answer(connection, request, 200);
}

void CSimCms::GetAllFences(int connection, CYQMessageRequest& request, const char*, int) {
    SimReply reply(request, CYQUnitVMS);
    auto* answer = reply.as<CYQCUGetAllFencesResponse>();
    if (!answer) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // This is the total, while the loop lists at most the 512 lowest ids: with 600 fences the
        // answer says 600 and carries 512 ids in ascending order.
        answer->fences = static_cast<uint32_t>(m_fences.size());
        size_t i = 0;
        for (auto it = m_fences.begin(); it != m_fences.end() && i < 512; ++it, ++i) {
            answer->fenceid[i] = it->first;
        }
    }
    SetSimStatus(*answer, 200);
    SendXmlAnswer(connection, *answer);
}

void CSimCms::GetFence(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUGetFenceRequest*>(&request);
    if (!req) {
        return;
    }
    std::string body;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_fences.find(req->fenceid);
        if (it == m_fences.end()) {
            AnswerRaw(connection, request, 404, "");
            return;
        }
        char head[96];
        // The length goes before the data, so the data may itself contain '&' or '='. Fence 7 of
        // type 2 with 5 bytes becomes "fenceid=7&fencetype=2&count=5&data=" and those 5 bytes. The
        // longest possible head is 72 characters, which fits the buffer.
        std::snprintf(head, sizeof head, "fenceid=%u&fencetype=%u&count=%zu&data=", it->first,
                      it->second.type, it->second.data.size());
        body = head + it->second.data;
    }
    AnswerRaw(connection, request, 200, body);
}

void CSimCms::ModifyFence(int connection, CYQMessageRequest& request, const char* body,
                          int length) {
    SimForm form = ReadLargeForm(body, length, "data", "count");
    SimReply reply(request, CYQUnitVMS);
    auto* answer = reply.as<CYQCUModifyFenceResponse>();
    if (!answer) {
        return;
    }
    // A missing or non-numeric value reads as 0, which is kFenceCreate.
    const int action = std::atoi(form.pairs["operatetype"].c_str());
    uint32_t id = static_cast<uint32_t>(std::strtoul(form.pairs["fenceid"].c_str(), nullptr, 10));
    int status = 200;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (action == kFenceCreate) {
            // A create ignores the fenceid of the form and takes the next number.
            id = ++m_nextFence;
        }
        auto it = m_fences.find(id);
        if (action == kFenceDelete || action == kFenceModify) {
            // Only delete and modify need an existing fence. This check also guarantees that the
            // erase below gets a valid iterator.
            status = it == m_fences.end() ? 404 : 200;
        }
        if (status == 200 && action == kFenceDelete) {
            m_fences.erase(it);
        } else if (status == 200) {
            // Creates the entry for a new fence or reaches the existing one. The device list is
            // left alone, so modifying a fence keeps its assigned devices.
            SimFence& fence = m_fences[id];
            fence.name = form.pairs["fencename"];
            fence.type =
                static_cast<uint32_t>(std::strtoul(form.pairs["fencetype"].c_str(), nullptr, 10));
            fence.data = form.payload;
        }
    }
    // On a create this is how the client learns the id that was assigned.
    answer->fenceid = id;
    Put(answer->fencename, form.pairs["fencename"]);
    SetSimStatus(*answer, status);
    SendAnswer(connection, *answer);
}

void CSimCms::GetFenceInfo(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUGetFenceInfoRequest*>(&request);
    SimReply reply(request, CYQUnitVMS);
    auto* answer = reply.as<CYQCUGetFenceInfoResponse>();
    if (!req || !answer) {
        return;
    }
    int status = 404;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_fences.find(req->id);
        if (it != m_fences.end()) {
            status = 200;
            answer->fenceid = it->first;
            answer->fencetype = static_cast<int32_t>(it->second.type);
            Put(answer->fencename, it->second.name);
            // Every assigned device is counted; the answer lists the first 200 of them.
            const size_t n = std::min<size_t>(it->second.devices.size(), 200);
            answer->devicecount = static_cast<uint32_t>(it->second.devices.size());
            for (size_t i = 0; i < n; ++i) {
                Put(answer->devicelist[i], it->second.devices[i]);
            }
        }
    }
    SetSimStatus(*answer, status);
    SendXmlAnswer(connection, *answer);
}

void CSimCms::SetFenceInfo(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUSetFenceInfoRequest*>(&request);
    int status = 404;
    if (req) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_fences.find(req->fenceid);
        if (it != m_fences.end()) {
            status = 200;
            // The request carries the complete list, so the old one is dropped first; a
            // devicecount of 0 leaves the fence without devices.
            it->second.devices.clear();
            // The count comes from the client, so it is capped before it drives the loop over
            // devicelist.
            const size_t n = std::min<size_t>(req->devicecount, 200);
            for (size_t i = 0; i < n; ++i) {
                it->second.devices.emplace_back(req->devicelist[i]);
            }
        }
    }
    Answer(connection, request, status);
}
