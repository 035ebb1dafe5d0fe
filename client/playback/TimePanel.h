#pragma once
// The playback page's time panel: a ruler over one strip of record ranges per window.

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QStringList>

class CTimeAxle;
class QTreeWidget;
class QTreeWidgetItem;

using TimeRange = QPair<QDateTime, QDateTime>;

// One row's bar strip on the time panel: the record ranges found for a playback window, the
// ranges being played over them, and a line at the current playback position, all placed
// through the panel's ruler. GUI thread.
class CTimePanelItem : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 24;

    CTimePanelItem(CTimeAxle* ruler, int row, QWidget* parent = nullptr);

    int row() const { return m_row; }
    // Appending a range does not repaint.
    void addTime(const QDateTime& begin, const QDateTime& end);
    void addHighlight(const QDateTime& begin, const QDateTime& end);
    void setCurrentTime(const QDateTime& time);
    void clearHighlight();
    // Forgets both range lists and the current time.
    void clear();

    const QList<TimeRange>& recordRanges() const { return m_records; }
    const QList<TimeRange>& highlightRanges() const { return m_highlights; }
    QDateTime currentTime() const { return m_current; }
    // The end a bar is drawn to: an end at 00:00:00 stands for 23:59:59 of the range's first
    // day (a range that ends at the midnight after its day ends with that day).
    static QDateTime drawnEnd(const QDateTime& begin, const QDateTime& end);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fillRanges(class QPainter& painter, const QList<TimeRange>& ranges, const QColor& colour);

    CTimeAxle* m_ruler;
    int m_row;
    QList<TimeRange> m_records;
    QList<TimeRange> m_highlights;
    QDateTime m_current;
    QColor m_lineColour = Qt::red;
};

// The time panel under the playback windows: the ruler across the top and one row per playback
// window. The mouse pans (left drag), zooms (wheel) and seeks (a click on a row's strip that
// moved less than five pixels). GUI thread.
class CTimePanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kTitleWidth = 70;
    static constexpr int kRulerHeight = 30;
    // A press and release closer than this many pixels of horizontal movement is a click.
    static constexpr int kClickSlop = 5;

    explicit CTimePanel(QWidget* parent = nullptr);

    void addRows(int count);
    void addRow(const QString& title);
    void setDate(const QDate& date);
    void setRowText(int row, const QString& text);
    int currentRow() const;
    QDateTime timeAt(int x) const;

    CTimeAxle* ruler() const { return m_ruler; }
    QTreeWidget* tree() const { return m_tree; }
    CTimePanelItem* rowStrip(int row) const { return m_rows.value(row); }
    int rowCount() const { return m_rows.size(); }
    QString hoverText() const { return m_hoverText; }

public slots:
    void clear(int row);
    void clear();
    void addTime(int row, QDateTime begin, QDateTime end);
    void addHighlight(int row, QDateTime begin, QDateTime end);
    void clearHighlight(int row);
    void setCurrentTime(int row, QDateTime time);
    void setCurrentRow(int row);
    void onCurrentChuanged(QTreeWidgetItem* item);

signals:
    void currentTimeChanged(int row, QDateTime time);
    void currentRowChanged(int row, bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool validRow(int row) const { return row >= 0 && row < m_rows.size(); }
    void repaintRows();

    CTimeAxle* m_ruler;
    QTreeWidget* m_tree;
    QList<CTimePanelItem*> m_rows;
    QStringList m_titles;
    QPoint m_lastPos;
    double m_dragDistance = 0;
    QPoint m_hoverPos;
    QString m_hoverText;
    bool m_hovering = false;
};
