// Reading a server document again and writing it only over the text it was built from.

#include "client/controller/documents/ServerDocument.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <climits>
#include <vector>

#include "client/controller/ClientCodes.h"
#include "client/foundation/FileWrite.h"
#include "client/services/tour/DecoderPreProgram.h"
#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmGlobal.h"
#include "common/xml/AlarmLink.h"
#include "common/xml/MonitorScheme.h"
#include "common/xml/XmlMerge.h"
#include "sdk/include/Sendral.h"

namespace serverdocument {

namespace {

xmlmerge::Rules mergeRulesOf(int type) {
    switch (type) {
        case kMonitorSchemeBlock:
            return XMLMonitorSchemeParser::MergeRules();
        case codeOf(AlarmBlock::Global):
            return XMLAlarmGlobalParser::MergeRules();
        case codeOf(AlarmBlock::Enable):
            return XMLAlarmEnableParser::MergeRules();
        case codeOf(AlarmBlock::Link):
            return XMLAlarmLinkParser::MergeRules();
        case kScreenLayoutBlock:
            return CXmlDecoderPreProgramManager::mergeRules();
        default:
            return {nullptr, 0};
    }
}

// `printed` written over `read` (as `understood` showed what its reader made of it).
bool writtenOver(int type, const QByteArray& read, const QByteArray& understood,
                 const QByteArray& printed, QByteArray* sent) {
    std::string merged;
    if (xmlmerge::Merge(read.toStdString(), understood.toStdString(), printed.toStdString(),
                        mergeRulesOf(type), &merged) != 0) {
        return false;
    }
    *sent = QByteArray::fromStdString(merged);
    return true;
}

// Sends `save->sent` as the block's text and notes the outcome in `save`: Saved, Refused, or
// Unknown when no answer came in time (a failure is followed by one more read, which puts the
// server's text back as the SDK's copy and tells whether an unanswered save was stored).
void sendText(int type, unsigned long waitMs, Save* save) {
    const QByteArray& sent = save->sent;
    const int length = sent.size() > INT_MAX ? INT_MAX : static_cast<int>(sent.size());
    save->code = P_Client_SaveDataInfo(type, sent.constData(), length);
    if (save->code >= 0) {
        save->outcome = DocumentSave::Saved;
        return;
    }
    // The SDK took the text as its copy of the block before sending it: the read after the
    // failure puts the server's text back there (and tells whether an unanswered save was
    // stored after all).
    const Read after = readServer(type, waitMs);
    if (save->code != P_CLIENT_ERR_SAVE_TIMEOUT) {
        save->outcome = DocumentSave::Refused;
    } else if (after.result >= 0 && sameDocument(after.text, sent)) {
        save->outcome = DocumentSave::Saved;
        save->code = 1;
    } else {
        save->outcome = DocumentSave::Unknown;
    }
    save->server = after.result >= 0 ? after.text : QByteArray();
}

}  // namespace

bool unreadableForm(int type, int code) {
    switch (type) {
        case kMonitorSchemeBlock:
            return XMLMonitorSchemeParser::UnreadableForm(code);
        case codeOf(AlarmBlock::Global):
            return XMLAlarmGlobalParser::UnreadableForm(code);
        case codeOf(AlarmBlock::Enable):
            return XMLAlarmEnableParser::UnreadableForm(code);
        case codeOf(AlarmBlock::Link):
            return XMLAlarmLinkParser::UnreadableForm(code);
        case kScreenLayoutBlock:
            return CXmlDecoderPreProgramManager::unreadableForm(code);
        default:
            return false;
    }
}

bool sameDocument(const QByteArray& a, const QByteArray& b) {
    return a.trimmed() == b.trimmed();
}

bool readHeld(int type, QByteArray* text) {
    std::vector<char> buffer;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int length = P_Client_GetDataInfo(type, nullptr, 0);
        if (length <= 0) {
            return false;
        }
        buffer.assign(static_cast<size_t>(length) + 1, '\0');
        if (P_Client_GetDataInfo(type, buffer.data(), length) > 0) {
            // The text up to its first zero byte, as a reader takes it.
            *text = QByteArray(buffer.data());
            return true;
        }
    }
    return false;
}

Read readServer(int type, unsigned long waitMs) {
    Read read;
    read.result = P_Client_ReloadDataInfo(type, waitMs);
    if (read.result > 0 && !readHeld(type, &read.text)) {
        read.text.clear();  // dropped again since: the server holds none
    }
    return read;
}

Save saveOver(int type, const ServerDocumentBase& base, const QByteArray& printed,
              unsigned long waitMs) {
    Save save;
    const Read before = readServer(type, waitMs);
    if (before.result < 0) {
        save.code = before.result;
        return save;
    }
    const bool asBuilt = sameDocument(before.text, base.text);
    const bool unansweredLanded =
        !asBuilt && !base.unanswered.isEmpty() && sameDocument(before.text, base.unanswered);
    if (!asBuilt && !unansweredLanded) {
        save.outcome = DocumentSave::ChangedElsewhere;
        save.server = before.text;
        return save;
    }
    if (!writtenOver(type, asBuilt ? base.text : base.unanswered,
                     asBuilt ? base.understood : base.unansweredUnderstood, printed, &save.sent)) {
        save.outcome = DocumentSave::ReadInPart;
        save.code = xmlmerge::kNotMerged;
        return save;
    }
    sendText(type, waitMs, &save);
    return save;
}

QString keptFileName(const QString& folder, const QString& name, const QString& stamp) {
    const QString stem = QDir(folder).filePath(name + QLatin1Char('.') + stamp);
    const QString end = QStringLiteral(".replaced");
    QString path = stem + end;
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n) {
        path = stem + QLatin1Char('-') + QString::number(n) + end;
    }
    return path;
}

Save replaceServer(int type, const ServerDocumentBase& base, const QByteArray& printed,
                   const QString& folder, const QString& name, unsigned long waitMs) {
    Save save;
    const Read before = readServer(type, waitMs);
    if (before.result < 0) {
        save.code = before.result;
        return save;
    }
    if (!sameDocument(before.text, base.text)) {
        // Not the text the operator was asked about: nothing is replaced.
        save.outcome = DocumentSave::ChangedElsewhere;
        save.server = before.text;
        return save;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString kept = keptFileName(folder, name, stamp);
    if (!filewrite::replace(kept, before.text, &save.keptError,
                            filewrite::NewFileMode::OwnerOnly)) {
        save.outcome = DocumentSave::NotKept;
        save.code = -1;
        save.keptIn = kept;
        return save;
    }
    save.keptIn = kept;
    save.sent = printed;
    sendText(type, waitMs, &save);
    return save;
}

}  // namespace serverdocument
