#pragma once
// The playback page's record-result list and the download list's painting and menu.

#include <QFrame>
#include <QModelIndexList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace Ui {
class CSearchResultPanel;
}
class QAbstractItemModel;
class QLabel;
class QToolButton;

// The item views of the playback page's left panel.
class CTableView : public QTableView {
    Q_OBJECT
public:
    // A name is one line, cut in its middle: a name wrapped at its spaces would be cut at the end
    // of its first line, and the names of one camera's files would read alike.
    explicit CTableView(QWidget* parent = nullptr) : QTableView(parent) { setWordWrap(false); }
};

// The result list of the last search by file, a page at a time, with a tick box per record;
// the model is the controller's. A page turn waits for the server off the GUI thread: while the
// record search works the panel shows a busy pointer with its page buttons off. GUI thread.
class CSearchResultPanel : public QFrame {
    Q_OBJECT
public:
    explicit CSearchResultPanel(QWidget* parent = nullptr);
    ~CSearchResultPanel() override;

    CTableView* table() const;
    QLabel* channelLabel() const;
    QLabel* timeLabel() const;
    QToolButton* selectAllButton() const;
    QToolButton* playButton() const;
    QToolButton* downloadButton() const;
    QToolButton* previousPageButton() const;
    QToolButton* nextPageButton() const;

signals:
    // After a page turn's answer replaced the rows; not when there was no such page.
    void pageChanged();

public slots:
    void onPagePre();
    void onPageNext();

private:
    // The buttons and pointer follow whether the record search works.
    void showWorking();

    Ui::CSearchResultPanel* m_ui;
};

// Paints the download list's progress column as text: waiting, n %, finished or failed.
class CDownloadListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CDownloadListDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The download list's settings on the playback page: the delegate, the header, the columns and
// the controller's download model.
void setUpDownloadList(CTableView* view, QAbstractItemModel* model, const QFont& pageFont);

// The download list's context menu as the playback page runs it: installed on the list's
// viewport, a right-button release (or one without button) opens a menu with "Delete" at the
// cursor, which removes the selected rows in row order. Never consumes an event. GUI thread.
class CDownloadListMenu : public QObject {
    Q_OBJECT
public:
    // Removes one row (its index, the number of rows removed before it): true when removed.
    using RemoveRow = std::function<bool(const QModelIndex&, int)>;

    // The remover defaults to the controller's removeDownloadItem.
    CDownloadListMenu(CTableView* view, QWidget* page, RemoveRow remove = RemoveRow());

    void onDownloadRightClicked(const QPoint& position, const QModelIndexList& indexes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CTableView* m_view;
    QWidget* m_page;
    RemoveRow m_remove;
};
