// The time panel: one range strip per window, and drag, click-to-seek and wheel zoom over it.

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
#include "client/widgets/ElidedText.h"

namespace {

// Turns mouse input over a ruler and its row strips into panning, zooming and seek signals, and
// paints each row's time ranges at the pixels the ruler gives. The panel and its strips share one
// CTimeAxle, so a pan or zoom there shifts the bars as soon as the strips are repainted. An event
// filter on the ruler and on each strip gathers the input, so positions arrive in the watched
// widget's own pixels. Rows are addressed by index, and the setters that take one ignore an index
// outside the list.
const QColor kHighlightColour(255, 235, 156);

}  // namespace

CTimePanelItem::CTimePanelItem(CTimeAxle* ruler, int row, QWidget* parent)
    : QFrame(parent), m_ruler(ruler), m_row(row) {
    setFixedHeight(kHeight);
}

void CTimePanelItem::addTime(const QDateTime& begin, const QDateTime& end) {
    m_records.append({begin, end});
}

void CTimePanelItem::addHighlight(const QDateTime& begin, const QDateTime& end) {
    m_highlights.append({begin, end});
}

// Unlike the range setters, this repaints at once, so the position line follows each report
// without help from the caller.
void CTimePanelItem::setCurrentTime(const QDateTime& time) {
    m_current = time;
    update();
}

void CTimePanelItem::clearHighlight() {
    m_highlights.clear();
}

void CTimePanelItem::clear() {
    m_current = QDateTime();
    m_records.clear();
    m_highlights.clear();
}

QDateTime CTimePanelItem::drawnEnd(const QDateTime& begin, const QDateTime& end) {
    if (!end.isValid() || end.time() != QTime(0, 0)) {
        return end;
    }
    // A range from Monday 22:00 to Tuesday 00:00 is drawn to Monday 23:59:59. When begin is
    // invalid or on the end's own day, the end's day is used instead.
    const QDate day = begin.isValid() && begin.date() < end.date() ? begin.date() : end.date();
    return QDateTime(day, QTime(23, 59, 59));
}

void CTimePanelItem::fillRanges(QPainter& painter, const QList<TimeRange>& ranges,
                                const QColor& colour) {
    for (const TimeRange& range : ranges) {
        // A range without a valid begin or end, or of no length, has nothing to show.
        if (!range.first.isValid() || !range.second.isValid() || range.second <= range.first) {
            continue;
        }
        // Only the drawn end is adjusted; the check above compares the stored times. Both corners
        // belong to the QRect, so a range shorter than a pixel still paints one column, and a
        // strip 24 high is filled from row 1 to row 22.
        const int from = m_ruler->timeToX(range.first);
        const int to = m_ruler->timeToX(drawnEnd(range.first, range.second));
        painter.fillRect(QRect(QPoint(from, 1), QPoint(to, height() - 2)).normalized(), colour);
    }
}

void CTimePanelItem::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Half opacity lets the record bars show through the highlights painted after them. Full
    // opacity returns before the position line, which goes last so that no bar tints it.
    painter.setOpacity(0.5);
    fillRanges(painter, m_records, Qt::red);
    fillRanges(painter, m_highlights, kHighlightColour);
    painter.setOpacity(1.0);
    painter.setPen(m_lineColour);
    // With no current time set, timeToX takes the invalid value as 00:00:00 of the centre time's
    // day, so the line stands there.
    const int x = m_ruler->timeToX(m_current);
    painter.drawLine(x, 0, x, height());
}

CTimePanel::CTimePanel(QWidget* parent)
    : QFrame(parent), m_ruler(new CTimeAxle(this)), m_tree(new QTreeWidget(this)) {
    // The ruler is filtered too, so dragging and wheeling work on it as they do on the strips.
    m_ruler->installEventFilter(this);
    m_tree->setObjectName(QStringLiteral("TimeLinePanel"));
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIndentation(0);
    m_tree->setHeaderHidden(true);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setColumnCount(2);
    m_tree->setColumnWidth(0, 71);
    m_tree->setTextElideMode(elidedtext::kNameCut);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentChuanged(current); });
    // The rows must exist before setCurrentRow, which does nothing for a missing item.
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
    const int row = m_rows.size();
    // Only a null title gets the numbered default, counted from 1; an empty but non-null title is
    // kept as given.
    const QString text =
        title.isNull() ? QStringLiteral("%1 %2")
                             .arg(CInitLanguage::instance()->getString(QStringLiteral("Window")))
                             .arg(row + 1)
                       : title;
    auto* item = new QTreeWidgetItem(m_tree);
    item->setText(0, text);
    item->setTextAlignment(0, Qt::AlignCenter);
    auto* strip = new CTimePanelItem(m_ruler, row);
    strip->setObjectName(text);
    // Without tracking, moves would arrive only while a button is held, and the hover time would
    // stand still.
    strip->setMouseTracking(true);
    strip->installEventFilter(this);
    // The tree takes ownership of the strip here, so m_rows holds plain pointers. Tree item, strip
    // and title share one index, and a change to the order of one must be made in all three.
    m_tree->setItemWidget(item, 1, strip);
    m_rows.append(strip);
    m_titles.append(text);
}

void CTimePanel::setDate(const QDate& date) {
    m_ruler->setDate(date);
}

void CTimePanel::setRowText(int row, const QString& text) {
    if (row < 0 || row >= m_titles.size()) {
        return;
    }
    QTreeWidgetItem* item = m_tree->topLevelItem(row);
    if (!item) {
        return;
    }
    // The text is joined to the stored title, not to what the item shows, so repeated calls
    // replace the addition and an empty text restores the title.
    item->setText(
        0, text.isEmpty() ? m_titles[row] : QStringLiteral("%1 %2").arg(m_titles[row], text));
}

int CTimePanel::currentRow() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? m_tree->indexOfTopLevelItem(item) : -1;
}

QDateTime CTimePanel::timeAt(int x) const {
    return m_ruler->xToTime(x);
}

// An index outside the list clears all rows; the overload without arguments relies on this by
// passing -1.
void CTimePanel::clear(int row) {
    if (validRow(row)) {
        m_rows[row]->clear();
        m_rows[row]->update();
        return;
    }
    for (CTimePanelItem* strip : m_rows) {
        strip->clear();
        strip->update();
    }
}

void CTimePanel::clear() {
    clear(-1);
}

void CTimePanel::addTime(int row, QDateTime begin, QDateTime end) {
    if (validRow(row)) {
        m_rows[row]->addTime(begin, end);
    }
}

void CTimePanel::addHighlight(int row, QDateTime begin, QDateTime end) {
    if (validRow(row)) {
        m_rows[row]->addHighlight(begin, end);
    }
}

void CTimePanel::clearHighlight(int row) {
    if (validRow(row)) {
        m_rows[row]->clearHighlight();
    }
}

void CTimePanel::setCurrentTime(int row, QDateTime time) {
    if (validRow(row)) {
        m_rows[row]->setCurrentTime(time);
    }
}

void CTimePanel::setCurrentRow(int row) {
    if (QTreeWidgetItem* item = m_tree->topLevelItem(row)) {
        m_tree->setCurrentItem(item);
    }
}

void CTimePanel::onCurrentChuanged(QTreeWidgetItem* item) {
    emit currentRowChanged(m_tree->indexOfTopLevelItem(item), true);
}

bool CTimePanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The step is measured from the previous move, not from the press, because pan adds
            // each step to the ruler's offset.
            const int d = mouse->pos().x() - m_lastPos.x();
            m_dragDistance += d;
            m_lastPos = mouse->pos();
            m_hoverPos = mouse->pos();
            // The left button must be the only one held; a move with a second button down does not
            // pan.
            if (mouse->buttons() == Qt::LeftButton) {
                m_ruler->pan(d);
                repaintRows();
            }
            // Read after the pan, so the text matches the shifted scale.
            m_hoverText = timeAt(m_hoverPos.x()).toString(QStringLiteral("hh:mm:ss"));
            update();
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_lastPos = mouse->pos();
            m_hoverPos = mouse->pos();
            // Moves without a button also add to the sum, so it has to restart at each press.
            m_dragDistance = 0;
            break;
        }
        case QEvent::MouseButtonRelease: {
            // The cast is null for the ruler, so a click there never seeks. Steps are summed with
            // their sign: a press at 100 released at 104 gives 4 and seeks, while 105 gives 5 and
            // does not.
            auto* strip = qobject_cast<CTimePanelItem*>(watched);
            if (strip && std::fabs(m_dragDistance) < kClickSlop) {
                // The seek goes to where the button came up, also when no move came before it.
                const int x = static_cast<QMouseEvent*>(event)->pos().x();
                emit currentTimeChanged(strip->row(), timeAt(x));
            }
            break;
        }
        case QEvent::Wheel: {
            // Forward (away from the operator) zooms in, backward zooms out.
            auto* wheel = static_cast<QWheelEvent*>(event);
            const int delta = wheel->angleDelta().y();
            // A wheel event with no vertical part, such as a sideways scroll, leaves the zoom
            // alone.
            if (delta > 0) {
                m_ruler->zoomIn(wheel);
            } else if (delta < 0) {
                m_ruler->zoomOut(wheel);
            }
            repaintRows();
            update();
            break;
        }
        default:
            break;
    }
    // The base filter returns false, so the watched widget still receives the event.
    return QFrame::eventFilter(watched, event);
}

void CTimePanel::repaintRows() {
    for (CTimePanelItem* strip : m_rows) {
        strip->update();
    }
}

void CTimePanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_ruler->setGeometry(kTitleWidth, 0, width() - kTitleWidth, kRulerHeight);
    m_tree->setGeometry(0, kRulerHeight, width(), height() - kRulerHeight);
}

void CTimePanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(1, 1, width(), kRulerHeight), skinColor(SkinRoleCtrlBack));
    painter.setPen(Qt::gray);
    painter.drawLine(0, kRulerHeight, width(), kRulerHeight);
    if (!m_hovering) {
        return;
    }
    painter.setPen(QPen(Qt::white, 1, Qt::DashDotLine));
    // The hover position is in the watched widget's pixels; adding kTitleWidth, where resizeEvent
    // starts the ruler, turns it into the panel's.
    painter.drawText(m_hoverPos.x() + 2 + kTitleWidth, kRulerHeight, m_hoverText);
    const int x = m_hoverPos.x() + kTitleWidth;
    painter.drawLine(x, kRulerHeight, x, height());
}

// Qt sends the panel no leave event when the pointer passes onto a child, so the flag holds over
// the ruler and rows.
void CTimePanel::enterEvent(QEvent* event) {
    m_hovering = true;
    QFrame::enterEvent(event);
}

void CTimePanel::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QFrame::leaveEvent(event);
}
