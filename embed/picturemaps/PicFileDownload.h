#pragma once
// CPicFileDownload: downloads a map's background picture over HTTP into the "maps" folder.

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

#include "client/foundation/PictureReader.h"

class CPictureQueue;

// CPicFileDownload's results besides the HTTPDownloadError codes it passes on and those of
// reading a picture (PictureReadResult: kPicDownloaded, kPicNotPicture ... kPicGivenUp).
enum PicDownloadResult {
    // The server answered with a status outside 200..299, with a body whose end cannot be
    // found or an empty one, or closed the connection. The same number as kDownloadBadUrl:
    // the operator is shown one text for both.
    kPicServerFailed = -1,
    // The picture name is not a plain file name, or the file cannot be created or written.
    kPicFileNotOpened = -11,
    // No answer within the wait.
    kPicTimedOut = -12,
    // Not the picture's fault: no thread could be started to download or decode it.
    kPicNoThread = -19,
};

namespace picdownload {
class Transfer;
}

// One downloader per picture map, one download at a time. A download is a job of the picture
// queue it is given: one of the queue's few threads makes the temporary file, connects (at most
// the HTTP client's connection time-out), waits for the response at most the wait, blocking in
// its poll between events, then closes the connection and the file. So a view's downloads hold
// at most as many connections and files as the queue has threads, however many maps it has.
// Nothing of a download stays once it has ended.
//
// The picture is written to a temporary file beside its final name and renamed to the final
// name only when a non-empty body has arrived whole and its head shows one of the formats a map
// takes (PNG, JPEG, BMP, GIF, judged by content) of a bounded size (picturefile::readHead), so
// that a picture is never left partial, empty or replaced by a page of the server's under its
// name, and a failed download leaves an earlier copy as it was. A body announced or grown
// longer than kMaxPictureBytes is given up at once: nothing past the bound is written. The
// final name is "<maps folder>/<picture name>", and only a plain file name is accepted: no '/',
// '\', "..", or control character. The maps folder must exist (the picture-map dialog makes it).
// Nothing is decoded here.
//
// Threads: start(), promote() and the destructor run on the owner's (GUI) thread and never wait
// for the network. finished or failed, exactly one per started download, is emitted on a queue
// thread: connect it queued. A new start() and the destructor give up the download in progress:
// a waiting one never runs, a running one leaves at its next wake-up, its file is removed, and
// it emits nothing after they returned.
class CPicFileDownload : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultWaitMs = 5000;
    // The longest the download's thread sleeps in its poll before it looks whether it was given
    // up or its wait has run out.
    static constexpr int kPollSliceMs = 100;
    // The longest picture body taken, and the most pixels a picture may have to be decoded
    // (8192 x 8192; 256 MB as 32-bit pixels).
    static constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
    static constexpr qint64 kMaxPicturePixels = picturefile::kMaxPicturePixels;

    // queue: runs the downloads (shared by a view's maps). waitMs: how long a download waits for
    // the response once connected. mapsFolder: where pictures go; empty for
    // CInitLanguage::appPath() + "/maps", read at each download. pollSliceMs: the longest sleep
    // in the poll (kPollSliceMs but in tests).
    explicit CPicFileDownload(std::shared_ptr<CPictureQueue> queue, int waitMs = kDefaultWaitMs,
                              const QString& mapsFolder = QString(),
                              int pollSliceMs = kPollSliceMs);
    ~CPicFileDownload() override;

    // Queues a download of url into the maps folder under pictureName (from localPictureName).
    // 0 when queued: the outcome follows as finished or failed (kPicFileNotOpened or
    // kPicNoDescriptors when the temporary file cannot be made). kPicFileNotOpened when the
    // name is refused, kPicNoThread when the queue takes no job (nothing emitted then).
    int start(const char* url, const char* pictureName);
    // The download waits no longer behind others of the queue (the map is shown).
    void promote();

    // The file name bytes for a picture name: the locale's encoding when it can encode the
    // name, else UTF-8, so that names the locale cannot show still get distinct files.
    static QByteArray localPictureName(const QString& name);

    // The folder pictures are written to.
    QString mapsFolder() const;

    // True for a name that stays inside its folder: not empty, no '/', '\', "..", or control
    // character.
    static bool isPlainFileName(const char* name);

signals:
    // The picture of a download lies under its final name: its size from its head and the
    // digest of its bytes (emitted on a queue thread).
    void finished(QString path, QSize size, QByteArray digest);
    // A download failed: a PicDownloadResult or an HTTPDownloadError (emitted on a queue
    // thread); nothing of it is left.
    void failed(int result);

private:
    const std::shared_ptr<CPictureQueue> m_queue;
    const int m_waitMs;
    const QString m_mapsFolder;
    const int m_pollSliceMs;
    std::shared_ptr<picdownload::Transfer> m_transfer;  // the download in progress, if any
};
