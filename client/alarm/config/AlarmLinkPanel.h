#pragma once
// CAlarmLinkPanel: the cameras an alarm of one source and kind brings up, with their pop-up
// window, preset and stay.

#include <QFrame>
#include <QString>

class AlarmLinkDevice;
struct AlarmLinkPolicy;
class AlarmLinkType;
class CMyFilterTreeView;
class QComboBox;
class QModelIndex;
class QSpinBox;
class QTableWidget;
class XMLAlarmLinkParser;

namespace Ui {
class CAlarmLinkPanel;
}

// The linkage editor of one alarm source (a channel, a single-channel device or an alarm
// input) and one alarm kind: a camera double-clicked in its tree becomes a policy of the
// controller's linkage document at once, and every change raises configureChanged(5). It
// remembers the document's records of its source; refresh() forgets them, as a reload of the
// document frees them. GUI thread.
class CAlarmLinkPanel : public QFrame {
    Q_OBJECT
public:
    // The columns of the policy table.
    enum Column {
        CameraIdColumn,
        CameraNameColumn,
        WindowColumn,
        PresetColumn,
        StayColumn,
        DeleteColumn
    };

    explicit CAlarmLinkPanel(QWidget* parent);
    ~CAlarmLinkPanel() override;

    // The source the operator opened: a channel or alarm input id of the device model.
    void setAlarmSource(const QString& id);
    // Reloads the source's policies from the document.
    void refresh();
    // Takes a stay or preset still being typed into the current policy, as leaving the box
    // would.
    void takeTypedValues();

    QString sourceId() const { return m_sourceId; }
    int currentRow() const { return m_currentRow; }
    QComboBox* kindBox() const;
    QComboBox* windowBox() const;
    QSpinBox* stayBox() const;
    QSpinBox* presetBox() const;
    QTableWidget* policyTable() const;
    CMyFilterTreeView* deviceTree() const;

signals:
    void configureChanged(int type);

public slots:
    void changeAlarmTypeCmb(int nodeType);
    void onDeletePolicy();
    void onPolicyAlarmType(int index);
    void onTreeDoubleClicked(const QModelIndex& index);
    void onLinkListClicked(int row, int column);
    void onWndnoChanged(int index);
    void onStayTimeChanged(const QString& text);
    void onPresetChanged(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTexts();
    void loadPolicies(const QString& id);
    void clearTable();
    int selectedKind() const;
    // Appends a row; `loaded` rows (from the document) carry the hover style on their button.
    void appendRow(const AlarmLinkPolicy& policy, bool loaded);
    // Finds the new policy's window, warning when there is none; -1 then.
    int windowForNewPolicy();
    // The document's policy list for the selected kind, creating the records; null without a
    // source.
    AlarmLinkType* ensurePolicyList();
    // The policy of the current row into `policy`; false when there is none.
    bool currentPolicy(AlarmLinkPolicy* policy) const;
    void storeCurrentPolicy(const AlarmLinkPolicy& policy, int column, const QString& text);
    // Stores a typed and confirmed stay or preset that differs from the current policy's.
    void storeTypedValues();
    XMLAlarmLinkParser* document() const;

    Ui::CAlarmLinkPanel* m_ui;
    QString m_sourceId;
    int m_kind = 0;
    AlarmLinkType* m_policies = nullptr;  // the document's; forgotten on refresh
    AlarmLinkDevice* m_device = nullptr;  // the document's; forgotten on refresh
    int m_currentRow = -1;
    bool m_stayTyped = false;    // typed since the row was shown or the last confirmation
    bool m_presetTyped = false;  // likewise
};
