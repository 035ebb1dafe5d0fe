#pragma once
// CAlarmConfigPanel: the alarm configuration page (global settings, arm schedules, linkage).

#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QString>

#include "client/controller/ClientCodes.h"

class CAlarmDefinedPanel;
class CMyFilterTreeView;
class CMyModeProxyModel;
class FilterWidget;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTimeEdit;
class QToolButton;

namespace Ui {
class CAlarmConfigPanel;
}

// The page where the operator sets the day and night periods, the notice and sound of each
// alarm kind, the arming of each channel and alarm input per kind, and the cameras an alarm
// brings up. Every edit changes the controller's documents at once (the alarm handling uses it
// straight away) and marks its document; "Alarm.Apply" uploads the marked documents and clears
// the mark of each one that uploaded; "Refresh" reloads all three as the server holds them and
// drops the edits and marks of each one it could read. A reload the controller makes by itself
// (each organisation update) keeps a marked document, and the page then shows what the
// documents hold. Refresh and Apply talk to the server off the GUI thread: until their answers
// came, the page shows a busy pointer and both buttons are off (working()); the page may be
// closed meanwhile, and the documents still take the answers. A page opened while a call of the
// documents runs (a replace, the Apply of a page closed since) shows that it works too, and its
// first read starts when that call has ended. The control panel creates it
// without a parent and
// the main window keeps it as a tab. GUI thread.
class CAlarmConfigPanel : public QFrame {
    Q_OBJECT
public:
    explicit CAlarmConfigPanel(QWidget* parent);
    ~CAlarmConfigPanel() override;

    // The change marks of the three documents (kept with the documents by the controller).
    bool globalChanged() const;
    bool scheduleChanged() const;
    bool linkageChanged() const;
    QString currentDeviceId() const { return m_deviceId; }

    CMyFilterTreeView* deviceTree() const { return m_tree; }
    FilterWidget* filterBox() const { return m_filter; }
    CAlarmDefinedPanel* schedulePanel() const;
    QCheckBox* autoCoverBox() const;
    QTimeEdit* dayStartEdit() const;
    QTimeEdit* dayEndEdit() const;
    QTimeEdit* nightStartEdit() const;
    QTimeEdit* nightEndEdit() const;
    QComboBox* alarmTypeBox() const;
    QCheckBox* enableBox() const;
    QCheckBox* soundBox() const;
    QLineEdit* soundPathEdit() const;
    QToolButton* browseButton() const;
    QToolButton* applyButton() const;
    QToolButton* refreshButton() const;
    // A Refresh or Apply of the page waits for the server.
    bool working() const;

    void setTexts();
    void showGlobalSettings();
    void showDeviceSchedule(const QString& deviceId);

public slots:
    void onTreePressed(const QModelIndex& index);
    void onAutoCoverChanged(bool checked);
    void onDayStartChanged();
    void onDayEndChanged();
    void onNightStartChanged();
    void onNightEndChanged();
    void onAlarmTypeChanged(int index);
    void onAlarmEnableChanged(bool checked);
    void onAlarmVoiceEnableChanged(bool checked);
    void onBrowseVoice();
    void onAlarmVoicePathChanged();
    void onDefinedChanged(const QString& channelId, int kind, int status);
    void onConfigureChagned(int type);
    void onApply();
    void onRefresh();
    void onUpdateCfg();
    void onGlobalChanged();
    void updateMusicPath();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildDeviceColumn();
    void connectControls();
    // Stores a time edit's time into a period's begin (or end); marks the global settings.
    void storePeriodTime(int period, bool begin, const QTimeEdit* edit);
    // The notice controls for the selected kind, without raising marks.
    void showNotice(int kind);
    int selectedKind() const;
    // Marks a document edited, unless the controls are being filled from the documents.
    void markEdited(int block);
    // Shows that a Refresh or Apply waits for the server, or that none does any more.
    void showWorking(bool working);
    void onReloaded(const QList<AlarmBlock>& read);
    // A save or replace of the documents ended: the first show's read waiting for it starts.
    void onSaveFinished();

    Ui::CAlarmConfigPanel* m_ui;
    FilterWidget* m_filter = nullptr;
    CMyFilterTreeView* m_tree = nullptr;
    CMyModeProxyModel* m_proxy = nullptr;
    // Set while the controls are filled from the documents: their change signals are no edits.
    bool m_loading = false;
    bool m_shownOnce = false;  // the first show reads the documents from the server
    // The first show's read, refused while a call of the documents ran (a replace, or the
    // Apply of a page closed since): it starts once that call has ended.
    bool m_readPending = false;
    QString m_deviceId;
};
