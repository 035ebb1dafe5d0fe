#pragma once
// The client's application object: the single-instance handshake at construction (tell a
// running instance, then listen for later starts) and the splash screen, which is created and
// finished but never shown. GUI thread.

#include <QApplication>
#include <QSplashScreen>
#include <QStringList>

class CSingleInstance;

class CSplashScreen : public QSplashScreen {
    Q_OBJECT

public:
    explicit CSplashScreen(QWidget* parent = nullptr);

protected:
    void drawContents(QPainter* painter) override;
};

class CMyApplication : public QApplication {
    Q_OBJECT

public:
    // serverPath: the single-instance socket (CSingleInstance::defaultServerPath() when empty).
    CMyApplication(int& argc, char** argv, const QString& serverPath = QString());
    ~CMyApplication() override;

    // Whether the handshake reached a running instance.
    bool reachedRunningInstance() const { return m_reached; }
    CSingleInstance* singleInstance() const { return m_instance; }
    void finishSplash(QWidget* mainWindow);
    // Stops listening for later starts (before a restart launches the next process).
    void closeLocalServer();

signals:
    void resetApp(QString word);

private:
    CSingleInstance* m_instance;
    CSplashScreen* m_splash;
    bool m_reached = false;
};
