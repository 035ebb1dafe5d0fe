// The schedule panel: rows built from the device model, and the drawer that moves the linkage
// editor under the row pressed.

#include "client/alarm/config/AlarmDefinedPanel.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "client/alarm/config/AlarmDefinedUnits.h"
#include "client/alarm/config/AlarmLinkPanel.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"

CAlarmDefineDrawer::CAlarmDefineDrawer(QWidget* linkEditor, QWidget* parent)
    : CDrawerBox(parent), m_linkEditor(linkEditor) {
    setAlignment(Qt::AlignTop);
    setItemAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizeConstraint(QLayout::SetMinAndMaxSize);
    if (m_linkEditor) {
        m_linkEditor->hide();
    }
}

CAlarmDefineDrawer::~CAlarmDefineDrawer() = default;

void CAlarmDefineDrawer::setCurrentItem(CDrawerBoxItem* item) {
    if (!m_linkEditor || !item) {
        return;
    }
    // A row's header takes no focus: a stay still being typed belongs to the source shown.
    if (auto* editor = qobject_cast<CAlarmLinkPanel*>(m_linkEditor.data())) {
        editor->takeTypedValues();
    }
    if (item == currentItem()) {
        m_linkEditor->setVisible(!m_linkEditor->isVisible());
        return;
    }
    if (auto* row = qobject_cast<CAlarmChnlDefinedUint*>(item)) {
        if (auto* editor = qobject_cast<CAlarmLinkPanel*>(m_linkEditor.data())) {
            editor->setAlarmSource(row->channelId());
        }
        boxLayout()->removeWidget(m_linkEditor);
        m_linkEditor->hide();
        const int at = boxLayout()->indexOf(row);
        if (at >= 0) {
            // At the rows' left edge, as wide as the panel shows (see CAlarmDefinedPanel).
            boxLayout()->insertWidget(at + 1, m_linkEditor, 0, Qt::AlignLeft);
            m_linkEditor->show();
        }
    }
    CDrawerBox::setCurrentItem(item);
}

CAlarmDefinedPanel::CAlarmDefinedPanel(QWidget* parent)
    : QScrollArea(parent), m_linkPanel(new CAlarmLinkPanel(nullptr)) {
    m_drawer = new CAlarmDefineDrawer(m_linkPanel, this);
    setWidget(m_drawer);
    setWidgetResizable(true);
    m_drawer->setStyleSheet(QStringLiteral("CDrawerBox{background:rgba(0,0,0,0);}"));
    setStyleSheet(
        QStringLiteral("QScrollArea{border:1px solid rgb(176,176,176);background:rgba(0,0,0,0);}"));
    connect(m_linkPanel, &CAlarmLinkPanel::configureChanged, this,
            &CAlarmDefinedPanel::configureChanged);
}

CAlarmDefinedPanel::~CAlarmDefinedPanel() {
    // Until a row first holds it, the editor has no parent; once it has, the drawer would
    // delete it later, so it goes now either way.
    delete m_linkPanel;
}

QList<CAlarmChnlDefinedUint*> CAlarmDefinedPanel::rows() const {
    QList<CAlarmChnlDefinedUint*> list;
    for (CDrawerBoxItem* item : m_drawer->items()) {
        if (auto* row = qobject_cast<CAlarmChnlDefinedUint*>(item)) {
            list << row;
        }
    }
    return list;
}

void CAlarmDefinedPanel::setDevice(const QString& deviceId, const AlarmEnableDevice* record) {
    m_deviceId = deviceId;
    clear();
    const CDevice* device = findDevice(deviceId);
    if (!device) {
        return;
    }
    for (const CChannel* channel : device->videoChannels) {
        addChannelRow(channel, record);
    }
    for (const CChannel* channel : device->alarmInputs) {
        addChannelRow(channel, record);
    }
}

void CAlarmDefinedPanel::refresh(const QString& deviceId, const AlarmEnableDevice* record) {
    const CDevice* device = deviceId.isEmpty() ? nullptr : findDevice(deviceId);
    if (!deviceId.isEmpty() && !rowsShow(device)) {
        // An organisation update changed the device's channels or inputs, or took the device.
        setDevice(deviceId, record);
    } else if (device) {
        for (const ChannelsByNumber* channels : {&device->videoChannels, &device->alarmInputs}) {
            for (const CChannel* channel : *channels) {
                if (CAlarmChnlDefinedUint* row = m_rows.value(channel->id)) {
                    row->showSchedule(record);
                }
            }
        }
    }
    m_linkPanel->refresh();
}

bool CAlarmDefinedPanel::rowsShow(const CDevice* device) const {
    QList<const CChannel*> channels;
    if (device) {
        for (const CChannel* channel : device->videoChannels) {
            channels << channel;
        }
        for (const CChannel* channel : device->alarmInputs) {
            channels << channel;
        }
    }
    const QList<CAlarmChnlDefinedUint*> shown = rows();
    if (shown.size() != channels.size()) {
        return false;
    }
    for (int i = 0; i < shown.size(); ++i) {
        const CAlarmChnlDefinedUint* row = shown.at(i);
        const CChannel* channel = channels.at(i);
        if (row->channelId() != channel->id || row->text() != channel->name ||
            row->number() != channel->number || row->isAlarmInput() != channel->isAlarmChannel()) {
            return false;
        }
    }
    return true;
}

void CAlarmDefinedPanel::clear() {
    for (CAlarmChnlDefinedUint* row : m_rows) {
        m_drawer->removeItem(row);
    }
    m_rows.clear();
    m_linkPanel->hide();
}

void CAlarmDefinedPanel::addChannelRow(const CChannel* channel, const AlarmEnableDevice* record) {
    auto* row = new CAlarmChnlDefinedUint(channel->id);
    row->showSchedule(record);
    m_drawer->addItem(row);
    m_rows.insert(channel->id, row);
    connect(row, &CAlarmChnlDefinedUint::definedStatusChanged, this,
            &CAlarmDefinedPanel::definedStatusChanged);
}

void CAlarmDefinedPanel::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    m_drawer->resize(maximumViewportSize().width(), m_drawer->height());
}

// The rows may be wider than the panel and scroll sideways; the linkage editor is never wider
// than what the panel shows (less a scroll bar), so that its camera tree at its right edge is not
// cut off by the panel (a name the tree's own column cuts shows whole in its tip).
bool CAlarmDefinedPanel::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        m_linkPanel->setMaximumWidth(
            qMax(m_linkPanel->minimumSizeHint().width(), viewport()->width()));
    }
    return QScrollArea::viewportEvent(event);
}
