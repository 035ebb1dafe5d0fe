// The search form: channel ticks, input checks, the search, track and download requests.

#include "client/playback/PlaybackOption.h"
#include "client/controller/devices/DeviceTreeModel.h"

#include <QApplication>
#include <QSortFilterProxyModel>

#include "client/controller/Client.h"
#include "client/controller/playback/Playback.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/widgets/DeviceFilterModels.h"
#include "client/widgets/MyTabWidget.h"

using playbackrules::actionButtons;
using playbackrules::ActionButtons;
using playbackrules::ChannelSelection;
using playbackrules::InputCheck;
using playbackrules::inputCheckKey;
using playbackrules::kSourceDevice;
using playbackrules::kSourcePlatform;
using playbackrules::recordTypeKey;
using playbackrules::recordTypes;
using playbackrules::sourceKey;
using playbackrules::YearCheck;

CPlaybackOption::CPlaybackOption(QWidget* parent) : QFrame(parent) {
    setupUi(this);
    // The embedded build has no track playback: its form has no Search-path button.
    if (isEmbeddedBuild()) {
        // The pointer stays null for the life of the form in that build, so each use of
        // searchPathButton after this point, here and in setTexts and applyButtonRules, has to
        // test it first.
        delete searchPathButton;
        searchPathButton = nullptr;
    }
    // The style sheet addresses both groups, both title strips and both labels by one name.
    PlayBckGroup->setObjectName(QStringLiteral("PlayBckGroup"));
    optionsGroup->setObjectName(QStringLiteral("PlayBckGroup"));
    optionsTip->setObjectName(QStringLiteral("PlayBackTip"));
    multiPlayLabel->setObjectName(QStringLiteral("PlayBackTipLabel"));
    // Its text a little off the box before it, which the box's square fills to its edge.
    multiPlayLabel->setContentsMargins(6, 0, 0, 0);
    PlayBackTipLabel->setContentsMargins(10, 0, 0, 0);

    // The tree view and m_selection work on the same device model. The form listens to the model
    // itself rather than to the view, so ticks are dropped even when rows vanish without a click.
    CClient* client = CClient::instance();
    QAbstractItemModel* model = client->getCheckableDeviceModel();
    deviceTree->setModel(model);
    deviceTree->expand();
    // An update of the device model keeps the rows it still names, ticked or not. Rows that
    // leave it take their ticks and list entries along; a listed row that stays but is unticked
    // or no longer listable (it lost its playback right or became a device of channels) leaves
    // the list, so the ticks and the list agree.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                untick(m_selection.takeUnder(parent, first, last));
            });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this] { m_selection.takeNoLongerTicked(); });
    // The ticks must go before the reset, since a reset invalidates persistent indexes and untick
    // skips invalid entries.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { untickAll(); });

    for (int source : {kSourcePlatform, kSourceDevice}) {
        sourceBox->addItem(uiText(sourceKey(source)), source);
    }
    // The signals of both boxes are connected further down, so filling sourceBox has not filled
    // typeBox. This direct call does it and sets the first button state.
    onSourceTypeChanged(0);
    dateEdit->setDate(QDate::currentDate());
    endTimeEdit->setTime(QTime(23, 59, 59));
    setTexts();

    connect(searchButton, &QToolButton::clicked, this, &CPlaybackOption::onSearched);
    connect(playByTimeButton, &QToolButton::clicked, this, &CPlaybackOption::onSearchedByTime);
    connect(downloadByTimeButton, &QToolButton::clicked, this, &CPlaybackOption::onDownloadByTime);
    if (searchPathButton) {
        connect(searchPathButton, &QToolButton::clicked, this, &CPlaybackOption::onSearchPath);
    }
    connect(deviceTree, &QTreeView::clicked, this, &CPlaybackOption::onClickTree);
    connect(MultyCheck, &QCheckBox::clicked, this, &CPlaybackOption::OnMultyPlay);
    // currentIndexChanged also fires when code changes the index, whereas the clicked signal of
    // MultyCheck above comes from the user's click and not from setChecked.
    connect(sourceBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CPlaybackOption::onSourceTypeChanged);
    connect(typeBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CPlaybackOption::onRecordTypeChanged);
    connect(filterWidget, &FilterWidget::filterChanged, deviceTree,
            &CMyFilterTreeView::searchActived);
    connect(client, &CClient::expand, deviceTree, qOverload<>(&CMyFilterTreeView::expand));
    connect(client, &CClient::cmsServerStatus, this, &CPlaybackOption::onCmsServerStatus);
    CRecordSearch* search = client->playback()->search();
    connect(search, &CRecordSearch::searchStarted, this, &CPlaybackOption::showWorking);
    connect(search, &CRecordSearch::searchAnswered, this, &CPlaybackOption::onSearchAnswered);
}

// The entries of sourceBox and typeBox are not renewed here; they take their text when they are
// added.
void CPlaybackOption::setTexts() {
    PlayBackTipLabel->setText(uiText("Playback.Device"));
    multiPlayLabel->setText(uiText("Playback.MultiPlay enable"));
    sourceLabel->setText(uiText("Playback.Source"));
    typeLabel->setText(uiText("Playback.Type"));
    dateLabel->setText(uiText("Playback.Date"));
    beginLabel->setText(uiText("Playback.begintime"));
    endLabel->setText(uiText("Playback.endtime"));
    searchButton->setText(uiText("Playback.Search"));
    playByTimeButton->setText(uiText("Plaback.TimeSearch"));
    downloadByTimeButton->setText(uiText("Playback.DownloadByTime"));
    if (searchPathButton) {
        searchPathButton->setText(uiText("Playback.SearchPath"));
    }
}

// These are plain indexes, good only until the device model next changes. Use them at once or turn
// them into persistent ones.
QList<QModelIndex> CPlaybackOption::selectedChannels() {
    return m_selection.indexes();
}

// Begin and end share the one date field, so a range lies within a single day. With 22:00:00 and
// 02:00:00 entered, the end comes out twenty hours before the begin, not on the next day;
// checkInput gets the pair as it is.
QDateTime CPlaybackOption::beginTime() const {
    return QDateTime(dateEdit->date(), beginTimeEdit->time());
}

QDateTime CPlaybackOption::endTime() const {
    return QDateTime(dateEdit->date(), endTimeEdit->time());
}

// The code is the item's data, not its position in the box. With no current item the data is
// invalid and toInt gives 0.
int CPlaybackOption::sourceCode() const {
    return sourceBox->currentData(Qt::UserRole).toInt();
}

int CPlaybackOption::recordTypeCode() const {
    return typeBox->currentData(Qt::UserRole).toInt();
}

void CPlaybackOption::warn(const QString& key) {
    showPromptBox(this, key);
}

// On false the user has already been shown the reason, so callers just return. The file search
// passes YearCheck::Apply and the three other actions pass YearCheck::Skip.
bool CPlaybackOption::checkAction(YearCheck year) {
    const InputCheck check = checkInput(m_selection.count(), beginTime(), endTime(), year);
    if (check == InputCheck::Ok) {
        return true;
    }
    if (check == InputCheck::BeforeYear2000) {
        showPromptBox(this, QLatin1String(inputCheckKey(check)), ModalBoxKind::Information);
    } else {
        warn(QLatin1String(inputCheckKey(check)));
    }
    return false;
}

void CPlaybackOption::onSearched() {
    CRecordSearch* search = CClient::instance()->playback()->search();
    // One search at a time: the answer of the one that works comes.
    if (search->searchRunning() || !checkAction(YearCheck::Apply)) {
        return;
    }
    const QList<QModelIndex> channels = m_selection.indexes();
    const QDateTime begin = beginTime();
    const QDateTime end = endTime();
    const QDate day = dateEdit->date();
    const int source = sourceCode();
    const int type = recordTypeCode();
    // Read before the query: the controller's boxes run an event loop in which the device
    // model may change, and the plain indexes handed to it do not follow a change.
    const QStringList texts = {
        channels.value(0).data(itemrole::NodeId).toString(),
        QStringLiteral("%1-%2").arg(begin.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                                    end.toString(QStringLiteral("hh:mm:ss")))};
    // The second text names the day only once: 08:00:00 to 23:59:59 reads as the day, 08:00:00, a
    // dash and 23:59:59.
    switch (search->startQueryRecordByFile(channels, begin, end, source, type)) {
        case CRecordSearch::SearchStart::Started:
            // The answer comes later through onSearchAnswered, and the user may have altered the
            // form by then, so the values asked for are kept. This relies on the answer arriving
            // after the start call has returned.
            m_pendingSearch = PendingSearch{day, source, type, texts};
            break;
        case CRecordSearch::SearchStart::NothingAsked:
            // No query went out, so the result is announced at once, with the same false flag that
            // a negative answer gives.
            emit searched(day, source, type, texts, false);
            break;
        case CRecordSearch::SearchStart::Running:
            break;
    }
}

void CPlaybackOption::onSearchedByTime() {
    // No test for a running search here: play by time does not start a record search, and
    // applyButtonRules leaves its button enabled meanwhile.
    if (!checkAction(YearCheck::Skip)) {
        return;
    }
    m_emitted = m_selection.indexes();
    emit playByTime(m_emitted, beginTime(), endTime(), sourceCode(), recordTypeCode());
}

void CPlaybackOption::onSearchPath() {
    if (!checkAction(YearCheck::Skip)) {
        return;
    }
    CClient* client = CClient::instance();
    // The time range is set first, then the devices are added, and one queryNextPath call follows
    // after the loop.
    client->setPathTime(beginTime(), endTime());
    for (const QModelIndex& item : m_selection.indexes()) {
        QString id = item.data(itemrole::NodeId).toString();
        // A SingleNodeDevice row carries the device id itself. The id of any other row is taken as
        // a channel id and translated to its device; an empty answer is skipped. Two ticked
        // channels of one device pass the same id twice.
        if (item.data(itemrole::NodeType).toInt() != nodetype::SingleNodeDevice) {
            id = client->getDeviceIdOfChannel(id);
        }
        if (!id.isEmpty()) {
            client->addPathDevice(id);
        }
    }
    client->queryNextPath();
}

void CPlaybackOption::onDownloadByTime() {
    CRecordSearch* search = CClient::instance()->playback()->search();
    if (search->searchRunning() || !checkAction(YearCheck::Skip)) {
        return;
    }
    const int source = sourceCode();
    const int type = recordTypeCode();
    const QList<QModelIndex> channels = m_selection.indexes();
    // A download takes exactly one channel. With two or more ticked in multi-play the click ends
    // here without a box.
    if (channels.size() != 1) {
        return;
    }
    // This only asks whether there are records; the download signal follows from onSearchAnswered
    // when the answer is not negative.
    if (search->startCheckRecordByTime(channels[0], beginTime(), endTime(), source, type) ==
        CRecordSearch::SearchStart::Started) {
        m_pendingDownload = PendingDownload{channels[0], beginTime(), endTime(), source, type};
    }
}

// An answer counts only if its kind matches a pending request; otherwise it just refreshes the
// buttons and the cursor. A negative file search is still announced, with false, while a negative
// check ends without a signal.
void CPlaybackOption::onSearchAnswered(CRecordSearch::SearchCall call, int result) {
    showWorking();
    if (call == CRecordSearch::SearchCall::ByFile && m_pendingSearch) {
        const PendingSearch asked = *m_pendingSearch;
        // The request is copied and cleared before the signal goes out, so a receiver that starts
        // another search does not have its new pending request wiped on return.
        m_pendingSearch.reset();
        emit searched(asked.day, asked.source, asked.recordType, asked.texts, result >= 0);
    } else if (call == CRecordSearch::SearchCall::Check && m_pendingDownload) {
        const PendingDownload asked = *m_pendingDownload;
        m_pendingDownload.reset();
        // A channel that left the device model meanwhile is downloaded no more.
        if (result >= 0 && asked.channel.isValid()) {
            m_emitted = {QModelIndex(asked.channel)};
            emit downloadByTime(m_emitted, asked.begin, asked.end, asked.source, asked.recordType);
        }
    }
}

// Runs both at the start and at the answer of a search, and reads the state from the search
// object, so no flag has to be kept in step.
void CPlaybackOption::showWorking() {
    applyButtonRules();
    if (CClient::instance()->playback()->search()->searchRunning()) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

// The view may show the model through a filter proxy, while m_selection needs indexes of the
// device model. One proxy layer is unwrapped; an index of another model, or an invalid one whose
// model is null, comes back unchanged.
QModelIndex CPlaybackOption::sourceIndex(const QModelIndex& viewIndex) const {
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(viewIndex.model());
    return proxy ? proxy->mapToSource(viewIndex) : viewIndex;
}

void CPlaybackOption::onClickTree(const QModelIndex& index) {
    const ChannelSelection::Result result =
        m_selection.applyTick(sourceIndex(index), MultyCheck->isChecked());
    // The row to untick and the refusal are handled separately, as one result can carry both. The
    // limit itself is applied in applyTick; the text below only names it.
    if (result.untick.isValid()) {
        untick({result.untick});
    }
    if (result.outcome == ChannelSelection::Outcome::Refused) {
        warn(QStringLiteral("Tip.You can only add 4 channels to the list!"));
    }
}

// Callers pass entries already taken from m_selection. Setting the state can make the model emit
// dataChanged, which runs takeNoLongerTicked in the middle of this loop; the loop walks its own
// list and is not disturbed. The cast is needed because an index hands out its model as const.
void CPlaybackOption::untick(const QList<QPersistentModelIndex>& entries) {
    for (const QPersistentModelIndex& entry : entries) {
        if (entry.isValid()) {
            const_cast<QAbstractItemModel*>(entry.model())
                ->setData(entry, Qt::Unchecked, Qt::CheckStateRole);
        }
    }
}

void CPlaybackOption::untickAll() {
    untick(m_selection.takeAll());
}

void CPlaybackOption::OnMultyPlay(bool on) {
    applyButtonRules();
    untickAll();
    // Sent last, so receivers find the ticks already cleared and the buttons set for the new mode.
    emit multyPlay(on);
}

void CPlaybackOption::onSourceTypeChanged(int index) {
    const int source = sourceBox->itemData(index, Qt::UserRole).toInt();
    // Once connected, clearing a filled box fires onRecordTypeChanged with index -1, and the first
    // added item fires it again with 0. The button rules thus run on a half-filled box, and the
    // call at the end settles them.
    typeBox->clear();
    for (int type : recordTypes(source)) {
        typeBox->addItem(uiText(recordTypeKey(type)), type);
    }
    typeBox->setCurrentIndex(0);
    applyButtonRules();
}

void CPlaybackOption::onRecordTypeChanged(int) {
    applyButtonRules();
}

void CPlaybackOption::applyButtonRules() {
    // The box is empty for a moment during a refill, with index -1; type 0 stands in then.
    const int type = typeBox->currentIndex() < 0 ? 0 : recordTypeCode();
    const ActionButtons b = actionButtons(sourceCode(), type, MultyCheck->isChecked());
    // One record search at a time: its actions wait while one works.
    const bool searching = CClient::instance()->playback()->search()->searchRunning();
    searchButton->setEnabled(b.search && !searching);
    playByTimeButton->setEnabled(b.playByTime);
    downloadByTimeButton->setEnabled(b.downloadByTime && !searching);
    if (searchPathButton) {
        searchPathButton->setEnabled(b.searchPath);
    }
}

void CPlaybackOption::onCmsServerStatus(int status) {
    // Every status report drops the ticks, not only status 0, so no channel stays selected in a
    // tree that is then hidden.
    untickAll();
    deviceTree->setAllHidden(status == 0);
}

CPlaybackLeftPanel::CPlaybackLeftPanel(QWidget* parent)
    : QFrame(parent), m_tabs(new CMyTabWidget(this)) {
    setFixedWidth(kWidth);
}

// The returned index is the one setCurrentPage expects.
int CPlaybackLeftPanel::addPage(const QString& title, QWidget* page) {
    return m_tabs->addPage(page, title);
}

void CPlaybackLeftPanel::setCurrentPage(int index) {
    m_tabs->setCurrentPage(index);
}

void CPlaybackLeftPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The tabs sit in no layout, so they follow the panel's size only through this call.
    m_tabs->resize(size());
}
