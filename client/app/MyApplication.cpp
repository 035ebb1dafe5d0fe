// The application object's single-instance handshake at start, and the splash it never shows.

#include "client/app/MyApplication.h"

#include "client/app/SingleInstance.h"

CSplashScreen::CSplashScreen(QWidget* parent) : QSplashScreen(QPixmap(), Qt::WindowFlags()) {
    if (parent) {
        // The one-argument setParent() would clear the window flags and embed the splash in its
        // parent; passing them keeps it a window.
        setParent(parent, windowFlags());
    }
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

void CSplashScreen::drawContents(QPainter* painter) {
    QSplashScreen::drawContents(painter);
}

CMyApplication::CMyApplication(int& argc, char** argv, const QString& serverPath)
    : QApplication(argc, argv) {
    setApplicationName(QLatin1String(kSingleInstanceName));
    m_instance = new CSingleInstance(
        serverPath.isEmpty() ? CSingleInstance::defaultServerPath() : serverPath, this);
    connect(m_instance, &CSingleInstance::resetApp, this, &CMyApplication::resetApp);
    // Blocks until the handshake ends. Arguments "-Auto x" send "x" once; a plain start sends one
    // empty text.
    m_reached = m_instance->announceOrListen(singleInstanceWrites(arguments()));
    m_splash = new CSplashScreen;
}

CMyApplication::~CMyApplication() {
    // The splash has no parent to delete it, and as a widget it must go before the QApplication
    // base does.
    delete m_splash;
}

void CMyApplication::finishSplash(QWidget* mainWindow) {
    m_splash->finish(mainWindow);
}

void CMyApplication::closeLocalServer() {
    // Does nothing in a start that reached a running instance, as that one never listened.
    m_instance->close();
}
