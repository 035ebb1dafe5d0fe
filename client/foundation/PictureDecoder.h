#pragma once
// CPictureDecoder: decodes pictures (a picture map's, a picture record's) on a picture queue's
// threads, never on the GUI thread, and hands each decoded picture over as an image.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CPictureQueue;

namespace picdecode {
class Job;
}

// Called on a queue thread with the file's path just before each decode; tests hold the decode
// there. None unless a test sets one (set it before the decode is asked for, clear it after with
// an empty one). Any thread may set it while decodes run; a decode that took the hook before it
// was changed still calls the one it took, so a hook must own what it uses.
using PictureDecodeHook = std::function<void(const QString& path)>;
void SetPictureBeforeDecodeHook(PictureDecodeHook hook);

// Decodes pictures by key (a picture map's: the digest of the picture's bytes), each at the front
// of the queue (a decode is for the picture the operator looks at), with picturefile::decode:
// the reader of the format the bytes show (PNG, JPEG, BMP or GIF) and no other, within
// picturefile::kMaxPicturePixels.
//
// Threads: GUI thread; the decoding runs on a queue thread and decoded is emitted on the GUI
// thread. A decode given up (keepOnly, the destructor) emits nothing after the call returned;
// one that waits never runs, a running one stops at its next read of the file. A decoded
// picture that no receiver keeps, or whose decode was given up, is freed off the GUI thread.
class CPictureDecoder : public QObject {
    Q_OBJECT

public:
    explicit CPictureDecoder(std::shared_ptr<CPictureQueue> queue, QObject* parent = nullptr);
    ~CPictureDecoder() override;

    // Decodes the file at path under key, unless a decode of key waits or runs. False when the
    // queue takes no job.
    bool decode(const QByteArray& key, const QString& path);
    // Gives up every decode but that of key.
    void keepOnly(const QByteArray& key);
    bool isDecoding(const QByteArray& key) const { return m_jobs.contains(key); }

signals:
    // A decode has ended: the image (RGB32 or ARGB32 premultiplied) and kPicDownloaded, or a
    // null image and the PictureReadResult of its failure. Connect it directly: a receiver that
    // keeps the image takes a copy of it (sharing its pixels).
    void decoded(const QByteArray& key, const QImage& image, int result);

private:
    friend class picdecode::Job;
    void onDecoded(const QByteArray& key);

    const std::shared_ptr<CPictureQueue> m_queue;
    QHash<QByteArray, std::shared_ptr<picdecode::Job>> m_jobs;  // waiting or running
};
