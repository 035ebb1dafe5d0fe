// Writes the window layout as "preview.xml" text, and reads it back checking every value.

#include "client/live/PreviewFile.h"
#include "client/controller/ClientCodes.h"

#include <tinyxml.h>

#include <QStringList>

#include <algorithm>
#include <vector>

#include "common/xml/XmlDocument.h"

namespace {

// Converts a window layout to XML text and back. Writing builds one "monitor" element with the
// page counts and plan, then a "Wnd" child per window, leaving out the attributes of groups the
// window does not have. Reading refuses the whole text only for faults in its frame; a bad value
// inside a window costs just that window's group. The ranges here are applied on reading alone, so
// the writer puts down what it is given.
constexpr int kColourMin = 1;
constexpr int kColourMax = 128;
constexpr int kFluencyMin = 0;
constexpr int kFluencyMax = 6;

// The attribute as a decimal number; false when it is missing or not one.
bool number(const TiXmlElement* e, const char* name, int* value) {
    const char* text = e->Attribute(name);
    if (!text) {
        return false;
    }
    bool ok = false;
    const int v = QByteArray(text).trimmed().toInt(&ok);
    // On failure *value keeps what the caller had, so a caller must test the result before using
    // it.
    if (ok) {
        *value = v;
    }
    return ok;
}

QString text(const TiXmlElement* e, const char* name) {
    const char* t = e->Attribute(name);
    return t ? QString::fromUtf8(t) : QString();
}

// "b:c:s:h", each 1..128.
bool readColours(const char* value, PreviewWindow* w) {
    const QList<QByteArray> parts = QByteArray(value).split(':');
    if (parts.size() != 4) {
        return false;
    }
    // All four values are gathered before any is stored: "64:64:0:64" fails at the third and
    // leaves the window's default colours whole.
    int c[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        c[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || c[i] < kColourMin || c[i] > kColourMax) {
            return false;
        }
    }
    w->brightness = c[0];
    w->contrast = c[1];
    w->saturation = c[2];
    w->hue = c[3];
    return true;
}

PreviewWindow readWindow(const TiXmlElement* e) {
    PreviewWindow w;
    int value = 0;
    w.isMap = number(e, "isMap", &value) && value != 0;
    if (!number(e, "WndNo", &w.wndNo) || w.wndNo < 0) {
        w.wndNo = -1;
    }
    int stream = 0;
    int status = 0;
    const char* channel = e->Attribute("ChannelID");
    // The channel is taken all or nothing. Stream and status go to locals first, so a
    // "RealPlayType" of 3 leaves hasChannel false and the defaults in place. The status may be any
    // number, since reopens() compares it with kPreviewOpened.
    if (channel && number(e, "RealPlayType", &stream) &&
        (stream == codeOf(LiveStream::Main) || stream == codeOf(LiveStream::Sub)) &&
        number(e, "PlayStatus", &status)) {
        w.hasChannel = true;
        w.stream = stream;
        w.channelId = QString::fromUtf8(channel);
        w.playStatus = status;
    }
    if (const char* colours = e->Attribute("DefaultColor")) {
        w.hasColor = readColours(colours, &w);
    }
    if (number(e, "Fluency", &value) && value >= kFluencyMin && value <= kFluencyMax) {
        w.hasFluency = true;
        w.fluency = value;
    }
    return w;
}

}  // namespace

QByteArray writePreviewLayout(const PreviewLayout& layout) {
    TiXmlDocument doc;
    // LinkEndChild hands each node to its parent, so the document frees the whole tree on every
    // return.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("preview");
    doc.LinkEndChild(root);
    auto* monitor = new TiXmlElement("monitor");
    root->LinkEndChild(monitor);
    QStringList counts;
    for (int n : layout.pageWindows) {
        counts << QString::number(n);
    }
    // The flag and the name are written from one condition, so the file never has bProj="1" with
    // an empty name, which the reader would take as no plan.
    const bool plan = layout.plan && !layout.planName.isEmpty();
    monitor->SetAttribute("Page", layout.pageWindows.size());
    monitor->SetAttribute("WndCount", counts.join(QLatin1Char(',')).toStdString());
    monitor->SetAttribute("bProj", plan ? 1 : 0);
    monitor->SetAttribute("ProjName", plan ? layout.planName.toUtf8().toStdString() : "");
    for (const PreviewWindow& w : layout.windows) {
        auto* e = new TiXmlElement("Wnd");
        if (w.isMap) {
            e->SetAttribute("isMap", 1);
        }
        e->SetAttribute("WndNo", w.wndNo);
        if (w.hasChannel) {
            e->SetAttribute("RealPlayType", w.stream);
            e->SetAttribute("ChannelID", w.channelId.toUtf8().toStdString());
            e->SetAttribute("PlayStatus", w.playStatus);
        }
        if (w.hasColor) {
            e->SetAttribute("DefaultColor", QStringLiteral("%1:%2:%3:%4")
                                                .arg(w.brightness)
                                                .arg(w.contrast)
                                                .arg(w.saturation)
                                                .arg(w.hue)
                                                .toStdString());
        }
        if (w.hasFluency) {
            e->SetAttribute("Fluency", w.fluency);
        }
        monitor->LinkEndChild(e);
    }
    const int length = PrintedXmlLength(doc);
    std::vector<char> out(static_cast<size_t>(length) + 1);
    int written = 0;
    if (!PrintXmlToBuffer(doc, out.data(), static_cast<int>(out.size()), &written)) {
        // The empty result signals failure: CPreviewLayout::save() then does not replace the file.
        return QByteArray();
    }
    return QByteArray(out.data(), written);
}

bool readPreviewLayout(const QByteArray& bytes, PreviewLayout* layout) {
    TiXmlDocument doc;
    // restore() reads at most one byte past the limit, so a longer file arrives here as 131073
    // bytes and is refused before any parsing.
    if (bytes.size() > kPreviewMaxBytes || !xmldoc::ParseXmlText(doc, bytes.constData())) {
        return false;
    }
    const TiXmlElement* root = doc.FirstChildElement("preview");
    const TiXmlElement* monitor = root ? root->FirstChildElement("monitor") : nullptr;
    int pages = 0;
    if (!monitor || !number(monitor, "Page", &pages)) {
        return false;
    }
    const char* counts = monitor->Attribute("WndCount");
    const QList<QByteArray> parts = QByteArray(counts ? counts : "").split(',');
    // The smallest of the three wins, which keeps parts[i] below in range: Page="3" with
    // WndCount="4,9" gives two pages.
    pages = std::min({pages, static_cast<int>(parts.size()), kPreviewMaxPages});
    if (pages <= 0) {
        return false;
    }
    PreviewLayout read;
    for (int i = 0; i < pages; ++i) {
        bool ok = false;
        const int n = parts[i].trimmed().toInt(&ok);
        // A bad count keeps its place as 0 so that later counts stay with their pages: "4,x,9"
        // reads as 4, 0, 9.
        read.pageWindows << (ok && n > 0 ? n : 0);
    }
    int plan = 0;
    read.planName = text(monitor, "ProjName");
    read.plan = number(monitor, "bProj", &plan) && plan != 0 && !read.planName.isEmpty();
    if (!read.plan) {
        read.planName.clear();
    }
    for (const TiXmlElement* e = monitor->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // Only a missing "WndNo" ends the loop. One that is present but unreadable, such as "x",
        // still yields a window, numbered -1, and the reading goes on. Child elements are taken
        // whatever their name.
        if (!e->Attribute("WndNo")) {
            read.complete = false;
            break;
        }
        read.windows << readWindow(e);
    }
    *layout = read;
    return true;
}
