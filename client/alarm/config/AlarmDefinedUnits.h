#pragma once
// The rows of the arm-schedule panel: one per channel or alarm input, one choice per alarm kind.

#include <QComboBox>
#include <QFrame>
#include <QMap>

#include "client/widgets/DrawerBox.h"

class AlarmEnableDevice;
class QLabel;

// Combo box that ignores the mouse wheel: turning it over a choice neither changes the choice
// nor scrolls the panel around it.
class CMyComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CMyComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// One alarm kind of a row: its label and the choice "Alarm.NoDefined", "Alarm.DayTime" or
// "Alarm.Night" (indexes 0, 1, 2).
class CAlarmDefinedUnit : public QFrame {
    Q_OBJECT
public:
    CAlarmDefinedUnit(int kind, QWidget* parent);
    ~CAlarmDefinedUnit() override;

    // Selects the choice; an index outside the three selects "Alarm.NoDefined".
    void setStatus(int index);
    int status() const;
    int kind() const { return m_kind; }
    CMyComboBox* comboBox() const { return m_combo; }
    QLabel* label() const { return m_label; }
    // The label text of a kind: its UI text and ":"; another kind "Alarm:<kind>".
    static QString typeLabel(int kind);

signals:
    void definedStatusChanged(int kind, int index);

public slots:
    void onCmbCurrentChanged(int index);

private:
    QLabel* m_label;
    CMyComboBox* m_combo;
    int m_kind;
};

// The drawer header of one channel or alarm input: its name drawn at the left, then one unit
// per alarm kind (motion, video lost, video cover, video analysis for a channel; the external
// alarm for an input). An id the device model does not know gives a bare header.
class CAlarmChnlDefinedUint : public CDrawerBoxItem {
    Q_OBJECT
public:
    explicit CAlarmChnlDefinedUint(const QString& channelId);
    ~CAlarmChnlDefinedUint() override;

    // Shows the record's choices (null: every unit "Alarm.NoDefined").
    void showSchedule(const AlarmEnableDevice* record);
    // Puts one unit back to the record's choice without a change signal: for a choice that was
    // not stored (a channel or input the record has no place for).
    void showStoredChoice(int kind, const AlarmEnableDevice* record);
    QString channelId() const { return m_channelId; }
    bool isAlarmInput() const { return m_alarmInput; }
    int number() const { return m_number; }
    CAlarmDefinedUnit* unit(int kind) const { return m_units.value(kind); }
    QList<int> kinds() const { return m_units.keys(); }
    // At least as wide as its units need: a button's own hint knows nothing of them, and a
    // narrower row would lay its units over one another instead of letting the panel scroll.
    QSize minimumSizeHint() const override;

signals:
    void definedStatusChanged(const QString& channelId, int kind, int index);

public slots:
    void onDefinedStatusChanged(int kind, int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMap<int, CAlarmDefinedUnit*> m_units;
    QString m_channelId;
    bool m_alarmInput = false;
    int m_number = 0;
};
