#pragma once
// The round trip of a document the server keeps for the user: the text a document was built
// from, a fresh read of the server's text, and a write made only over the text it was built from.

#include <QByteArray>
#include <QString>

#include "client/controller/calls/ServerWaits.h"

// The data blocks of the monitor scheme and the decoder pre-programs (the alarm documents' are
// AlarmBlock's, ClientCodes.h).
enum ServerBlock : int { kMonitorSchemeBlock = 1, kScreenLayoutBlock = 6 };

// What an edited document was built from. A document is written back only over this text (read
// again just before the write), and never when its reader stopped early: the records after the
// stop would be deleted on the server. The edits are written over the text (xmlmerge), so that
// what the reader did not take in goes back as it was.
struct ServerDocumentBase {
    bool known = false;  // a text was read (or none found) at least once
    QByteArray text;     // exactly the text it was built from; empty: the server held none
    int readCode = 0;    // the reader's result: 0 read whole, else the code it stopped with
    // The document's print right after it took `text`: what its reader made of it.
    QByteArray understood;
    // The text of the last save whose outcome is unknown (no answer in time), and the print it
    // was made from: the server holding it later is that save landing, no change made elsewhere.
    QByteArray unanswered;
    QByteArray unansweredUnderstood;
};

// The base of a document built from `text` (empty: the server held none) read with `readCode`,
// printing as `understood` right after.
inline ServerDocumentBase documentRead(const QByteArray& text, int readCode,
                                       const QByteArray& understood = QByteArray()) {
    ServerDocumentBase base;
    base.known = true;
    base.text = text;
    base.readCode = readCode;
    base.understood = understood;
    return base;
}

// The whole print of a document (no size limit); empty when it cannot be printed.
template <class Doc>
QByteArray printedWhole(Doc& doc) {
    constexpr int kPrintFailed = -102;  // xmldoc::kFileOrPrintFailed: the text did not fit
    for (int size = 1 << 16; size <= (1 << 27); size *= 2) {
        QByteArray out(size, '\0');
        int length = 0;
        const int code = doc.Print(out.data(), size, &length);
        if (code == 0) {
            out.truncate(length);
            return out;
        }
        if (code != kPrintFailed) {
            break;
        }
    }
    return QByteArray();
}

// How a write over the server's text went.
enum class DocumentSave {
    Saved,             // the server took the text
    ReadInPart,        // the document was read in part: nothing was sent
    ChangedElsewhere,  // the server's text is no longer the one it was built from: nothing sent
    NotRead,           // the server's text could not be read again: nothing was sent
    Refused,           // sent, and the server refused it (or the SDK refused to send it)
    Unknown,           // sent, and no answer came in time: it may have been stored
    // The server's text is in a form this client cannot read at all: nothing was sent (only a
    // replace on the operator's word writes over it).
    Unreadable,
    // A replace whose copy of the server's text could not be kept in a file: nothing was sent.
    NotKept
};

namespace serverdocument {

// Whether the reader's `code` for the block's text says that the text is in a form this client
// cannot read at all (not XML, another root, a required part missing), rather than read in part.
bool unreadableForm(int type, int code);
// Whether the document was built from such a text (an empty text is a new document).
inline bool unreadable(int type, const ServerDocumentBase& base) {
    return base.known && !base.text.isEmpty() && base.readCode != 0 &&
           unreadableForm(type, base.readCode);
}

// Whether two texts are one document: equal but for the white space around them, which a
// server's answer does not keep.
bool sameDocument(const QByteArray& a, const QByteArray& b);

// One read of a block from the server (not the copy the login took): `result` 0 or more with
// the text (empty: the server holds none), else the SDK's negative code. Blocks the calling
// thread for up to `waitMs`; makes SDK calls only, so any thread may call it.
struct Read {
    int result = 0;
    QByteArray text;
};
Read readServer(int type, unsigned long waitMs = kServerDocumentWaitMs);

// The block's text as the SDK holds it now, without asking the server; false when it holds
// none (or no session). The copy may grow between asking its length and fetching it (a login
// reads the blocks again on the SDK's thread): a fetch that copies nothing is asked again.
bool readHeld(int type, QByteArray* text);

// The outcome of a write: `code` is the SDK's code of the failing step (1 when saved); `server`
// the server's text when it was read (ChangedElsewhere, and an Unknown save read again).
struct Save {
    DocumentSave outcome = DocumentSave::NotRead;
    int code = 0;
    QByteArray server;
    QByteArray sent;  // the text sent: `printed` written over the text the document was read from
    // replaceServer: the file the server's text was kept in (empty when none was written), and
    // the reason when it could not be (NotKept).
    QString keptIn;
    QString keptError;
};
// Reads the server's text again; when it is neither `base.text` nor `base.unanswered`
// (sameDocument), writes nothing. Otherwise sends `printed` written over that text
// (xmlmerge::Merge with the block's rules), so that what the reader did not take in stays on
// the server; when that cannot be done (ReadInPart, xmlmerge::kNotMerged) nothing is sent. A save
// that fails is followed by one more read, which puts the server's text back as the SDK's copy; an
// unanswered save counts as saved when the server then holds `printed`. `base` must be a whole read
// (the caller checks that). Blocks for the reads and the save; SDK calls only, so any thread may
// call it.
Save saveOver(int type, const ServerDocumentBase& base, const QByteArray& printed,
              unsigned long waitMs = kServerDocumentWaitMs);

// The file in `folder` that keeps a server text of the document `name` replaced at `stamp`
// ("<name>.<yyyyMMdd-hhmmss>.replaced", with "-2", "-3", ... before the end when taken).
QString keptFileName(const QString& folder, const QString& name, const QString& stamp);
// Replaces a document the client cannot read (unreadable(type, base)) with `printed`, whole, on
// the operator's word: reads the server's text again (ChangedElsewhere when it is no longer
// `base.text`: nothing sent), keeps it in a new file of `folder` (filewrite; NotKept when that
// fails: nothing sent) named after the document's `name` and the time, then sends `printed`; the
// outcome then as saveOver's. Blocks for the reads, the file and the save; SDK calls and the file
// writer only, so any thread may call it.
Save replaceServer(int type, const ServerDocumentBase& base, const QByteArray& printed,
                   const QString& folder, const QString& name,
                   unsigned long waitMs = kServerDocumentWaitMs);

}  // namespace serverdocument
