#pragma once
// The matrix devices that a site lists in "MatrixDeviceList.xml" beside the program, merged into
// an organisation text for a host of the embedded build. GUI thread or any one thread at a time.

#include <QString>

namespace matrixdevices {

// Parses `organisation` (the "Organization" text), appends a copy of every child element of the
// root of the file at `listPath` to the first child element of the organisation's root, and
// prints the result zero-terminated into `out` (`length` bytes, cleared first). The
// organisation is printed unchanged when the file is missing or not XML or the organisation has
// no child element; `out` stays empty when the organisation is not XML or the result does not
// fit, never holding a cut text. Returns whether `out` holds a print.
bool appendTo(const char* organisation, const QString& listPath, char* out, int length);

}  // namespace matrixdevices
