#pragma once
// Texts cut to their room: one rule for every name the client draws shorter than it is.

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace elidedtext {

// How a name too long for its room is cut: in the middle, marked "…", so that names alike at
// their start (a bus's cameras, decoders of one depot, files of one channel) still differ by
// their ends. Item views that show names take it as their text elide mode.
constexpr Qt::TextElideMode kNameCut = Qt::ElideMiddle;

// The name as it fits in `room` pixels: whole, or cut as kNameCut says.
QString name(const QFontMetrics& metrics, const QString& text, int room);
QString name(const QFontMetricsF& metrics, const QString& text, qreal room);

}  // namespace elidedtext

// Paints a view's rows as wide as the view shows them, so that a name running past the view's
// edge (a column or list as wide as its longest name) is cut with "…" inside the view, as the
// view's elide mode says, and not by the edge with no sign of it.
class CShownRowDelegate : public QStyledItemDelegate {
public:
    explicit CShownRowDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QAbstractItemView* m_view;
};
