#pragma once
// CPicFileDownload: downloads a map's background picture over HTTP into the "maps" folder.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "embed/picturemaps/HTTPFileProcessor.h"
#include "embed/picturemaps/IHTTPFileListener.h"

// CPicFileDownload::download's results besides the HTTPDownloadError codes it passes on.
enum PicDownloadResult {
    kPicDownloaded = 0,
    // The server answered with a status outside 200..299 or closed the connection. The same
    // number as kDownloadBadUrl: the operator is shown one text for both.
    kPicServerFailed = -1,
    // The picture name is not a plain file name, or the file cannot be created or written.
    kPicFileNotOpened = -11,
    // No answer within the wait.
    kPicTimedOut = -12,
};

// One downloader per picture map; one download at a time, with an HTTPFileProcessor of its own.
//
// The picture is written to a temporary file beside its final name and renamed to the final
// name when the whole body has arrived, so that a picture is never left partial under its name
// and a failed download leaves an earlier copy as it was. The final name is
// "<maps folder>/<picture name>", and only a plain file name is accepted: no '/', '\', "..", or
// control character. The maps folder must exist (the picture-map dialog makes it).
//
// Threads: download() runs on the caller's (GUI) thread and blocks it, up to the processor's
// connection time-out and then at most the wait. The listener operations run on the
// processor's worker thread; finished(path) is emitted there once the picture lies under its
// name and after download() has its result. After a time-out the worker thread is stopped (a
// late response is written nowhere) and is not started again by this downloader. Destruction
// stops the worker thread first: no signal is emitted after it began.
class CPicFileDownload : public QObject, public IHTTPFileListener {
    Q_OBJECT

public:
    static constexpr int kDefaultWaitMs = 5000;

    // waitMs: how long download() waits for the response. mapsFolder: where pictures go; empty
    // for CInitLanguage::appPath() + "/maps", read at each download.
    explicit CPicFileDownload(int waitMs = kDefaultWaitMs, const QString& mapsFolder = QString());
    ~CPicFileDownload() override;

    // Downloads url into the maps folder under pictureName (from localPictureName). 0 when the
    // picture has been written; kPicFileNotOpened, kPicTimedOut or kPicServerFailed; or an
    // HTTPDownloadError of the processor. On every failure nothing is left of this download.
    int download(const char* url, const char* pictureName);

    // The file name bytes for a picture name: the locale's encoding when it can encode the
    // name, else UTF-8, so that names the locale cannot show still get distinct files.
    static QByteArray localPictureName(const QString& name);

    // The folder pictures are written to.
    QString mapsFolder() const;

    // True for a name that stays inside its folder: not empty, no '/', '\', "..", or control
    // character.
    static bool isPlainFileName(const char* name);

    // IHTTPFileListener, on the processor's worker thread.
    int onData(int listenerId, int requestId, const char* data, int length,
               int contentLength) override;
    int onFinished(int listenerId, int requestId) override;
    int onFailed(int listenerId, int requestId, int reason) override;

signals:
    // The picture of a download lies under its final name (emitted on the worker thread).
    void finished(QString path);

private:
    // Ends the download in progress with result; the lock is held. Returns the file it took
    // (null when none was open).
    FILE* endLocked(int result);

    const int m_waitMs;
    const QString m_mapsFolder;
    HTTPFileProcessor m_processor;

    std::mutex m_lock;  // guards everything below
    std::condition_variable m_doneChanged;
    QString m_path;          // final name of the download in progress
    QByteArray m_tempPath;   // the file being written
    FILE* m_file = nullptr;  // open for writing while a download is in progress
    bool m_writeFailed = false;
    bool m_done = true;
    int m_result = kPicServerFailed;
};
