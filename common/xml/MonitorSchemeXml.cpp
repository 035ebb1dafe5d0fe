// The "MonitorScheme" document of XMLMonitorSchemeParser: its wrappers, reader and writer.

#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "common/xml/MonitorScheme.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlText.h"

namespace {

using monitorscheme::kBadAttribute;
using monitorscheme::kNoRoot;

// Casts the int to its 32-bit pattern before printing, so a value above the signed range, held as
// a negative int, is written as the number it stood for: -1 becomes "4294967295".
// ReadWrittenUnsigned is the counterpart on reading.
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

}  // namespace

// ---- XMLMonitorSchemeParser: wrappers ---------------------------------------------------------

void XMLMonitorSchemeParser::SetError(const char* text) {
    xmltext::CopyField(m_lastError, text);
}

// FromXml clears nothing itself and ReadTasks appends, so the wrappers call this before a read;
// without it a second load would add its tasks to those of the first.
void XMLMonitorSchemeParser::EmptyForRead() {
    ClearTasks();
    ClearProjects();
}

// The hooks carry the raw this pointer, so they must not outlive the parser; the wrappers build
// them anew for each call.
xmldoc::Hooks XMLMonitorSchemeParser::Hooks() {
    struct Access {
        static int Read(void* self, TiXmlNode* d) {
            return static_cast<XMLMonitorSchemeParser*>(self)->FromXml(d);
        }
        // The writer keeps the text of its refusal, so it is called on the document itself.
        static int Write(const void* self, TiXmlNode* d) {
            // The cast is well defined because Hooks is a non-const member, so the object behind
            // self was never const.
            return static_cast<XMLMonitorSchemeParser*>(const_cast<void*>(self))->ToXml(d);
        }
    };
    return {this, &Access::Read, &Access::Write, nullptr};
}

// Other codes pass through untouched, which keeps the more exact text that FromXml or ToXml has
// already set. A 0 does not clear the text either, so GetLastError describes the last failure, not
// the last call.
int XMLMonitorSchemeParser::Outcome(int rc, const char* failure) {
    if (rc == xmldoc::kBadInput)
        SetError("Invalid Param");
    else if (rc == xmldoc::kFileOrPrintFailed)
        SetError(failure);
    return rc;
}

// The null check comes before the emptying, so a null path leaves the tasks and projects as they
// were.
int XMLMonitorSchemeParser::LoadFile(const char* path) {
    if (!path)
        return Outcome(xmldoc::kBadInput, nullptr);
    EmptyForRead();
    return Outcome(xmldoc::LoadFile(Hooks(), path), "Load File Failed");
}

int XMLMonitorSchemeParser::SaveFile(const char* path) {
    return Outcome(xmldoc::SaveFile(Hooks(), path), "Save File Failed");
}

int XMLMonitorSchemeParser::Parse(const char* text) {
    if (!text)
        return Outcome(xmldoc::kBadInput, nullptr);
    EmptyForRead();
    TiXmlDocument doc;
    if (!xmldoc::ParseXmlText(doc, text))
        return Outcome(xmldoc::kFileOrPrintFailed,
                       "Document Parse Data Failed, Maybe Invalid XML Format");
    // Returned without Outcome, since FromXml sets its own text for each code it fails with.
    return FromXml(&doc);
}

int XMLMonitorSchemeParser::Print(char* out, int size, int* length) {
    return Outcome(xmldoc::Print(Hooks(), out, size, length), "Document to String Failed");
}

// ---- XMLMonitorSchemeParser: reader and writer ------------------------------------------------

int XMLMonitorSchemeParser::Missing(const char* attribute) {
    char text[kErrorSize];
    std::snprintf(text, sizeof text, "Not Found Attribute=[%s]", attribute);
    SetError(text);
    return kBadAttribute;
}

// A null document counts as one without a root. The parts are read in a fixed order, OSD, tasks,
// projects, so a failure in the tasks leaves the projects unread.
int XMLMonitorSchemeParser::FromXml(TiXmlNode* document) {
    const TiXmlElement* root = document ? document->FirstChildElement("MonitorScheme") : nullptr;
    if (!root) {
        SetError("Not Found Root Node");
        return kNoRoot;
    }
    // Without this element the current settings stay. When it is present all nine attributes are
    // required, and they are stored one by one: if "color" is missing, enable, posX and posY have
    // already been replaced.
    if (const TiXmlElement* osd = root->FirstChildElement("OsdTxt")) {
        // Runs parallel to kNames by index. Entries 1 and 2 are null because posX and posY are
        // shorts, which an int pointer cannot address; the loop must handle those two before it
        // dereferences ints[i].
        int* const ints[] = {&m_osd.enable,   nullptr,     nullptr,     &m_osd.color,
                             &m_osd.fontSize, &m_osd.font, &m_osd.bold, &m_osd.transparent,
                             &m_osd.bkcolor};
        static const char* const kNames[] = {"enable", "posX", "posY",        "color",  "fontSize",
                                             "font",   "bold", "transparent", "bkcolor"};
        for (int i = 0; i < 9; ++i) {
            const char* text = osd->Attribute(kNames[i]);
            if (!text)
                return Missing(kNames[i]);
            if (i == 1 || i == 2) {
                (i == 1 ? m_osd.posX : m_osd.posY) = static_cast<short>(xmltext::ReadInt32(text));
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
    // An absent attribute leaves the default from MonitorChannel, and ChannelElement omits exactly
    // those defaults, so leaving them out loses nothing over a save and a read.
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

namespace {

// Calls `read` for each child element of `parent` named `name`, in document order; the first
// non-zero result ends the walk and is returned.
template <class Read>
int EachChild(const TiXmlElement& parent, const char* name, Read read) {
    for (const TiXmlElement* e = parent.FirstChildElement(name); e;
         e = e->NextSiblingElement(name)) {
        // Walks are nested, so a non-zero result climbs through every level: a Channel without its
        // id ends the window, the task and the whole read.
        if (const int rc = read(*e))
            return rc;
    }
    return 0;
}

}  // namespace

// The caller's array needs one slot per name. The pointers belong to the element and are valid
// only while its document lives; after a failure the slots behind the missing name are not set.
int XMLMonitorSchemeParser::Require(const TiXmlElement& e, std::initializer_list<const char*> names,
                                    const char** values) {
    for (const char* name : names) {
        if (!(*values++ = e.Attribute(name)))
            return Missing(name);
    }
    return 0;
}

// A missing Tasks element is not a failure, because ToXml leaves it out when there are no tasks.
int XMLMonitorSchemeParser::ReadTasks(const TiXmlElement* tasks) {
    if (!tasks)
        return 0;
    const char* idCreator = nullptr;
    if (const int rc = Require(*tasks, {"idCreator"}, &idCreator))
        return rc;
    m_idCreator = ReadWrittenUnsigned(idCreator);
    return EachChild(*tasks, "Task", [this](const TiXmlElement& t) {
        const char* v[3];  // id, windows, name
        if (const int rc = Require(t, {"id", "windows", "name"}, v))
            return rc;
        const int count = xmltext::ReadInt32(v[1]);
        // The task joins the list before its windows are read, so a later failure keeps it with
        // the channels read so far.
        MonitorTask* task =
            m_tasks.Append(std::make_unique<MonitorTask>(ReadWrittenUnsigned(v[0]), v[2], count));
        // The result is ignored on purpose. With windows="65" this returns -1 and creates no
        // slots, so each Window below is skipped, while the task still holds 65 for the next save.
        task->InitWindows(count);
        return EachChild(t, "Window",
                         [this, task](const TiXmlElement& w) { return ReadWindow(w, task); });
    });
}

int XMLMonitorSchemeParser::ReadWindow(const TiXmlElement& w, MonitorTask* task) {
    const char* number = nullptr;
    if (const int rc = Require(w, {"wndNO"}, &number))
        return rc;
    // wndNO counts from 1 and slots from 0: in a task with windows="4", wndNO="4" takes slot 3,
    // while "5" asks for slot 4, which is empty.
    MonitorWindow* window = task->GetWindow(xmltext::ReadInt32(number) - 1);
    if (!window)
        return 0;  // a slot outside the task: skipped with its channels
    return EachChild(w, "Channel", [this, window](const TiXmlElement& c) {
        const char* v[4];  // id, subStream, timeSpan, presetPos
        if (const int rc = Require(c, {"id", "subStream", "timeSpan", "presetPos"}, v))
            return rc;
        // AddChannel sets the four required fields and returns the stored entry, which the
        // optional ones are then written into.
        ReadChannelExtras(
            c, window->AddChannel(v[0], xmltext::ReadInt32(v[1]), ReadWrittenUnsigned(v[2]),
                                  xmltext::ReadInt32(v[3])));
        return 0;
    });
}

int XMLMonitorSchemeParser::ReadProjects(const TiXmlElement* projects) {
    if (!projects)
        return 0;
    return EachChild(*projects, "Project", [this](const TiXmlElement& p) {
        const char* name = nullptr;
        if (const int rc = Require(p, {"name"}, &name))
            return rc;
        // Cannot be null here, since Require has ensured the name. The items' task ids are not
        // checked against the tasks read.
        MonitorProject* project = AddProject(name);
        return EachChild(p, "ITask", [this, project](const TiXmlElement& i) {
            const char* v[2];  // id, beginTime
            if (const int rc = Require(i, {"id", "beginTime"}, v))
                return rc;
            // The end time is kept when present, so that a save does not erase it.
            const char* end = i.Attribute("endTime");
            project->AddItem(ReadWrittenUnsigned(v[0]), ReadWrittenUnsigned(v[1]),
                             end ? ReadWrittenUnsigned(end) : 0);
            return 0;
        });
    });
}

namespace {

// The first four attributes are written even at their defaults, because ReadWindow refuses a
// channel without them. The caller must link the returned element into a tree, which then owns it.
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

// Writes all nine attributes, as FromXml requires each. The two colours go out unsigned, matching
// indexes 3 and 8 of its loop.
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

// A task with its window slots (at most 64) and their channels.
TiXmlElement* TaskElement(MonitorTask& task) {
    auto* t = new TiXmlElement("Task");
    t->SetAttribute("id", Unsigned(task.getId()).c_str());
    t->SetAttribute("name", task.GetName());
    SetSigned(t, "windows", task.GetWindowCount());
    // The attribute above keeps the stored count while the loop stops at the slots that exist: a
    // count of 70 writes windows="70" and visits 64 slots. ToXml has already refused negative
    // counts.
    const int slots = task.GetWindowCount() < MonitorTask::kMaxWindows ? task.GetWindowCount()
                                                                       : MonitorTask::kMaxWindows;
    for (int i = 0; i < slots; ++i) {
        MonitorWindow* window = task.GetWindow(i);
        // A gap is harmless to the numbering, as wndNO comes from the slot index; on reading,
        // InitWindows creates the omitted window again, empty.
        if (!window)
            continue;
        auto* w = new TiXmlElement("Window");
        SetSigned(w, "wndNO", i + 1);
        t->LinkEndChild(w);
        // Moves the window's own list cursor, so a caller in the middle of a
        // GetFirstChannel/GetNextChannel walk loses its place when the scheme is written.
        for (MonitorChannel* c = window->GetFirstChannel(); c; c = window->GetNextChannel())
            w->LinkEndChild(ChannelElement(*c));
    }
    return t;
}

TiXmlElement* ProjectElement(MonitorProject& project) {
    auto* p = new TiXmlElement("Project");
    p->SetAttribute("name", project.GetName());
    // Uses the project's item cursor, with the same effect on a walk the caller has under way.
    for (MonitorProjectItem* item = project.GetFirstItem(); item; item = project.GetNextItem()) {
        auto* i = new TiXmlElement("ITask");
        i->SetAttribute("id", Unsigned(item->taskId).c_str());
        i->SetAttribute("beginTime", Unsigned(item->beginTime).c_str());
        i->SetAttribute("endTime", Unsigned(item->endTime).c_str());
        p->LinkEndChild(i);
    }
    return p;
}

}  // namespace

int XMLMonitorSchemeParser::ToXml(TiXmlNode* document) {
    if (!document) {
        SetError("Invalid Param");
        return xmldoc::kBadInput;
    }
    // Checks every task before the first node is linked, so a refusal leaves the document as it
    // was passed in.
    for (const auto& task : m_tasks.items()) {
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
    // LinkEndChild takes over the pointer without copying, so the root can be linked first and
    // filled afterwards, and the document frees the whole tree.
    document->LinkEndChild(root);
    // With enable at 0 the element is left out, and the position, colours and font are not in the
    // text.
    if (m_osd.enable != 0)
        root->LinkEndChild(OsdElement(m_osd));
    // The id counter is an attribute of this list, so it is written only while there is at least
    // one task.
    if (!m_tasks.Empty()) {
        auto* list = new TiXmlElement("Tasks");
        list->SetAttribute("idCreator", Unsigned(m_idCreator).c_str());
        root->LinkEndChild(list);
        for (const auto& task : m_tasks.items()) list->LinkEndChild(TaskElement(*task));
    }
    if (!m_projects.Empty()) {
        auto* list = new TiXmlElement("Projects");
        root->LinkEndChild(list);
        for (const auto& project : m_projects.items()) list->LinkEndChild(ProjectElement(*project));
    }
    return 0;
}
