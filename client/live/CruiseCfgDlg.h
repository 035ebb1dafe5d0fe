#pragma once
// The cruise dialog of one live window: lists the cruises of the window's camera and edits them
// point by point. Every edit goes to the SDK at once, off the GUI thread
// (CLiveVideo::startCruiseEdit), and reaches the controller's cruise document and the lists only
// when the SDK took it; while it runs the dialog shows a busy pointer, its lists and buttons are
// off and it takes no other edit. There is nothing to confirm at closing; a dialog closed before
// the answer leaves the read back to the controller. An edit the SDK or the server did not take
// (another desk changed the cruises since they were read, a preset the SDK does not take, a
// refusal) lists the cruises as the server holds them and says why; the preset box offers only
// the presets a cruise point may name. Rows hold cruise and point ids and look the
// records up in the controller's document on every use, so a document reloaded while the dialog is
// open leaves no dangling record behind: a row whose cruise is gone does nothing. After a point is
// added the cruises are read back from the SDK, so point rows carry the ids the SDK gave. The
// dialog belongs to the camera its window shows when it opens: it reads that camera's cruises then,
// and refuses every edit while the document holds another camera's. GUI thread only.

#include <QDialog>

#include <optional>

#include "client/controller/windows/PlayWndInfo.h"

class CClient;
class CListWidget;
class CruiseInfo;
class QComboBox;
class QFrame;
class QGroupBox;
class QModelIndex;
class QSpinBox;
class QTableWidget;
class QToolButton;

class CCruiseCfgDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCruiseIdRole = Qt::UserRole;          // cruise rows: the cruise id
    static constexpr int kPointIdRole = Qt::UserRole + 10;      // point rows: the point id
    static constexpr int kPlaceholderRole = Qt::UserRole + 50;  // 1 on the "new cruise" row
    static constexpr int kMinStay = 5;                          // seconds, as the SDK takes them
    static constexpr int kMaxStay = 600;

    CCruiseCfgDlg(CClient* client, HWND window, QWidget* parent = nullptr);
    ~CCruiseCfgDlg() override;

    // What the extension panel's cruise button runs: the dialog, modal, for the active live
    // window of the play-window registry; once it closes, the window's cruises are read back
    // from the SDK (CClient::getPTZTourData), so the controller's cruise list shows what the
    // SDK holds, not what the dialog showed. Returns when the dialog has closed.
    static void runForActiveWindow(CClient* client, QWidget* parent);

    CListWidget* cruiseList() const { return m_cruiseList; }
    QTableWidget* pointTable() const { return m_prePointList; }
    QComboBox* presetBox() const { return m_comboBox; }
    QSpinBox* stayBox() const { return m_leStayTime; }
    QToolButton* addButton() const { return m_btnAdd; }
    QToolButton* deleteButton() const { return m_btnDel; }
    // The id of the cruise whose points are listed; -1 for none.
    int currentCruiseId() const { return m_currentCruise; }
    // Whether a cruise edit runs (this dialog's, or one an earlier dialog sent): its answer is
    // awaited and no edit is taken.
    bool working() const;

public slots:
    void newCruise(const QModelIndex& index);
    void updateCurrent(const QModelIndex& index);
    void removeCruise(const QModelIndex& index);
    void addPrePoint();
    void removePrePoint();

private:
    // An edit sent and not yet answered: what the lists take when the SDK took it.
    struct SentEdit {
        int command = 0;
        int cruiseId = -1;
        int point = 0;  // the preset added, or the id of the point removed
        int stay = 0;
    };

    QGroupBox* buildCruiseList(QWidget* body);
    QGroupBox* buildPointEditor(QWidget* body);
    QTableWidget* buildPointList();
    void loadCruises();
    // The cruise rows from the document, then the entry that adds one; no cruise current.
    void fillCruiseList();
    void initConfig();
    // Sends the edit of the current channel; false when it was not sent.
    bool send(const SentEdit& edit);
    void showWorking(bool working);
    void onEditAnswered(const QString& channelId, int command, int result);
    // Lists the cruises as the controller read them back after a refused edit and tells why.
    void showRefused(int result);
    void takePointAdded(const SentEdit& edit);
    void takePointRemoved(const SentEdit& edit);
    void takeCruiseRemoved(const SentEdit& edit);
    QString channelId() const { return m_channelId; }
    // Whether an edit may go to the SDK: the controller's document is not another camera's.
    bool editable() const;
    CruiseInfo* currentCruise() const;
    void appendPointRow(int pointId, int preset, int stay);
    // Lists the current cruise's points from the document; false without a current cruise.
    bool listPoints();

    CClient* m_client;
    HWND m_window;
    QString m_channelId;
    int m_currentCruise = -1;
    std::optional<SentEdit> m_sent;
    QFrame* m_body;
    CListWidget* m_cruiseList;
    QGroupBox* m_prePoints;
    QComboBox* m_comboBox;
    QToolButton* m_btnAdd;
    QToolButton* m_btnDel;
    QSpinBox* m_leStayTime;
    QTableWidget* m_prePointList;
};
