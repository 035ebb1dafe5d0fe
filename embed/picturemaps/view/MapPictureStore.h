#pragma once
// CMapPictureStore: the decoded map pictures a view keeps, by the digest of their bytes, within
// a bound on their pixels together.

#include <QByteArray>
#include <QHash>
#include <QPixmap>

#include "embed/picturemaps/PicFileDownload.h"

// Keeps decoded pictures so that a map shown again, another map of the same picture, or a
// document fetched again with the same picture, is not decoded again. The pictures kept have
// at most maxPixels together, but for the one the view shows, which stays whatever its size:
// past the bound the least recently used go first. A picture let go, or left with the store,
// is freed off the GUI thread when nothing else holds it. GUI thread.
class CMapPictureStore {
public:
    // Two pictures of the largest size a map's picture may have (512 MiB as 32-bit pixels).
    static constexpr qint64 kMaxDecodedPixels = 2 * CPicFileDownload::kMaxPicturePixels;

    explicit CMapPictureStore(qint64 maxPixels = kMaxDecodedPixels) : m_maxPixels(maxPixels) {}
    ~CMapPictureStore();
    CMapPictureStore(const CMapPictureStore&) = delete;
    CMapPictureStore& operator=(const CMapPictureStore&) = delete;

    // The picture kept under key, now the most recently used; null when none is.
    QPixmap find(const QByteArray& key);
    // Keeps the picture under key, then lets the least recently used others go until the
    // pictures kept are within the bound; the one under shown stays.
    void insert(const QByteArray& key, const QPixmap& picture, const QByteArray& shown);
    qint64 pixels() const { return m_pixels; }
    int count() const { return m_entries.size(); }

private:
    struct Entry {
        QPixmap picture;
        quint64 used = 0;
    };
    static qint64 pixelsOf(const QPixmap& picture) {
        return qint64(picture.width()) * picture.height();
    }

    const qint64 m_maxPixels;
    QHash<QByteArray, Entry> m_entries;
    qint64 m_pixels = 0;
    quint64 m_clock = 0;
};
