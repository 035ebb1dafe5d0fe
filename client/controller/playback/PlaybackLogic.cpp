// The digital zoom's rectangle from a mouse drag, and the state words after a playback command.

#include "client/controller/playback/PlaybackLogic.h"

#include <utility>

namespace playbacklogic {

QRect zoomRect(const QRect& current, const QPoint& from, const QPoint& to, int width, int height) {
    int left = from.x();
    int right = to.x();
    int top = from.y();
    int bottom = to.y();
    if (right < left) {
        std::swap(left, right);
    }
    if (bottom < top) {
        std::swap(top, bottom);
    }
    // Both end pixels count, so a drag over 0..799 in an 800 pixel window spans 800 and keeps the
    // current zoom's full width.
    const int spanX = right - left + 1;
    const int spanY = bottom - top + 1;
    if (current.width() != 0 && current.height() != 0 && width != 0 && height != 0) {
        // Pixels map into the zoom already applied, and right builds on the new left. With
        // current.left() 2048 and width 4096, a drag over 200..399 of 800 pixels gives 3072 to
        // 4096.
        left = current.left() + left * current.width() / width;
        right = left + current.width() * spanX / width;
        top = current.top() + top * current.height() / height;
        bottom = top + current.height() * spanY / height;
    } else if (width != 0 && height != 0) {
        // Without a zoom the window maps to the whole picture: 200..399 of 800 pixels becomes
        // 2048..4085, rounded down.
        left = left * kPictureSpace / width;
        right = right * kPictureSpace / width;
        top = top * kPictureSpace / height;
        bottom = bottom * kPictureSpace / height;
    }
    // Unzoomed, a click without a drag ends here, since its left equals its right.
    if (left >= right || top >= bottom) {
        return QRect(QPoint(0, 0), QPoint(kPictureSpace, kPictureSpace));
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

PlayState applyCommand(PlayState words, unsigned command) {
    switch (command) {
        case 0:
            words.speedLevel = 0;
            break;
        case 1:
            ++words.speedLevel;
            break;
        case 2:
            --words.speedLevel;
            break;
        case 3:
            words.state = words.listState = 2;
            break;
        case 4:
            // Playing on after stepping returns to normal speed; after a pause the speed level
            // stays.
            if (words.state == 4) {
                words.speedLevel = 0;
            }
            words.state = words.listState = 1;
            break;
        case 5:
        case 6:
            words.state = words.listState = 4;
            break;
        default:
            break;
    }
    return words;
}

}  // namespace playbacklogic
