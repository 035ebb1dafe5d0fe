#pragma once
// The control panel's row of tiles and the tiles themselves.

#include <QFrame>
#include <QIcon>
#include <QMap>
#include <QToolButton>
#include <QVariant>

class QHBoxLayout;
class QLabel;

// One large tile of the control panel: an icon with a title and an explanatory comment below
// it, and values by role as an item model keeps them.
class CToolPanelItem : public QToolButton {
    Q_OBJECT
public:
    CToolPanelItem(const QString& title, QWidget* parent);
    ~CToolPanelItem() override;

    void setData(int role, const QVariant& value);
    // The stored value, or an invalid one when the role holds none.
    QVariant data(int role) const;
    void setComment(const QString& text);

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* commentLabel() const { return m_commentLabel; }

private:
    QLabel* m_titleLabel;
    QLabel* m_commentLabel;
    QMap<int, QVariant> m_data;
};

// The centred row of tiles; tells which tile was clicked by its id.
class CToolPanel : public QFrame {
    Q_OBJECT
public:
    // The role under which each tile keeps its id.
    static constexpr int kIdRole = Qt::UserRole + 7;

    explicit CToolPanel(QWidget* parent);

    // Appends a tile whose comment is the UI text of the id's tip key.
    void addItem(const QIcon& icon, const QString& title, int id);
    // The tile of an id; null when there is none.
    CToolPanelItem* item(int id) const;

    // The UI text key of a tile's comment; empty for an id without one.
    static QString tipKey(int id);

signals:
    void itemClicked(int id);

private slots:
    void onItemClicked();

private:
    QHBoxLayout* m_layout;
};
