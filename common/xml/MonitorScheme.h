#pragma once
// The monitor scheme: tour tasks (a window layout and, per window, the channels it shows in
// turn with a stay time) and time plans (from which minute of the day which task runs), with
// the on-screen text settings. Kept on the server as the user's data block, as the document
// "MonitorScheme":
//
//   <MonitorScheme>
//       <OsdTxt enable="1" posX="0" ... />
//       <Tasks idCreator="2">
//           <Task id="1" name="gate" windows="4">
//               <Window wndNO="1">
//                   <Channel id="c1" subStream="0" timeSpan="10" presetPos="-1" />
//       <Projects>
//           <Project name="day">
//               <ITask id="1" beginTime="480" endTime="0" />
//
// Its four wrappers keep the text of their last failure (GetLastError). LoadFile and Parse empty
// the tasks (with the id counter) and the projects first, also when the text then fails; the
// OSD settings stay. A task's window slots are at most 64: a count read above that is kept for
// the round trip but creates no windows; a negative count is refused wherever it would be used.
// Not thread-safe: one thread at a time.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "common/xml/ListCursor.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlMerge.h"

class TiXmlElement;
class TiXmlNode;

// The document's own failure codes, next to the wrappers' -101 and -102.
namespace monitorscheme {
constexpr int kNoRoot = -201;        // no MonitorScheme root
constexpr int kBadAttribute = -202;  // an attribute missing, or a negative window count
}  // namespace monitorscheme

struct OsdTextConfig {
    int enable = 0;
    short posX = 0;
    short posY = 0;
    int color = 0;
    int fontSize = 0;
    int font = 0;
    int bold = 0;
    int transparent = 0;
    int bkcolor = 0;

    OsdTextConfig* Clone() const { return new OsdTextConfig(*this); }
};

// One channel entry of a tour window.
struct MonitorChannel {
    char id[32] = {};  // GB18030, as every id of the platform
    int subStream = 0;
    int timeSpan = 0;    // seconds
    int presetPos = -1;  // -1: none
    char deviceId[32] = {};
    int no = -1;  // -1: not set
    int devType = 0;
    char text[256] = {};
    char devInfo[256] = {};

    MonitorChannel* Clone() const { return new MonitorChannel(*this); }
};

// One window of a task with its ordered channel entries.
class MonitorWindow {
public:
    explicit MonitorWindow(int number) : m_number(number) {}
    MonitorWindow(const MonitorWindow&) = delete;
    MonitorWindow& operator=(const MonitorWindow&) = delete;

    int getNumber() const { return m_number; }
    int GetChannelCount() const { return static_cast<int>(m_channels.Size()); }
    // Appends a new entry (the GB18030 id cut to 31 bytes between characters) with the other
    // fields at their defaults.
    MonitorChannel* AddChannel(const char* id, int subStream, int timeSpan, int presetPos);
    int AddChannelObject(MonitorChannel* channel);  // takes it; -1 for null
    // Deletes the first entry with that id; -1 when there is none.
    int RemoveChannel(const char* id);
    // Deletes the entry at that 0-based position (the same camera may stand in a window more
    // than once); -1 outside the list.
    int RemoveChannelAt(int position);
    void ClearChannels();
    MonitorChannel* GetFirstChannel() { return m_channels.First(); }
    MonitorChannel* GetNextChannel() { return m_channels.Next(); }
    // The tour step: null for an empty window; with a non-empty `current` and the tour cursor on
    // an entry, the entry after it; otherwise (or past the last) the first entry.
    MonitorChannel* GetNextTourChannel(const char* current);
    MonitorWindow* Clone() const;

private:
    // Keeps the tour cursor on its entry after the entry at `i` went; -1 when none went (kEnd).
    int AfterRemoval(std::size_t i);

    int m_number;
    listcursor::CursorList<MonitorChannel> m_channels;
    std::size_t m_tour = listcursor::kEnd;  // the entry the tour stands on
};

// One tour task: a name, a window count and up to 64 window slots.
class MonitorTask {
public:
    static constexpr int kMaxWindows = 64;
    static constexpr int kNameSize = 64;  // at most 63 bytes kept

    MonitorTask(int id, const char* name, int windowCount);
    ~MonitorTask();
    MonitorTask(const MonitorTask&) = delete;
    MonitorTask& operator=(const MonitorTask&) = delete;

    int getId() const { return m_id; }
    void setId(int id) { m_id = id; }
    const char* GetName() const { return m_name; }
    // Keeps at most 63 bytes of the GB18030 name, cut between characters.
    void SetName(const char* name);
    int GetWindowCount() const { return m_windowCount; }
    // The windows a tour lays out and walks: the count kept within 0..64, whatever was stored.
    int GetUsedWindowCount() const;
    // The window in slot `index`; null outside 0..63 or for an empty slot.
    MonitorWindow* GetWindow(int index) const;
    // -1 above 64 or below 0; else the count becomes n and windows 0..n-1 are created.
    int InitWindows(int n);
    // -1 above 64, -202 below 0; else windows from n are deleted, missing ones below n created.
    int SetWindowCount(int n);
    // Puts the window into the slot of its number (takes it); -1 for null or a number outside
    // 0..63 (the window then stays the caller's).
    int SetWindow(MonitorWindow* window);
    void ClearWindows();
    // Deep copy of the source's windows, id, name and count; -1 for null, -202 for a source
    // with a negative count.
    int CopyFrom(const MonitorTask* source);
    MonitorTask* Clone() const;

private:
    int m_id;
    char m_name[kNameSize] = {};
    int m_windowCount;
    std::unique_ptr<MonitorWindow> m_windows[kMaxWindows];
};

struct MonitorProjectItem {
    int taskId = 0;
    int beginTime = 0;  // minute of the day
    int endTime = 0;

    MonitorProjectItem* Clone() const { return new MonitorProjectItem(*this); }
};

// One time plan: which task runs from which minute.
class MonitorProject {
public:
    static constexpr int kNameSize = 64;

    explicit MonitorProject(const char* name);
    MonitorProject(const MonitorProject&) = delete;
    MonitorProject& operator=(const MonitorProject&) = delete;

    const char* GetName() const { return m_name; }
    void SetName(const char* name);
    int GetItemCount() const { return static_cast<int>(m_items.Size()); }
    MonitorProjectItem* AddItem(int taskId, int beginTime, int endTime);
    bool HasItem(int taskId, int beginTime) const { return FindItem(taskId, beginTime); }
    MonitorProjectItem* FindItem(int taskId, int beginTime) const;
    int RemoveItem(int taskId, int beginTime);  // -1 when there is none
    void RemoveItemsOfTask(int taskId);
    void ClearItems() { m_items.Clear(); }
    MonitorProjectItem* GetFirstItem() { return m_items.First(); }
    MonitorProjectItem* GetNextItem() { return m_items.Next(); }
    int CopyFrom(const MonitorProject* source);  // -1 for null
    MonitorProject* Clone() const;

private:
    char m_name[kNameSize] = {};
    listcursor::CursorList<MonitorProjectItem> m_items;
};

class XMLMonitorSchemeParser {
public:
    static constexpr int kErrorSize = 1024;

    XMLMonitorSchemeParser();
    ~XMLMonitorSchemeParser();
    XMLMonitorSchemeParser(const XMLMonitorSchemeParser&) = delete;
    XMLMonitorSchemeParser& operator=(const XMLMonitorSchemeParser&) = delete;

    // -101 null path, -102 not loaded (missing, empty or not well-formed), or FromXml's code.
    int LoadFile(const char* path);
    // -101 null path, -102 not written, or ToXml's code.
    int SaveFile(const char* path);
    // -101 null text, -102 empty or not well-formed, or FromXml's code.
    int Parse(const char* text);
    // The bounded print of the document: -101 null buffer, -102 does not fit, or ToXml's code.
    int Print(char* out, int size, int* length);
    // 0; -201 without the MonitorScheme root; -202 for a missing attribute. The first failure
    // ends the read; what was read before it stays.
    int FromXml(TiXmlNode* document);
    // 0, or -202 for a task with a negative window count (nothing is built then).
    int ToXml(TiXmlNode* document);
    // How its elements are matched when edits are written over the text read.
    static xmlmerge::Rules MergeRules();
    // Whether Parse's code says the text is in a form this reader cannot read at all (not XML,
    // another root, a required part missing), rather than read in part up to a record.
    static bool UnreadableForm(int code);
    const char* GetLastError() const { return m_lastError; }

    OsdTextConfig& Osd() { return m_osd; }

    bool HasProject(const char* name) const { return FindProject(name) != nullptr; }
    MonitorProject* FindProject(const char* name) const;
    MonitorProject* AddProject(const char* name);   // null for a null name
    int AddProjectObject(MonitorProject* project);  // takes it; -1 for null
    int RemoveProject(const char* name);            // -1 when there is none
    void ClearProjects() { m_projects.Clear(); }
    int GetProjectCount() const { return static_cast<int>(m_projects.Size()); }
    MonitorProject* GetFirstProject() { return m_projects.First(); }
    MonitorProject* GetNextProject() { return m_projects.Next(); }

    bool HasTask(const char* name) const { return FindTaskByName(name) != nullptr; }
    MonitorTask* FindTaskByName(const char* name) const;
    MonitorTask* FindTask(int id) const;
    MonitorTask* CreateTask(const char* name, int windows);  // null for a null name
    int AddTask(MonitorTask* task);                          // takes it; -1 for null
    int RemoveTask(int id);                                  // -1 when there is none
    int RemoveTaskByName(const char* name);
    void RemoveTaskFromProjects(int id);
    void ClearTasks();
    int GetTaskCount() const { return static_cast<int>(m_tasks.Size()); }
    MonitorTask* GetFirstTask() { return m_tasks.First(); }
    MonitorTask* GetNextTask() { return m_tasks.Next(); }
    // The id a new task takes: the counter advanced past the ids that tasks hold (and -1).
    int NextTaskId();
    int GetIdCreator() const { return m_idCreator; }

private:
    void SetError(const char* text);
    // The wrappers' access to FromXml and ToXml.
    xmldoc::Hooks Hooks();
    // A wrapper's code, keeping its text: "Invalid Param" for -101, `failure` for -102.
    int Outcome(int rc, const char* failure);
    void EmptyForRead();
    // Takes the attributes `names` of `e` in their order into `values`: 0, or Missing() of the
    // first one that is absent.
    int Require(const TiXmlElement& e, std::initializer_list<const char*> names,
                const char** values);
    int ReadTasks(const TiXmlElement* tasks);
    int ReadWindow(const TiXmlElement& window, MonitorTask* task);
    int ReadProjects(const TiXmlElement* projects);
    int Missing(const char* attribute);

    listcursor::CursorList<MonitorProject> m_projects;
    listcursor::CursorList<MonitorTask> m_tasks;
    int m_idCreator = 0;
    char m_lastError[kErrorSize] = {};
    OsdTextConfig m_osd;
};
