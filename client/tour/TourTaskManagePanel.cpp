// The tour editor page: its form and views, the choice of a task and the saving of one.

#include "client/tour/TourTaskManagePanel.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/documents/ClientDocuments.h"

#include <QComboBox>
#include <QPointer>
#include <QTabBar>

#include "client/controller/Client.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/WireText.h"
#include "client/tour/TourPlanTable.h"
#include "client/tour/TourRules.h"
#include "client/tour/TourTaskList.h"
#include "client/widgets/DeviceFilterModels.h"
#include "common/xml/MonitorScheme.h"
#include "ui_CTourTaskManagePanel.h"

namespace {

QString taskName(const MonitorTask& task) {
    return fromGb18030(task.GetName(), MonitorTask::kNameSize);
}

}  // namespace

// Order matters here. The list, the count box, the views and the texts are filled before
// connectControls, so the selections Qt makes while filling (the first item of an empty combo box
// or the first tab becomes current) do not run the page's slots on a half-built page.
CTourTaskManagePanel::CTourTaskManagePanel(QWidget* parent)
    : QFrame(parent), m_ui(new Ui::CTourTaskManagePanel) {
    m_ui->setupUi(this);
    m_taskList = new CTourTaskList(m_ui->LeftWidget);
    m_taskList->setStyleSheet(QStringLiteral("QTreeWidget{border:0px;}"));
    m_ui->leftLayout->addWidget(m_taskList);
    for (const char* count : {"1", "4", "9", "16"}) {
        m_ui->WndNumComboBox->addItem(QLatin1String(count));
    }
    buildViews();
    buildDeviceTree();
    applyTexts();
    connectControls();
    m_ui->panel->setEnabled(false);
    // This has to come after connectControls: its showWorking call enables the button whenever no
    // scheme call runs, yet no task is chosen so far.
    m_ui->OKBtn->setEnabled(false);
    // The page stays in the main window's page stack after its tab closes: its wide top bar must
    // not keep the window from narrowing back (a narrow window squeezes the page instead).
    setMinimumWidth(1);
}

CTourTaskManagePanel::~CTourTaskManagePanel() {
    delete m_ui;
}

void CTourTaskManagePanel::buildViews() {
    m_tabBar = new QTabBar(m_ui->center);
    m_tabBar->setDrawBase(false);
    m_tabBar->setFixedHeight(24);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    m_ui->m_centerLayout->addWidget(m_tabBar);
    m_allWindows = new CTableTree(m_ui->center);
    m_allWindows->setObjectName(QStringLiteral("AllWindowsView"));
    m_allWindows->setHeaderLabels(CTourPlanTable::headerLabels(), 1);
    m_allWindows->setDragDropMode(QAbstractItemView::NoDragDrop);
    // The all-windows tab is added before showWindows, which counts the tabs less this one; from
    // then on tab k stands for window k and tab 0 for all windows.
    m_tabBar->addTab(CInitLanguage::instance()->getString(QStringLiteral("Monitor.All Windows")));
    showWindows(1);
    m_currentView = m_allWindows;
    m_ui->m_centerLayout->addWidget(m_allWindows);
}

void CTourTaskManagePanel::buildDeviceTree() {
    auto* channels = new CMyModeProxyModel(CMyModeProxyModel::Channels, this);
    channels->setSourceModel(CClient::instance()->getDeviceModel());
    m_ui->m_deviceList->setModel(channels);
    m_ui->m_deviceList->setHeaderHidden(true);
    m_ui->m_deviceList->expand();
}

void CTourTaskManagePanel::applyTexts() {
    const CInitLanguage* lang = CInitLanguage::instance();
    m_ui->m_lbTaskList->setText(lang->getString(QStringLiteral("Monitor.TaskList")));
    m_ui->m_lbTaskList->setObjectName(QStringLiteral("TourTop"));
    m_ui->m_lbPlanName->setText(lang->getString(QStringLiteral("Monitor.MissionName")));
    m_ui->m_lbWndNum->setText(lang->getString(QStringLiteral("Monitor.WindowNum")));
    m_ui->m_lbStreamType->setText(lang->getString(QStringLiteral("Monitor.StreamType")));
    m_ui->m_lbStayTime->setText(lang->getString(QStringLiteral("Monitor.StayTime")));
    m_ui->m_lbHour->setText(lang->getString(QStringLiteral("Monitor.H")));
    m_ui->m_lbMinute->setText(lang->getString(QStringLiteral("Monitor.M")));
    m_ui->m_lbSecond->setText(lang->getString(QStringLiteral("Monitor.S")));
    m_ui->addCameraBtn->setText(lang->getString(QStringLiteral("Monitor.AddCameras")));
    m_ui->saveAllBtn->setText(lang->getString(QStringLiteral("Monitor.SaveAll")));
    m_ui->OKBtn->setText(lang->getString(QStringLiteral("Monitor.SaveCurrent")));
    m_ui->clearBtn->setText(lang->getString(QStringLiteral("Monitor.Clear")));
    m_ui->saveAllBtn->setObjectName(QStringLiteral("BtnBottom"));
    m_ui->OKBtn->setObjectName(QStringLiteral("BtnBottom"));
    m_ui->StreamTypeComboBox->addItem(lang->getString(QStringLiteral("Monitor.Major")));
    m_ui->StreamTypeComboBox->addItem(lang->getString(QStringLiteral("Monitor.Accessory")));
    // Starts on the second stream; addChannel stores the index plus one, so a camera added without
    // touching the box gets stream 2.
    m_ui->StreamTypeComboBox->setCurrentIndex(1);
}

void CTourTaskManagePanel::connectControls() {
    CMyFilterTreeView* tree = m_ui->m_deviceList;
    connect(m_ui->m_filterWidget, &FilterWidget::filterChanged, tree,
            &CMyFilterTreeView::searchActived);
    connect(CClient::instance(), &CClient::expand, tree,
            QOverload<>::of(&CMyFilterTreeView::expand));
    connect(tree, &QAbstractItemView::doubleClicked, this,
            QOverload<const QModelIndex&>::of(&CTourTaskManagePanel::addChannel));
    connect(m_allWindows, &CTableTree::closed, this, &CTourTaskManagePanel::removeChannel);
    connect(m_allWindows, &QTreeView::expanded, this, &CTourTaskManagePanel::onTableTreeExpanded);
    connect(m_ui->OKBtn, &QToolButton::clicked, this, &CTourTaskManagePanel::onSaveCurrnent);
    connect(m_ui->saveAllBtn, &QToolButton::clicked, this, &CTourTaskManagePanel::onSaveAll);
    // activated comes from the operator's choice alone, so setting the box in code does not
    // rewrite the current entry's stream.
    connect(m_ui->StreamTypeComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &CTourTaskManagePanel::onStreamTypeChanged);
    for (QSpinBox* spin : {m_ui->hourSpin, m_ui->minSpin, m_ui->secSpin}) {
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &CTourTaskManagePanel::onHourMinSpanEdited);
    }
    connect(m_ui->WndNumComboBox, &QComboBox::currentTextChanged, this,
            &CTourTaskManagePanel::changeWndNum);
    connect(m_tabBar, &QTabBar::currentChanged, this, &CTourTaskManagePanel::changeCurrentWnd);
    connect(this, &CTourTaskManagePanel::taskNameChanged, m_taskList,
            &CListWidget::setCurrentItemText);
    // Both objects live in the GUI thread, so the list's save has returned when the emit returns,
    // and onSaveAll reads its results right after.
    connect(this, &CTourTaskManagePanel::saveAll, m_taskList, &CTourTaskList::onSaveTasks);
    CClientDocuments* documents = CClient::instance()->documents();
    connect(documents, &CClientDocuments::monitorSchemeWorking, this,
            &CTourTaskManagePanel::showWorking);
    connect(documents, &CClientDocuments::monitorSchemeSaved, this,
            &CTourTaskManagePanel::onSchemeSaved);
    // A scheme call may have begun before this page was connected and its signal gone by, so the
    // state is asked for once here.
    showWorking(working());
    connect(m_taskList, &CTourTaskList::itemCreated, this, &CTourTaskManagePanel::newTaskCreated);
    connect(m_taskList,
            QOverload<const QModelIndex&, const QModelIndex&>::of(&CListWidget::currentRowChanged),
            this, &CTourTaskManagePanel::changeCurrentTask);
    connect(m_taskList, &CTourTaskList::newTaskName, this, &CTourTaskManagePanel::onNewTaskName);
}

CTourPlanTable* CTourTaskManagePanel::planTable(int number) const {
    return number >= 1 && number <= m_planTables.size() ? m_planTables.at(number - 1) : nullptr;
}

QLineEdit* CTourTaskManagePanel::nameEdit() const {
    return m_ui->TaskNameEdit;
}
QComboBox* CTourTaskManagePanel::windowCountBox() const {
    return m_ui->WndNumComboBox;
}
QComboBox* CTourTaskManagePanel::streamBox() const {
    return m_ui->StreamTypeComboBox;
}
QSpinBox* CTourTaskManagePanel::hourSpin() const {
    return m_ui->hourSpin;
}
QSpinBox* CTourTaskManagePanel::minuteSpin() const {
    return m_ui->minSpin;
}
QSpinBox* CTourTaskManagePanel::secondSpin() const {
    return m_ui->secSpin;
}
QToolButton* CTourTaskManagePanel::saveCurrentButton() const {
    return m_ui->OKBtn;
}
QToolButton* CTourTaskManagePanel::saveAllButton() const {
    return m_ui->saveAllBtn;
}
CMyFilterTreeView* CTourTaskManagePanel::deviceTree() const {
    return m_ui->m_deviceList;
}

// Follows the list's current row in three cases: a task row loads its copy; no row while a new
// task is being made keeps an empty, enabled form; the new-plan row, or no row otherwise, leaves
// the page empty and disabled.
void CTourTaskManagePanel::changeCurrentTask(const QModelIndex& current, const QModelIndex&) {
    if (MonitorTask* task = m_taskList->taskAt(current)) {
        // Done before setCurrentTask, since window tables created there take their editable flag
        // from m_editable.
        followRunningTour(task);
        setCurrentTask(m_taskList->isUnsaved(task), task);
        // The tab bar emits nothing when tab 0 is current already, so changeCurrentWnd is called
        // directly as well; a second call with the view unchanged does no harm.
        m_tabBar->setCurrentIndex(0);
        changeCurrentWnd(0);
        return;
    }
    if (!current.isValid() && m_isNewTask) {
        setCurrentTask(true, nullptr);
        return;
    }
    // The new-plan row has no task, but the form is still reset for it: after a tour of 9 windows
    // the count box returns to 1 and windows 2 to 9 are hidden, before the page is switched off.
    if (current.isValid()) {
        setCurrentTask(true, nullptr);
    }
    clearTaskView();
    m_ui->panel->setEnabled(false);
    m_ui->OKBtn->setEnabled(false);
}

// Loads the form from the list's copy; `task` stays owned by its row and may be null, which shows
// one window and no name. m_formLoaded is false meanwhile, so that changeWndNum, set off by
// filling the form, does not write the count back into the task.
void CTourTaskManagePanel::setCurrentTask(bool isNew, MonitorTask* task) {
    m_ui->panel->setEnabled(true);
    m_ui->OKBtn->setEnabled(true);
    m_ui->TaskNameEdit->setEnabled(false);
    m_formLoaded = false;
    const int count = task ? task->GetUsedWindowCount() : 1;
    m_ui->TaskNameEdit->setText(task ? taskName(*task) : QString());
    // Set before the count box changes, because changeWndNum, which may run from within this
    // method, reads it.
    m_isNewTask = isNew;
    m_currentTask = task;
    QComboBox* box = m_ui->WndNumComboBox;
    const int item = box->findText(QString::number(count));
    // The box signals a real change only. With the box on "1", a task of 4 windows selects item 1
    // and changeWndNum shows the windows; with the box on "4" already, no signal comes and
    // showWindows(4) is called below.
    if (item >= 0 && item != box->currentIndex()) {
        box->setCurrentIndex(item);  // changeWndNum follows
    } else {
        if (item < 0) {
            // A count the box does not offer (read from the server): the box shows none, so that
            // any count the operator chooses applies, and the task's windows are shown.
            const QSignalBlocker quiet(box);
            box->setCurrentIndex(-1);
        }
        showWindows(count);
    }
    m_wndCount = count;
    m_formLoaded = true;
    checkPlanList();
}

void CTourTaskManagePanel::clearTaskView() {
    m_currentTask = nullptr;
    m_ui->TaskNameEdit->clear();
    for (CTourPlanTable* table : m_planTables) {
        table->removeAllRows();
    }
    checkPlanList();
}

void CTourTaskManagePanel::newTaskCreated() {
    m_isNewTask = true;
    if (QTreeWidgetItem* first = windowRow(0)) {
        first->setExpanded(false);
    }
}

void CTourTaskManagePanel::onNewTaskName(const QString& name) {
    m_ui->TaskNameEdit->setText(name);
}

// The running tour is known by its name, so the task's decoded name is compared with it; a null
// task counts as not running.
void CTourTaskManagePanel::followRunningTour(const MonitorTask* task) {
    const CPlayWndManager* registry = CPlayWndManager::instance();
    const bool running = task && registry->runningPlanState == 1 &&
                         !registry->runningPlanName.isEmpty() &&
                         registry->runningPlanName == taskName(*task);
    // m_editable should be the opposite of running, so equal values mean it is out of date: true
    // and true turns it to false when the chosen tour runs. The tables are touched on such a
    // change alone.
    if (m_editable == running) {
        m_editable = !running;
        RefreshAllPlanTable();
    }
}

void CTourTaskManagePanel::RefreshAllPlanTable() {
    for (CTourPlanTable* table : m_planTables) {
        table->setEditable(m_editable);
    }
}

void CTourTaskManagePanel::onSaveAll() {
    // The save's boxes run loops of their own, in which the page may go.
    const QPointer<CTourTaskManagePanel> self(this);
    emit saveAll();
    if (!self) {
        return;
    }
    // The list gave every new task that the document took its id.
    m_isNewTask = m_currentTask && m_taskList->isUnsaved(m_currentTask);
}

void CTourTaskManagePanel::onSaveCurrnent() {
    const int result = saveCurrentTask();
    // 1 is told later by onSchemeSaved, and -1 gets no outcome box; a save that failed before
    // sending is told at once.
    if (result == 0) {
        showSaveOutcome(false);
    }
}

void CTourTaskManagePanel::showSaveOutcome(bool saved) {
    // The page may go while the outcome's box is up.
    const QPointer<CTourTaskManagePanel> self(this);
    // True means the operator took the server's scheme, so the list's copies are out of date and
    // must be made again. self is tested after the box and before a member is used.
    if (showTourSaveOutcome(this, saved) && self) {
        m_taskList->reloadTasks();
    }
}

void CTourTaskManagePanel::onSchemeSaved(bool saved) {
    // The signal also comes for saves this page did not start, such as "Save all"; the flag picks
    // out the one from saveCurrentTask. It is cleared before the box opens, whose loop could
    // deliver a further answer.
    if (m_awaitingSave) {
        m_awaitingSave = false;
        showSaveOutcome(saved);
    }
}

void CTourTaskManagePanel::showWorking(bool working) {
    m_ui->OKBtn->setEnabled(!working);
    m_ui->saveAllBtn->setEnabled(!working);
    if (working) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

bool CTourTaskManagePanel::working() const {
    return CClient::instance()->documents()->monitorSchemeCallRunning();
}

// The checks run before the first write, so a refused name leaves the list, the copy and the
// document as they were. Then the name goes to the row and the copy, the copy into the document,
// and the upload starts.
int CTourTaskManagePanel::saveCurrentTask() {
    if (!m_currentTask) {
        return 0;
    }
    if (working()) {
        return -1;  // the scheme is read or saved: its answer changes it
    }
    XMLMonitorSchemeParser* scheme = CClient::instance()->documents()->monitorScheme();
    const QString name = m_ui->TaskNameEdit->text();
    if (!tourrules::fitsNameField(name)) {
        showPromptBox(this, QStringLiteral("Tip.Task name is empty or longer than 64!"));
        return -1;
    }
    // Two tours of one name cannot both be started (choosing one stops the other): a name
    // another task of the document holds is refused, for a task saved before as for a new one.
    const QByteArray wireName = toGb18030(name);
    const MonitorTask* holder = scheme->FindTaskByName(wireName.constData());
    // A saved task finds itself under its own name: holder 7 against current id 7 passes, holder 9
    // is refused. A new copy's id means nothing yet, so there any holder is refused, even one with
    // an equal id.
    if (holder && (m_isNewTask || holder->getId() != m_currentTask->getId())) {
        showPromptBox(this, QStringLiteral("Tip.This task has exits!"));
        return -1;
    }
    emit taskNameChanged(name);
    m_currentTask->SetName(wireName.constData());
    if (m_isNewTask) {
        // A clone, so that the document and the list hold separate objects and later edits of the
        // copy stay out of the document until the next save.
        MonitorTask* added = m_currentTask->Clone();  // the document takes it
        if (scheme->AddTask(added) < 0) {
            showPromptBox(this, QStringLiteral("Tip.Create task failed!"));
            return 0;
        }
        // The copy takes over the id of the document's task, so that the next save finds that task
        // through FindTask.
        m_currentTask->setId(added->getId());
        m_taskList->markSaved(m_currentTask);
        // The document holds the task from now on: a save after a failed upload retries the
        // upload rather than refusing the task's own name as taken.
        m_isNewTask = false;
    } else if (MonitorTask* saved = scheme->FindTask(m_currentTask->getId())) {
        saved->CopyFrom(m_currentTask);
    }
    switch (CClient::instance()->documents()->startMonitorSchemeSave()) {
        case CClientDocuments::SchemeSave::Started:
            m_awaitingSave = true;  // told in onSchemeSaved
            return 1;
        case CClientDocuments::SchemeSave::Busy:
            return -1;
        case CClientDocuments::SchemeSave::NotSent:
            break;
    }
    return 0;
}
