// The control panel: its tiles, and each tile's page made once and handed to the main window.

#include "client/shell/pages/ContralPanel.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "client/alarm/config/AlarmConfigPanel.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/shell/pages/LocalConfigPanel.h"
#include "client/shell/pages/PanelHost.h"
#include "client/shell/pages/ToolPanel.h"
#include "client/tour/DecCofingPanel.h"
#include "client/tour/TourTaskManagePanel.h"

namespace {

struct Tile {
    int id;
    const char* icon;
    const char* titleKey;  // also the title of the page's tab
};

// In row order, left to right; the map tile only in the embedded build.
constexpr Tile kTiles[] = {
    {CContralPanel::kAlarmTile, ":/release/skin/Rovana/icon/alarmb.png", "Title.AlarmSet"},
    {CContralPanel::kTourTile, ":/release/skin/Rovana/icon/tourb.png", "Title.Tour"},
    {CContralPanel::kMapTile, ":/release/skin/Rovana/icon/mapb.png", "Title.Map"},
    {CContralPanel::kDecoderTile, ":/release/skin/Rovana/icon/decorderb.png", "Title.Decoder"},
    {CContralPanel::kLocalConfigTile, ":/release/skin/Rovana/icon/configb.png",
     "Title.LocalConfig"},
};

QString tabTitle(int tileId) {
    for (const Tile& tile : kTiles) {
        if (tile.id == tileId) {
            return uiText(tile.titleKey);
        }
    }
    return QString();
}

// The page of the tile: the one created earlier, or a new one without a parent that the main
// window is given as a closable tab.
template <typename Page>
QWidget* pageOf(QPointer<Page>& slot, IPanelHost* host, int tileId) {
    if (!slot) {
        slot = new Page(nullptr);
        host->addPanel(tabTitle(tileId), slot.data());
    }
    return slot.data();
}

CContralPanel::MapDialogFactory& mapDialogFactory() {
    static CContralPanel::MapDialogFactory factory;
    return factory;
}

}  // namespace

void CContralPanel::setMapDialogFactory(MapDialogFactory factory) {
    mapDialogFactory() = std::move(factory);
}

CContralPanel::CContralPanel(QWidget* parent, IPanelHost* host) : QFrame(parent), m_host(host) {
    setObjectName(QStringLiteral("ContralPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    m_toolPanel = new CToolPanel(this);
    layout->setAlignment(Qt::AlignCenter);
    // The row of fixed-size tiles scrolls on a screen narrower than the row, rather than
    // making the main window wider than the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ContralPanelScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_toolPanel);
    m_toolPanel->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll);
    for (const Tile& tile : kTiles) {
        if (tile.id == kMapTile && !isEmbeddedBuild()) {
            continue;
        }
        m_toolPanel->addItem(QIcon(QLatin1String(tile.icon)), uiText(tile.titleKey), tile.id);
    }
    connect(m_toolPanel, &CToolPanel::itemClicked, this, &CContralPanel::onSwitchPanel);
}

QWidget* CContralPanel::page(int id) const {
    switch (id) {
        case kAlarmTile:
            return m_alarmConfigPanel.data();
        case kTourTile:
            return m_tourPanel.data();
        case kDecoderTile:
            return m_decoderPanel.data();
        case kLocalConfigTile:
            return m_localConfigPanel.data();
        case kMapTile:
            return m_mapDialog.data();
        default:
            return nullptr;
    }
}

void CContralPanel::onSwitchPanel(int id) {
    if (!m_host) {
        return;
    }
    QWidget* shown = nullptr;
    switch (id) {
        case kAlarmTile:
            shown = pageOf(m_alarmConfigPanel, m_host, id);
            break;
        case kTourTile:
            shown = pageOf(m_tourPanel, m_host, id);
            break;
        case kDecoderTile:
            shown = pageOf(m_decoderPanel, m_host, id);
            break;
        case kLocalConfigTile:
            shown = pageOf(m_localConfigPanel, m_host, id);
            break;
        case kMapTile:
            // The host is the main window, a widget.
            showMapDialog(dynamic_cast<QWidget*>(m_host));
            return;
        default:
            return;
    }
    m_host->setCurrentPanel(shown);
}

// The picture-map dialog is no tab: a window of its own, placed once, centred over the main
// window in screen coordinates.
void CContralPanel::showMapDialog(QWidget* mainWindow) {
    if (!isEmbeddedBuild() || !mainWindow) {
        return;
    }
    if (!m_mapDialog) {
        const MapDialogFactory& factory = mapDialogFactory();
        if (!factory) {
            return;
        }
        m_mapDialog = factory(this);
        if (!m_mapDialog) {
            return;
        }
        QRect frame = mainWindow->geometry();
        if (QWidget* host = mainWindow->parentWidget()) {
            frame.moveTopLeft(host->mapToGlobal(frame.topLeft()));
        }
        m_mapDialog->move(frame.left() + (frame.width() - m_mapDialog->width()) / 2,
                          frame.top() + (frame.height() - m_mapDialog->height()) / 2);
    }
    m_mapDialog->raise();
    m_mapDialog->show();
}
