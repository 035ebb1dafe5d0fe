// The main title bar's window buttons and multi-screen switch, and the logo that drags the window.

#include "client/shell/MainTitleBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/widgets/WindowDragFilter.h"

namespace {
const char kIconConvert[] = ":/release/skin/Rovana/icon/convert.png";
const char kIconMinimum[] = ":/release/skin/Rovana/icon/minimum.png";
const char kIconMaximum[] = ":/release/skin/Rovana/icon/maximum.png";
const char kIconNormal[] = ":/release/skin/Rovana/icon/normal.png";
const char kIconClose[] = ":/release/skin/Rovana/icon/close.png";
// The title bar's button size.
const QSize kButtonSize(23, 23);
}  // namespace

CMainTitleBar::CMainTitleBar(QWidget* window)
    : CTitleBar(window), m_convertButton(new QToolButton(this)) {
    m_convertButton->setObjectName(QStringLiteral("SysMin"));
    m_convertButton->setAutoRaise(true);
    connect(m_convertButton, &QToolButton::clicked, this, &CMainTitleBar::onConvert);
    setSkinPath(CInitLanguage::instance()->skinPath());
    m_maximised = false;
}

CMainTitleBar::~CMainTitleBar() = default;

void CMainTitleBar::setSkinPath(const QString&) {
    setObjectName(QStringLiteral("DlgTitleBar"));
    const struct {
        QToolButton* button;
        const char* icon;
    } buttons[] = {{m_convertButton, kIconConvert},
                   {minimumButton(), kIconMinimum},
                   {maximumButton(), kIconMaximum},
                   {closeButton(), kIconClose}};
    for (const auto& b : buttons) {
        b.button->setFixedSize(kButtonSize);
        b.button->setIcon(QIcon(QLatin1String(b.icon)));
    }
    maximumButton()->setCheckable(true);
    // Inside a host window the wall cannot take over the desktop.
    if (isEmbeddedBuild()) {
        m_convertButton->hide();
    }
}

void CMainTitleBar::setMinButtonEnabled(bool enabled) {
    minimumButton()->setEnabled(enabled);
}

void CMainTitleBar::setMaxButtonEnabled(bool enabled) {
    maximumButton()->setEnabled(enabled);
}

void CMainTitleBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const int y = (height() - kButtonSize.height()) / 2;
    int x = width();
    for (QToolButton* button : {closeButton(), maximumButton(), minimumButton(), m_convertButton}) {
        x -= kButtonSize.width();
        button->move(x, y);
    }
}

void CMainTitleBar::onMinimal() {
    if (QWidget* w = window()) {
        w->showMinimized();
    }
}

void CMainTitleBar::onMaxNormal(bool) {
    QWidget* w = window();
    if (w) {
        if (m_maximised) {
            w->setGeometry(m_normalGeometry);
            maximumButton()->setIcon(QIcon(QLatin1String(kIconMaximum)));
        } else {
            m_normalGeometry = w->geometry();
            QScreen* screen = QGuiApplication::screenAt(w->geometry().center());
            if (!screen) {
                screen = QGuiApplication::primaryScreen();
            }
            if (screen) {
                w->setGeometry(screen->availableGeometry());
            }
            maximumButton()->setIcon(QIcon(QLatin1String(kIconNormal)));
        }
    }
    m_maximised = !m_maximised;
    maximumButton()->setChecked(m_maximised);
}

// The desktop program closes all its windows (and so ends). Embedded, the main window is a child
// of the embedding window: only that window closes, which takes this interface's windows along
// and leaves the host's windows and its application alone.
void CMainTitleBar::onClose() {
    if (isEmbeddedBuild()) {
        window()->close();
        return;
    }
    QApplication::closeAllWindows();
}

void CMainTitleBar::onConvert() {
    emit sig_convert();
}

CMainLogo::CMainLogo(QWidget* window) : QLabel(nullptr) {
    new CWindowDragFilter(this, window);
}

CMainLogo::~CMainLogo() = default;
