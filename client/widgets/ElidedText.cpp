// Names cut in their middle to the room they are drawn in, and rows cut to the view's edge.

#include "client/widgets/ElidedText.h"

#include <QAbstractItemView>
#include <QtGlobal>

namespace elidedtext {

QString name(const QFontMetrics& metrics, const QString& text, int room) {
    return metrics.elidedText(text, kNameCut, qMax(room, 0));
}

QString name(const QFontMetricsF& metrics, const QString& text, qreal room) {
    return metrics.elidedText(text, kNameCut, qMax(room, 0.0));
}

}  // namespace elidedtext

CShownRowDelegate::CShownRowDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view) {}

void CShownRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem shown = option;
    shown.rect.setRight(qMin(shown.rect.right(), m_view->viewport()->rect().right()));
    QStyledItemDelegate::paint(painter, shown, index);
}
