#pragma once
// The boxes of the one conversation about a server document (DocumentTalk decides what is said):
// read in part, changed elsewhere, cannot be read, replaced, not stored, named as the server
// names the document.

#include <QString>

#include "client/controller/documents/ServerDocument.h"

class QWidget;

namespace documentnotice {

// The name the server keeps the block's document under ("enable.xml", ...); the monitor
// scheme, which the server keeps as the user's data, by its document name.
QString documentName(int type);
// The document could be read only in part (the reader stopped with `code`): it cannot be
// written until a read is whole. A critical box modal to `parent` (null: none).
void readInPart(QWidget* parent, int type, int code);
// The document (by its name) changed on the server since it was read here and nothing was
// written: asks whether to take the server's version now (dropping what was not written). True
// for Yes.
bool askReloadChanged(QWidget* parent, const QString& name);
// A box for a save not made or left unknown: read in part, not read again, outcome unknown.
// Nothing for the other outcomes.
void unwritten(QWidget* parent, int type, DocumentSave outcome, int code);
// A critical box with the given text, modal to the application.
void critical(const QString& text);
// A read took a text of the document that this client cannot read (the reader's `code`): says
// what cannot be read, and that changes made on the page act for this session only and are not
// stored. A warning box modal to `parent` (null: none).
void unreadable(QWidget* parent, int type, int code);
// Asks whether to replace the server's document, which this client cannot read, with what the
// page shows, its present text kept first in a file of `folder`. True for "Replace".
bool askReplace(QWidget* parent, int type, const QString& folder);
// An edit of a camera's cruises that was not stored as sent (documenttalk::afterCruiseEdit), told
// with the result's text (changed elsewhere, outcome unknown, refused): a warning box modal to
// `parent` (null: none). Nothing for an edit stored.
void cruiseEdit(QWidget* parent, int result);
// The server's document was replaced; its former text is in the file.
void replaced(QWidget* parent, int type, const QString& keptIn);
// A replace sent nothing: the server's text could not be kept in the file (`error`).
void notKept(QWidget* parent, int type, const QString& keptIn, const QString& error);

}  // namespace documentnotice
