#pragma once
// The conversation with the operator about a server document, decided without widgets: what a
// read or a save of it is to tell or ask, once (DocumentNotices shows it).

#include <QByteArray>

#include "client/controller/documents/ServerDocument.h"

// What the operator is told or asked about one server document.
enum class DocumentTalkStep {
    Nothing,         // nothing to tell (or told already)
    Saved,           // the server took it
    ReadInPart,      // read in part: nothing sent until a read is whole
    AskReload,       // changed elsewhere, nothing sent: take the server's version?
    ChangedShown,    // changed elsewhere, nothing sent: the server's version is shown already
    TellUnreadable,  // a read took a text this client cannot read: changes stay in the session
    AskReplace,      // an unreadable document's changes were not stored: replace the server's?
    NotRead,         // the server's text could not be read again: nothing sent
    OutcomeUnknown,  // no answer in time: may be stored, read back before saving again
    Refused,         // the server (or the SDK) refused it
    NotKept          // a replace whose copy of the server's text could not be kept: none sent
};

// What was said about one document, so that nothing is said twice for one server text. Lives as
// long as the document's owner; cleared when the session ends.
struct DocumentTalkMemory {
    QByteArray unreadableTold;   // the unreadable server text the operator was told of
    QByteArray replaceAnswered;  // the unreadable server text the replace question was asked for
    bool told = false;           // unreadableTold is set
    bool answered = false;       // replaceAnswered is set
};

namespace documenttalk {

// After a read the page asked for took the document's text (`base`): TellUnreadable the first time
// a text this client cannot read is taken (remembered in `memory`), else Nothing.
DocumentTalkStep afterRead(int type, const ServerDocumentBase& base, DocumentTalkMemory* memory);

// After a save of the document built from `base` went `outcome`: the step that tells it. An
// unreadable document asks AskReplace once for its server text (remembered), then Nothing.
DocumentTalkStep afterSave(int type, const ServerDocumentBase& base, DocumentSave outcome,
                           DocumentTalkMemory* memory);

// After an edit of a camera's cruises answered `result`: Saved (0), ChangedShown (the server's
// cruises differed from those shown, which now show the server's), OutcomeUnknown (the save had
// no answer in time: the cruises are read back), else Refused.
DocumentTalkStep afterCruiseEdit(int result);

}  // namespace documenttalk
