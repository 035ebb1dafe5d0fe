// The picture-map dialog: its form, the document it rebuilds, the tree clicks, marker
// double-clicks and alarm pop-ups.

#include "embed/picturemaps/dialog/EMapDlg.h"

#include <tinyxml.h>

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/controller/ClientLog.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/services/alarm/AlarmManager.h"
#include "client/widgets/DeviceTreeView.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/FilterWidget.h"
#include "client/widgets/TitleBar.h"
#include "common/xml/XmlDocument.h"
#include "embed/picturemaps/dialog/AlarmDisplay.h"
#include "embed/picturemaps/dialog/AlarmPopupRules.h"
#include "embed/picturemaps/dialog/EMapDisplay.h"
#include "embed/picturemaps/view/EMapView.h"

namespace {

// Keys in Config.ini: the constructor reads them into the check box and the spin box, and the
// destructor writes them back.
const char kShowWndKey[] = "MapSet/ShowWnd";
const char kWndCountKey[] = "MapSet/WndCount";

QString configFile() {
    return CInitLanguage::instance()->appPath() + QStringLiteral("/Config.ini");
}

// The alarm kinds that may open pop-ups: video lost, external input, motion, cover, analysis.
bool popsUp(int type) {
    switch (type) {
        case P_CLIENT_ALARM_VIDEO_LOST:
        case P_CLIENT_ALARM_EXTERNAL_INPUT:
        case P_CLIENT_ALARM_MOTION:
        case P_CLIENT_ALARM_VIDEO_COVER:
        case P_CLIENT_ALARM_VIDEO_ANALYSIS:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The form is built first because the rest fills in its widgets. The map view is not created here
// but with the first document that parses, so m_view stays null until then and the slots have to
// test for it.
CEMapDlg::CEMapDlg(QWidget* parent) : QDialog(parent) {
    buildForm();
    DialogFrameStyle style;
    style.titleHeight = 25;
    setWindowFlags(style.flags);
    // The model is set once and stays; rebuild() clears and refills it in place.
    m_tree->setModel(&m_model);

    dressDialogTitle(m_title, uiText("Title.Map"), style);
    const QString skin = CInitLanguage::instance()->skinPath();
    m_ckShowWnd->setText(uiText("Map.Show preview when get Alarm"));
    m_lbMaxWnd->setText(uiText("Map.MaxWndCount"));
    m_icons.map = QIcon(skin + QStringLiteral("/icon/map.png"));
    m_icons.camera = QIcon(skin + QStringLiteral("/icon/CamearDisconnected.png"));
    m_icons.device = QIcon(skin + QStringLiteral("/icon/DVRConnected.png"));

    CClient* client = CClient::instance();
    // Connected before requestEmapInfo() below, so that the answer finds its slot however soon it
    // comes.
    connect(client, &CClient::updateEMap, this, &CEMapDlg::onUpdateMap);
    // The alarm manager may be absent; the maps then work without alarms from it.
    if (auto* manager = CClient::alarms()) {
        connect(manager, &CAlarmManager::emapAlarm, this, &CEMapDlg::onEmapAlarm);
    }
    connect(m_filter, &FilterWidget::filterChanged, m_tree, &CMyFilterTreeView::searchActived);
    client->requestEmapInfo();

    QDir().mkpath(CInitLanguage::instance()->appPath() + QStringLiteral("/maps/"));
    CIniSettings ini(configFile());
    // The check box is connected through clicked, which setChecked() does not emit, so restoring
    // the setting does not run onShowWndChanged().
    m_ckShowWnd->setChecked(ini.value(QLatin1String(kShowWndKey), false).toBool());
    // The default 0 lies below the spin box's range of 1 to 5, so a missing entry shows as 1.
    m_spWndCount->setValue(ini.value(QLatin1String(kWndCountKey), 0).toInt());
    connect(m_ckShowWnd, &QCheckBox::clicked, this, &CEMapDlg::onShowWndChanged);
}

// Saves the two window settings, then takes the children apart by hand. Left to the QWidget
// destructor, they would go after the members, m_document among them, while the view still points
// into that document.
CEMapDlg::~CEMapDlg() {
    CIniSettings ini(configFile());
    ini.setValue(QLatin1String(kShowWndKey), m_ckShowWnd->isChecked());
    ini.setValue(QLatin1String(kWndCountKey), m_spWndCount->value());
    // The dialog goes: no box may hold it, so a choice that could not be kept is logged.
    if (!ini.sync()) {
        qWarning("picture maps: the window settings could not be saved: %s",
                 qPrintable(ini.lastError()));
    }
    // The pop-ups and the view are children; they go before the document they point into.
    delete m_cameraPopup;
    // Each pop-up closes its video as it goes. Deleting a child also removes it from its parent,
    // so Qt does not delete it a second time.
    qDeleteAll(m_popups);
    m_popups.clear();
    delete m_view;
    m_view = nullptr;
}

// Creates the widgets without their texts, which the constructor sets afterwards. The map side
// gets an empty layout, into which createView() puts the view later.
void CEMapDlg::buildForm() {
    setObjectName(QStringLiteral("CEMapDlg"));
    resize(900, 660);
    setStyleSheet(QStringLiteral("QDialog{border:1px solid black;}"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(0);
    grid->setContentsMargins(1, 1, 1, 1);
    m_title = new CDialogTitle(this);
    m_title->setObjectName(QStringLiteral("m_title"));
    auto* titleGrid = new QGridLayout(m_title);
    titleGrid->setObjectName(QStringLiteral("gridLayout"));
    titleGrid->setSpacing(0);
    titleGrid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_title, 0, 0);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(1);
    QWidget* left = buildTreeColumn(splitter);

    m_mapWidget = new QWidget(splitter);
    m_mapWidget->setObjectName(QStringLiteral("m_mapWidget"));
    m_mapWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_mapLayout = new QHBoxLayout(m_mapWidget);
    m_mapLayout->setObjectName(QStringLiteral("m_mapLayout"));
    m_mapLayout->setSpacing(0);
    m_mapLayout->setContentsMargins(0, 0, 0, 0);
    // The tree column goes in first and so has index 0; the map has index 1, which the stretch
    // factor below relies on to give the map the extra width when the dialog grows.
    splitter->addWidget(left);
    splitter->addWidget(m_mapWidget);
    splitter->setStretchFactor(1, 255);
    grid->addWidget(splitter, 1, 0);

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("statusBar"));
    status->setFixedHeight(25);
    status->setAttribute(Qt::WA_StyledBackground);
    status->setStyleSheet(QStringLiteral(
        "#statusBar{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 rgb(161,161,161),"
        "stop:0.49 rgb(100,100,100),stop:0.5 rgb(80,80,80),stop:1 rgb(60,60,60));}"));
    grid->addWidget(status, 2, 0);
}

// Builds the filter, the tree and the pop-up settings below it. The column is returned for
// buildForm() to place in the splitter.
QWidget* CEMapDlg::buildTreeColumn(QWidget* splitter) {
    auto* left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("layoutWidget"));
    auto* column = new QVBoxLayout(left);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    m_filter = new FilterWidget(left);
    m_filter->setObjectName(QStringLiteral("m_filterWidget"));
    column->addWidget(m_filter);
    m_tree = new CMyFilterTreeView(left);
    m_tree->setObjectName(QStringLiteral("m_structureTree"));
    m_tree->setMinimumWidth(210);
    m_tree->setHeaderHidden(true);
    column->addWidget(m_tree);
    auto* bottom = new QWidget(left);
    bottom->setObjectName(QStringLiteral("widget"));
    bottom->setMinimumHeight(57);
    auto* bottomGrid = new QGridLayout(bottom);
    bottomGrid->setObjectName(QStringLiteral("m_leftBottomLayout"));
    bottomGrid->setAlignment(Qt::AlignLeft);
    m_ckShowWnd = new QCheckBox(bottom);
    m_ckShowWnd->setObjectName(QStringLiteral("m_ckShowWnd"));
    bottomGrid->addWidget(m_ckShowWnd, 0, 0, 1, 3);
    m_lbMaxWnd = new QLabel(bottom);
    m_lbMaxWnd->setObjectName(QStringLiteral("m_lbMaxWnd"));
    bottomGrid->addWidget(m_lbMaxWnd, 1, 0);
    m_spWndCount = new QSpinBox(bottom);
    m_spWndCount->setObjectName(QStringLiteral("m_spWndCount"));
    // This value is the maxCount of choosePopup(). Its minimum of 1 means an alarm can get at
    // least one pop-up; the label beside it must state the same range.
    m_spWndCount->setRange(1, 5);
    m_spWndCount->setButtonSymbols(QAbstractSpinBox::NoButtons);
    bottomGrid->addWidget(m_spWndCount, 1, 1);
    auto* range = new QLabel(QStringLiteral("(1-5)"), bottom);
    range->setObjectName(QStringLiteral("label_2"));
    bottomGrid->addWidget(range, 1, 2);
    column->addWidget(bottom);
    return left;
}

// Called from rebuild() while there is no view yet, so the connections are made once; a second
// call would double them. Tree clicks are connected here because they have nothing to act on
// before the view exists.
void CEMapDlg::createView() {
    m_view = new CEMapView(false, this);
    m_mapLayout->addWidget(m_view);
    connect(m_tree, &QAbstractItemView::clicked, this, &CEMapDlg::onTreeItemClicked);
    connect(m_view, qOverload<QString>(&CEMapView::itemDoubleClicked), this,
            &CEMapDlg::onItemDoubleClicked);
}

// Takes the server's document text. Building can let another update in before it ends, so a text
// that arrives meanwhile is set aside rather than built inside the running build, which would
// replace the document under it.
void CEMapDlg::onUpdateMap(char* text) {
    if (!text) {
        return;
    }
    if (m_building) {
        // Just the latest text is kept, as a copy that does not depend on the caller's buffer. If
        // B and C arrive while A is being built, C overwrites B, and C alone is built after A.
        m_pending = QByteArray(text);
        m_hasPending = true;
        return;
    }
    QByteArray next(text);
    // Loops rather than recursing, because a further text may arrive during each rebuild. The
    // flag, not the text, tells whether one waits, so an empty text is handled too.
    for (;;) {
        rebuild(next);
        if (!m_hasPending) {
            return;
        }
        // The waiting text is taken and its flag cleared before the next rebuild, so that one
        // arriving during that rebuild is noticed.
        next = m_pending;
        m_pending.clear();
        m_hasPending = false;
    }
}

void CEMapDlg::rebuild(const QByteArray& text) {
    // Restores the flag on each way out, including the return after a refusal; left set, it would
    // have later documents set aside and not built.
    QScopedValueRollback<bool> building(m_building, true);
    // The new text is parsed beside the current document, behind the nesting guard every
    // server document passes: one that is refused leaves the document, the tree and the scenes
    // as they are.
    auto document = std::make_unique<TiXmlDocument>();
    // A text that fails to parse and one without a root element both end as a null root and are
    // refused alike.
    TiXmlElement* root =
        xmldoc::ParseXmlText(*document, text.constData()) ? document->RootElement() : nullptr;
    if (root == nullptr) {
        refuseDocument(text);
        return;
    }
    TiXmlElement* images = root->FirstChildElement("Images");
    TiXmlElement* maps = root->FirstChildElement("Maps");
    if (m_view) {
        // The map and centre on show are read before setMapData() replaces the data, and put back
        // afterwards, so that an update from the server does not move the user's view.
        const QString mapId = m_view->currentMapId();
        const QPoint center = m_view->center();
        m_view->setMapData(maps, images);
        if (!mapId.isEmpty()) {
            m_view->switchMapScene(mapId, QPointF(center));
        }
    } else {
        createView();
        m_view->setMapData(maps, images);
    }
    // The scenes now point into the new document; the old one can go.
    m_document = std::move(document);
    // An accepted document ends the silence about a refused one: if the same bad text comes again
    // later, it is told again.
    m_refusedTold = false;
    // Filled after the view has its data, because the two lookups passed to fill() ask the view
    // for images and built elements.
    m_model.clear();
    emaptree::fill(
        &m_model, maps, [this](const QString& id) { return m_view->findImage(id); },
        [this](const TiXmlElement* element) { return m_view->built(element); }, m_icons);
    // Nothing shown yet: the first map shows, rather than an empty view until one is clicked.
    if (m_view->currentMapId().isEmpty()) {
        const QModelIndex first = firstMapRow(&m_model);
        if (first.isValid()) {
            // The map is shown explicitly, since selecting a row from code does not emit the
            // clicked signal that onTreeItemClicked() waits for.
            m_view->showMap(first.data(itemrole::MapId).toString());
            m_tree->setCurrentSourceIndex(first);
        }
    }
}

// Logs each refusal, but shows a box for a given text once.
void CEMapDlg::refuseDocument(const QByteArray& text) {
    writeClientLog(QStringLiteral("picture-map document of %1 bytes refused").arg(text.size()));
    // The server sends its document again with every change of its data: a refused one is told
    // once, until a document is built or another one is refused, and never in a second box
    // while one is queued or open.
    const uint digest = qHash(text);
    // Example: A refused shows a box, A again shows none, B shows one, and A after B shows one
    // again, since just the last digest is remembered. A text refused while the box is open is not
    // recorded, so it can still be told when it comes back.
    if (m_refusalBoxOpen || (m_refusedTold && digest == m_refusedDigest)) {
        return;
    }
    m_refusedTold = true;
    m_refusedDigest = digest;
    // Set when the box is queued, not when it opens, so that a refusal in between does not queue
    // another.
    m_refusalBoxOpen = true;
    // Queued so that the box, which runs its own event loop, opens after rebuild() has returned;
    // inside it m_building would be set and updates would wait for the user to close the box. With
    // this as context, the call is dropped if the dialog goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The dialog may be destroyed while the box is open; the flag is then a member of a
            // dead object and must not be touched.
            const QPointer<CEMapDlg> alive(this);
            showPromptBox(this, QStringLiteral("Tip.Map document refused!"));
            if (alive) {
                m_refusalBoxOpen = false;
            }
        },
        Qt::QueuedConnection);
}

// Searches depth first, a row before its children and those before the next sibling, so the result
// is the topmost map row as the model orders them. An invalid parent means the top level; an
// invalid result means there is no map row.
QModelIndex CEMapDlg::firstMapRow(const QAbstractItemModel* model, const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(itemrole::NodeType).toString() == QLatin1String(nodetype::MapRow)) {
            return index;
        }
        const QModelIndex below = firstMapRow(model, index);
        if (below.isValid()) {
            return below;
        }
    }
    return QModelIndex();
}

// The index belongs to the tree's own model, not necessarily to m_model, so it is read through its
// roles and its parent alone.
void CEMapDlg::onTreeItemClicked(const QModelIndex& index) {
    if (!m_view || !index.isValid()) {
        return;
    }
    if (index.data(itemrole::NodeType).toString() == QLatin1String(nodetype::MapRow)) {
        m_view->showMap(index.data(itemrole::MapId).toString());
        return;
    }
    // Any other row is taken for a marker: its parent row carries the map's id, and the row itself
    // its position on that map.
    const QString mapId = index.parent().data(itemrole::MapId).toString();
    const QPointF pos(index.data(itemrole::MapPosX).toDouble(),
                      index.data(itemrole::MapPosY).toDouble());
    m_view->showMap(mapId);
    // The view keeps this centre, so that the layout of a map shown for the first time (its
    // scroll range set after this call), its picture arriving later or a later resize keeps the
    // marker in the middle.
    if (pos.isNull() || !m_view->switchMapScene(mapId, pos)) {
        // Reached when the position is exactly (0, 0), where switchMapScene() is not tried, or
        // when that call reports failure; the view is then just centred on the point.
        m_view->centerOnPos(pos.x(), pos.y());
    }
}

// Pairs an alarm input with a camera by number: input 3 of a device gives the channel numbered 3
// of type Channel on that same device. Empty when the input, its device or such a channel is not
// found.
QString CEMapDlg::cameraOfInput(const QString& inputId) const {
    const CChannel* input = findChannel(inputId);
    const CDevice* device = input ? input->device() : nullptr;
    const CChannel* camera =
        device ? device->findChannel(input->number, nodetype::Channel) : nullptr;
    return camera ? camera->id : QString();
}

void CEMapDlg::onItemDoubleClicked(QString id) {
    // The length tells the two kinds of id apart: 15 or 16 characters go to the camera pop-up, and
    // any other length is taken as the id of a map to show. A map id of either length would
    // therefore be misread as a channel.
    if (id.size() != 15 && id.size() != 16) {
        if (m_view) {
            m_view->showMap(id);
        }
        return;
    }
    if (!m_cameraPopup) {
        m_cameraPopup = new CEMapDisplay(this);
    }
    const CChannel* channel = findChannel(id);
    // Such a channel is replaced by its paired camera. Without one the id stays as it is, and
    // play() decides by the channel's type whether there is video to open.
    if (channel && channel->kind == 2) {
        const QString camera = cameraOfInput(id);
        if (!camera.isEmpty()) {
            id = camera;
        }
    }
    m_cameraPopup->play(id);
    m_cameraPopup->show();
    m_cameraPopup->raise();
}

// Passes the alarm to the view first, then starts or stops pop-ups for it. Before the first
// document there is no view, and the alarm is dropped.
void CEMapDlg::onEmapAlarm(QString id, int type, int state) {
    if (!m_view) {
        return;
    }
    // The order matters: the view must get the alarm even when its kind opens no pop-up. A
    // negative result from the view ends the handling here.
    if (m_view->on_emapAlarm(id, type, state) < 0 || !popsUp(type)) {
        return;
    }
    // An external alarm names the input, not a camera, while the pop-ups are kept by the channel
    // they play; both starting and stopping need the camera's id.
    const QString channel = type == P_CLIENT_ALARM_EXTERNAL_INPUT ? cameraOfInput(id) : id;
    // State 1 counts as a beginning alarm. Any other state, or a cleared check box, frees the
    // pop-ups playing the channel and leaves them on screen. This comes before the visibility
    // test, so an alarm that ends while the dialog is hidden still stops its video.
    if (state != 1 || !m_ckShowWnd->isChecked()) {
        if (!channel.isEmpty()) {
            for (CDisplay* popup : m_popups) {
                popup->stopIfPlaying(channel);
            }
        }
        return;
    }
    // An input whose device or camera the device model does not know shows nothing and takes
    // no pop-up.
    if (!isVisible() || channel.isEmpty()) {
        return;
    }
    // Gives choosePopup() the numbers and channels without the widgets; an empty channel marks a
    // free pop-up.
    QMap<int, QString> playing;
    for (auto it = m_popups.cbegin(); it != m_popups.cend(); ++it) {
        playing.insert(it.key(), it.value()->channel());
    }
    // An external alarm is compared by the camera it shows, so that a repeated one opens nothing
    // rather than a second pop-up of the same camera (whose open would leave the first black).
    const alarmpopups::Choice choice =
        alarmpopups::choosePopup(playing, channel, &m_rotation, m_spWndCount->value());
    if (choice.kind == alarmpopups::Choice::kNothing) {
        return;
    }
    // Null just for a number not in the map, which is the kCreate case and is filled in below. A
    // kExisting number comes from the keys copied above, so it is found.
    CDisplay* popup = m_popups.value(choice.number);
    if (choice.kind == alarmpopups::Choice::kCreate) {
        popup = new CDisplay(choice.number, this);
        m_popups.insert(choice.number, popup);
    }
    // On a busy pop-up this switches the same window to the new channel.
    popup->play(channel);
}

// Turning the option on needs no work, since onEmapAlarm() reads the check box at the next alarm.
void CEMapDlg::onShowWndChanged(bool on) {
    if (on) {
        return;
    }
    for (CDisplay* popup : m_popups) {
        // The pop-ups are freed and hidden but not deleted: they keep their numbers in m_popups,
        // and the next alarm reuses the lowest one, which play() shows again.
        popup->stop();
        popup->hide();
    }
    m_rotation = 0;
}
