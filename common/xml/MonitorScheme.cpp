// Tour tasks, windows and time plans held in memory (MonitorSchemeXml.cpp reads and writes them).

#include "common/xml/MonitorScheme.h"

#include <cstring>
#include <iterator>

#include "common/xml/ListCursor.h"
#include "common/xml/XmlText.h"

namespace {

using listcursor::kEnd;
using monitorscheme::kBadAttribute;

// Holds tour tasks, the windows of each task, the channels each window tours, and the time plans
// that say which task runs when. The parser owns tasks and plans, a task owns its windows by slot
// number, and a window owns its channels; copies are deep, made level by level through Clone. Plan
// entries refer to a task by id alone, so RemoveTask also sweeps the plans, and NextTaskId passes
// over ids still held by a stored task. Methods that accept a raw object pointer take ownership
// when they succeed. Names are compared byte by byte, and a null name matches nothing.
bool SameName(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

}  // namespace

// ---- MonitorWindow ----------------------------------------------------------------------------

MonitorChannel* MonitorWindow::AddChannel(const char* id, int subStream, int timeSpan,
                                          int presetPos) {
    auto channel = std::make_unique<MonitorChannel>();
    xmltext::CopyGb18030Field(channel->id, id);
    channel->subStream = subStream;
    channel->timeSpan = timeSpan;
    channel->presetPos = presetPos;
    return m_channels.Append(std::move(channel));
}

int MonitorWindow::AddChannelObject(MonitorChannel* channel) {
    return m_channels.Append(channel);
}

int MonitorWindow::RemoveChannel(const char* id) {
    return AfterRemoval(
        m_channels.EraseFirst([id](const MonitorChannel& c) { return SameName(c.id, id); }));
}

int MonitorWindow::RemoveChannelAt(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= m_channels.Size())
        return -1;
    // EraseFirst asks its predicate once per member from the front, so counting the calls gives
    // the index. For position 2 the answers are false, false, true, and the scan stops there.
    int seen = 0;
    return AfterRemoval(m_channels.EraseFirst(
        [&seen, position](const MonitorChannel&) { return seen++ == position; }));
}

// m_tour is the index of the channel last handed out, not of the next one, so it steps back even
// when that very entry goes. With the tour at 2, removing index 2 leaves 1, and the next call
// advances to 2, where the former fourth channel now is. At index 0 there is nothing to step back
// to, so kEnd makes the next call start at the front.
int MonitorWindow::AfterRemoval(std::size_t i) {
    if (i == kEnd)
        return -1;
    // A tour standing on the removed entry goes on from the one that took its place.
    if (m_tour != kEnd && i <= m_tour)
        m_tour = m_tour == 0 ? kEnd : m_tour - 1;
    return 0;
}

void MonitorWindow::ClearChannels() {
    m_channels.Clear();
    m_tour = kEnd;
}

// The text of current is not looked up: null or empty restarts the tour, anything else advances
// from m_tour. Three channels give indexes 0, 1, 2, 0. Going by index also keeps the tour moving
// when a channel is listed twice.
MonitorChannel* MonitorWindow::GetNextTourChannel(const char* current) {
    if (m_channels.Empty())
        return nullptr;
    if (current && *current && m_tour != kEnd && m_tour < m_channels.Size()) {
        if (++m_tour < m_channels.Size())
            return m_channels.At(m_tour);
    }
    m_tour = 0;
    return m_channels.At(0);
}

// The tour position is not carried over. The caller owns the copy.
MonitorWindow* MonitorWindow::Clone() const {
    auto* copy = new MonitorWindow(m_number);
    for (const auto& c : m_channels.items()) copy->m_channels.Append(c->Clone());
    return copy;
}

// ---- MonitorTask ------------------------------------------------------------------------------

MonitorTask::MonitorTask(int id, const char* name, int windowCount)
    : m_id(id), m_windowCount(windowCount) {
    SetName(name);
}

MonitorTask::~MonitorTask() = default;

void MonitorTask::SetName(const char* name) {
    xmltext::CopyGb18030Field(m_name, name);
}

// The constructor stores the count unchecked, so it is clamped here: -3 gives 0, and a count above
// kMaxWindows gives kMaxWindows.
int MonitorTask::GetUsedWindowCount() const {
    return m_windowCount < 0 ? 0 : m_windowCount > kMaxWindows ? kMaxWindows : m_windowCount;
}

// Null also for a slot within range that holds no window.
MonitorWindow* MonitorTask::GetWindow(int index) const {
    if (index < 0 || index >= kMaxWindows)
        return nullptr;
    return m_windows[index].get();
}

// Fills only the empty slots below n. Existing windows keep their channels, and windows at or
// above n stay in their slots, unlike in SetWindowCount, which destroys them.
int MonitorTask::InitWindows(int n) {
    if (n > kMaxWindows || n < 0)
        return -1;
    m_windowCount = n;
    for (int i = 0; i < n; ++i) {
        if (!m_windows[i])
            m_windows[i] = std::make_unique<MonitorWindow>(i);
    }
    return 0;
}

int MonitorTask::SetWindowCount(int n) {
    if (n > kMaxWindows)
        return -1;
    // Must come before the loops: the first one starts at n and would index before the array. Both
    // refusals leave the task unchanged.
    if (n < 0)
        return kBadAttribute;
    for (int i = n; i < kMaxWindows; ++i) m_windows[i].reset();
    for (int i = 0; i < n; ++i) {
        if (!m_windows[i])
            m_windows[i] = std::make_unique<MonitorWindow>(i);
    }
    m_windowCount = n;
    return 0;
}

// Destroys the window that held the slot but leaves the window count alone. On -1 the caller still
// owns the window.
int MonitorTask::SetWindow(MonitorWindow* window) {
    if (!window || window->getNumber() < 0 || window->getNumber() >= kMaxWindows)
        return -1;
    m_windows[window->getNumber()].reset(window);
    return 0;
}

void MonitorTask::ClearWindows() {
    for (auto& w : m_windows) w.reset();
    m_windowCount = 0;
}

int MonitorTask::CopyFrom(const MonitorTask* source) {
    if (!source)
        return -1;
    if (source->m_windowCount < 0)
        return kBadAttribute;
    // Has to precede ClearWindows, which would otherwise destroy the very windows about to be
    // copied.
    if (source == this)
        return 0;
    ClearWindows();
    // The stored count may exceed the array, so the loop is bounded separately while the count
    // itself is copied as it stands. Windows the source holds at or above its count are not
    // copied.
    const int slots = source->m_windowCount < kMaxWindows ? source->m_windowCount : kMaxWindows;
    for (int i = 0; i < slots; ++i) {
        if (source->m_windows[i])
            m_windows[i].reset(source->m_windows[i]->Clone());
    }
    m_id = source->m_id;
    std::memcpy(m_name, source->m_name, sizeof m_name);
    m_windowCount = source->m_windowCount;
    return 0;
}

MonitorTask* MonitorTask::Clone() const {
    auto copy = std::make_unique<MonitorTask>(m_id, m_name, 0);
    // Fails for a negative window count; the unfinished copy is then freed by its unique_ptr.
    if (copy->CopyFrom(this) != 0)
        return nullptr;
    return copy.release();
}

// ---- MonitorProject ---------------------------------------------------------------------------

MonitorProject::MonitorProject(const char* name) {
    SetName(name);
}

void MonitorProject::SetName(const char* name) {
    xmltext::CopyField(m_name, name);
}

// Neither overlapping times nor a repeated task and begin time are checked; FindItem and
// RemoveItem act on the first match.
MonitorProjectItem* MonitorProject::AddItem(int taskId, int beginTime, int endTime) {
    return m_items.Append(
        std::make_unique<MonitorProjectItem>(MonitorProjectItem{taskId, beginTime, endTime}));
}

namespace {

// Matches the project item of a task that begins at a minute.
auto ItemAt(int taskId, int beginTime) {
    return [=](const MonitorProjectItem& item) {
        return item.taskId == taskId && item.beginTime == beginTime;
    };
}

}  // namespace

MonitorProjectItem* MonitorProject::FindItem(int taskId, int beginTime) const {
    return m_items.FindFirst(ItemAt(taskId, beginTime));
}

int MonitorProject::RemoveItem(int taskId, int beginTime) {
    return m_items.EraseFirst(ItemAt(taskId, beginTime)) == kEnd ? -1 : 0;
}

void MonitorProject::RemoveItemsOfTask(int taskId) {
    auto ofTask = [=](const MonitorProjectItem& item) { return item.taskId == taskId; };
    // Each call erases one entry and adjusts the list's cursor, so it repeats until nothing
    // matches.
    while (m_items.EraseFirst(ofTask) != kEnd) {
    }
}

int MonitorProject::CopyFrom(const MonitorProject* source) {
    if (!source)
        return -1;
    // Appending to the list that the loop below is walking would invalidate its iterators.
    if (source == this)
        return 0;
    std::memcpy(m_name, source->m_name, sizeof m_name);
    for (const auto& item : source->m_items.items()) m_items.Append(item->Clone());
    return 0;
}

MonitorProject* MonitorProject::Clone() const {
    // Starts without entries because CopyFrom appends to whatever the plan already holds.
    auto copy = std::make_unique<MonitorProject>("");
    if (copy->CopyFrom(this) != 0)
        return nullptr;
    return copy.release();
}

// ---- XMLMonitorSchemeParser: lists ------------------------------------------------------------

XMLMonitorSchemeParser::XMLMonitorSchemeParser() = default;

bool XMLMonitorSchemeParser::UnreadableForm(int code) {
    return code == xmldoc::kBadInput || code == monitorscheme::kNoRoot;
}

xmlmerge::Rules XMLMonitorSchemeParser::MergeRules() {
    // Every task, window, channel, plan and plan entry is read, in order. A task of an id an
    // earlier one holds is given a free id when the controller reads the scheme: it is saved
    // with that id.
    static const xmlmerge::Rule kRules[] = {
        {"Task", "id", xmlmerge::Repeats::Each, true},
        {"Window", "wndNO", xmlmerge::Repeats::Each, false},
        {"Channel", "id", xmlmerge::Repeats::Each, false},
        {"Project", "name", xmlmerge::Repeats::Each, false},
        {"ITask", "id", xmlmerge::Repeats::Each, false},
    };
    return {kRules, std::size(kRules)};
}
XMLMonitorSchemeParser::~XMLMonitorSchemeParser() = default;

namespace {

// Matches a project or a task by its name.
auto Named(const char* name) {
    // Captures the pointer, not the text, so the name must stay valid until the search has ended.
    return [name](const auto& member) { return SameName(member.GetName(), name); };
}

auto WithId(int id) {
    return [id](const MonitorTask& t) { return t.getId() == id; };
}

}  // namespace

MonitorProject* XMLMonitorSchemeParser::FindProject(const char* name) const {
    return m_projects.FindFirst(Named(name));
}

MonitorProject* XMLMonitorSchemeParser::AddProject(const char* name) {
    if (!name)
        return nullptr;
    return m_projects.Append(std::make_unique<MonitorProject>(name));
}

int XMLMonitorSchemeParser::AddProjectObject(MonitorProject* project) {
    return m_projects.Append(project);
}

int XMLMonitorSchemeParser::RemoveProject(const char* name) {
    return m_projects.EraseFirst(Named(name)) == kEnd ? -1 : 0;
}

MonitorTask* XMLMonitorSchemeParser::FindTaskByName(const char* name) const {
    return m_tasks.FindFirst(Named(name));
}

MonitorTask* XMLMonitorSchemeParser::FindTask(int id) const {
    return m_tasks.FindFirst(WithId(id));
}

// The window count is only recorded; the slots stay empty until InitWindows, SetWindowCount or
// SetWindow fills them.
MonitorTask* XMLMonitorSchemeParser::CreateTask(const char* name, int windows) {
    if (!name)
        return nullptr;
    return m_tasks.Append(std::make_unique<MonitorTask>(NextTaskId(), name, windows));
}

int XMLMonitorSchemeParser::AddTask(MonitorTask* task) {
    if (!task)
        return -1;
    // Replaces whatever id the task came with. It happens before the append, so the search for a
    // free id does not meet the task itself.
    task->setId(NextTaskId());
    return m_tasks.Append(task);
}

int XMLMonitorSchemeParser::RemoveTask(int id) {
    if (m_tasks.EraseFirst(WithId(id)) == kEnd)
        return -1;
    // Otherwise plan entries would keep naming an id without a task.
    RemoveTaskFromProjects(id);
    return 0;
}

int XMLMonitorSchemeParser::RemoveTaskByName(const char* name) {
    // A null name counts as nothing to do, while an unknown name gives -1.
    if (!name)
        return 0;
    MonitorTask* task = FindTaskByName(name);
    return task ? RemoveTask(task->getId()) : -1;
}

void XMLMonitorSchemeParser::RemoveTaskFromProjects(int id) {
    for (const auto& p : m_projects.items()) p->RemoveItemsOfTask(id);
}

void XMLMonitorSchemeParser::ClearTasks() {
    m_tasks.Clear();
    // The next task created gets id 1 again.
    m_idCreator = 0;
}

int XMLMonitorSchemeParser::NextTaskId() {
    // The stored counter may lie at or below a stored task's id: an id in use is never given
    // again (its task's next save would overwrite the other). Nor is -1, the mark of a task
    // never saved. The count goes on as the document's unsigned 32-bit numbers do.
    do {
        // With the counter at 4 and tasks 5 and 6 stored, the result is 7. Unsigned addition lets
        // the count wrap without signed overflow: from -2 it passes over -1 and gives 0 if that is
        // free.
        m_idCreator = static_cast<int>(static_cast<uint32_t>(m_idCreator) + 1u);
    } while (m_idCreator == -1 || FindTask(m_idCreator));
    return m_idCreator;
}
