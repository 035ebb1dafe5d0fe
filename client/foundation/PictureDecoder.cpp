// Decoding pictures as jobs of the picture queue, each told once to the GUI thread.

#include "client/foundation/PictureDecoder.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "client/foundation/PictureQueue.h"
#include "client/foundation/PictureReader.h"

namespace picdecode {

// One decode, shared by the decoder and the queue: the decoder gives it up without waiting,
// and it emits through the decoder only while it has not been given up.
class Job : public CPictureQueue::Job {
public:
    Job(CPictureDecoder* owner, QByteArray key, QString path)
        : m_owner(owner), m_key(std::move(key)), m_path(std::move(path)) {}

    void run() override {
        if (m_cancel.load()) {
            return;
        }
        picturefile::Decoded decoded =
            picturefile::decode(m_path, picturefile::kMaxPicturePixels, &m_cancel);
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_owner != nullptr) {
            emit m_owner->decoded(m_key, std::move(decoded.image), decoded.result);
        }
    }
    // Nothing is emitted once this has returned (the emission runs under the lock).
    void giveUp() {
        m_cancel.store(true);
        std::lock_guard<std::mutex> lock(m_lock);
        m_owner = nullptr;
    }

private:
    std::mutex m_lock;  // guards m_owner and the emission
    CPictureDecoder* m_owner;
    const QByteArray m_key;
    const QString m_path;
    std::atomic<bool> m_cancel{false};
};

}  // namespace picdecode

CPictureDecoder::CPictureDecoder(std::shared_ptr<CPictureQueue> queue, QObject* parent)
    : QObject(parent), m_queue(std::move(queue)) {
    // Connected first: the job is forgotten before any other receiver hears of it.
    connect(
        this, &CPictureDecoder::decoded, this, [this](const QByteArray& key) { onDecoded(key); },
        Qt::QueuedConnection);
}

CPictureDecoder::~CPictureDecoder() {
    keepOnly(QByteArray());
}

bool CPictureDecoder::decode(const QByteArray& key, const QString& path) {
    if (m_jobs.contains(key)) {
        return true;
    }
    auto job = std::make_shared<picdecode::Job>(this, key, path);
    if (!m_queue->post(job, CPictureQueue::Place::Front)) {
        job->giveUp();
        return false;
    }
    m_jobs.insert(key, std::move(job));
    return true;
}

void CPictureDecoder::keepOnly(const QByteArray& key) {
    for (auto at = m_jobs.begin(); at != m_jobs.end();) {
        if (at.key() == key) {
            ++at;
            continue;
        }
        at.value()->giveUp();
        at = m_jobs.erase(at);
    }
}

void CPictureDecoder::onDecoded(const QByteArray& key) {
    m_jobs.remove(key);
}
