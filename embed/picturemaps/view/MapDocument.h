#pragma once
// Reading the picture-map document: positions, the picture base, picture entries and the
// picture texts that a download's result is reported with.

#include <QByteArray>
#include <QPoint>
#include <QString>

class TiXmlElement;

namespace mapdocument {

// A "pos" or "linkPos" value: x before the first colon and y after it, each read as a whole
// unsigned decimal number (surrounding blanks allowed); text that is not such a number reads
// as 0. Without a colon both come from the whole text. A missing value is (0, 0).
QPoint parsePos(const char* text);

// The picture base of an "imgRoot" value (GB18030): its backslashes turned into '/', every
// other byte as it is (the second byte of a double-byte character too, also when it is 0x5C).
// A missing value gives an empty base.
QByteArray pictureBase(const char* imgRoot);

// The first child element of images (any tag) whose "id" equals id, or null.
TiXmlElement* findImage(TiXmlElement* images, const QString& id);

// An element's attribute as text (GB18030 decoded); empty when missing.
QString attributeText(const TiXmlElement* element, const char* name);

// The UI text key that a picture download's result is reported with; empty for success.
QString downloadFailureKey(int result);

}  // namespace mapdocument
