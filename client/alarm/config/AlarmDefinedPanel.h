#pragma once
// CAlarmDefinedPanel: the arm schedule of one device, a row per channel and alarm input, with
// the linkage editor opened under the row pressed.

#include <QMap>
#include <QPointer>
#include <QScrollArea>

#include "client/widgets/DrawerBox.h"

class AlarmEnableDevice;
class CAlarmChnlDefinedUint;
class CAlarmLinkPanel;
class CChannel;
class CDevice;

// The accordion of schedule rows. Pressing a row opens the linkage editor right under it;
// pressing it again hides the editor, pressing another row moves the editor there. The editor
// is not owned.
class CAlarmDefineDrawer : public CDrawerBox {
    Q_OBJECT
public:
    CAlarmDefineDrawer(QWidget* linkEditor, QWidget* parent);
    ~CAlarmDefineDrawer() override;

public slots:
    void setCurrentItem(CDrawerBoxItem* item) override;

private:
    QPointer<QWidget> m_linkEditor;
};

// The schedule panel of the alarm configuration page: the rows of the device shown, their
// choices reported as definedStatusChanged(channel id, kind, choice) for the page to store,
// and the linkage editor's configureChanged passed on. GUI thread.
class CAlarmDefinedPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit CAlarmDefinedPanel(QWidget* parent = nullptr);
    ~CAlarmDefinedPanel() override;

    // Rebuilds the rows for the device's channels, then its alarm inputs, in ascending
    // numbers; `record` may be null (nothing armed yet). An unknown device shows no rows.
    void setDevice(const QString& deviceId, const AlarmEnableDevice* record);
    // Shows the record again in the rows there are, then has the linkage editor reload. When
    // the device's channels and inputs are no longer those of the rows (an organisation update
    // changed or removed them), the rows are built again, as by setDevice.
    void refresh(const QString& deviceId, const AlarmEnableDevice* record);
    // Removes every row and hides the linkage editor.
    void clear();
    void addChannelRow(const CChannel* channel, const AlarmEnableDevice* record);

    CAlarmLinkPanel* linkPanel() const { return m_linkPanel; }
    CAlarmDefineDrawer* drawer() const { return m_drawer; }
    CAlarmChnlDefinedUint* row(const QString& channelId) const { return m_rows.value(channelId); }
    // The rows in the order shown.
    QList<CAlarmChnlDefinedUint*> rows() const;

signals:
    void configureChanged(int type);
    void definedStatusChanged(const QString& channelId, int kind, int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Whether the rows are those of the device's channels, then inputs (names, numbers, kind).
    bool rowsShow(const CDevice* device) const;

    CAlarmLinkPanel* m_linkPanel;  // owned (the drawer holds it once a row opened it)
    CAlarmDefineDrawer* m_drawer;
    QMap<QString, CAlarmChnlDefinedUint*> m_rows;
    QString m_deviceId;
};
