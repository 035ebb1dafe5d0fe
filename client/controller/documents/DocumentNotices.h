#pragma once
// What the operator is told about a server document that was not written for what it was read
// from, or that was read only in part, named as the server names it.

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

}  // namespace documentnotice
