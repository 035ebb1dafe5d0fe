// The controller's alarm documents (global settings, enable schedule, linkage): read from the
// SDK's copy or from the server, and written back only over the text they were built from.

#include <QSet>

#include "client/controller/ClientCodes.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/documents/DocumentNotices.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"

namespace {

constexpr int kGlobalBlock = codeOf(AlarmBlock::Global);
constexpr int kEnableBlock = codeOf(AlarmBlock::Enable);
constexpr int kLinkBlock = codeOf(AlarmBlock::Link);
constexpr AlarmBlock kAlarmBlocks[] = {AlarmBlock::Global, AlarmBlock::Enable, AlarmBlock::Link};

}  // namespace

// ---- reading ----------------------------------------------------------------------------------

int CClientDocuments::takeAlarmText(int type, const QByteArray& text) {
    int code = -1;
    if (type == kGlobalBlock) {
        code = m_alarmGlobal.Parse(text.constData());
    } else if (type == kEnableBlock) {
        code = m_alarmEnable.Parse(text.constData());
    } else if (type == kLinkBlock) {
        code = m_alarmLink.Parse(text.constData());
    }
    m_base.insert(type, documentRead(text, code));
    return code;
}

int CClientDocuments::loadAlarmConfig() {
    for (AlarmBlock block : kAlarmBlocks) {
        const int type = codeOf(block);
        QByteArray text;
        if (!m_alarmEdited.contains(type) && serverdocument::readHeld(type, &text)) {
            takeAlarmText(type, text);
        }
    }
    emit alarmCfgUpdated();
    return 0;
}

QList<AlarmBlock> CClientDocuments::reloadAlarmConfig() {
    QList<AlarmBlock> read;
    QList<int> inPart;
    for (AlarmBlock block : kAlarmBlocks) {
        const int type = codeOf(block);
        const serverdocument::Read fetched = serverdocument::readServer(type, m_serverWaitMs);
        if (fetched.result < 0) {
            continue;
        }
        if (fetched.text.isEmpty()) {
            // The server holds none: the document keeps what it has, and a save checks that
            // the server still holds none.
            m_base.insert(type, documentRead(QByteArray(), 0));
            continue;
        }
        if (takeAlarmText(type, fetched.text) != 0) {
            inPart << type;
        }
        m_alarmEdited.remove(type);
        read << block;
    }
    emit alarmCfgUpdated();
    for (int type : inPart) {
        documentnotice::readInPart(nullptr, type, m_base.value(type).readCode);
    }
    return read;
}

void CClientDocuments::setAlarmEdited(AlarmBlock block, bool edited) {
    if (edited) {
        m_alarmEdited.insert(codeOf(block));
    } else {
        m_alarmEdited.remove(codeOf(block));
    }
}

bool CClientDocuments::alarmEdited(AlarmBlock block) const {
    return m_alarmEdited.contains(codeOf(block));
}

// ---- writing ----------------------------------------------------------------------------------

int CClientDocuments::printAlarmBlock(int type, QByteArray* text) {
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

CClientDocuments::BlockUpload CClientDocuments::uploadAlarmBlock(int type) {
    BlockUpload upload;
    QByteArray printed;
    const int printCode = printAlarmBlock(type, &printed);
    if (type == kGlobalBlock) {
        // The sound paths go to sound.ini whether or not the document printed.
        upload.soundsWritten =
            localsettings::writeAlarmSounds(CInitLanguage::instance()->appPath(), m_alarmSounds);
    }
    if (printCode < 0) {
        documentnotice::critical(uiText("Tip.Alarm scheme is too large to serialize!"));
        upload.code = printCode;
        upload.reported = true;
        return upload;
    }
    // A document read in part lacks what came after the reader stopped: written whole, it
    // would delete that on the server.
    const ServerDocumentBase base = m_base.value(type);
    if (base.readCode != 0) {
        upload.outcome = DocumentSave::ReadInPart;
        upload.code = base.readCode;
        return upload;
    }
    const serverdocument::Save save = serverdocument::saveOver(type, base, printed, m_serverWaitMs);
    upload.outcome = save.outcome;
    upload.code = save.outcome == DocumentSave::ChangedElsewhere ? -1 : save.code;
    noteSave(type, save, printed);
    if (save.outcome == DocumentSave::Saved && upload.soundsWritten) {
        m_alarmEdited.remove(type);
    }
    upload.server = save.server;
    return upload;
}

int CClientDocuments::uploadAlarmConfig(int type) {
    const BlockUpload upload = uploadAlarmBlock(type);
    reportUnwritten(type, upload);
    return upload.outcome == DocumentSave::Saved ? 1 : (upload.code < 0 ? upload.code : -1);
}

bool CClientDocuments::reportUnwritten(int type, const BlockUpload& upload) {
    switch (upload.outcome) {
        case DocumentSave::Saved:
        case DocumentSave::Refused:
            return false;
        case DocumentSave::ChangedElsewhere:
            if (documentnotice::askReloadChanged(nullptr, documentnotice::documentName(type))) {
                // The server's text as read for the check: no second read is needed.
                if (!upload.server.isEmpty()) {
                    takeAlarmText(type, upload.server);
                    m_alarmEdited.remove(type);
                } else {
                    m_base.insert(type, documentRead(QByteArray(), 0));
                }
                emit alarmCfgUpdated();
            }
            return true;
        default:
            documentnotice::unwritten(nullptr, type, upload.outcome, upload.code);
            return true;
    }
}

void CClientDocuments::reportSoundsNotWritten() {
    documentnotice::critical(uiText("Tip.Save failed!"));
}

int CClientDocuments::saveAlarmConfig(int type, bool showSuccess) {
    const BlockUpload upload = uploadAlarmBlock(type);
    if (!reportUnwritten(type, upload) && upload.outcome == DocumentSave::Refused &&
        !upload.reported) {
        documentnotice::critical(uiText("Tip.Upload Failed!") +
                                 QStringLiteral("error:%1").arg(upload.code));
    }
    if (!upload.soundsWritten) {
        reportSoundsNotWritten();
    }
    if (upload.outcome != DocumentSave::Saved || !upload.soundsWritten) {
        return 0;
    }
    if (showSuccess) {
        showModalBox(ModalBoxKind::Information, uiText("System.Prompt"),
                     uiText("Tip.Upload successfully!"));
    }
    return 1;
}

int CClientDocuments::saveAllAlarmConfig() {
    bool failed = false;
    bool refused = false;
    bool soundsWritten = true;
    for (AlarmBlock block : kAlarmBlocks) {
        const int type = codeOf(block);
        const BlockUpload upload = uploadAlarmBlock(type);
        failed = failed || upload.outcome != DocumentSave::Saved;
        if (!reportUnwritten(type, upload) && upload.outcome == DocumentSave::Refused &&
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
    if (failed || !soundsWritten) {
        return 0;
    }
    showModalBox(ModalBoxKind::Information, uiText("System.Prompt"),
                 uiText("Tip.Upload successfully!"));
    return 1;
}
