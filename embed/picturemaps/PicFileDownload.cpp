// The picture download: a temporary file beside the picture's name, filled from the HTTP client
// and renamed when the body is complete.

#include "embed/picturemaps/PicFileDownload.h"

#include <stdlib.h>
#include <unistd.h>

#include <QFile>
#include <QTextCodec>

#include <chrono>
#include <cstring>

#include "client/foundation/AppFolders.h"
#include "client/foundation/InitLanguage.h"

namespace {

constexpr int kListenerId = 1;
constexpr int kAutoStart = 1;

void removeFile(const QByteArray& path) {
    if (!path.isEmpty()) {
        ::unlink(path.constData());
    }
}

}  // namespace

CPicFileDownload::CPicFileDownload(int waitMs, const QString& mapsFolder)
    : m_waitMs(waitMs), m_mapsFolder(mapsFolder), m_processor(kListenerId, this, kAutoStart) {}

CPicFileDownload::~CPicFileDownload() {
    m_processor.Stop();
    std::lock_guard<std::mutex> lock(m_lock);
    if (FILE* file = endLocked(kPicServerFailed)) {
        std::fclose(file);
        removeFile(m_tempPath);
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

int CPicFileDownload::download(const char* url, const char* pictureName) {
    if (!isPlainFileName(pictureName)) {
        return kPicFileNotOpened;
    }
    const QString folder = mapsFolder();
    // decodeName keeps the bytes of a name the locale cannot read, so that encodeName gives
    // them back when the file is created and renamed.
    const QString name = QFile::decodeName(pictureName);
    const QString path = folder + QLatin1Char('/') + name;
    QByteArray tempPath =
        QFile::encodeName(folder + QLatin1String("/.") + name + QLatin1String(".XXXXXX"));
    const int fd = ::mkstemp(tempPath.data());
    FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) {
            ::close(fd);
            removeFile(tempPath);
        }
        return kPicFileNotOpened;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_path = path;
        m_tempPath = tempPath;
        m_file = file;
        m_writeFailed = false;
        m_done = false;
        m_result = kPicServerFailed;
    }
    const int request = m_processor.Download(url);
    std::unique_lock<std::mutex> lock(m_lock);
    if (request < 0) {
        if (FILE* open = endLocked(request)) {
            std::fclose(open);
            removeFile(tempPath);
        }
        return request;
    }
    if (m_doneChanged.wait_for(lock, std::chrono::milliseconds(m_waitMs),
                               [this] { return m_done; })) {
        return m_result;
    }
    // Time-out: the file is taken under the lock, so a response that ends now finds none.
    FILE* open = endLocked(kPicTimedOut);
    lock.unlock();
    m_processor.Stop();
    if (open != nullptr) {
        std::fclose(open);
        removeFile(tempPath);
    }
    return kPicTimedOut;
}

FILE* CPicFileDownload::endLocked(int result) {
    FILE* file = m_file;
    m_file = nullptr;
    if (!m_done) {
        m_done = true;
        m_result = result;
        m_doneChanged.notify_all();
    }
    return file;
}

int CPicFileDownload::onData(int listenerId, int requestId, const char* data, int length,
                             int contentLength) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_file != nullptr && !m_writeFailed &&
        std::fwrite(data, 1, static_cast<size_t>(length), m_file) != static_cast<size_t>(length)) {
        m_writeFailed = true;
    }
    return 0;
}

int CPicFileDownload::onFinished(int listenerId, int requestId) {
    QString path;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_file == nullptr) {
            return 0;
        }
        const bool written = !m_writeFailed;
        FILE* file = m_file;
        m_file = nullptr;
        const bool closed = std::fclose(file) == 0;
        const bool saved =
            written && closed &&
            std::rename(m_tempPath.constData(), QFile::encodeName(m_path).constData()) == 0;
        if (!saved) {
            removeFile(m_tempPath);
        }
        endLocked(saved ? kPicDownloaded : kPicFileNotOpened);
        if (!saved) {
            return 0;
        }
        path = m_path;
    }
    emit finished(path);
    return 0;
}

int CPicFileDownload::onFailed(int listenerId, int requestId, int reason) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (FILE* file = endLocked(kPicServerFailed)) {
        std::fclose(file);
        removeFile(m_tempPath);
    }
    return 0;
}
