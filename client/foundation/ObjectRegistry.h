#pragma once
// Named objects through which the pages find each other without holding pointers.

#include <QObject>
#include <QString>

#include <functional>

// The process-wide registry of named objects, through which pages find each other without
// holding pointers (the video walls: "DisplayBox", "MonitorWnd", ...). Entries are
// never removed. GUI thread.

// Stores the pair, replacing an older object of that name; nothing for an empty name or a null
// object.
void registerObject(const QString& name, QObject* object);
// The object of that name, or null.
QObject* findObject(const QString& name);
// Forgets every entry (tests start each case with an empty registry).
void clearObjects();

// The requests that code below the pages (the controller) sends to a registered video wall it
// cannot include. A wall connects them to its own functions with member pointers and answers
// those addressed to itself (the object that findObject() gave); a request no wall answers
// leaves its answer as it was. Sent and answered on the GUI thread, directly.
class CRegistrySignals : public QObject {
    Q_OBJECT

public:
    static CRegistrySignals* instance();

    // Answers, for as long as `wall` lives, the window-handle and window-message requests
    // addressed to it: handle(index) gives the render window at that index (null: none),
    // message(window, text) draws the text over that window.
    static void answerWindowRequests(
        QObject* wall, std::function<void*(int index)> handle,
        std::function<void(void* window, const QString& text)> message);

signals:
    // The render window at that index of the wall, written to *window.
    void windowHandleWanted(QObject* wall, int index, void** window);
    // Draws the text over that window of the wall (empty clears it).
    void windowMessageWanted(QObject* wall, void* window, const QString& text);
    // Shows that many windows on the wall's current page.
    void windowCountWanted(QObject* wall, int count);
    // A window record's message for its window, shown by the live page's display box.
    void windowNotice(void* window, const QString& text);
};
