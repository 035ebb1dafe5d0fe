// Decoding pictures as jobs of the picture queue, each told once to the GUI thread.

#include "client/foundation/PictureDecoder.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "client/foundation/PictureDisposal.h"
#include "client/foundation/PictureQueue.h"
#include "client/foundation/PictureReader.h"

namespace picdecode {

// The hook before each decode, set by any thread while queue threads read it.
struct HookSlot {
    std::mutex lock;  // guards hook
    std::shared_ptr<const PictureDecodeHook> hook;
};

HookSlot& hookSlot() {
    static HookSlot slot;
    return slot;
}

// The hook as it is now, to be called outside the lock (a test's hook holds the decode).
std::shared_ptr<const PictureDecodeHook> beforeDecodeHook() {
    HookSlot& slot = hookSlot();
    std::lock_guard<std::mutex> lock(slot.lock);
    return slot.hook;
}

// One decode, shared by the decoder and the queue: the decoder gives it up without waiting. The
// decoded picture waits in the job until the decoder takes it on the GUI thread; one given up
// goes to the disposal thread, never freed on the GUI thread.
class Job : public CPictureQueue::Job {
public:
    Job(CPictureDecoder* owner, QByteArray key, QString path)
        : m_owner(owner), m_key(std::move(key)), m_path(std::move(path)) {}

    void run() override {
        if (m_cancel.load()) {
            return;
        }
        if (const std::shared_ptr<const PictureDecodeHook> hook = beforeDecodeHook()) {
            (*hook)(m_path);
        }
        picturefile::Decoded decoded =
            picturefile::decode(m_path, picturefile::kMaxPicturePixels, &m_cancel);
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_owner == nullptr) {
            picturefile::dispose(decoded.image);
            return;
        }
        m_decoded = std::move(decoded);
        // Dropped with the owner should it go first; the key finds the job if it is still wanted.
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, key = m_key] { owner->onDecoded(key); },
            Qt::QueuedConnection);
    }
    // Nothing is told once this has returned; a picture decoded meanwhile is disposed of.
    void giveUp() {
        m_cancel.store(true);
        std::lock_guard<std::mutex> lock(m_lock);
        m_owner = nullptr;
        picturefile::dispose(m_decoded.image);
    }
    // The decoded picture, taken out (GUI thread, once run has told it).
    picturefile::Decoded take() {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::move(m_decoded);
    }

private:
    std::mutex m_lock;  // guards m_owner and m_decoded
    CPictureDecoder* m_owner;
    const QByteArray m_key;
    const QString m_path;
    std::atomic<bool> m_cancel{false};
    picturefile::Decoded m_decoded;
};

}  // namespace picdecode

void SetPictureBeforeDecodeHook(PictureDecodeHook hook) {
    std::shared_ptr<const PictureDecodeHook> taken;
    if (hook) {
        taken = std::make_shared<const PictureDecodeHook>(std::move(hook));
    }
    // The hook replaced is freed after the lock, by the last decode still calling it.
    picdecode::HookSlot& slot = picdecode::hookSlot();
    std::lock_guard<std::mutex> lock(slot.lock);
    slot.hook.swap(taken);
}

CPictureDecoder::CPictureDecoder(std::shared_ptr<CPictureQueue> queue, QObject* parent)
    : QObject(parent), m_queue(std::move(queue)) {}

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
    const std::shared_ptr<picdecode::Job> job = m_jobs.take(key);
    if (!job) {
        return;  // given up after it was told
    }
    picturefile::Decoded decoded = job->take();
    emit this->decoded(key, decoded.image, decoded.result);
    // Kept by no receiver: the pixels go to the disposal thread.
    picturefile::dispose(decoded.image);
}
