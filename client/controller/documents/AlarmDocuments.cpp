// The controller's alarm documents (global settings, enable schedule, linkage): read from the
// SDK's copy or from the server, and written back only over the text they were built from.

#include <QSet>

#include <iterator>

#include "client/controller/ClientCodes.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/calls/WriteTurn.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/documents/DocumentNotices.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"

namespace {

// Holds the three alarm documents in parsed form and moves their text between the held copy, the
// server and the sounds file. Reading and saving are split so that the step that waits for the
// server works on copies and touches no member; blocking methods run the steps in a row, while the
// start methods give that step to CServerCalls::run and take the result in a callback. m_base
// remembers the text and read code of each document, which a save is checked against.
// m_alarmEdited marks unsaved documents, and m_alarmEdits counts the edits, so that one made
// during a call is noticed when the call ends. Outcomes are stored first and told to the operator
// afterwards.
constexpr int kGlobalBlock = codeOf(AlarmBlock::Global);
constexpr int kEnableBlock = codeOf(AlarmBlock::Enable);
constexpr int kLinkBlock = codeOf(AlarmBlock::Link);
constexpr AlarmBlock kAlarmBlocks[] = {AlarmBlock::Global, AlarmBlock::Enable, AlarmBlock::Link};

}  // namespace

// ---- reading ----------------------------------------------------------------------------------

int CClientDocuments::takeAlarmText(int type, const QByteArray& text) {
    // Stays -1 for an unknown type. The base is recorded whatever the parse gave, since a save
    // later looks at its read code to decide whether the document may be sent.
    int code = -1;
    if (type == kGlobalBlock) {
        code = m_alarmGlobal.Parse(text.constData());
    } else if (type == kEnableBlock) {
        code = m_alarmEnable.Parse(text.constData());
    } else if (type == kLinkBlock) {
        code = m_alarmLink.Parse(text.constData());
    }
    m_base.insert(type, documentRead(text, code, printedNow(type)));
    return code;
}

int CClientDocuments::loadAlarmConfig() {
    for (AlarmBlock block : kAlarmBlocks) {
        const int type = codeOf(block);
        QByteArray text;
        // An edited document is skipped before its held text is even fetched, so loading never
        // overwrites unsaved edits. The update signal follows even when nothing was taken.
        if (!m_alarmEdited.contains(type) && serverdocument::readHeld(type, &text)) {
            takeAlarmText(type, text);
        }
    }
    emit alarmCfgUpdated();
    return 0;
}

// Uses no member, so it can run while the object is in use. The documents are read one after
// another, and each read is given the whole waitMs.
QMap<int, serverdocument::Read> CClientDocuments::readAlarmBlocks(unsigned long waitMs) {
    QMap<int, serverdocument::Read> fetched;
    for (AlarmBlock block : kAlarmBlocks) {
        fetched.insert(codeOf(block), serverdocument::readServer(codeOf(block), waitMs));
    }
    return fetched;
}

// editsAtRead holds the edit counts from when the read began. The result names only documents
// whose content was replaced: failed reads, documents edited meanwhile and empty answers are not
// in it.
QList<AlarmBlock> CClientDocuments::takeAlarmBlocks(const QMap<int, serverdocument::Read>& fetched,
                                                    const QMap<int, unsigned>& editsAtRead) {
    QList<AlarmBlock> read;
    for (AlarmBlock block : kAlarmBlocks) {
        const int type = codeOf(block);
        // A type absent from the answers counts as a failed read. With a count of 3 at the start
        // and 4 now, the fetched text is dropped and the edit stays.
        const serverdocument::Read answer = fetched.value(type, serverdocument::Read{-1, {}});
        // A document edited while it was read keeps the edits, as one not read does.
        if (answer.result < 0 || m_alarmEdits.value(type) != editsAtRead.value(type)) {
            continue;
        }
        if (answer.text.isEmpty()) {
            // The server holds none: the document keeps what it has, and a save checks that
            // the server still holds none.
            m_base.insert(type, documentRead(QByteArray(), 0));
            continue;
        }
        takeAlarmText(type, answer.text);
        // Edits made before the read began do not hold it back: the server's text replaces them
        // and their mark goes.
        m_alarmEdited.remove(type);
        read << block;
    }
    emit alarmCfgUpdated();
    // A second pass, so that the documents are all taken and the listeners told before the first
    // notice about a text that could not be read fully.
    for (AlarmBlock block : read) {
        const int type = codeOf(block);
        const ServerDocumentBase& base = m_base[type];
        if (serverdocument::unreadable(type, base)) {
            tellRead(type);
        } else if (base.readCode != 0) {
            documentnotice::readInPart(nullptr, type, base.readCode);
        }
    }
    return read;
}

QList<AlarmBlock> CClientDocuments::reloadAlarmConfig() {
    // The current counts are compared with themselves here, so no document is held back as edited
    // and a successful read replaces unsaved changes.
    return takeAlarmBlocks(readAlarmBlocks(m_serverWaitMs), m_alarmEdits);
}

bool CClientDocuments::startAlarmReload() {
    const auto start = CServerCalls::run(
        this, kAlarmCall, [waitMs = m_serverWaitMs] { return readAlarmBlocks(waitMs); },
        [this, edits = m_alarmEdits](const QMap<int, serverdocument::Read>& fetched) {
            emit alarmReloaded(takeAlarmBlocks(fetched, edits));
            startAskedReplaces();
        });
    return start == CServerCalls::Start::Started;
}

bool CClientDocuments::alarmCallRunning() const {
    // Reloads and saves run under the same call key, so this is true for either of them.
    return CServerCalls::isRunning(this, kAlarmCall);
}

void CClientDocuments::setAlarmEdited(AlarmBlock block, bool edited) {
    if (edited) {
        m_alarmEdited.insert(codeOf(block));
        // The count only rises and is not reset when the mark is cleared. The mark alone could not
        // show a new edit to a document that was marked before the call began.
        ++m_alarmEdits[codeOf(block)];
    } else {
        m_alarmEdited.remove(codeOf(block));
    }
}

bool CClientDocuments::alarmEdited(AlarmBlock block) const {
    return m_alarmEdited.contains(codeOf(block));
}

// ---- writing ----------------------------------------------------------------------------------

int CClientDocuments::printAlarmBlock(int type, QByteArray* text) {
    // The document has to fit a buffer of fixed size. On a negative result the caller's text is
    // left as it was; otherwise it is cut to the printed length.
    QByteArray buffer(m_printBufferBytes, '\0');
    int length = 0;
    int result = -1;
    if (type == kGlobalBlock) {
        result = m_alarmGlobal.Print(buffer.data(), buffer.size(), &length);
    } else if (type == kEnableBlock) {
        result = m_alarmEnable.Print(buffer.data(), buffer.size(), &length);
    } else if (type == kLinkBlock) {
        result = m_alarmLink.Print(buffer.data(), buffer.size(), &length);
    }
    if (result >= 0) {
        *text = buffer.left(length);
    }
    return result;
}

// Copies what the save needs, with the edit count taken beside the printed text, so later edits
// change neither. `send` is set only at the end; each earlier return leaves a save that sends no
// document but may still write the sounds.
CClientDocuments::AlarmSave CClientDocuments::prepareAlarmSave(int type) {
    AlarmSave save;
    save.type = type;
    save.edits = m_alarmEdits.value(type);
    const int printCode = printAlarmBlock(type, &save.printed);
    if (type == kGlobalBlock) {
        // The sound paths go to sound.ini whether or not the document printed.
        save.writeSounds = true;
        save.sounds = m_alarmSounds;
        save.soundFolder = CInitLanguage::instance()->appPath();
    }
    if (printCode < 0) {
        // Told with the outcome, so that no box runs before the save is under way.
        save.upload.code = printCode;
        // Makes finishAlarmSave show the notice, and keeps the later reports from telling the same
        // failure again.
        save.upload.reported = true;
        return save;
    }
    // A document read in part lacks what came after the reader stopped: written whole, it
    // would delete that on the server.
    save.base = m_base.value(type);
    // When both this and the next test hold, unreadable wins, in the same order as in
    // takeAlarmBlocks.
    if (serverdocument::unreadable(type, save.base)) {
        // Only a replace on the operator's word writes over a text this client cannot read.
        save.upload.outcome = DocumentSave::Unreadable;
        save.upload.code = save.base.readCode;
        return save;
    }
    if (save.base.readCode != 0) {
        save.upload.outcome = DocumentSave::ReadInPart;
        save.upload.code = save.base.readCode;
        return save;
    }
    save.send = true;
    return save;
}

// Works only on the save passed in, so it can run inside a call. The two parts are independent:
// the sounds are written even if the document is not sent, and a failure there does not stop the
// sending.
void CClientDocuments::sendAlarmSave(AlarmSave* save, unsigned long waitMs) {
    if (save->writeSounds) {
        const auto write = [save] {
            return localsettings::writeAlarmSounds(save->soundFolder, save->sounds);
        };
        // Only startAlarmSave sets a turn; the blocking saves write directly.
        save->upload.soundsWritten = save->soundsTurn ? save->soundsTurn->run(write) : write();
    }
    if (save->send) {
        save->save = serverdocument::saveOver(save->type, save->base, save->printed, waitMs);
    }
}

void CClientDocuments::finishAlarmSave(AlarmSave* save) {
    BlockUpload& upload = save->upload;
    if (upload.reported) {
        documentnotice::critical(uiText("Tip.Alarm scheme is too large to serialize!"));
    }
    if (!save->send) {
        // An unsent save is recorded as well, so that an earlier save's result is not taken for
        // this one's.
        serverdocument::Save unsent;
        unsent.outcome = upload.outcome;
        unsent.code = upload.code;
        m_lastSave.insert(save->type, unsent);
        return;
    }
    const serverdocument::Save& sent = save->save;
    m_lastSave.insert(save->type, sent);
    upload.outcome = sent.outcome;
    // A document changed elsewhere gives -1 whatever code came with it.
    upload.code = sent.outcome == DocumentSave::ChangedElsewhere ? -1 : sent.code;
    noteSave(save->type, sent, save->printed);
    // An edit made while the save ran is not in what was saved: its mark stays.
    if (sent.outcome == DocumentSave::Saved && upload.soundsWritten &&
        m_alarmEdits.value(save->type) == save->edits) {
        // For the global block the sounds must be written too, or it stays marked. If the count
        // was 5 at the print and is 6 now, the newer edit is unsaved and this line is not reached.
        m_alarmEdited.remove(save->type);
    }
    upload.server = sent.server;
}

CClientDocuments::BlockUpload CClientDocuments::uploadAlarmBlock(int type) {
    AlarmSave save = prepareAlarmSave(type);
    sendAlarmSave(&save, m_serverWaitMs);
    finishAlarmSave(&save);
    return save.upload;
}

bool CClientDocuments::startAlarmSave(const QList<AlarmBlock>& blocks) {
    // A running reload refuses the save as well, since the two share one call key.
    if (blocks.isEmpty() || alarmCallRunning()) {
        return false;
    }
    QList<AlarmSave> saves;
    // Everything is printed and copied before the call starts, including each sounds turn, so
    // edits made while it runs cannot get into what is sent.
    for (AlarmBlock block : blocks) {
        saves << prepareAlarmSave(codeOf(block));
        if (saves.last().writeSounds) {
            saves.last().soundsTurn = CWriteTurn::take();
        }
    }
    // The lambda owns its copy of the saves and is mutable so that sendAlarmSave can write results
    // into them; the copy then goes to the callback.
    const auto send = [saves, waitMs = m_serverWaitMs]() mutable {
        for (AlarmSave& save : saves) {
            sendAlarmSave(&save, waitMs);
        }
        return saves;
    };
    // Judged by the number alone, so the list should name each block once. Three blocks get one
    // joint report, fewer are reported one by one.
    const bool combined = blocks.size() == int(std::size(kAlarmBlocks));
    const auto done = [this, combined](QList<AlarmSave> sent) {
        bool saved = true;
        // Each save is finished before the outcomes are reported, so bases and edit marks are up
        // to date by then.
        for (AlarmSave& save : sent) {
            finishAlarmSave(&save);
        }
        if (combined) {
            saved = reportAllAlarmSaves(sent);
        } else {
            bool showSuccess = true;
            for (const AlarmSave& save : sent) {
                // The report stands left of the && so that it still runs after an earlier save
                // failed. Only the first save may show the success box: two saved blocks give one
                // box, not two.
                saved = reportAlarmSave(save.type, save.upload, showSuccess) && saved;
                showSuccess = false;
            }
        }
        // A replace the operator asked for ends the call (takeReplace).
        if (!alarmCallRunning()) {
            emit alarmSaveFinished(saved);
        }
        startAskedReplaces();
    };
    return CServerCalls::run(this, kAlarmCall, send, done) == CServerCalls::Start::Started;
}

int CClientDocuments::uploadAlarmConfig(int type) {
    const BlockUpload upload = uploadAlarmBlock(type);
    reportUnwritten(type, upload);
    // Gives 1 for a saved document and otherwise a negative number: a code of -3 is passed on,
    // while 0 or 7 becomes -1.
    return upload.outcome == DocumentSave::Saved ? 1 : (upload.code < 0 ? upload.code : -1);
}

// True means that followSave dealt with the outcome, so the caller shows no message of its own.
// False alone does not mean untold: callers also look at `reported`.
bool CClientDocuments::reportUnwritten(int type, const BlockUpload& upload) {
    if (upload.reported) {
        return false;  // a print that failed, told already
    }
    return followSave(nullptr, type) != Followed::NotMine;
}

void CClientDocuments::reportSoundsNotWritten() {
    documentnotice::critical(uiText("Tip.Save failed!"));
}

int CClientDocuments::saveAlarmConfig(int type, bool showSuccess) {
    return reportAlarmSave(type, uploadAlarmBlock(type), showSuccess) ? 1 : 0;
}

bool CClientDocuments::reportAlarmSave(int type, const BlockUpload& upload, bool showSuccess) {
    // reportUnwritten comes first because it may do the telling itself; the general refusal with
    // its code is left for outcomes it did not take.
    if (!reportUnwritten(type, upload) && upload.outcome == DocumentSave::Refused &&
        !upload.reported) {
        documentnotice::critical(uiText("Tip.Upload Failed!") +
                                 QStringLiteral("error:%1").arg(upload.code));
    }
    // Told apart from the document's outcome, so one save can bring both messages. Success needs
    // both parts written.
    if (!upload.soundsWritten) {
        reportSoundsNotWritten();
    }
    if (upload.outcome != DocumentSave::Saved || !upload.soundsWritten) {
        return false;
    }
    if (showSuccess) {
        showModalBox(ModalBoxKind::Information, uiText("System.Prompt"),
                     uiText("Tip.Upload successfully!"));
    }
    return true;
}

int CClientDocuments::saveAllAlarmConfig() {
    QList<AlarmSave> saves;
    // Each block is prepared, sent and finished before the next is printed, unlike startAlarmSave,
    // which prepares them all first. The reports wait until the last is done.
    for (AlarmBlock block : kAlarmBlocks) {
        AlarmSave save = prepareAlarmSave(codeOf(block));
        sendAlarmSave(&save, m_serverWaitMs);
        finishAlarmSave(&save);
        saves << save;
    }
    return reportAllAlarmSaves(saves) ? 1 : 0;
}

bool CClientDocuments::reportAllAlarmSaves(const QList<AlarmSave>& saves) {
    bool failed = false;
    bool refused = false;
    bool soundsWritten = true;
    for (const AlarmSave& save : saves) {
        const BlockUpload& upload = save.upload;
        failed = failed || upload.outcome != DocumentSave::Saved;
        // Called for each save, even after a refusal was found, so that each outcome can be
        // followed up. Plain refusals are only noted here and share one message after the loop.
        if (!reportUnwritten(save.type, upload) && upload.outcome == DocumentSave::Refused &&
            !upload.reported) {
            refused = true;
        }
        soundsWritten = soundsWritten && upload.soundsWritten;
    }
    if (refused) {
        documentnotice::critical(uiText("Tip.Upload Failed!"));
    }
    if (!soundsWritten) {
        reportSoundsNotWritten();
    }
    // The success box appears only if each document was saved and the sounds were written; one
    // failure among three is enough to leave it out.
    if (failed || !soundsWritten) {
        return false;
    }
    showModalBox(ModalBoxKind::Information, uiText("System.Prompt"),
                 uiText("Tip.Upload successfully!"));
    return true;
}
