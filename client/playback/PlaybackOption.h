#pragma once
// The playback page's search form and the left panel that holds it.

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QStringList>

#include <optional>

#include "client/controller/playback/RecordSearch.h"
#include "client/playback/PlaybackRules.h"
#include "ui_CPlaybackOption.h"

class CMyTabWidget;

// The playback page's search form: ticked channels in a filtered device tree (one, or up to
// four in multi-channel mode), the source, record type, day and time window, and the four
// actions: search record files, play by time, download by time, search the devices' track.
// It asks the controller for what the controller answers itself and hands the rest to the
// playback page through its signals. A search and the check before a download by time wait for
// the server off the GUI thread: while the record search works (also a page turn of the result
// list) the form shows a busy pointer with Search and Download by time off, and it signals
// searched / downloadByTime once the answer came. GUI thread.
class CPlaybackOption : public QFrame, public Ui::CPlaybackOption {
    Q_OBJECT
public:
    explicit CPlaybackOption(QWidget* parent = nullptr);

    // The ticked channels in ticking order, as indexes of the device model.
    QList<QModelIndex> selectedChannels();
    // The search span of the form: the day with the begin and the end time.
    QDateTime beginTime() const;
    QDateTime endTime() const;
    int sourceCode() const;
    int recordTypeCode() const;

signals:
    void multyPlay(bool on);
    void searched(QDate day, int source, int recordType, QStringList texts, bool found);
    void playByTime(QList<QModelIndex>& channels, QDateTime begin, QDateTime end, int source,
                    int recordType);
    void downloadByTime(QList<QModelIndex>& channels, QDateTime begin, QDateTime end, int source,
                        int recordType);

public slots:
    void onCmsServerStatus(int status);
    void onRecordTypeChanged(int index);
    void onSourceTypeChanged(int index);
    void OnMultyPlay(bool on);
    void onSearched();
    void onSearchedByTime();
    void onSearchPath();
    void onDownloadByTime();
    void onClickTree(const QModelIndex& index);

private:
    // Runs the checks of an action; false (with the refusal shown) when the action stops.
    bool checkAction(playbackrules::YearCheck year);
    void applyButtonRules();
    void untick(const QList<QPersistentModelIndex>& entries);
    void untickAll();
    void warn(const QString& key);
    void setTexts();
    QModelIndex sourceIndex(const QModelIndex& viewIndex) const;

    // The record search works or is answered: the buttons and pointer follow; an answer to
    // this form's own search or check goes on as its signal.
    void showWorking();
    void onSearchAnswered(CRecordSearch::SearchCall call, int result);

    // A search by file or download by time of this form awaiting its answer.
    struct PendingSearch {
        QDate day;
        int source = 0;
        int recordType = 0;
        QStringList texts;
    };
    struct PendingDownload {
        QPersistentModelIndex channel;  // follows a change of the device model meanwhile
        QDateTime begin;
        QDateTime end;
        int source = 0;
        int recordType = 0;
    };

    playbackrules::ChannelSelection m_selection;
    QList<QModelIndex> m_emitted;  // the list handed out by reference with the last signal
    std::optional<PendingSearch> m_pendingSearch;
    std::optional<PendingDownload> m_pendingDownload;
};

// The fixed-width frame on the playback page's left that holds the search form, the result
// list and the download list as pages of one tab widget, kept at the frame's size.
class CPlaybackLeftPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;

    explicit CPlaybackLeftPanel(QWidget* parent = nullptr);
    int addPage(const QString& title, QWidget* page);
    void setCurrentPage(int index);
    CMyTabWidget* tabWidget() const { return m_tabs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CMyTabWidget* m_tabs;
};
