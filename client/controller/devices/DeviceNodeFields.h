#pragma once
// The organisation's fields copied into the device model's nodes, one function a node kind, and
// the readings of its fixed-size text fields that the copies and the rebuild share.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QVector>

#include <cstddef>
#include <cstring>

#include "client/controller/devices/DeviceNodes.h"
#include "client/foundation/WireText.h"
#include "common/xml/OrganizationTree.h"

namespace nodefields {

// A field's text. Plain ASCII, most ids and titles, is widened byte by byte into the text's one
// allocation; anything else goes through the codec.
template <size_t N>
QString decoded(const char (&field)[N]) {
    const int length = static_cast<int>(strnlen(field, N));
    if (length == 0) {
        return QString::fromLatin1(field, 0);  // the shared empty text, as the codec gives
    }
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte >= 0x80) {
            return fromGb18030(field, static_cast<int>(N));
        }
        out[i] = QChar(static_cast<ushort>(byte));
    }
    return text;
}

// The field's text in `units` when it is plain ASCII (as decoded widens it), else a null view.
template <size_t N>
QStringView widenedAscii(const char (&field)[N], QChar (&units)[N]) {
    size_t length = 0;
    for (; length < N && field[length] != '\0'; ++length) {
        const auto byte = static_cast<unsigned char>(field[length]);
        if (byte >= 0x80) {
            return QStringView();
        }
        units[length] = QChar(static_cast<ushort>(byte));
    }
    return QStringView(units, static_cast<qsizetype>(length));
}

// Whether the id is the text.
inline bool sameId(const QString& id, QStringView text) {
    return id.size() == text.size() &&
           std::memcmp(id.constData(), text.data(),
                       static_cast<size_t>(text.size()) * sizeof(QChar)) == 0;
}

// Whether the text is the field's plain ASCII bytes, as decoded gives them (false for a field
// holding anything else, which then is decoded).
template <size_t N>
bool sameText(const QString& text, const char (&field)[N]) {
    const int length = static_cast<int>(strnlen(field, N));
    if (text.isNull() || text.size() != length) {
        return false;
    }
    const QChar* chars = text.constData();
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte >= 0x80 || chars[i].unicode() != byte) {
            return false;
        }
    }
    return true;
}

// A camera channel's node type by its kind in the organisation.
int channelNodeType(int kind);
// An alarm input's id: the device's id, 'A' and the input's number, in a text of its own size
// (the node keeps it). The device's id is copied as it stands, '%' and all.
QString alarmInputId(const QString& deviceId, int number);

// A device's own fields (id, name, address, log-in, type, title, maker and counts); its rights,
// state and children are the rebuild's.
void copyDeviceFields(CDevice* device, const CYQDeviceFields& source);
// A camera channel held before, refreshed: marked, with its number, kind, type, name and rights.
void refreshChannelFields(CChannel* channel, const CYQChannelFields& source, const QString& name,
                          const QMap<int, bool>& rights);
// A new camera channel's fields, with the icon and colour of its device's state in the views
// that list channels (0, 1, 2 and 4), before it has rows.
void fillNewChannel(CChannel* channel, const CYQChannelFields& source, const QString& name,
                    const QMap<int, bool>& rights, bool online);
// An alarm input held before, refreshed: marked, with its name and rights.
void refreshAlarmInputFields(CNode* input, const QString& name, const QMap<int, bool>& rights);
// A new alarm input's fields, before it has rows.
void fillNewAlarmInput(CChannel* input, const QString& id, int number, const QString& name,
                       const QMap<int, bool>& rights);

}  // namespace nodefields

// The rights maps of the builds, shared by every device and channel of equal rights (the maps
// are implicitly shared): most of a fleet has one rights text. Kept from build to build.
class CRightsMaps {
public:
    struct Shared {
        QMap<int, bool> device;
        QVector<QMap<int, bool>> channels;  // by channel number; empty until asked
    };
    // The maps of a rights record (device rights: key 0 the has-rights flag, keys 1..10 the
    // flags in CYQRights order).
    Shared& shared(const CYQRights& rights);
    // A channel's rights: the channel's bit in each listed code's mask; keys 5 and 6 are the
    // device's flags 9005 and 9006.
    QMap<int, bool> channel(Shared& shared, const CYQRights& rights, int number);
    // Before a build: the maps stay (an update of a few devices would make its fleet's maps
    // again), unless more rights texts than a fleet has were met.
    void trim();

private:
    QHash<QByteArray, Shared> m_rights;
    // The rights record asked for last and its entry in m_rights (devices in a row mostly have
    // equal rights); null after m_rights is cleared.
    CYQRights m_lastKey;
    Shared* m_last = nullptr;
};

// The channels' and alarm inputs' names of one build, each text once: a fleet's channels share a
// few names, and the nodes share their texts.
class CTitleNames {
public:
    // A title field decoded as the text of the build's set; the bytes of a recent title find
    // their text without decoding or hashing it again.
    QString titleName(const char* title, int size);
    // After a build: the set and the recent titles are let go.
    void clear();

private:
    QSet<QString> m_names;
    // Recent titles' bytes and their texts in m_names, by a hash of the bytes (a fleet's
    // channels repeat a few titles).
    struct RecentTitle {
        QByteArray bytes;
        QString text;
    };
    // A title may sit in either of two places (by two parts of its hash), so that the few
    // titles of a fleet seldom push each other out.
    static constexpr int kRecentTitles = 128;
    RecentTitle m_recentTitles[kRecentTitles];
};
