// The tool-button extras (popup binding, state pictures) and the two buttons that forward to them.

#include "client/widgets/MyToolButton.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>

namespace {
QPixmap loadPart(const QString& file, const QRect& part) {
    if (file.isEmpty())
        return QPixmap();
    return QPixmap(file).copy(part);
}
}  // namespace

void ToolButtonExtras::bindPopup(QWidget* widget, bool unbindPrevious) {
    if (unbindPrevious && m_popup)
        QObject::disconnect(m_button, &QToolButton::clicked, m_popup, &QWidget::setVisible);
    m_popup = widget;
    if (widget)
        QObject::connect(m_button, &QToolButton::clicked, widget, &QWidget::setVisible);
}

void ToolButtonExtras::loadPictures(const QString& normal, const QString& pressed,
                                    const QString& hover, const QString& disabled,
                                    const QRect& part) {
    const QPixmap normalPicture = loadPart(normal, part);
    if (normalPicture.isNull())
        return;
    m_normal = normalPicture;
    m_background = QBrush(m_normal);
    const struct {
        const QString& file;
        QPixmap& picture;
    } others[] = {{hover, m_hover}, {pressed, m_pressed}, {disabled, m_disabled}};
    for (const auto& other : others) {
        const QPixmap picture = loadPart(other.file, part);
        if (!picture.isNull())
            other.picture = picture;
    }
    m_pictureMode = true;
    m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_button->setMask(m_normal.mask());
}

void ToolButtonExtras::useBackground(const QPixmap& picture) {
    if (!picture.isNull())
        m_background = QBrush(picture);
}

void ToolButtonExtras::afterEvent(const QEvent* event) {
    if (!m_pictureMode)
        return;
    const bool checked = m_button->isChecked();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            useBackground(m_pressed);
            break;
        case QEvent::MouseButtonRelease:
            if (!checked)
                useBackground(m_normal);
            break;
        case QEvent::Enter:
            useBackground(m_hover);
            break;
        case QEvent::Leave:
            useBackground(checked ? m_pressed : m_normal);
            break;
        default:
            return;
    }
    m_button->update();
}

void ToolButtonExtras::checkStateSet() {
    const bool checked = m_button->isChecked();
    if (m_popup)
        m_popup->setVisible(checked);
    if (m_pictureMode)
        useBackground(checked ? m_pressed : m_normal);
}

bool ToolButtonExtras::paint() {
    if (!m_button->isEnabled())
        useBackground(m_disabled);
    if (!m_pictureMode)
        return false;
    QPainter painter(m_button);
    painter.fillRect(m_button->rect(), m_background);
    const QMargins margins = m_button->contentsMargins();
    painter.translate(margins.left(), margins.top());
    const QString text = m_button->text();
    const QSize icon = m_button->iconSize();
    const QFontMetrics metrics = m_button->fontMetrics();
    switch (m_button->toolButtonStyle()) {
        case Qt::ToolButtonTextBesideIcon:
            painter.drawText(
                QRect(icon.width() + 10, 0, metrics.horizontalAdvance(text), m_button->height()),
                Qt::AlignLeft | Qt::AlignVCenter, text);
            break;
        case Qt::ToolButtonTextUnderIcon:
            painter.drawText(
                QRect(0, icon.height() + 10, metrics.height(), metrics.horizontalAdvance(text)),
                Qt::AlignTop | Qt::AlignHCenter, text);
            break;
        default:
            break;
    }
    return true;
}

CMyToolButton::CMyToolButton(const QString& text, QWidget* parent) : QToolButton(parent) {
    setText(text);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CMyToolButton::setPixmaps(const QString& normal, const QString& pressed, const QString& hover,
                               const QString& disabled, const QRect& part) {
    m_extras.loadPictures(normal, pressed, hover, disabled, part);
}

bool CMyToolButton::event(QEvent* event) {
    // The base handling may delete the button (a deferred delete, or a slot of its press).
    const QPointer<CMyToolButton> alive(this);
    const bool handled = QToolButton::event(event);
    if (alive)
        m_extras.afterEvent(event);
    return handled;
}

void CMyToolButton::paintEvent(QPaintEvent* event) {
    if (!m_extras.paint())
        QToolButton::paintEvent(event);
}

void CMyToolButton::checkStateSet() {
    QToolButton::checkStateSet();
    m_extras.checkStateSet();
}

CBitmapButton::CBitmapButton(const QString& text, QWidget* parent) : QToolButton(parent) {
    setText(text);
}

void CBitmapButton::setPixmaps(const QString& normal, const QString& pressed, const QString& hover,
                               const QString& disabled, const QRect& part) {
    m_extras.loadPictures(normal, pressed, hover, disabled, part);
}

bool CBitmapButton::event(QEvent* event) {
    // The base handling may delete the button (a deferred delete, or a slot of its press).
    const QPointer<CBitmapButton> alive(this);
    const bool handled = QToolButton::event(event);
    if (alive)
        m_extras.afterEvent(event);
    return handled;
}

void CBitmapButton::paintEvent(QPaintEvent* event) {
    if (!m_extras.paint())
        QToolButton::paintEvent(event);
}

void CBitmapButton::checkStateSet() {
    QToolButton::checkStateSet();
    m_extras.checkStateSet();
}

#include "moc_MyToolButton.cpp"
