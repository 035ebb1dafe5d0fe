// What the operator is told or asked after a read or a save of a server document, once.

#include "client/controller/documents/DocumentTalk.h"

#include "sdk/include/Sendral.h"

namespace documenttalk {

DocumentTalkStep afterRead(int type, const ServerDocumentBase& base, DocumentTalkMemory* memory) {
    if (!serverdocument::unreadable(type, base)) {
        return DocumentTalkStep::Nothing;
    }
    // The flag is tested first, so the empty text of a fresh memory is not taken for one already
    // told. Only the latest text is remembered: unreadable texts A, A, B, A give a box for the
    // first, third and fourth read.
    if (memory->told && serverdocument::sameDocument(memory->unreadableTold, base.text)) {
        return DocumentTalkStep::Nothing;
    }
    memory->told = true;
    memory->unreadableTold = base.text;
    return DocumentTalkStep::TellUnreadable;
}

// Each outcome but Unreadable maps straight to a step and leaves the memory alone. Only Unreadable
// goes on below the switch, where the base text decides.
DocumentTalkStep afterSave(int type, const ServerDocumentBase& base, DocumentSave outcome,
                           DocumentTalkMemory* memory) {
    switch (outcome) {
        case DocumentSave::Saved:
            return DocumentTalkStep::Saved;
        case DocumentSave::ReadInPart:
            return DocumentTalkStep::ReadInPart;
        case DocumentSave::ChangedElsewhere:
            return DocumentTalkStep::AskReload;
        case DocumentSave::NotRead:
            return DocumentTalkStep::NotRead;
        case DocumentSave::Unknown:
            return DocumentTalkStep::OutcomeUnknown;
        case DocumentSave::Refused:
            return DocumentTalkStep::Refused;
        case DocumentSave::NotKept:
            return DocumentTalkStep::NotKept;
        case DocumentSave::Unreadable:
            break;
    }
    // Being told after a read does not suppress this question, since the two use separate fields
    // of the memory.
    if (!serverdocument::unreadable(type, base) ||
        (memory->answered && serverdocument::sameDocument(memory->replaceAnswered, base.text))) {
        return DocumentTalkStep::Nothing;
    }
    // Recorded before the operator replies, so a No also silences later saves over the same text.
    // CClientDocuments::takeReplace clears the flag when a replace fails, and the next save asks
    // again.
    memory->answered = true;
    memory->replaceAnswered = base.text;
    return DocumentTalkStep::AskReplace;
}

DocumentTalkStep afterCruiseEdit(int result) {
    switch (result) {
        case 0:
            return DocumentTalkStep::Saved;
        case P_CLIENT_ERR_CRUISE_CHANGED:
            return DocumentTalkStep::ChangedShown;
        case P_CLIENT_ERR_SAVE_TIMEOUT:
            return DocumentTalkStep::OutcomeUnknown;
        // Any other code, known or not, counts as refused, so a new result is still shown by
        // cruiseEdit.
        default:
            return DocumentTalkStep::Refused;
    }
}

}  // namespace documenttalk
