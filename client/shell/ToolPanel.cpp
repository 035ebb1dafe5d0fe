/*
 * Builds a row of fixed-size clickable tiles and reports a click as the id of the tile.
 * CToolPanel::addItem makes each CToolPanelItem, stores the id in it under kIdRole and connects
 * its clicked signal to one shared slot. That slot reads the id back from the sender and emits
 * itemClicked, so what a tile opens is left to the receiver. The panel keeps no list of tiles:
 * item() searches its child widgets.
 */
#include "client/shell/ToolPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/foundation/InitLanguage.h"

CToolPanelItem::CToolPanelItem(const QString& title, QWidget* parent) : QToolButton(parent) {
    auto* layout = new QVBoxLayout(this);
    titleLabel_ = new QLabel(this);
    titleLabel_->setText(title);
    titleLabel_->setAlignment(Qt::AlignHCenter);
    titleLabel_->setObjectName(QStringLiteral("titleLB"));
    commentLabel_ = new QLabel(this);
    commentLabel_->setObjectName(QStringLiteral("commentLB"));
    layout->addWidget(titleLabel_);
    layout->addWidget(commentLabel_);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->setSpacing(20);
    setProperty("titledAction", true);
    setProperty("subtitle", title);
}

CToolPanelItem::~CToolPanelItem() = default;

void CToolPanelItem::setData(int role, const QVariant& value) {
    data_.insert(role, value);
}

// A role that was never stored gives an invalid QVariant, which toInt() reads as 0.
QVariant CToolPanelItem::data(int role) const {
    return data_.value(role);
}

void CToolPanelItem::setComment(const QString& text) {
    commentLabel_->setText(text);
}

CToolPanel::CToolPanel(QWidget* parent) : QFrame(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setSpacing(0);
    layout_->setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Ids count from 1, so id 4 reads kTips[3], "Tip.DecSetTip". An id outside 1 to 6 gives a null
// string, for which addItem leaves the comment empty.
QString CToolPanel::tipKey(int id) {
    static const char* const kTips[] = {"Tip.AlarmSetTip",    "Tip.TourTip",
                                        "Tip.EMapTip",        "Tip.DecSetTip",
                                        "Tip.LocalConfigTip", "Tip.AnalogWallTip"};
    if (id < 1 || id > static_cast<int>(sizeof kTips / sizeof kTips[0])) {
        return QString();
    }
    return QLatin1String(kTips[id - 1]);
}

void CToolPanel::addItem(const QIcon& icon, const QString& title, int id) {
    auto* tile = new CToolPanelItem(title, this);
    tile->setFixedSize(200, 250);
    tile->setIcon(icon);
    tile->setIconSize(QSize(100, 100));
    const QString key = tipKey(id);
    tile->setComment(key.isEmpty() ? QString() : CInitLanguage::instance()->getString(key));
    tile->setData(kIdRole, id);
    layout_->addWidget(tile);
    connect(tile, &QToolButton::clicked, this, &CToolPanel::onItemClicked);
}

// Null if no tile has the id; if two tiles share it, the first child found wins.
CToolPanelItem* CToolPanel::item(int id) const {
    for (CToolPanelItem* tile :
         findChildren<CToolPanelItem*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (tile->data(kIdRole).toInt() == id) {
            return tile;
        }
    }
    return nullptr;
}

// Relies on sender(), so it does its work only when a tile's signal calls it.
void CToolPanel::onItemClicked() {
    if (auto* tile = qobject_cast<CToolPanelItem*>(sender())) {
        emit itemClicked(tile->data(kIdRole).toInt());
    }
}
