// The boxes that tell the operator why a server document was not written, or was read in part.

#include "client/controller/documents/DocumentNotices.h"

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"

namespace documentnotice {

namespace {

void box(QWidget* parent, ModalBoxKind kind, const QString& text) {
    ModalBoxRequest request;
    request.kind = kind;
    request.title = uiText("System.Prompt");
    request.text = text;
    request.parent = parent;
    askModalBox(request);
}

}  // namespace

QString documentName(int type) {
    static const char* const kNames[] = {
        nullptr,    "MonitorScheme",      nullptr, "global.xml", "enable.xml",
        "link.xml", "nvrscreenLayout.xml"};
    const bool named =
        type >= 0 && type < static_cast<int>(sizeof kNames / sizeof kNames[0]) && kNames[type];
    return named ? QLatin1String(kNames[type]) : QString::number(type);
}

void readInPart(QWidget* parent, int type, int code) {
    box(parent, ModalBoxKind::Critical,
        uiText("Tip.Document read in part").arg(documentName(type)).arg(code));
}

bool askReloadChanged(QWidget* parent, const QString& name) {
    return askYesNo(parent, uiText("Tip.Document changed elsewhere").arg(name),
                    ModalBoxButton::Yes);
}

void unwritten(QWidget* parent, int type, DocumentSave outcome, int code) {
    switch (outcome) {
        case DocumentSave::ReadInPart:
            readInPart(parent, type, code);
            break;
        case DocumentSave::NotRead:
            box(parent, ModalBoxKind::Critical,
                uiText("Tip.Document not read").arg(documentName(type)).arg(code));
            break;
        case DocumentSave::Unknown:
            box(parent, ModalBoxKind::Warning,
                uiText("Tip.Upload outcome unknown").arg(documentName(type)));
            break;
        default:
            break;
    }
}

void critical(const QString& text) {
    box(nullptr, ModalBoxKind::Critical, text);
}

}  // namespace documentnotice
