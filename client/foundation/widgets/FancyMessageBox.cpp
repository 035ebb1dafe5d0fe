// The fading notice label: made on the GUI thread, reached from any thread, painted by itself.

#include "client/foundation/widgets/FancyMessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>

#include "client/foundation/GuiThread.h"

// Shows one notice at a time by feeding every text through slot_message(), which sizes the label,
// places it over a window and restarts the fade. showMessage() calls that slot directly on the GUI
// thread and through a queued signal from elsewhere. The animation then drives the opacity
// property, which forwards to the graphics effect, and hides the label when it ends. This pointer
// is the state threads share: instance() fills it, release() empties it.
std::atomic<FancyMessageBox*> FancyMessageBox::m_instance{nullptr};

namespace {

// Shared by slot_message(), which measures with it, and paintEvent(), which draws with it; if the
// two fonts differed, the text would no longer fit the computed width.
QFont noticeFont() {
    QFont font;
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

// The program's window the notice belongs to: the active one, else the largest shown.
QWidget* noticeOwner(const QWidget* notice) {
    if (QWidget* active = QApplication::activeWindow(); active && active != notice) {
        return active;
    }
    QWidget* largest = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == notice || !w->isVisible() || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip) {
            continue;
        }
        const auto area = [](const QWidget* x) { return x->width() * x->height(); };
        // The strict comparison keeps the first of two equally large windows. With nothing
        // eligible the result stays null, which placeByOwner() handles.
        if (!largest || area(w) > area(largest)) {
            largest = w;
        }
    }
    return largest;
}

}  // namespace

FancyMessageBox* FancyMessageBox::instance() {
    FancyMessageBox* box = m_instance.load();
    if (box == nullptr) {
        // A widget made on another thread would never open.
        Q_ASSERT_X(onGuiThread(), "FancyMessageBox::instance",
                   "the notice is created on the GUI thread, at start");
        box = new FancyMessageBox();
        m_instance.store(box);
    }
    return box;
}

void FancyMessageBox::release() {
    // Swapping in null first means a repeated call deletes null, which does nothing, and a later
    // instance() builds a new notice.
    delete m_instance.exchange(nullptr);
}

void FancyMessageBox::showMessage(const QString& text) {
    if (onGuiThread()) {
        instance()->slot_message(text);
        return;
    }
    if (FancyMessageBox* box = m_instance.load()) {
        emit box->signal_message(text);
        return;
    }
    // Not created at start: the GUI thread creates the notice and shows the text.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The queued call re-enters showMessage() on the application's thread, where the first
        // branch creates the notice. The text is captured by value because the caller's reference
        // may be gone by then. Without an application object the text is dropped.
        QMetaObject::invokeMethod(
            app, [text] { showMessage(text); }, Qt::QueuedConnection);
    }
}

FancyMessageBox::FancyMessageBox(QWidget* parent) : QLabel(parent) {
    init();
}

FancyMessageBox::FancyMessageBox(const QString& text, QWidget* parent) : QLabel(text, parent) {
    init();
}

void FancyMessageBox::init() {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(kHeight);

    // Must exist before the fade runs: opacity() and setOpacity() dereference it unchecked.
    m_opacityEffect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_opacityEffect);

    m_fadeAnimation = new QPropertyAnimation(this, "opacity", this);
    m_fadeAnimation->setDuration(kFadeMs);
    m_fadeAnimation->setKeyValueAt(0.0, 0.0);
    // With kFadeMs at 3000, full opacity is reached at 1200 ms and held until 2700 ms.
    m_fadeAnimation->setKeyValueAt(0.4, 1.0);
    m_fadeAnimation->setKeyValueAt(0.9, 1.0);
    m_fadeAnimation->setKeyValueAt(1.0, 0.0);
    connect(m_fadeAnimation, &QPropertyAnimation::finished, this, &FancyMessageBox::hide);

    connect(this, &FancyMessageBox::signal_message, this, &FancyMessageBox::slot_message);
}

qreal FancyMessageBox::opacity() const {
    return m_opacityEffect->opacity();
}

void FancyMessageBox::setOpacity(qreal opacity) {
    m_opacityEffect->setOpacity(opacity);
}

void FancyMessageBox::slot_message(const QString& text) {
    setText(text);
    const QFontMetrics metrics(noticeFont());
    // A text 200 pixels wide gives a 220 pixel label, 10 to spare on each side. Resizing comes
    // before placeByOwner(), which centres by the new width.
    resize(metrics.horizontalAdvance(text) + 20, kHeight);
    placeByOwner();
    startFade();
}

void FancyMessageBox::placeByOwner() {
    const QWidget* owner = noticeOwner(this);
    if (!owner) {
        return;
    }
    const QRect area = owner->frameGeometry();
    // For an owner at left 100, 1000 wide, a 300 wide notice starts at 450. The gap is a quarter
    // of the owner's height up to kOwnerBottomGap: 50 for a height of 200, 80 for 800.
    move(area.left() + (area.width() - width()) / 2,
         area.bottom() - qMin(area.height() / 4, kOwnerBottomGap) - height());
}

void FancyMessageBox::startFade() {
    if (m_fadeAnimation->state() == QAbstractAnimation::Running) {
        // start() has no effect on a running animation, so it is stopped first. Stopping midway
        // does not emit finished, so the label is not hidden.
        m_fadeAnimation->stop();
    }
    show();
    m_opacityEffect->setOpacity(0.0);
    m_fadeAnimation->start();
}

void FancyMessageBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(127, 127, 127));
    QLinearGradient gradient(0, 0, 0, height());
    // White text on a dark grey (at least 6.9:1 at the light top): the notice reads over any
    // skin.
    gradient.setColorAt(0, QColor(90, 90, 90));
    gradient.setColorAt(1, QColor(50, 50, 50));
    painter.setBrush(gradient);
    // The outline extends one pixel past the rectangle's right and bottom, so shrinking by one
    // keeps it inside the label.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(QColor(255, 255, 255));
    painter.setFont(noticeFont());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void FancyMessageBox::showEvent(QShowEvent*) {}
