#include "client/playback/TimePanel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cmath>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/Skin.h"
#include "client/playback/TimeAxle.h"

namespace {

const QColor kHighlightColour(255, 235, 156);

}  // namespace

CTimePanelItem::CTimePanelItem(CTimeAxle* ruler, int row, QWidget* parent)
    : QFrame(parent), ruler_(ruler), row_(row) {
    setFixedHeight(kHeight);
}

void CTimePanelItem::addTime(const QDateTime& begin, const QDateTime& end) {
    records_.append({begin, end});
}

void CTimePanelItem::addHighlight(const QDateTime& begin, const QDateTime& end) {
    highlights_.append({begin, end});
}

void CTimePanelItem::setCurrentTime(const QDateTime& time) {
    current_ = time;
    update();
}

void CTimePanelItem::clearHighlight() {
    highlights_.clear();
}

void CTimePanelItem::clear() {
    current_ = QDateTime();
    records_.clear();
    highlights_.clear();
}

QDateTime CTimePanelItem::drawnEnd(const QDateTime& begin, const QDateTime& end) {
    if (!end.isValid() || end.time() != QTime(0, 0)) {
        return end;
    }
    const QDate day = begin.isValid() && begin.date() < end.date() ? begin.date() : end.date();
    return QDateTime(day, QTime(23, 59, 59));
}

void CTimePanelItem::fillRanges(QPainter& painter, const QList<TimeRange>& ranges,
                                const QColor& colour) {
    for (const TimeRange& range : ranges) {
        const int from = ruler_->timeToX(range.first);
        const int to = ruler_->timeToX(drawnEnd(range.first, range.second));
        painter.fillRect(QRect(QPoint(from, 1), QPoint(to, height() - 2)).normalized(), colour);
    }
}

void CTimePanelItem::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setOpacity(0.5);
    fillRanges(painter, records_, Qt::red);
    fillRanges(painter, highlights_, kHighlightColour);
    painter.setOpacity(1.0);
    painter.setPen(lineColour_);
    const int x = ruler_->timeToX(current_);
    painter.drawLine(x, 0, x, height());
}

CTimePanel::CTimePanel(QWidget* parent)
    : QFrame(parent), ruler_(new CTimeAxle(this)), tree_(new QTreeWidget(this)) {
    ruler_->installEventFilter(this);
    tree_->setObjectName(QStringLiteral("TimeLinePanel"));
    tree_->setFocusPolicy(Qt::NoFocus);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setIndentation(0);
    tree_->setHeaderHidden(true);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnCount(2);
    tree_->setColumnWidth(0, 71);
    tree_->setTextElideMode(Qt::ElideMiddle);
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentChuanged(current); });
    addRows(4);
    setCurrentRow(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CTimePanel::addRows(int count) {
    for (int i = 0; i < count; ++i) {
        addRow(QString());
    }
}

void CTimePanel::addRow(const QString& title) {
    const int row = rows_.size();
    const QString text =
        title.isNull() ? QStringLiteral("%1 %2")
                             .arg(CInitLanguage::instance()->getString(QStringLiteral("Window")))
                             .arg(row + 1)
                       : title;
    auto* item = new QTreeWidgetItem(tree_);
    item->setText(0, text);
    item->setTextAlignment(0, Qt::AlignCenter);
    auto* strip = new CTimePanelItem(ruler_, row);
    strip->setObjectName(text);
    strip->setMouseTracking(true);
    strip->installEventFilter(this);
    tree_->setItemWidget(item, 1, strip);
    rows_.append(strip);
    titles_.append(text);
}

void CTimePanel::setDate(const QDate& date) {
    ruler_->setDate(date);
}

void CTimePanel::setRowText(int row, const QString& text) {
    if (row < 0 || row >= titles_.size()) {
        return;
    }
    QTreeWidgetItem* item = tree_->topLevelItem(row);
    if (!item) {
        return;
    }
    item->setText(0,
                  text.isEmpty() ? titles_[row] : QStringLiteral("%1 %2").arg(titles_[row], text));
}

int CTimePanel::currentRow() const {
    QTreeWidgetItem* item = tree_->currentItem();
    return item ? tree_->indexOfTopLevelItem(item) : -1;
}

QDateTime CTimePanel::timeAt(int x) const {
    return ruler_->xToTime(x);
}

void CTimePanel::clear(int row) {
    if (validRow(row)) {
        rows_[row]->clear();
        rows_[row]->update();
        return;
    }
    for (CTimePanelItem* strip : rows_) {
        strip->clear();
        strip->update();
    }
}

void CTimePanel::clear() {
    clear(-1);
}

void CTimePanel::addTime(int row, QDateTime begin, QDateTime end) {
    if (validRow(row)) {
        rows_[row]->addTime(begin, end);
    }
}

void CTimePanel::addHighlight(int row, QDateTime begin, QDateTime end) {
    if (validRow(row)) {
        rows_[row]->addHighlight(begin, end);
    }
}

void CTimePanel::clearHighlight(int row) {
    if (validRow(row)) {
        rows_[row]->clearHighlight();
    }
}

void CTimePanel::setCurrentTime(int row, QDateTime time) {
    if (validRow(row)) {
        rows_[row]->setCurrentTime(time);
    }
}

void CTimePanel::setCurrentRow(int row) {
    if (QTreeWidgetItem* item = tree_->topLevelItem(row)) {
        tree_->setCurrentItem(item);
    }
}

void CTimePanel::onCurrentChuanged(QTreeWidgetItem* item) {
    emit currentRowChanged(tree_->indexOfTopLevelItem(item), true);
}

bool CTimePanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int d = mouse->pos().x() - lastPos_.x();
            dragDistance_ += d;
            lastPos_ = mouse->pos();
            hoverPos_ = mouse->pos();
            if (mouse->buttons() == Qt::LeftButton) {
                ruler_->pan(d);
                repaintRows();
            }
            hoverText_ = timeAt(hoverPos_.x()).toString(QStringLiteral("hh:mm:ss"));
            update();
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            lastPos_ = mouse->pos();
            hoverPos_ = mouse->pos();
            dragDistance_ = 0;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* strip = qobject_cast<CTimePanelItem*>(watched);
            if (strip && std::fabs(dragDistance_) < kClickSlop) {
                // The seek goes to where the button came up, also when no move came before it.
                const int x = static_cast<QMouseEvent*>(event)->pos().x();
                emit currentTimeChanged(strip->row(), timeAt(x));
            }
            break;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->angleDelta().y() / 8 > 0) {
                ruler_->zoomOut(wheel);
            } else {
                ruler_->zoomIn(wheel);
            }
            repaintRows();
            update();
            break;
        }
        default:
            break;
    }
    return QFrame::eventFilter(watched, event);
}

void CTimePanel::repaintRows() {
    for (CTimePanelItem* strip : rows_) {
        strip->update();
    }
}

void CTimePanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    ruler_->setGeometry(kTitleWidth, 0, width() - kTitleWidth, kRulerHeight);
    tree_->setGeometry(0, kRulerHeight, width(), height() - kRulerHeight);
}

void CTimePanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(1, 1, width(), kRulerHeight), skinColor(SkinRoleCtrlBack));
    painter.setPen(Qt::gray);
    painter.drawLine(0, kRulerHeight, width(), kRulerHeight);
    if (!hovering_) {
        return;
    }
    painter.setPen(QPen(Qt::white, 1, Qt::DashDotLine));
    painter.drawText(hoverPos_.x() + 2 + kTitleWidth, kRulerHeight, hoverText_);
    const int x = hoverPos_.x() + kTitleWidth;
    painter.drawLine(x, kRulerHeight, x, height());
}

void CTimePanel::enterEvent(QEvent* event) {
    hovering_ = true;
    QFrame::enterEvent(event);
}

void CTimePanel::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QFrame::leaveEvent(event);
}
