// Large pictures' pixels freed on a thread of their own, never on the GUI thread.

#include "client/foundation/PictureDisposal.h"

#include <memory>
#include <mutex>
#include <utility>

#include "client/foundation/PictureQueue.h"

namespace picturefile {
namespace {

std::mutex g_hookLock;  // guards g_hook
DisposalHook g_hook;

// One image whose last reference the disposal thread drops.
class Disposal : public CPictureQueue::Job {
public:
    explicit Disposal(QImage image) : m_image(std::move(image)) {}
    void run() override {
        {
            std::lock_guard<std::mutex> lock(g_hookLock);
            if (g_hook) {
                g_hook(m_image);
            }
        }
        m_image = QImage();
    }

private:
    QImage m_image;
};

// One thread: pictures are dropped now and then, and each is freed in a tenth of a second. Never
// deleted: a picture may be dropped while the process ends.
CPictureQueue& disposalQueue() {
    static CPictureQueue* const queue = new CPictureQueue(1);
    return *queue;
}

}  // namespace

void dispose(QImage& image) {
    QImage taken = std::move(image);
    image = QImage();
    if (taken.isNull() || !taken.isDetached() || taken.sizeInBytes() < kDisposedBytes) {
        return;  // nothing freed, or little
    }
    // Not queued (the process is out of threads, or ending): freed here after all.
    disposalQueue().post(std::make_shared<Disposal>(std::move(taken)));
}

void dispose(QPixmap& pixmap) {
    if (pixmap.isNull() || !pixmap.isDetached() ||
        qint64(pixmap.width()) * pixmap.height() * 4 < kDisposedBytes) {
        pixmap = QPixmap();
        return;
    }
    // A raster pixmap's image is its own pixels, shared and not copied.
    QImage pixels = pixmap.toImage();
    pixmap = QPixmap();
    dispose(pixels);
}

void setDisposalHook(DisposalHook hook) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_hook = std::move(hook);
}

}  // namespace picturefile
