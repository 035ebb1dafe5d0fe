#pragma once
// Freeing large decoded pictures off the GUI thread: the last reference to a picture's pixels
// is handed to a thread of its own, which gives the memory back there.

#include <QImage>
#include <QPixmap>

#include <functional>

namespace picturefile {

// Pixels of at least this many bytes (a 1024 x 1024 picture) are freed on the disposal thread:
// giving back a picture at the pixel bound (256 MiB) takes the kernel a tenth of a second and
// more on a loaded machine. Smaller ones cost nothing worth a thread.
constexpr qint64 kDisposedBytes = 4LL * 1024 * 1024;

// Drops image (left null). When it held the last reference to pixels of at least
// kDisposedBytes, they are freed on the disposal thread; else here (nothing is freed when
// another image still shares them). Any thread.
void dispose(QImage& image);
// The same for a pixmap's pixels (a raster pixmap's: the only kind this client makes). GUI
// thread.
void dispose(QPixmap& pixmap);

// Called on the disposal thread with each image just before its pixels are freed there; tests
// set it. Empty unless a test sets it.
using DisposalHook = std::function<void(const QImage&)>;
void setDisposalHook(DisposalHook hook);

}  // namespace picturefile
