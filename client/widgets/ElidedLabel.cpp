// The eliding one-line label: its text cut to its width, the whole text as its tool tip.

#include "client/widgets/ElidedLabel.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "client/foundation/PlainToolTip.h"

namespace {
// The least width shows this many average characters.
constexpr int kLeastCharacters = 4;
}  // namespace

CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

int CElidedLabel::room() const {
    return qMax(contentsRect().width() - 2 * margin() - 2 * qMax(indent(), 0), 0);
}

QString CElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, room());
}

QSize CElidedLabel::minimumSizeHint() const {
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    const int least = fontMetrics().averageCharWidth() * kLeastCharacters + m.left() + m.right() +
                      2 * margin() + 2 * qMax(indent(), 0);
    return QSize(qMin(least, whole.width()), whole.height());
}

bool CElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // The whole text, only when it is cut.
        const QString shown = shownText();
        if (shown != text()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(text()),
                               this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QLabel::event(event);
}

void CElidedLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // the frame and the style sheet's box
    QPainter painter(this);
    const int inset = margin() + qMax(indent(), 0);
    const QRect box = contentsRect().adjusted(inset, inset, -inset, -inset);
    style()->drawItemText(&painter, box, static_cast<int>(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}
