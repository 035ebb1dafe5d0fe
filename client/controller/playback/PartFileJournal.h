#pragma once
// CPartFileJournal: the list of the part files a run's downloads started, so that the part
// files a run could not remove (it was killed, or the machine went down) go at the next start.

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// One run's journal of the part files its downloads write, in a folder of its own in the
// per-user folder: "parts-<unique>.list" (one path a line, written through the one writer before
// the download's start may create the file) and "parts-<unique>.lock", a lock held while the run
// lives. Made when the download queue is: it first removes the part files listed by journals
// whose runs have ended (their locks are free, or were cut short by a crash while their runs
// wrote them; a run that still lives, in another process, keeps its files), then those journals
// and their locks (a run killed before its first download left only its lock). Only paths this
// client's queue made are ever listed and removed, and only those that end in the part suffix;
// nothing is removed by a pattern.
//
// Threads: add() from any thread (a download's start runs on a worker), the rest on the GUI
// thread; the journal is shared with the start jobs, which may outlive the queue.
class CPartFileJournal {
public:
    // `folder`: where the journals are kept (created when missing).
    explicit CPartFileJournal(const QString& folder);
    ~CPartFileJournal();
    CPartFileJournal(const CPartFileJournal&) = delete;
    CPartFileJournal& operator=(const CPartFileJournal&) = delete;

    // Lists the part file before its download starts; false (logged) when the journal could not
    // be written: the download still runs, and a part file left by a crash then stays.
    bool add(const QString& partFile);
    // The run ends with its part files removed: its journal goes and its lock is freed; nothing
    // is listed any more. A journal destroyed without it keeps its list for the next start.
    void close();

    // The part files the journals of ended runs in the folder listed that were still there, now
    // removed (for the log and tests).
    QStringList removedAtStart() const { return m_removedAtStart; }

    static constexpr char kPartSuffix[] = ".part";

private:
    QStringList removeLeftovers();

    QString m_folder;
    QString m_listFile;
    std::unique_ptr<QLockFile> m_lock;
    std::mutex m_mutex;
    QStringList m_listed;   // under m_mutex
    bool m_closed = false;  // under m_mutex
    QStringList m_removedAtStart;
};
