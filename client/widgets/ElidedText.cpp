// Names cut in their middle to the room they are drawn in.

#include "client/widgets/ElidedText.h"

#include <QtGlobal>

namespace elidedtext {

QString name(const QFontMetrics& metrics, const QString& text, int room) {
    return metrics.elidedText(text, kNameCut, qMax(room, 0));
}

QString name(const QFontMetricsF& metrics, const QString& text, qreal room) {
    return metrics.elidedText(text, kNameCut, qMax(room, 0.0));
}

}  // namespace elidedtext
