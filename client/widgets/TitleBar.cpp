// The title bars: window dragging, maximise and restore, the dialog's and the logo title's parts.

#include "client/widgets/TitleBar.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include "client/foundation/PlainToolTip.h"
#include "client/widgets/WidgetResources.h"
#include "client/widgets/WindowDragFilter.h"

namespace {
const char kIconMinimum[] = ":/release/skin/Rovana/icon/minimum.png";
const char kIconMaximum[] = ":/release/skin/Rovana/icon/maximum.png";
const char kIconNormal[] = ":/release/skin/Rovana/icon/normal.png";
const char kIconClose[] = ":/release/skin/Rovana/icon/close.png";
const char kLogo[] = ":/release/skin/Rovana/icon/logos.png";
// A dialog title's room: from this far in at the left to this far before the first button.
constexpr int kTitleLeft = 6;
constexpr int kTitleGap = 4;

// The parent owns the button; the object name lets a style sheet address it.
QToolButton* makeSysButton(QWidget* parent, const char* objectName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAutoRaise(true);
    return button;
}
}  // namespace

// The buttons get their size and pictures only in setSkinPath; here they are just made and
// connected.
CTitleBar::CTitleBar(QWidget* window)
    : QFrame(window),
      m_window(window),
      m_minButton(makeSysButton(this, "SysMin")),
      m_maxButton(makeSysButton(this, "SysMax")),
      m_closeButton(makeSysButton(this, "SysClose")) {
    ensureWidgetResources();
    connect(m_minButton, &QToolButton::clicked, this, &CTitleBar::onMinimal);
    // onMaxNormal has two overloads, so the one that takes the button's checked state must be
    // picked explicitly.
    connect(m_maxButton, &QToolButton::clicked, this, qOverload<bool>(&CTitleBar::onMaxNormal));
    connect(m_closeButton, &QToolButton::clicked, this, &CTitleBar::onClose);
    // The left button drags the window unless the bar is locked; a maximised window is restored
    // first, and the linked bar's window follows.
    auto* drag = new CWindowDragFilter(this, window, [this](const QMouseEvent& press) {
        return !m_locked && press.button() == Qt::LeftButton;
    });
    connect(drag, &CWindowDragFilter::aboutToMove, this, [this] {
        if (m_maximised)
            onMaxNormal(true);
    });
    connect(drag, &CWindowDragFilter::moved, this, [this] {
        if (m_window && m_linkedBar) {
            // QRect::right() is the last pixel inside, so one more sets the linked window flush
            // against this one: a window at x 100 and 300 wide ends at 399, and the linked one
            // goes to 400.
            const QRect g = m_window->geometry();
            m_linkedBar->moveWindow(g.right() + 1, g.top());
        }
    });
}

// The path is not used: the pictures always come from the compiled-in resources.
void CTitleBar::setSkinPath(const QString&) {
    setObjectName(QStringLiteral("DlgTitleBar"));
    const struct {
        QToolButton* button;
        const char* icon;
    } buttons[] = {
        {m_minButton, kIconMinimum}, {m_maxButton, kIconMaximum}, {m_closeButton, kIconClose}};
    for (const auto& b : buttons) {
        b.button->setFixedSize(m_buttonSize);
        b.button->setIcon(QIcon(QLatin1String(b.icon)));
    }
    // Without this, the setChecked call in CDialogTitle::onMaxNormal would have no effect.
    m_maxButton->setCheckable(true);
}

// The signal goes out last, so a receiver such as CDialogTitle::updateTitleTip already reads the
// new title.
void CTitleBar::setTitle(const QString& title) {
    m_title = title;
    if (m_window)
        m_window->setWindowTitle(title);
    update();
    emit titleChanged(title);
}

void CTitleBar::setTitleColor(const QColor& color) {
    m_titleColor = color;
    update();
}

void CTitleBar::setTitleAlignment(Qt::Alignment alignment) {
    m_titleAlignment = alignment;
}

// Locking also stops dragging and the double click, which test m_locked themselves.
void CTitleBar::setLocked(bool locked) {
    m_locked = locked;
    m_minButton->setVisible(!locked);
}

void CTitleBar::setLinkedTitleBar(CTitleBar* bar) {
    m_linkedBar = bar;
}

void CTitleBar::moveWindow(int x, int y) {
    if (m_window)
        m_window->move(x, y);
}

void CTitleBar::onMaxNormal() {
    onMaxNormal(false);
}

// A window whose maximise button is hidden is not maximised by a double click either.
void CTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_locked && event->button() == Qt::LeftButton && m_maxButton->isVisibleTo(this))
        onMaxNormal(!m_maximised);
}

// Places the buttons from the right edge inwards, all with the close button's size: in a bar 400
// wide with 20-pixel buttons they stand at 380, 360 and 340. A hidden button keeps its place.
void CTitleBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const QSize size = m_closeButton->size();
    const int y = (height() - size.height()) / 2;
    int x = width();
    for (QToolButton* button : {m_closeButton, m_maxButton, m_minButton}) {
        x -= size.width();
        button->move(x, y);
    }
}

CDialogTitle::CDialogTitle(QWidget* window) : CTitleBar(window) {
    minimumButton()->hide();
    connect(this, &CTitleBar::titleChanged, this, &CDialogTitle::updateTitleTip);
}

void CDialogTitle::setTitleDrawn(bool drawn) {
    m_titleDrawn = drawn;
    updateTitleTip();
    update();
}

// The room ends before the leftmost visible button. In a bar 400 wide with 20-pixel buttons and
// the minimise button hidden, that button is at 360, so the room starts at 6 and is 350 wide. With
// too little space the width is 0, never negative.
QRect CDialogTitle::titleRect() const {
    int right = width();
    for (QToolButton* button : {closeButton(), maximumButton(), minimumButton()}) {
        // Asks whether the button would show along with the bar, so the answer is right even
        // before the window is shown.
        if (button->isVisibleTo(this)) {
            right = qMin(right, button->x());
        }
    }
    return QRect(kTitleLeft, 0, qMax(0, right - kTitleLeft - kTitleGap), height());
}

void CDialogTitle::paintEvent(QPaintEvent* event) {
    CTitleBar::paintEvent(event);
    if (!m_titleDrawn || title().isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setPen(titleColor());
    const QRect room = titleRect();
    painter.drawText(room, int(titleAlignment()),
                     fontMetrics().elidedText(title(), Qt::ElideRight, room.width()));
}

void CDialogTitle::resizeEvent(QResizeEvent* event) {
    // The base class must place the buttons first, as titleRect reads their positions.
    CTitleBar::resizeEvent(event);
    updateTitleTip();
}

// The whole title as the tip while the drawn one is cut short; no tip otherwise.
void CDialogTitle::updateTitleTip() {
    // Measures with the same font and room as paintEvent, so the tip appears just when the drawn
    // title is cut.
    const bool cut = m_titleDrawn && fontMetrics().horizontalAdvance(title()) > titleRect().width();
    setToolTip(cut ? plainToolTip(title()) : QString());
}

void CDialogTitle::setSkinPath(const QString& skinFolder) {
    m_skinFolder = skinFolder;
    CTitleBar::setSkinPath(skinFolder);
}

void CDialogTitle::onMinimal() {
    if (window())
        window()->showMinimized();
}

// Ignores its argument and toggles on m_maximised, so callers must check the state first, as the
// drag handler does. The window is sized by hand to the screen's available area, which leaves out
// such things as a task bar; the geometry saved before that is what restoring goes back to.
void CDialogTitle::onMaxNormal(bool) {
    QWidget* w = window();
    if (w && m_maximised) {
        w->setGeometry(m_normalGeometry);
        maximumButton()->setIcon(QIcon(QLatin1String(kIconMaximum)));
    } else if (w) {
        m_normalGeometry = w->geometry();
        QScreen* screen = w->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        w->setGeometry(screen->availableGeometry());
        maximumButton()->setIcon(QIcon(QLatin1String(kIconNormal)));
    }
    m_maximised = !m_maximised;
    // A double click or a drag gets here without a click on the button, so its checked state is
    // set to match.
    maximumButton()->setChecked(m_maximised);
}

// The window is only hidden, not destroyed; the signal follows once it is out of sight.
void CDialogTitle::onClose() {
    if (window())
        window()->hide();
    emit closed();
}

CLogoTitle::CLogoTitle(QWidget* window)
    : CDialogTitle(window), m_logo(new QLabel(this)), m_caption(new QLabel(this)) {
    setTitleDrawn(false);  // the logo and its caption stand where a title would
    m_logo->setFixedSize(175, 56);
    m_logo->setPixmap(QPixmap(QLatin1String(kLogo)));
    m_caption->setFixedHeight(20);
    // Markup in a caption shows as typed instead of being rendered.
    m_caption->setTextFormat(Qt::PlainText);
}

void CLogoTitle::setLogoText(const QString& text) {
    // The whole text is kept apart from the label, whose own text may be cut, so that a wider bar
    // can show it in full again.
    m_captionText = text;
    fitCaption();
}

// The caption as wide as its text, up to the room left of the buttons; cut short there, with the
// whole text as its tip.
void CLogoTitle::fitCaption() {
    const QFontMetrics metrics = m_caption->fontMetrics();
    // With a text 120 wide, 122 is wanted; if the room is 100, the label becomes 100 wide and the
    // text is cut to 98, which keeps the same two spare pixels.
    const int room = qMax(0, titleRect().right() + 1 - m_caption->x());
    const int wanted = metrics.horizontalAdvance(m_captionText) + 2;
    const bool cut = wanted > room;
    m_caption->setFixedWidth(cut ? room : wanted);
    m_caption->setText(cut ? metrics.elidedText(m_captionText, Qt::ElideRight, room - 2)
                           : m_captionText);
    m_caption->setToolTip(cut ? plainToolTip(m_captionText) : QString());
}

void CLogoTitle::setSkinPath(const QString& skinFolder) {
    CDialogTitle::setSkinPath(skinFolder);
}

// The caption must be moved and the buttons placed before fitCaption, which measures from the one
// to the other. At height 60 the logo's top is 2 and the caption stands at x 187, y 30, level with
// the logo's middle.
void CLogoTitle::resizeEvent(QResizeEvent* event) {
    const int h = m_logo->height();
    const int top = (height() - h) / 2;
    m_logo->move(2, top);
    m_caption->move(2 + m_logo->width() + 10, top + h / 2);
    CDialogTitle::resizeEvent(event);
    fitCaption();
}

#include "moc_TitleBar.cpp"
