#pragma once
// The decoder pre-program store: the "PPRPROGRAM" document (server data block 6) in memory.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QRect>
#include <QString>

#include <string>

#include "common/xml/XmlMerge.h"

class TiXmlNode;

// One decoder window of a pre-program: the decoder's device id and the rectangle it takes on
// the TV wall in scene pixels, the item's frame included (QRect convention: right = left +
// width - 1). The TV-wall scene appends and removes these in PreProgram::windows.
struct PreProgramWnd {
    QString devID;
    QRect rect;
};

// One named arrangement of decoders on the TV wall. Created and deleted by the store only; it
// owns the window records in `windows` (a record taken out of the list is the taker's to delete).
struct PreProgram {
    PreProgram() = default;
    PreProgram(const PreProgram&) = delete;
    PreProgram& operator=(const PreProgram&) = delete;
    ~PreProgram() { qDeleteAll(windows); }

    int id = 0;
    bool used = false;  // the one the decoder page has selected
    QString name;
    QList<PreProgramWnd*> windows;  // in placement order
};

// The store of all pre-programs, keyed and listed by ascending id. A CClient member; the pages
// reach it through CClient. GUI thread; the lock only guards the name test, numbering and
// removal, as the page may look up while it creates.
//
// A read that stops early (an empty name, a missing attribute) keeps what it read before, as
// the document's readers always have, but the store then remembers that it is incomplete:
// printing it would drop the unread pre-programs on the server, so the controller uploads
// nothing while incompleteCode() is not 0. clear() forgets the mark.
class CXmlDecoderPreProgramManager {
public:
    CXmlDecoderPreProgramManager();
    virtual ~CXmlDecoderPreProgramManager();
    CXmlDecoderPreProgramManager(const CXmlDecoderPreProgramManager&) = delete;
    CXmlDecoderPreProgramManager& operator=(const CXmlDecoderPreProgramManager&) = delete;

    // Parses the text (legacy encoding, nesting guard) and reads it with fromXml, adding to what
    // the store holds. -101 for a null text, -102 when it is not well-formed; else fromXml's code.
    int loadFromString(const char* text);
    // Prints the document into `buffer` of `size` bytes, zero-terminated, and its length into
    // *length: 0, -101 for a null buffer, -102 when it does not fit.
    int saveToString(char* buffer, int size, int* length);

    // Reads the PPRPROGRAM element of a parsed document: 0, -201 without it, -401 for a missing
    // number, -402 for a missing name or devID. An empty name ends the read with 0.
    int fromXml(TiXmlNode* document);
    // Appends the declaration and the whole document to an empty node; always 0.
    int toXml(TiXmlNode* document) const;
    // How its elements are matched when edits are written over the text read.
    static xmlmerge::Rules mergeRules();
    // Whether loadFromString's code says the text is in a form this store cannot read at all
    // (not XML, no PPRPROGRAM root), rather than read in part up to a pre-program.
    static bool unreadableForm(int code);
    // The whole document printed, without a size limit: 0, else -102.
    int printWhole(std::string* text) const;

    bool hasProgramName(const QString& name);
    // Stores a new, unused pre-program under a name made unique with " 1", " 2", ... and the
    // next free id; never fails.
    PreProgram* createProgram(const QString& name);
    // Deletes the pre-program of that id with its windows; false when there is none.
    bool removeProgram(int id);
    QMap<int, PreProgram*>& programs() { return m_programs; }
    // Deletes every pre-program and forgets an incomplete read.
    void clear();

    int nextProgramId() const { return m_nextProgramId; }
    // 0 after complete reads; else the code that stopped the last incomplete one (-401, -402).
    int incompleteCode() const { return m_incompleteCode; }
    const std::string& lastError() const { return m_lastError; }

private:
    int stopRead(int code);
    void store(PreProgram* program);

    QMutex m_lock;
    QMap<int, PreProgram*> m_programs;
    int m_nextProgramId = 1;
    int m_incompleteCode = 0;
    std::string m_lastError;
};
