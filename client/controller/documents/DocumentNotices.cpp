// The boxes that tell the operator why a server document was not written, or was read in part.

#include "client/controller/documents/DocumentNotices.h"

#include "client/controller/ResultTexts.h"
#include "client/controller/documents/DocumentTalk.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "common/xml/XmlDocument.h"

namespace documentnotice {

namespace {

// Sets no buttons and drops the answer of askModalBox, so it only suits notices. A box whose
// answer matters builds its own request, as askReplace does.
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
    // Indexed by block type, so the order is fixed: type 1 gives "MonitorScheme" and 4 gives
    // "enable.xml". Types 0 and 2 have no name here.
    static const char* const kNames[] = {
        nullptr,    "MonitorScheme",      nullptr, "global.xml", "enable.xml",
        "link.xml", "nvrscreenLayout.xml"};
    // The range tests must come before the lookup, which would otherwise read outside the table.
    // Type 2 passes them but finds nullptr, so it is shown as "2", just as type 9 is shown as "9".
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
    // CClientDocuments::followSave comes here for the steps it does not handle itself, which match
    // these three outcomes. Only the first two show the code; an unknown outcome is a warning,
    // because the save may have been stored.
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

void unreadable(QWidget* parent, int type, int code) {
    // Not XML at all, another root, or a part its reader requires missing.
    QString what;
    // Both codes lead to the same wording. The number itself appears only in the last branch, for
    // codes with no text of their own.
    if (code == xmldoc::kBadInput || code == xmldoc::kFileOrPrintFailed) {
        what = uiText("Tip.Document form not XML");
    } else if (code == xmldoc::kNoRoot) {
        what = uiText("Tip.Document form root");
    } else {
        what = uiText("Tip.Document form part").arg(code);
    }
    box(parent, ModalBoxKind::Warning,
        uiText("Tip.Document unreadable").arg(documentName(type), what));
}

bool askReplace(QWidget* parent, int type, const QString& folder) {
    ModalBoxRequest request;
    request.kind = ModalBoxKind::Question;
    request.title = uiText("System.Prompt");
    // Both values go in with one arg call, so a "%1" inside the folder path stays as it is.
    request.text = uiText("Tip.Document replace").arg(documentName(type), folder);
    request.buttons = ModalBoxButton::Yes | ModalBoxButton::No;
    request.yesText = uiText("Tip.Replace");
    // No is the default because Yes leads to overwriting the server's document.
    request.defaultButton = ModalBoxButton::No;
    request.parent = parent;
    // Any result other than Yes counts as a refusal, and followSave then queues no replace.
    return askModalBox(request) == ModalBoxButton::Yes;
}

void cruiseEdit(QWidget* parent, int result) {
    if (documenttalk::afterCruiseEdit(result) != DocumentTalkStep::Saved) {
        box(parent, ModalBoxKind::Warning, resulttext::text(ResultTextUse::CruiseEdit, result));
    }
}

void replaced(QWidget* parent, int type, const QString& keptIn) {
    box(parent, ModalBoxKind::Information,
        uiText("Tip.Document replaced").arg(documentName(type), keptIn));
}

void notKept(QWidget* parent, int type, const QString& keptIn, const QString& error) {
    // With chained arg calls, a "%1" in the file path would be taken for a marker and filled with
    // the error text. The single call prevents that.
    box(parent, ModalBoxKind::Critical,
        uiText("Tip.Document not kept").arg(documentName(type), keptIn, error));
}

}  // namespace documentnotice
