#pragma once
// The PNG of a one-colour picture at the pixel bound, for the tests and benchmarks that decode
// the largest picture the client takes.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>

namespace sendral::test {

// The colour of pictureAtTheBound().
inline QColor pictureAtTheBoundColour() {
    return QColor(Qt::darkCyan);
}

// An 8192 x 8192 PNG of pictureAtTheBoundColour() (216 KB; 256 MB as 32-bit pixels), made once.
// Needs a QGuiApplication's image writers: call it after the application is made.
inline const std::string& pictureAtTheBound() {
    static const std::string png = [] {
        QImage image(8192, 8192, QImage::Format_RGB32);
        image.fill(pictureAtTheBoundColour());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }();
    return png;
}

}  // namespace sendral::test
