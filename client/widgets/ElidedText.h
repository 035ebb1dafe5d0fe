#pragma once
// Texts cut to their room: one rule for every name the client draws shorter than it is.

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>

namespace elidedtext {

// How a name too long for its room is cut: in the middle, marked "…", so that names alike at
// their start (a bus's cameras, decoders of one depot, files of one channel) still differ by
// their ends. Item views that show names take it as their text elide mode.
constexpr Qt::TextElideMode kNameCut = Qt::ElideMiddle;

// The name as it fits in `room` pixels: whole, or cut as kNameCut says.
QString name(const QFontMetrics& metrics, const QString& text, int room);
QString name(const QFontMetricsF& metrics, const QString& text, qreal room);

}  // namespace elidedtext
