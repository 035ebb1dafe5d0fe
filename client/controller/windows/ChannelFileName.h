#pragma once
// The names of the files made from a device's and a channel's names: snapshots, local
// recordings and downloads.

#include <QString>

namespace channelfilename {

// The longest name of one file (bytes) that a file system takes.
constexpr int kNameBytes = 255;

// "<folder>/<device>_<channel>_<tail>", the two names escaped for a file name (escapeFileName).
// When the path, or its last part, would pass its bound (the SDK's P_CLIENT_LOCAL_PATH_BYTES,
// kNameBytes) with `spareBytes` more in the name (what a later renaming may add), the names are
// cut at the end of a character, never inside one or inside an escape, each to an even share
// of the room (the longer one takes what the shorter leaves); the tail (times, a number, the
// suffix) is kept whole. Empty when the folder and the tail leave no room at all. Lengths are
// counted in the bytes the path is given to the SDK in (QFile::encodeName).
QString path(const QString& folder, const QString& device, const QString& channel,
             const QString& tail, int spareBytes = 0);

}  // namespace channelfilename
