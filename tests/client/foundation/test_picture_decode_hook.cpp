// The hook before each picture decode: a test's hold may end while the queue's threads still
// take decodes, and none of them reads the hook while it is replaced or calls one that has gone.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <memory>

#include "client/foundation/PictureDecoder.h"
#include "client/foundation/PictureQueue.h"
#include "tests/support/HeldDecodes.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TempFolder.h"

namespace {

using sendral::test::QtWaitUntil;

// One queue thread holds the first decode while the others wait behind it; the hold ends (and
// the hook with it) while the waiting decodes go on through the place where the hook is read.
// Every decode still ends with its picture. Under ThreadSanitizer a hook read unguarded beside
// its replacement is reported; under AddressSanitizer a call into the hold that has gone is.
TEST(PictureDecodeHook, AHoldEndingWhileDecodesGoOnLetsEveryDecodeEnd) {
    sendral::test::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const QString path = QString::fromStdString(folder.File("p.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    ASSERT_TRUE(picture.save(path, "PNG"));

    CPictureDecoder decoder(std::make_shared<CPictureQueue>(1));
    int decoded = 0;
    QObject::connect(
        &decoder, &CPictureDecoder::decoded,
        [&](const QByteArray&, const QImage& image, int) { decoded += image.isNull() ? 0 : 1; });
    constexpr int kDecodes = 40;
    auto held = std::make_unique<sendral::test::HeldDecodes>();
    for (int i = 0; i < kDecodes; ++i) {
        ASSERT_TRUE(decoder.decode(QByteArray::number(i), path));
    }
    ASSERT_TRUE(QtWaitUntil([&] { return held->arrived() == 1; }));
    held.reset();
    ASSERT_TRUE(QtWaitUntil([&] { return decoded == kDecodes; })) << decoded;
}

}  // namespace
