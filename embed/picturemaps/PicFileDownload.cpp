// The picture download: a job of the picture queue fills a temporary file beside the picture's
// name from the HTTP client and renames it when a whole, non-empty picture has arrived.

#include "embed/picturemaps/PicFileDownload.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "client/foundation/AppFolders.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/PictureQueue.h"
#include "embed/picturemaps/HTTPFileProcessor.h"
#include "embed/picturemaps/IHTTPFileListener.h"

namespace picdownload {

namespace {

constexpr int kListenerId = 1;
constexpr int kDrivenByTransfer = 0;  // the processor starts no worker thread of its own

void removeFile(const QByteArray& path) {
    if (!path.isEmpty()) {
        ::unlink(path.constData());
    }
}

}  // namespace

// One download: its connection, its file and its loop on a queue thread. Shared by the
// downloader and the queue, so that a downloader that gives the download up never waits for
// it; the job emits through the downloader only while it has not been given up.
class Transfer : public CPictureQueue::Job, public IHTTPFileListener {
public:
    Transfer(CPicFileDownload* owner, QByteArray url, QString path, int waitMs, int pollSliceMs)
        : m_owner(owner),
          m_url(std::move(url)),
          m_path(std::move(path)),
          m_waitMs(waitMs),
          m_pollSliceMs(pollSliceMs),
          m_processor(kListenerId, this, kDrivenByTransfer) {}

    // The queue thread's work: make the file, connect, wait for the response, close, tell the
    // owner. A download given up while it waited does nothing.
    void run() override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_owner == nullptr) {
                return;
            }
        }
        const int opened = openFile();
        if (opened != kPicDownloaded) {
            end(opened);
        } else {
            errno = 0;
            const int request = m_processor.Download(m_url.constData());
            const int error = errno;
            if (request < 0) {
                // A socket that could not be made is no fault of the server's.
                const bool noDescriptors =
                    request == kDownloadNoServer && (error == EMFILE || error == ENFILE);
                end(noDescriptors ? kPicNoDescriptors : request);
            } else {
                receive();
            }
            m_processor.Disconnect();
        }
        report();
    }

    // The owner gives the download up (its thread): nothing is emitted after this returns.
    void giveUp() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_owner = nullptr;
    }

    int onData(int, int, const char* data, int length, int contentLength) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_file == nullptr || m_writeFailed) {
            return 0;
        }
        // A body longer than a picture may be ends the download before its first byte is
        // written, or before the byte past the bound.
        if (contentLength > CPicFileDownload::kMaxPictureBytes ||
            m_written + length > CPicFileDownload::kMaxPictureBytes) {
            endLocked(kPicTooLarge);
            return 0;
        }
        m_writeFailed = std::fwrite(data, 1, static_cast<size_t>(length), m_file) != size_t(length);
        m_digest.addData(data, length);
        m_written += length;
        return 0;
    }

    int onFinished(int, int) override {
        FILE* file = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            file = m_file;
            m_file = nullptr;
        }
        if (file == nullptr) {
            return 0;
        }
        // The file is this thread's alone now: it is synced, read back and renamed without the
        // lock, so that an owner giving the download up never waits for the disk.
        // On the disk before the rename: a crash after it never leaves an empty picture in place
        // of the old one.
        const bool synced = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
        const bool closed = std::fclose(file) == 0 && synced;
        // An empty body is no picture: it never replaces one, nor does a body that does not
        // read as one. A download given up keeps nothing, also when the rest of its body came
        // before its thread woke up again, or when it was given up while the file was synced.
        const bool whole = m_written > 0 && !m_writeFailed && closed;
        picturefile::Head head;
        head.result = kPicServerFailed;
        if (whole && wanted()) {
            head = picturefile::readHead(QFile::decodeName(m_tempPath),
                                         CPicFileDownload::kMaxPicturePixels);
        }
        const bool saved =
            head.result == kPicDownloaded && wanted() &&
            std::rename(m_tempPath.constData(), QFile::encodeName(m_path).constData()) == 0;
        if (!saved) {
            removeFile(m_tempPath);
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_size = head.size;
        m_result = saved                           ? kPicDownloaded
                   : head.result != kPicDownloaded ? head.result
                   : whole                         ? kPicFileNotOpened
                                                   : kPicServerFailed;
        m_ended = true;
        return 0;
    }

    int onFailed(int, int, int) override {
        end(kPicServerFailed);
        return 0;
    }

private:
    bool wanted() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_owner != nullptr;
    }

    // Makes the temporary file beside the picture's name.
    int openFile() {
        QByteArray tempPath =
            QFile::encodeName(QFileInfo(m_path).path() + QLatin1String("/.") +
                              QFileInfo(m_path).fileName() + QLatin1String(".XXXXXX"));
        errno = 0;
        const int fd = ::mkstemp(tempPath.data());
        FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        const int error = errno;
        if (file == nullptr) {
            if (fd >= 0) {
                ::close(fd);
                removeFile(tempPath);
            }
            return error == EMFILE || error == ENFILE ? int(kPicNoDescriptors)
                                                      : int(kPicFileNotOpened);
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_tempPath = tempPath;
        m_file = file;
        return kPicDownloaded;
    }

    // Polls until the response has ended, the wait has run out or the owner gave up.
    void receive() {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_waitMs);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_ended || m_owner == nullptr) {
                    break;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                end(kPicTimedOut);
                break;
            }
            const int sliceMs = static_cast<int>(std::min<long long>(left.count(), m_pollSliceMs));
            if (m_processor.Poll(sliceMs) < 0) {
                end(kPicServerFailed);  // the connection is gone without a word
                break;
            }
        }
        // Given up: the partial file goes.
        end(kPicServerFailed);
    }

    // Ends the download with result unless it has ended; an open file is removed.
    void end(int result) {
        std::lock_guard<std::mutex> lock(m_lock);
        endLocked(result);
    }

    void endLocked(int result) {
        if (m_file != nullptr) {
            std::fclose(m_file);
            m_file = nullptr;
            removeFile(m_tempPath);
        }
        if (!m_ended) {
            m_ended = true;
            m_result = result;
        }
    }

    // Tells the owner, unless it gave the download up. Under the lock: the owner's giveUp()
    // waits for the emission (queued connections only post).
    void report() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_owner == nullptr) {
            return;
        }
        if (m_result == kPicDownloaded) {
            emit m_owner->finished(m_path, m_size, m_digest.result());
        } else {
            emit m_owner->failed(m_result);
        }
    }

    // Guards the owner, the emission and the fields below (which only this thread changes);
    // never held across a disk sync, which the owner giving the download up would wait for.
    std::mutex m_lock;
    CPicFileDownload* m_owner;
    const QByteArray m_url;
    const QString m_path;
    QByteArray m_tempPath;
    FILE* m_file = nullptr;
    QCryptographicHash m_digest{QCryptographicHash::Sha1};
    QSize m_size;  // of the picture saved
    qint64 m_written = 0;
    bool m_writeFailed = false;
    bool m_ended = false;
    int m_result = kPicServerFailed;
    const int m_waitMs;
    const int m_pollSliceMs;
    HTTPFileProcessor m_processor;  // this thread's only; declared last, destroyed first
};

}  // namespace picdownload

CPicFileDownload::CPicFileDownload(std::shared_ptr<CPictureQueue> queue, int waitMs,
                                   const QString& mapsFolder, int pollSliceMs)
    : m_queue(std::move(queue)),
      m_waitMs(waitMs),
      m_mapsFolder(mapsFolder),
      m_pollSliceMs(pollSliceMs) {}

CPicFileDownload::~CPicFileDownload() {
    if (m_transfer) {
        m_transfer->giveUp();
    }
}

QString CPicFileDownload::mapsFolder() const {
    if (!m_mapsFolder.isEmpty()) {
        return m_mapsFolder;
    }
    QString appPath = CInitLanguage::instance()->appPath();
    if (appPath.isEmpty()) {
        appPath = applicationFolder();  // the folder CInitLanguage::init defaults to
    }
    return appPath + QLatin1String("/maps");
}

bool CPicFileDownload::isPlainFileName(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strstr(name, "..") != nullptr) {
        return false;
    }
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at != 0; ++at) {
        if (*at == '/' || *at == '\\' || *at < 0x20 || *at == 0x7F) {
            return false;
        }
    }
    return true;
}

QByteArray CPicFileDownload::localPictureName(const QString& name) {
    const QTextCodec* codec = QTextCodec::codecForLocale();
    return codec != nullptr && codec->canEncode(name) ? codec->fromUnicode(name) : name.toUtf8();
}

int CPicFileDownload::start(const char* url, const char* pictureName) {
    if (m_transfer) {
        m_transfer->giveUp();
        m_transfer.reset();
    }
    if (!isPlainFileName(pictureName)) {
        return kPicFileNotOpened;
    }
    // decodeName keeps the bytes of a name the locale cannot read, so that encodeName gives
    // them back when the file is created and renamed.
    const QString path = mapsFolder() + QLatin1Char('/') + QFile::decodeName(pictureName);
    m_transfer = std::make_shared<picdownload::Transfer>(this, QByteArray(url ? url : ""), path,
                                                         m_waitMs, m_pollSliceMs);
    if (!m_queue->post(m_transfer)) {
        // The process is out of threads: the host goes on, the picture counts as failed.
        m_transfer->giveUp();
        m_transfer.reset();
        return kPicNoThread;
    }
    return kPicDownloaded;
}

void CPicFileDownload::promote() {
    if (m_transfer) {
        m_queue->promote(m_transfer);
    }
}
