#pragma once
// File-name escaping of device names, the free name of a finished file, why a folder takes no
// new file, and the local error log.

#include <QByteArray>
#include <QString>

// Makes a device or channel name safe inside the name of a snapshot, recording or download
// file: each of \ / : * ? < > ! " becomes "%" and its decimal code ("%92", "%47", "%58", "%42",
// "%63", "%60", "%62", "%33", "%34"); a "%" already in the name stays. The result is UTF-8,
// the encoding of local file names.
void escapeFileName(const QString& name, QByteArray& out);

// Moves the finished file `from` to `to`, or, when a file of that name exists, to the first free
// "<base>(n).<suffix>" beside it (n from 1 to kMaxNumberedNames); an existing file is never
// replaced. The name it got, or an empty text when the move failed (`from` stays then).
QString moveToFreeName(const QString& from, const QString& to);
constexpr int kMaxNumberedNames = 10000;
// The most bytes moveToFreeName adds to a name: "(10000)".
constexpr int kFreeNameAddedBytes = 7;

// Why no new file can be made in the folder, as the system says it ("Permission denied",
// "Read-only file system", "No space left on device"; for a missing folder, why it cannot be
// made), empty when one can. Tried without leaving anything behind. Any thread.
QString folderRefusal(const QString& folder);
// A refused start's text: `failure` (the text told for it, "The download failed.") followed by
// the folder and the cause folderRefusal gives; `failure` alone when the folder takes files.
QString withFolderRefusal(const QString& failure, const QString& folder);

// Appends "<message> : hour = H, minute = M, second = S" (local time) as one line to
// "ErrorLog.txt" in the application folder. A null message or a file that cannot be opened does
// nothing. The message is written as it is, never read as a format.
void writeErrorLog(const char* message);
