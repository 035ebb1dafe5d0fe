// The result list's paging and buttons, and the download list's progress painting and menu.

#include "client/playback/SearchResultPanel.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "client/controller/Client.h"
#include "client/controller/playback/Playback.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/foundation/InitLanguage.h"
#include "client/playback/RecordSelection.h"
#include "client/widgets/ElidedText.h"
#include "ui_CSearchResultPanel.h"

namespace {

// Shared by the result list and the download list. The minimum equals the narrowest width the two
// set, so those columns cannot be dragged any smaller.
void setUpHeader(QHeaderView* header) {
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    header->setDefaultSectionSize(40);
    header->setMinimumSectionSize(40);
}

}  // namespace

CSearchResultPanel::CSearchResultPanel(QWidget* parent)
    : QFrame(parent), m_ui(new Ui::CSearchResultPanel) {
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("CSearchResultPanel"));
    }
    m_ui->setupUi(this);
    // The channel searched is shown by its name: never read as markup.
    m_ui->m_lbChannel->setTextFormat(Qt::PlainText);
    CTableView* t = m_ui->m_searchResultTable;
    t->setAlternatingRowColors(true);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUpHeader(t->horizontalHeader());
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(25);
    t->setTextElideMode(elidedtext::kNameCut);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The column widths have to follow the model, because a header without sections ignores them.
    t->setModel(CClient::instance()->resultModel());
    t->setColumnWidth(0, 40);
    t->setColumnWidth(1, 170);
    t->setColumnWidth(2, 40);

    connect(m_ui->m_btnPagePre, &QToolButton::clicked, this, &CSearchResultPanel::onPagePre);
    connect(m_ui->m_btnPageNxt, &QToolButton::clicked, this, &CSearchResultPanel::onPageNext);
    // A page turn's answer replaced the rows (a turn without a further page asks nothing).
    CRecordSearch* search = CClient::instance()->playback()->search();
    // Start and answer both lead to showWorking, which asks the search for its state, so searches
    // started elsewhere also lock the page buttons.
    connect(search, &CRecordSearch::searchStarted, this, &CSearchResultPanel::showWorking);
    connect(search, &CRecordSearch::searchAnswered, this, [this](CRecordSearch::SearchCall call) {
        showWorking();
        // The search reports the answers of its other calls here too, hence the test for the two
        // page turns. The buttons and pointer are already up to date when pageChanged goes out.
        if (call == CRecordSearch::SearchCall::NextPage ||
            call == CRecordSearch::SearchCall::PreviousPage) {
            emit pageChanged();
        }
    });

    m_ui->label_2->setText(uiText("Playback.QueryChannel"));
    m_ui->label_3->setText(uiText("Playback.QueryTime"));
    m_ui->m_btnPagePre->setText(uiText("Playback.PagePre"));
    m_ui->m_btnPageNxt->setText(uiText("Playback.PageNext"));
}

CSearchResultPanel::~CSearchResultPanel() {
    // Frees only the struct of pointers; the widgets in it are children of this frame and go with
    // it.
    delete m_ui;
}

// This and the following accessors hand out widgets that the panel goes on owning. Apart from the
// two page buttons, no button's click is connected in this class, so the user of the accessor has
// to do that.
CTableView* CSearchResultPanel::table() const {
    return m_ui->m_searchResultTable;
}
QLabel* CSearchResultPanel::channelLabel() const {
    return m_ui->m_lbChannel;
}
QLabel* CSearchResultPanel::timeLabel() const {
    return m_ui->m_lbTime;
}
QToolButton* CSearchResultPanel::selectAllButton() const {
    return m_ui->m_btnSelAll;
}
QToolButton* CSearchResultPanel::playButton() const {
    return m_ui->m_btnPlayAll;
}
QToolButton* CSearchResultPanel::downloadButton() const {
    return m_ui->m_btnDownLoad;
}
QToolButton* CSearchResultPanel::previousPageButton() const {
    return m_ui->m_btnPagePre;
}
QToolButton* CSearchResultPanel::nextPageButton() const {
    return m_ui->m_btnPageNxt;
}

// Only starts the turn and returns. The buttons go off through searchStarted, and the new rows are
// announced through searchAnswered and pageChanged.
void CSearchResultPanel::onPagePre() {
    CClient::instance()->playback()->search()->startPrevPage();
}

void CSearchResultPanel::onPageNext() {
    CClient::instance()->playback()->search()->startNextPage();
}

// Takes no argument and can be called at any time, as it sets everything from the current state.
// When idle, both buttons are on, whether or not there is a further page in that direction.
void CSearchResultPanel::showWorking() {
    const bool working = CClient::instance()->playback()->search()->searchRunning();
    m_ui->m_btnPagePre->setEnabled(!working);
    m_ui->m_btnPageNxt->setEnabled(!working);
    if (working) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

// Column 2 holds a progress code and is drawn here as text alone, without the base class. A cell
// without data reads as 0 and so shows the waiting text.
void CDownloadListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (index.column() != 2) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->drawText(option.rect, Qt::AlignHCenter | Qt::AlignVCenter,
                      downloadlist::progressText(index.data().toInt()));
}

void setUpDownloadList(CTableView* view, QAbstractItemModel* model, const QFont& pageFont) {
    // A view does not take ownership of its delegate, so the view is made its parent to have it
    // deleted along with it.
    view->setItemDelegate(new CDownloadListDelegate(view));
    view->setAlternatingRowColors(true);
    setUpHeader(view->horizontalHeader());
    // The size is changed on a copy, which leaves the page's own font as it is.
    QFont font = pageFont;
    font.setPixelSize(12);
    view->horizontalHeader()->setFont(font);
    view->setTextElideMode(elidedtext::kNameCut);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->verticalHeader()->hide();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Setting the model gives the view a new selection model, and the widths below need the
    // model's columns to exist.
    view->setModel(model);
    view->setColumnWidth(0, 40);
    view->setColumnWidth(1, 180);
}

// The page is the parent and so ends this object's life. An empty remover is replaced here, so the
// menu can call m_remove without testing it.
CDownloadListMenu::CDownloadListMenu(CTableView* view, QWidget* page, RemoveRow remove)
    : QObject(page), m_view(view), m_page(page), m_remove(std::move(remove)) {
    if (!m_remove) {
        m_remove = [](const QModelIndex& index, int removedBefore) {
            return CClient::instance()->removeDownloadItem(index, removedBefore);
        };
    }
    // The filter sits on the viewport because mouse events of a scrolling view arrive there and
    // not at the view itself.
    m_view->viewport()->installEventFilter(this);
}

bool CDownloadListMenu::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the view is not asked for its viewport while it is being destroyed (the
    // viewport reports its removal then).
    if (event->type() == QEvent::MouseButtonRelease && watched == m_view->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton || mouse->button() == Qt::NoButton) {
            // The selection is read at the moment of the click; a view without a model may have no
            // selection model, which counts as nothing selected. The menu runs to its end inside
            // this call, and the view gets the release only afterwards.
            onDownloadRightClicked(mouse->pos(), m_view->selectionModel()
                                                     ? m_view->selectionModel()->selectedIndexes()
                                                     : QModelIndexList());
        }
    }
    return QObject::eventFilter(watched, event);
}

// The position is not used, as the menu opens at the cursor. Dismissing it makes exec return null,
// which differs from the action and ends here with nothing removed.
void CDownloadListMenu::onDownloadRightClicked(const QPoint&, const QModelIndexList& indexes) {
    QMenu menu(m_page);
    QAction* remove = menu.addAction(uiText("Playback.Delete"));
    if (menu.exec(QCursor::pos()) != remove) {
        return;
    }
    // The selection comes in no guaranteed order and with several cells per row, while the removal
    // needs each row once and ascending. An empty selection gives an empty list, and Delete then
    // does nothing.
    QList<QModelIndex> sorted;
    downloadlist::selectedDownloadItemSort(indexes, sorted);
    downloadlist::removeDownloadItems(sorted, m_remove);
}
