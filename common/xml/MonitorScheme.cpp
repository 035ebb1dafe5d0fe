#include "common/xml/MonitorScheme.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/xml/ListCursor.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlText.h"

namespace {

using listcursor::AppendOwned;
using listcursor::EraseFirst;
using listcursor::FirstOf;
using listcursor::kEnd;
using listcursor::NextOf;

constexpr int kNoRoot = -201;
constexpr int kBadAttribute = -202;

std::string Unsigned(int value) {
    return std::to_string(static_cast<uint32_t>(value));
}

void SetSigned(TiXmlElement* e, const char* name, int value) {
    e->SetAttribute(name, std::to_string(value).c_str());
}

// A value written unsigned reads back over the whole unsigned range.
int ReadWrittenUnsigned(const char* text) {
    return static_cast<int>(xmltext::ReadUInt32(text));
}

bool SameName(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

}  // namespace

// ---- MonitorWindow ----------------------------------------------------------------------------

MonitorChannel* MonitorWindow::AddChannel(const char* id, int subStream, int timeSpan,
                                          int presetPos) {
    auto channel = std::make_unique<MonitorChannel>();
    xmltext::CopyField(channel->id, id);
    channel->subStream = subStream;
    channel->timeSpan = timeSpan;
    channel->presetPos = presetPos;
    channels_.push_back(std::move(channel));
    return channels_.back().get();
}

int MonitorWindow::AddChannelObject(MonitorChannel* channel) {
    return AppendOwned(channels_, channel);
}

int MonitorWindow::RemoveChannel(const char* id) {
    const std::size_t i =
        EraseFirst(channels_, &next_, [id](const MonitorChannel& c) { return SameName(c.id, id); });
    if (i == kEnd)
        return -1;
    // A tour standing on the removed entry goes on from the one that took its place.
    if (tour_ != kEnd && i <= tour_)
        tour_ = tour_ == 0 ? kEnd : tour_ - 1;
    return 0;
}

void MonitorWindow::ClearChannels() {
    channels_.clear();
    next_ = kEnd;
    tour_ = kEnd;
}

MonitorChannel* MonitorWindow::GetFirstChannel() {
    return FirstOf(channels_, &next_);
}

MonitorChannel* MonitorWindow::GetNextChannel() {
    return NextOf(channels_, &next_);
}

MonitorChannel* MonitorWindow::GetNextTourChannel(const char* current) {
    if (channels_.empty())
        return nullptr;
    if (current && *current && tour_ != kEnd && tour_ < channels_.size()) {
        if (++tour_ < channels_.size())
            return channels_[tour_].get();
    }
    tour_ = 0;
    return channels_.front().get();
}

MonitorWindow* MonitorWindow::Clone() const {
    auto* copy = new MonitorWindow(number_);
    for (const auto& c : channels_) copy->channels_.emplace_back(c->Clone());
    return copy;
}

// ---- MonitorTask ------------------------------------------------------------------------------

MonitorTask::MonitorTask(int id, const char* name, int windowCount)
    : id_(id), windowCount_(windowCount) {
    SetName(name);
}

MonitorTask::~MonitorTask() = default;

void MonitorTask::SetName(const char* name) {
    xmltext::CopyField(name_, name);
}

MonitorWindow* MonitorTask::GetWindow(int index) const {
    if (index < 0 || index >= kMaxWindows)
        return nullptr;
    return windows_[index].get();
}

int MonitorTask::InitWindows(int n) {
    if (n > kMaxWindows || n < 0)
        return -1;
    windowCount_ = n;
    for (int i = 0; i < n; ++i) {
        if (!windows_[i])
            windows_[i] = std::make_unique<MonitorWindow>(i);
    }
    return 0;
}

int MonitorTask::SetWindowCount(int n) {
    if (n > kMaxWindows)
        return -1;
    if (n < 0)
        return kBadAttribute;
    for (int i = n; i < kMaxWindows; ++i) windows_[i].reset();
    for (int i = 0; i < n; ++i) {
        if (!windows_[i])
            windows_[i] = std::make_unique<MonitorWindow>(i);
    }
    windowCount_ = n;
    return 0;
}

int MonitorTask::SetWindow(MonitorWindow* window) {
    if (!window || window->getNumber() < 0 || window->getNumber() >= kMaxWindows)
        return -1;
    windows_[window->getNumber()].reset(window);
    return 0;
}

void MonitorTask::ClearWindows() {
    for (auto& w : windows_) w.reset();
    windowCount_ = 0;
}

int MonitorTask::CopyFrom(const MonitorTask* source) {
    if (!source)
        return -1;
    if (source->windowCount_ < 0)
        return kBadAttribute;
    if (source == this)
        return 0;
    ClearWindows();
    const int slots = source->windowCount_ < kMaxWindows ? source->windowCount_ : kMaxWindows;
    for (int i = 0; i < slots; ++i) {
        if (source->windows_[i])
            windows_[i].reset(source->windows_[i]->Clone());
    }
    id_ = source->id_;
    std::memcpy(name_, source->name_, sizeof name_);
    windowCount_ = source->windowCount_;
    return 0;
}

MonitorTask* MonitorTask::Clone() const {
    auto copy = std::make_unique<MonitorTask>(id_, name_, 0);
    if (copy->CopyFrom(this) != 0)
        return nullptr;
    return copy.release();
}

// ---- MonitorProject ---------------------------------------------------------------------------

MonitorProject::MonitorProject(const char* name) {
    SetName(name);
}

void MonitorProject::SetName(const char* name) {
    xmltext::CopyField(name_, name);
}

MonitorProjectItem* MonitorProject::AddItem(int taskId, int beginTime, int endTime) {
    items_.push_back(
        std::make_unique<MonitorProjectItem>(MonitorProjectItem{taskId, beginTime, endTime}));
    return items_.back().get();
}

MonitorProjectItem* MonitorProject::FindItem(int taskId, int beginTime) const {
    for (const auto& item : items_) {
        if (item->taskId == taskId && item->beginTime == beginTime)
            return item.get();
    }
    return nullptr;
}

int MonitorProject::RemoveItem(int taskId, int beginTime) {
    auto same = [=](const MonitorProjectItem& item) {
        return item.taskId == taskId && item.beginTime == beginTime;
    };
    return EraseFirst(items_, &next_, same) == kEnd ? -1 : 0;
}

void MonitorProject::RemoveItemsOfTask(int taskId) {
    auto ofTask = [=](const MonitorProjectItem& item) { return item.taskId == taskId; };
    while (EraseFirst(items_, &next_, ofTask) != kEnd) {
    }
}

void MonitorProject::ClearItems() {
    items_.clear();
    next_ = kEnd;
}

MonitorProjectItem* MonitorProject::GetFirstItem() {
    return FirstOf(items_, &next_);
}

MonitorProjectItem* MonitorProject::GetNextItem() {
    return NextOf(items_, &next_);
}

int MonitorProject::CopyFrom(const MonitorProject* source) {
    if (!source)
        return -1;
    if (source == this)
        return 0;
    std::memcpy(name_, source->name_, sizeof name_);
    for (const auto& item : source->items_) items_.emplace_back(item->Clone());
    return 0;
}

MonitorProject* MonitorProject::Clone() const {
    auto copy = std::make_unique<MonitorProject>("");
    if (copy->CopyFrom(this) != 0)
        return nullptr;
    return copy.release();
}

// ---- XMLMonitorSchemeParser: lists ------------------------------------------------------------

XMLMonitorSchemeParser::XMLMonitorSchemeParser() = default;
XMLMonitorSchemeParser::~XMLMonitorSchemeParser() = default;

MonitorProject* XMLMonitorSchemeParser::FindProject(const char* name) const {
    for (const auto& p : projects_) {
        if (SameName(p->GetName(), name))
            return p.get();
    }
    return nullptr;
}

MonitorProject* XMLMonitorSchemeParser::AddProject(const char* name) {
    if (!name)
        return nullptr;
    projects_.push_back(std::make_unique<MonitorProject>(name));
    return projects_.back().get();
}

int XMLMonitorSchemeParser::AddProjectObject(MonitorProject* project) {
    return AppendOwned(projects_, project);
}

int XMLMonitorSchemeParser::RemoveProject(const char* name) {
    auto named = [name](const MonitorProject& p) { return SameName(p.GetName(), name); };
    return EraseFirst(projects_, &nextProject_, named) == kEnd ? -1 : 0;
}

void XMLMonitorSchemeParser::ClearProjects() {
    projects_.clear();
    nextProject_ = kEnd;
}

MonitorProject* XMLMonitorSchemeParser::GetFirstProject() {
    return FirstOf(projects_, &nextProject_);
}

MonitorProject* XMLMonitorSchemeParser::GetNextProject() {
    return NextOf(projects_, &nextProject_);
}

MonitorTask* XMLMonitorSchemeParser::FindTaskByName(const char* name) const {
    for (const auto& t : tasks_) {
        if (SameName(t->GetName(), name))
            return t.get();
    }
    return nullptr;
}

MonitorTask* XMLMonitorSchemeParser::FindTask(int id) const {
    for (const auto& t : tasks_) {
        if (t->getId() == id)
            return t.get();
    }
    return nullptr;
}

MonitorTask* XMLMonitorSchemeParser::CreateTask(const char* name, int windows) {
    if (!name)
        return nullptr;
    tasks_.push_back(std::make_unique<MonitorTask>(NextTaskId(), name, windows));
    return tasks_.back().get();
}

int XMLMonitorSchemeParser::AddTask(MonitorTask* task) {
    if (!task)
        return -1;
    task->setId(NextTaskId());
    tasks_.emplace_back(task);
    return 0;
}

int XMLMonitorSchemeParser::RemoveTask(int id) {
    if (EraseFirst(tasks_, &nextTask_, [id](const MonitorTask& t) { return t.getId() == id; }) ==
        kEnd)
        return -1;
    RemoveTaskFromProjects(id);
    return 0;
}

int XMLMonitorSchemeParser::RemoveTaskByName(const char* name) {
    if (!name)
        return 0;
    MonitorTask* task = FindTaskByName(name);
    return task ? RemoveTask(task->getId()) : -1;
}

void XMLMonitorSchemeParser::RemoveTaskFromProjects(int id) {
    for (auto& p : projects_) p->RemoveItemsOfTask(id);
}

void XMLMonitorSchemeParser::ClearTasks() {
    tasks_.clear();
    nextTask_ = kEnd;
    idCreator_ = 0;
}

MonitorTask* XMLMonitorSchemeParser::GetFirstTask() {
    return FirstOf(tasks_, &nextTask_);
}

MonitorTask* XMLMonitorSchemeParser::GetNextTask() {
    return NextOf(tasks_, &nextTask_);
}

int XMLMonitorSchemeParser::NextTaskId() {
    idCreator_ = static_cast<int>(static_cast<uint32_t>(idCreator_) + 1u);
    return idCreator_;
}

// ---- XMLMonitorSchemeParser: wrappers ---------------------------------------------------------

void XMLMonitorSchemeParser::SetError(const char* text) {
    xmltext::CopyField(lastError_, text);
}

void XMLMonitorSchemeParser::EmptyForRead() {
    ClearTasks();
    ClearProjects();
}

int XMLMonitorSchemeParser::LoadFile(const char* path) {
    if (!path) {
        SetError("Invalid Param");
        return xmldoc::kBadInput;
    }
    EmptyForRead();
    // The base's loader reads the file as TinyXML does; its hooks hand the tree to FromXml.
    struct Reader {
        static int Read(void* self, TiXmlNode* d) {
            return static_cast<XMLMonitorSchemeParser*>(self)->FromXml(d);
        }
    };
    const xmldoc::Hooks hooks{this, &Reader::Read, nullptr, nullptr};
    const int rc = xmldoc::LoadFile(hooks, path);
    if (rc == xmldoc::kFileOrPrintFailed)
        SetError("Load File Failed");
    return rc;
}

int XMLMonitorSchemeParser::SaveFile(const char* path) {
    if (!path) {
        SetError("Invalid Param");
        return xmldoc::kBadInput;
    }
    TiXmlDocument doc;
    const int rc = ToXml(&doc);
    if (rc < 0)
        return rc;
    if (!doc.SaveFile(path)) {
        SetError("Save File Failed");
        return xmldoc::kFileOrPrintFailed;
    }
    return 0;
}

int XMLMonitorSchemeParser::Parse(const char* text) {
    if (!text) {
        SetError("Invalid Param");
        return xmldoc::kBadInput;
    }
    EmptyForRead();
    TiXmlDocument doc;
    if (!xmldoc::ParseXmlText(doc, text)) {
        SetError("Document Parse Data Failed, Maybe Invalid XML Format");
        return xmldoc::kFileOrPrintFailed;
    }
    return FromXml(&doc);
}

int XMLMonitorSchemeParser::Print(char* out, int size, int* length) {
    if (!out) {
        SetError("Invalid Param");
        return xmldoc::kBadInput;
    }
    TiXmlDocument doc;
    const int rc = ToXml(&doc);
    if (rc < 0)
        return rc;
    int counter = 0;
    if (!PrintXmlToBuffer(doc, out, size, length ? length : &counter)) {
        SetError("Document to String Failed");
        return xmldoc::kFileOrPrintFailed;
    }
    return 0;
}

// ---- XMLMonitorSchemeParser: reader and writer ------------------------------------------------

int XMLMonitorSchemeParser::Missing(const char* attribute) {
    char text[kErrorSize];
    std::snprintf(text, sizeof text, "Not Found Attribute=[%s]", attribute);
    SetError(text);
    return kBadAttribute;
}

int XMLMonitorSchemeParser::FromXml(TiXmlNode* document) {
    const TiXmlElement* root = document ? document->FirstChildElement("MonitorScheme") : nullptr;
    if (!root) {
        SetError("Not Found Root Node");
        return kNoRoot;
    }
    if (const TiXmlElement* osd = root->FirstChildElement("OsdTxt")) {
        int* const ints[] = {&osd_.enable, nullptr,           nullptr,
                             &osd_.color,  &osd_.fontSize,    &osd_.font,
                             &osd_.bold,   &osd_.transparent, &osd_.bkcolor};
        static const char* const kNames[] = {"enable", "posX", "posY",        "color",  "fontSize",
                                             "font",   "bold", "transparent", "bkcolor"};
        for (int i = 0; i < 9; ++i) {
            const char* text = osd->Attribute(kNames[i]);
            if (!text)
                return Missing(kNames[i]);
            if (i == 1 || i == 2) {
                (i == 1 ? osd_.posX : osd_.posY) = static_cast<short>(xmltext::ReadInt32(text));
            } else if (i == 3 || i == 8) {
                *ints[i] = ReadWrittenUnsigned(text);
            } else {
                *ints[i] = xmltext::ReadInt32(text);
            }
        }
    }
    if (const int rc = ReadTasks(root->FirstChildElement("Tasks")))
        return rc;
    return ReadProjects(root->FirstChildElement("Projects"));
}

namespace {

// Stores the optional channel attributes that are present.
void ReadChannelExtras(const TiXmlElement& e, MonitorChannel* channel) {
    if (const char* v = e.Attribute("deviceId"))
        xmltext::CopyField(channel->deviceId, v);
    if (const char* v = e.Attribute("no"))
        channel->no = xmltext::ReadInt32(v);
    if (const char* v = e.Attribute("devType"))
        channel->devType = xmltext::ReadInt32(v);
    if (const char* v = e.Attribute("text"))
        xmltext::CopyField(channel->text, v);
    if (const char* v = e.Attribute("devInfo"))
        xmltext::CopyField(channel->devInfo, v);
}

}  // namespace

int XMLMonitorSchemeParser::ReadTasks(const TiXmlElement* tasks) {
    if (!tasks)
        return 0;
    const char* idCreator = tasks->Attribute("idCreator");
    if (!idCreator)
        return Missing("idCreator");
    idCreator_ = ReadWrittenUnsigned(idCreator);
    for (const TiXmlElement* t = tasks->FirstChildElement("Task"); t;
         t = t->NextSiblingElement("Task")) {
        const char* id = t->Attribute("id");
        if (!id)
            return Missing("id");
        const char* windows = t->Attribute("windows");
        if (!windows)
            return Missing("windows");
        const char* name = t->Attribute("name");
        if (!name)
            return Missing("name");
        const int count = xmltext::ReadInt32(windows);
        tasks_.push_back(std::make_unique<MonitorTask>(ReadWrittenUnsigned(id), name, count));
        MonitorTask* task = tasks_.back().get();
        task->InitWindows(count);
        for (const TiXmlElement* w = t->FirstChildElement("Window"); w;
             w = w->NextSiblingElement("Window")) {
            const char* number = w->Attribute("wndNO");
            if (!number)
                return Missing("wndNO");
            MonitorWindow* window = task->GetWindow(xmltext::ReadInt32(number) - 1);
            if (!window)
                continue;
            for (const TiXmlElement* c = w->FirstChildElement("Channel"); c;
                 c = c->NextSiblingElement("Channel")) {
                static const char* const kNames[] = {"id", "subStream", "timeSpan", "presetPos"};
                const char* v[4];
                for (int i = 0; i < 4; ++i) {
                    v[i] = c->Attribute(kNames[i]);
                    if (!v[i])
                        return Missing(kNames[i]);
                }
                MonitorChannel* channel =
                    window->AddChannel(v[0], xmltext::ReadInt32(v[1]), ReadWrittenUnsigned(v[2]),
                                       xmltext::ReadInt32(v[3]));
                ReadChannelExtras(*c, channel);
            }
        }
    }
    return 0;
}

int XMLMonitorSchemeParser::ReadProjects(const TiXmlElement* projects) {
    if (!projects)
        return 0;
    for (const TiXmlElement* p = projects->FirstChildElement("Project"); p;
         p = p->NextSiblingElement("Project")) {
        const char* name = p->Attribute("name");
        if (!name)
            return Missing("name");
        MonitorProject* project = AddProject(name);
        for (const TiXmlElement* i = p->FirstChildElement("ITask"); i;
             i = i->NextSiblingElement("ITask")) {
            const char* id = i->Attribute("id");
            if (!id)
                return Missing("id");
            const char* begin = i->Attribute("beginTime");
            if (!begin)
                return Missing("beginTime");
            // The end time is kept when present, so that a save does not erase it.
            const char* end = i->Attribute("endTime");
            project->AddItem(ReadWrittenUnsigned(id), ReadWrittenUnsigned(begin),
                             end ? ReadWrittenUnsigned(end) : 0);
        }
    }
    return 0;
}

namespace {

TiXmlElement* ChannelElement(const MonitorChannel& c) {
    auto* e = new TiXmlElement("Channel");
    e->SetAttribute("id", c.id);
    SetSigned(e, "subStream", c.subStream);
    e->SetAttribute("timeSpan", Unsigned(c.timeSpan).c_str());
    SetSigned(e, "presetPos", c.presetPos);
    if (c.deviceId[0])
        e->SetAttribute("deviceId", c.deviceId);
    if (c.no != -1)
        SetSigned(e, "no", c.no);
    if (c.devType != 0)
        SetSigned(e, "devType", c.devType);
    if (c.text[0])
        e->SetAttribute("text", c.text);
    if (c.devInfo[0])
        e->SetAttribute("devInfo", c.devInfo);
    return e;
}

TiXmlElement* OsdElement(const OsdTextConfig& osd) {
    auto* e = new TiXmlElement("OsdTxt");
    SetSigned(e, "enable", osd.enable);
    SetSigned(e, "posX", osd.posX);
    SetSigned(e, "posY", osd.posY);
    e->SetAttribute("color", Unsigned(osd.color).c_str());
    SetSigned(e, "fontSize", osd.fontSize);
    SetSigned(e, "font", osd.font);
    SetSigned(e, "bold", osd.bold);
    SetSigned(e, "transparent", osd.transparent);
    e->SetAttribute("bkcolor", Unsigned(osd.bkcolor).c_str());
    return e;
}

}  // namespace

int XMLMonitorSchemeParser::ToXml(TiXmlNode* document) {
    if (!document) {
        SetError("Invalid Param");
        return xmldoc::kBadInput;
    }
    for (const auto& task : tasks_) {
        if (task->GetWindowCount() < 0) {
            char text[kErrorSize];
            std::snprintf(text, sizeof text, "Invalid Attribute=[windows] of Task %s",
                          task->GetName());
            SetError(text);
            return kBadAttribute;
        }
    }
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("MonitorScheme");
    document->LinkEndChild(root);
    if (osd_.enable != 0)
        root->LinkEndChild(OsdElement(osd_));
    if (!tasks_.empty()) {
        auto* list = new TiXmlElement("Tasks");
        list->SetAttribute("idCreator", Unsigned(idCreator_).c_str());
        root->LinkEndChild(list);
        for (const auto& task : tasks_) {
            auto* t = new TiXmlElement("Task");
            t->SetAttribute("id", Unsigned(task->getId()).c_str());
            t->SetAttribute("name", task->GetName());
            SetSigned(t, "windows", task->GetWindowCount());
            list->LinkEndChild(t);
            const int slots = task->GetWindowCount() < MonitorTask::kMaxWindows
                                  ? task->GetWindowCount()
                                  : MonitorTask::kMaxWindows;
            for (int i = 0; i < slots; ++i) {
                MonitorWindow* window = task->GetWindow(i);
                if (!window)
                    continue;
                auto* w = new TiXmlElement("Window");
                SetSigned(w, "wndNO", i + 1);
                t->LinkEndChild(w);
                for (MonitorChannel* c = window->GetFirstChannel(); c; c = window->GetNextChannel())
                    w->LinkEndChild(ChannelElement(*c));
            }
        }
    }
    if (!projects_.empty()) {
        auto* list = new TiXmlElement("Projects");
        root->LinkEndChild(list);
        for (const auto& project : projects_) {
            auto* p = new TiXmlElement("Project");
            p->SetAttribute("name", project->GetName());
            list->LinkEndChild(p);
            for (MonitorProjectItem* item = project->GetFirstItem(); item;
                 item = project->GetNextItem()) {
                auto* i = new TiXmlElement("ITask");
                i->SetAttribute("id", Unsigned(item->taskId).c_str());
                i->SetAttribute("beginTime", Unsigned(item->beginTime).c_str());
                i->SetAttribute("endTime", Unsigned(item->endTime).c_str());
                p->LinkEndChild(i);
            }
        }
    }
    return 0;
}
