// The view's decoded pictures: kept by digest, the least recently used let go past the bound.

#include "embed/picturemaps/view/MapPictureStore.h"

#include "client/foundation/PictureDisposal.h"

// Holds pictures by key, each stamped from one shared counter, with a running total of their
// pixels. find and insert both renew a stamp; insert then lets go of the lowest stamps while the
// total is over the bound. Whatever is left at destruction goes through the same dispose call as
// an evicted picture.
CMapPictureStore::~CMapPictureStore() {
    for (Entry& entry : m_entries) {
        picturefile::dispose(entry.picture);
    }
}

QPixmap CMapPictureStore::find(const QByteArray& key) {
    auto at = m_entries.find(key);
    if (at == m_entries.end()) {
        return QPixmap();
    }
    at->used = ++m_clock;
    return at->picture;
}

void CMapPictureStore::insert(const QByteArray& key, const QPixmap& picture,
                              const QByteArray& shown) {
    Entry& entry = m_entries[key];
    // A new entry holds a null picture of 0 pixels, so one sum serves both cases: replacing 100 x
    // 100 by 200 x 100 adds 10000.
    m_pixels += pixelsOf(picture) - pixelsOf(entry.picture);
    if (entry.picture.cacheKey() != picture.cacheKey()) {
        picturefile::dispose(entry.picture);
    }
    entry.picture = picture;
    entry.used = ++m_clock;
    while (m_pixels > m_maxPixels) {
        auto oldest = m_entries.end();
        for (auto at = m_entries.begin(); at != m_entries.end(); ++at) {
            if (at.key() != shown && (oldest == m_entries.end() || at->used < oldest->used)) {
                oldest = at;
            }
        }
        if (oldest == m_entries.end()) {
            break;  // the shown picture alone
        }
        m_pixels -= pixelsOf(oldest->picture);
        picturefile::dispose(oldest->picture);
        m_entries.erase(oldest);
    }
}
