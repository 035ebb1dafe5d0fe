// The cruise dialog: its layout, and cruise and point edits sent to the SDK before the lists.

#include "client/live/CruiseCfgDlg.h"
#include "client/controller/live/LivePresets.h"
#include "client/controller/live/LiveVideo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "client/controller/Client.h"
#include "client/controller/documents/DocumentNotices.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/ListWidget.h"
#include "common/xml/CruiseConfig.h"

namespace {

// The first rows of a list model.
class FirstRowsModel : public QSortFilterProxyModel {
public:
    FirstRowsModel(int rows, QObject* parent) : QSortFilterProxyModel(parent), m_rows(rows) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override { return row < m_rows; }

private:
    int m_rows;
};

constexpr char kAddHint[] = "Tour.Double clicked to add a new item";
// The cruise list's width when the hint is narrower.
constexpr int kCruiseListWidth = 180;

// A button at least 45 wide, and wide enough to keep a margin on both sides of its text.
void fitButtonToText(QToolButton* button) {
    constexpr int kTextMargin = 8;
    const int text = button->fontMetrics().horizontalAdvance(button->text());
    button->setFixedWidth(qMax(45, text + 2 * kTextMargin));
}

}  // namespace

CCruiseCfgDlg::CCruiseCfgDlg(CClient* client, HWND window, QWidget* parent)
    : QDialog(parent), m_client(client), m_window(window) {
    DialogFrameStyle style;
    style.titleHeight = 25;
    style.maximiseButton = false;
    style.margin = 1;
    style.flags |= Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
    QVBoxLayout* mainLayout = frameDialog(this, uiText("PTZ.Cruise Set"), style).column;
    mainLayout->setObjectName(QStringLiteral("m_mainLayout"));
    resize(510, 298);

    m_body = new QFrame(this);
    m_body->setObjectName(QStringLiteral("widget"));
    auto* grid = new QGridLayout(m_body);
    mainLayout->addWidget(m_body);

    grid->addWidget(buildCruiseList(m_body), 0, 0);
    grid->addWidget(buildPointEditor(m_body), 0, 1);
    loadCruises();

    connect(m_cruiseList, &QAbstractItemView::doubleClicked, this, &CCruiseCfgDlg::newCruise);
    connect(m_cruiseList,
            qOverload<const QModelIndex&, const QModelIndex&>(&CListWidget::currentRowChanged),
            this, &CCruiseCfgDlg::updateCurrent);
    connect(m_cruiseList, &CListWidget::closed, this, &CCruiseCfgDlg::removeCruise);
    connect(m_btnAdd, &QToolButton::clicked, this, &CCruiseCfgDlg::addPrePoint);
    connect(m_btnDel, &QToolButton::clicked, this, &CCruiseCfgDlg::removePrePoint);
    if (m_client) {
        connect(m_client->live()->presets(), &CLivePresets::cruiseEditAnswered, this,
                &CCruiseCfgDlg::onEditAnswered);
        // An edit sent from an earlier dialog still runs: this one waits for its answer.
        showWorking(working());
    }
}

QGroupBox* CCruiseCfgDlg::buildCruiseList(QWidget* body) {
    auto* cruises = new QGroupBox(uiText("PTZ.Cruise points"), body);
    cruises->setObjectName(QStringLiteral("cruises"));
    auto* cruiseColumn = new QVBoxLayout(cruises);
    m_cruiseList = new CListWidget(cruises);
    m_cruiseList->setObjectName(QStringLiteral("m_cruiseList"));
    m_cruiseList->setColumnCount(2);
    m_cruiseList->setFocusPolicy(Qt::NoFocus);
    cruiseColumn->addWidget(m_cruiseList);
    // As narrow as the names of cruises need, but wide enough for the hint row to read whole.
    const QMargins margins = cruiseColumn->contentsMargins();
    m_cruiseList->setMinimumWidth(m_cruiseList->hintWidth(uiText(kAddHint)));
    cruises->setMaximumWidth(
        qMax(kCruiseListWidth, m_cruiseList->minimumWidth() + margins.left() + margins.right()));
    return cruises;
}

// The points of the chosen cruise: the preset and stay time to add, the buttons, the list.
QGroupBox* CCruiseCfgDlg::buildPointEditor(QWidget* body) {
    m_prePoints = new QGroupBox(body);
    m_prePoints->setObjectName(QStringLiteral("prePoints"));
    m_prePoints->setEnabled(false);
    auto* points = new QGridLayout(m_prePoints);
    auto* presetLabel = new QLabel(uiText("PTZ.Prepoint"), m_prePoints);
    presetLabel->setObjectName(QStringLiteral("label"));
    points->addWidget(presetLabel, 0, 0);
    m_comboBox = new QComboBox(m_prePoints);
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    points->addWidget(m_comboBox, 0, 1);
    m_btnAdd = new QToolButton(m_prePoints);
    m_btnAdd->setObjectName(QStringLiteral("m_btnAdd"));
    m_btnAdd->setText(uiText("PTZ.Add"));
    fitButtonToText(m_btnAdd);
    m_btnAdd->setFocusPolicy(Qt::NoFocus);
    points->addWidget(m_btnAdd, 0, 2);
    m_btnDel = new QToolButton(m_prePoints);
    m_btnDel->setObjectName(QStringLiteral("m_btnDel"));
    m_btnDel->setText(uiText("PTZ.Delete"));
    fitButtonToText(m_btnDel);
    m_btnDel->setFocusPolicy(Qt::NoFocus);
    points->addWidget(m_btnDel, 0, 4);
    auto* stayLabel = new QLabel(uiText("PTZ.StayTime(s)"), m_prePoints);
    stayLabel->setObjectName(QStringLiteral("label_2"));
    points->addWidget(stayLabel, 1, 0);
    m_leStayTime = new QSpinBox(m_prePoints);
    m_leStayTime->setObjectName(QStringLiteral("m_leStayTime"));
    m_leStayTime->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_leStayTime->setRange(kMinStay, kMaxStay);
    m_leStayTime->setSingleStep(1);
    m_leStayTime->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    points->addWidget(m_leStayTime, 1, 1);
    points->addWidget(buildPointList(), 2, 0, 1, 5);
    return m_prePoints;
}

QTableWidget* CCruiseCfgDlg::buildPointList() {
    m_prePointList = new QTableWidget(0, 3, m_prePoints);
    m_prePointList->setObjectName(QStringLiteral("m_prePointList"));
    m_prePointList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_prePointList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_prePointList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_prePointList->setFocusPolicy(Qt::NoFocus);
    m_prePointList->horizontalHeader()->setHighlightSections(false);
    m_prePointList->horizontalHeader()->setStretchLastSection(true);
    m_prePointList->verticalHeader()->hide();
    m_prePointList->verticalHeader()->setDefaultSectionSize(22);
    m_prePointList->setHorizontalHeaderLabels(
        {uiText("PTZ.Prepoint"), uiText("PTZ.StayTime(s)"), QString()});
    return m_prePointList;
}

// The window's camera, its presets, and its cruises read again from the server before the list
// shows them with the entry that adds one.
void CCruiseCfgDlg::loadCruises() {
    if (const CPlayWndInfo* record = CPlayWndManager::instance()->getWndInfo(m_window)) {
        m_channelId = record->channelId;
    }
    if (m_client) {
        // The presets a cruise point may name, of the controller's preset list.
        auto* presets = new FirstRowsModel(P_CLIENT_CRUISE_PRESET_MAX, m_comboBox);
        presets->setSourceModel(m_client->getPresetModel());
        m_comboBox->setModel(presets);
        // The controller's document may be another camera's by now: this camera's is read.
        if (!m_channelId.isEmpty()) {
            m_client->getPTZTourData(m_channelId);
        }
    }
    fillCruiseList();
}

void CCruiseCfgDlg::fillCruiseList() {
    m_cruiseList->clear();
    m_currentCruise = -1;
    m_prePointList->setRowCount(0);
    m_prePoints->setEnabled(false);
    initConfig();
    QTreeWidgetItem* placeholder = m_cruiseList->addHintItem(uiText(kAddHint));
    placeholder->setData(0, kPlaceholderRole, 1);
}

CCruiseCfgDlg::~CCruiseCfgDlg() = default;

void CCruiseCfgDlg::runForActiveWindow(CClient* client, QWidget* parent) {
    if (!client) {
        return;
    }
    const HWND window = CPlayWndManager::instance()->activeWindow;
    {
        CCruiseCfgDlg dialog(client, window, parent);
        dialog.exec();
    }
    // The registry may have changed while the dialog ran. An edit still on its way is read
    // back when it has answered.
    CPlayWndManager* registry = CPlayWndManager::existing();
    if (const CPlayWndInfo* record = registry ? registry->getWndInfo(window) : nullptr) {
        client->live()->presets()->readCruisesAfterEdit(record->channelId);
    }
}

bool CCruiseCfgDlg::working() const {
    return m_client && m_client->live()->presets()->cruiseEditRunning();
}

void CCruiseCfgDlg::showWorking(bool working) {
    m_body->setEnabled(!working);
    if (working) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

bool CCruiseCfgDlg::send(const SentEdit& edit) {
    const int p2 = edit.command == PtzCommand::kRemoveCruise ? 0 : edit.point;
    const int p3 = edit.command == PtzCommand::kAddCruisePoint ? edit.stay : 0;
    if (!m_client->live()->presets()->startCruiseEdit(channelId(), edit.command, edit.cruiseId, p2,
                                                      p3)) {
        return false;
    }
    m_sent = edit;
    showWorking(true);
    return true;
}

void CCruiseCfgDlg::onEditAnswered(const QString& channelId, int command, int result) {
    showWorking(false);
    const std::optional<SentEdit> sent = std::exchange(m_sent, std::nullopt);
    if (!sent) {
        // An earlier dialog's edit: the controller has read the cruises back, or the document
        // holds what the SDK took.
        fillCruiseList();
        return;
    }
    if (channelId != m_channelId || command != sent->command) {
        return;
    }
    if (result != 0) {
        showRefused(result);
        return;  // the dialog may be gone after the box
    }
    if (command == PtzCommand::kAddCruisePoint) {
        takePointAdded(*sent);
    } else if (command == PtzCommand::kRemoveCruisePoint) {
        takePointRemoved(*sent);
    } else {
        takeCruiseRemoved(*sent);
    }
}

void CCruiseCfgDlg::showRefused(int result) {
    // The controller has read the SDK's cruises back, which are the server's now: the lists
    // show those (the cruise that was current stays so while it is there), then the reason.
    const int current = m_currentCruise;
    fillCruiseList();
    for (int row = 0; row < m_cruiseList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_cruiseList->topLevelItem(row);
        if (current >= 0 && item->data(0, kPlaceholderRole).toInt() == 0 &&
            item->data(0, kCruiseIdRole).toInt() == current) {
            m_cruiseList->setCurrentRow(row);
            break;
        }
    }
    documentnotice::cruiseEdit(nullptr, result);
}

void CCruiseCfgDlg::initConfig() {
    XMLCruiseConfigParser* document = m_client ? m_client->getCruiseConfig() : nullptr;
    if (!document || !editable()) {
        return;
    }
    for (CruiseInfo* cruise = document->GetFirstCruise(); cruise;
         cruise = document->GetNextCruise()) {
        QTreeWidgetItem* row = m_cruiseList->addItem(QString::number(cruise->GetId() + 1));
        row->setData(0, kCruiseIdRole, cruise->GetId());
    }
}

bool CCruiseCfgDlg::editable() const {
    if (!m_client || m_channelId.isEmpty()) {
        return false;
    }
    const QString held = m_client->live()->presets()->cruiseConfigChannel();
    return held.isEmpty() || held == m_channelId;
}

CruiseInfo* CCruiseCfgDlg::currentCruise() const {
    XMLCruiseConfigParser* document = m_client ? m_client->getCruiseConfig() : nullptr;
    return document && m_currentCruise >= 0 && editable() ? document->FindCruise(m_currentCruise)
                                                          : nullptr;
}

void CCruiseCfgDlg::newCruise(const QModelIndex& index) {
    XMLCruiseConfigParser* document = m_client ? m_client->getCruiseConfig() : nullptr;
    if (working() || !document || !editable() || index.data(kPlaceholderRole).toInt() == 0) {
        return;
    }
    int id = 0;
    while (document->HasCruise(id)) {
        ++id;
    }
    if (!document->AddCruise(id, QString::number(id + 1).toLocal8Bit().constData())) {
        return;
    }
    // The new row goes just before the placeholder, which stays last.
    QTreeWidgetItem* placeholder = m_cruiseList->topLevelItem(index.row());
    const int placeholderRow = m_cruiseList->indexOfTopLevelItem(placeholder);
    QTreeWidgetItem* row = m_cruiseList->addItem(QString::number(id + 1));
    row->setData(0, kCruiseIdRole, id);
    m_cruiseList->takeTopLevelItem(m_cruiseList->indexOfTopLevelItem(row));
    m_cruiseList->insertTopLevelItem(placeholderRow, row);
    m_cruiseList->setCurrentRow(placeholderRow);
}

void CCruiseCfgDlg::updateCurrent(const QModelIndex& index) {
    const bool cruiseRow = index.isValid() && index.data(kPlaceholderRole).toInt() == 0;
    m_currentCruise = cruiseRow ? index.sibling(index.row(), 0).data(kCruiseIdRole).toInt() : -1;
    m_prePoints->setEnabled(listPoints());
}

bool CCruiseCfgDlg::listPoints() {
    m_prePointList->setRowCount(0);
    CruiseInfo* cruise = currentCruise();
    if (!cruise) {
        return false;
    }
    for (CruisePoint* point = cruise->GetFirstPoint(); point; point = cruise->GetNextPoint()) {
        appendPointRow(point->GetId(), point->GetCode(), point->GetStay());
    }
    return true;
}

void CCruiseCfgDlg::appendPointRow(int pointId, int preset, int stay) {
    const int row = m_prePointList->rowCount();
    m_prePointList->insertRow(row);
    auto* presetItem = new QTableWidgetItem(QString::number(preset));
    presetItem->setData(kPointIdRole, pointId);
    m_prePointList->setItem(row, 0, presetItem);
    m_prePointList->setItem(row, 1, new QTableWidgetItem(QString::number(stay)));
    m_prePointList->setItem(row, 2, new QTableWidgetItem());
}

void CCruiseCfgDlg::addPrePoint() {
    CruiseInfo* cruise = currentCruise();
    if (working() || !cruise || m_comboBox->currentIndex() < 0) {
        return;
    }
    bool read = false;
    const int stay = m_leStayTime->text().toInt(&read, 10);
    send({PtzCommand::kAddCruisePoint, cruise->GetId(), m_comboBox->currentIndex() + 1,
          std::max(read ? stay : 0, kMinStay)});
}

// The SDK gives the new point the id that follows the cruise's point counter, as AddPoint does
// here; a refused point changes neither.
void CCruiseCfgDlg::takePointAdded(const SentEdit& edit) {
    XMLCruiseConfigParser* document = m_client->getCruiseConfig();
    CruiseInfo* cruise = editable() ? document->FindCruise(edit.cruiseId) : nullptr;
    if (cruise) {
        cruise->AddPoint(edit.point, edit.stay);
    }
    // The id the SDK gave the point follows its cruise's counter there, which a document read
    // back from the SDK has moved on (reading a cruise advances its counter by its points), so
    // the ids are read back: a later removal by point id must name the SDK's point.
    m_client->getPTZTourData(m_channelId);
    m_prePoints->setEnabled(listPoints());
}

void CCruiseCfgDlg::removePrePoint() {
    CruiseInfo* cruise = currentCruise();
    const int row = m_prePointList->currentRow();
    const QTableWidgetItem* item = row >= 0 ? m_prePointList->item(row, 0) : nullptr;
    if (working() || !cruise || !item || !item->data(kPointIdRole).isValid()) {
        return;
    }
    send({PtzCommand::kRemoveCruisePoint, cruise->GetId(), item->data(kPointIdRole).toInt(), 0});
}

void CCruiseCfgDlg::takePointRemoved(const SentEdit& edit) {
    XMLCruiseConfigParser* document = m_client->getCruiseConfig();
    if (CruiseInfo* cruise = editable() ? document->FindCruise(edit.cruiseId) : nullptr) {
        cruise->RemovePoint(edit.point);
    }
    m_prePoints->setEnabled(listPoints());
}

void CCruiseCfgDlg::removeCruise(const QModelIndex& index) {
    XMLCruiseConfigParser* document = m_client ? m_client->getCruiseConfig() : nullptr;
    if (working() || !editable() || !document || !index.isValid() ||
        index.data(kPlaceholderRole).toInt() != 0) {
        return;
    }
    const int id = index.sibling(index.row(), 0).data(kCruiseIdRole).toInt();
    if (document->HasCruise(id)) {
        send({PtzCommand::kRemoveCruise, id, 0, 0});
    }
}

void CCruiseCfgDlg::takeCruiseRemoved(const SentEdit& edit) {
    XMLCruiseConfigParser* document = m_client->getCruiseConfig();
    if (editable()) {
        document->RemoveCruise(edit.cruiseId);
    }
    for (int row = 0; row < m_cruiseList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_cruiseList->topLevelItem(row);
        if (item->data(0, kPlaceholderRole).toInt() == 0 &&
            item->data(0, kCruiseIdRole).toInt() == edit.cruiseId) {
            m_cruiseList->removeItem(m_cruiseList->indexFromItem(item));
            return;
        }
    }
}
