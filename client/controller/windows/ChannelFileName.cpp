// File names from device and channel names, cut to fit the path bounds.

#include "client/controller/windows/ChannelFileName.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>

#include "client/controller/SdkMetaTypes.h"
#include "client/foundation/FileHelpers.h"

namespace {

// The name as escaped pieces, one a character (a surrogate pair is one character), each in the
// bytes of a local file name.
QList<QByteArray> escapedCharacters(const QString& name) {
    QList<QByteArray> pieces;
    for (int i = 0; i < name.size();) {
        const int length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        QByteArray escaped;
        escapeFileName(name.mid(i, length), escaped);
        pieces << QFile::encodeName(QString::fromUtf8(escaped));
        i += length;
    }
    return pieces;
}

int bytesOf(const QList<QByteArray>& pieces) {
    int bytes = 0;
    for (const QByteArray& piece : pieces) {
        bytes += piece.size();
    }
    return bytes;
}

// The first pieces whose bytes fit in `room`.
QByteArray leadingPieces(const QList<QByteArray>& pieces, int room) {
    QByteArray out;
    for (const QByteArray& piece : pieces) {
        if (out.size() + piece.size() > room) {
            break;
        }
        out += piece;
    }
    return out;
}

}  // namespace

namespace channelfilename {

QString path(const QString& folder, const QString& device, const QString& channel,
             const QString& tail, int spareBytes) {
    const QByteArray head = QFile::encodeName(folder + QLatin1Char('/'));
    const QByteArray end = QFile::encodeName(tail);
    const int nameRoom = std::min<int>(P_CLIENT_LOCAL_PATH_BYTES - head.size(), kNameBytes);
    const int room = nameRoom - spareBytes - end.size() - 2;  // two separators
    if (room < 0) {
        return QString();
    }
    const QList<QByteArray> devicePieces = escapedCharacters(device);
    const QList<QByteArray> channelPieces = escapedCharacters(channel);
    const int channelBytes = bytesOf(channelPieces);
    // The device takes its half, or more when the channel needs less than its own.
    const QByteArray deviceName =
        leadingPieces(devicePieces, std::max(room / 2, room - channelBytes));
    const QByteArray channelName = leadingPieces(channelPieces, room - deviceName.size());
    return QFile::decodeName(head + deviceName + '_' + channelName + '_' + end);
}

}  // namespace channelfilename
