// The control panel's tiles with their comments, and the row that reports a tile's click.

#include "client/shell/pages/ToolPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/foundation/InitLanguage.h"

// Builds the control panel's tiles and turns a click on one into a signal carrying its id. addItem
// stores the id in the tile under kIdRole and connects the tile's click to onItemClicked, which
// reads the id back from the sender and emits itemClicked. The lookup in item() relies on the same
// stored id, so a tile must get it before either can work.
CToolPanelItem::CToolPanelItem(const QString& title, QWidget* parent) : QToolButton(parent) {
    auto* layout = new QVBoxLayout(this);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setText(title);
    m_titleLabel->setAlignment(Qt::AlignHCenter);
    m_titleLabel->setObjectName(QStringLiteral("titleLB"));
    m_commentLabel = new QLabel(this);
    m_commentLabel->setObjectName(QStringLiteral("commentLB"));
    // The comment wraps across the tile's width under the icon instead of running out of it.
    m_commentLabel->setWordWrap(true);
    m_commentLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_titleLabel);
    // The stretch takes the spare height, so the title stays at the top, the comment at the
    // bottom, and the middle is left to the button's icon.
    layout->addStretch(1);
    layout->addWidget(m_commentLabel);
    setProperty("titledAction", true);
    setProperty("subtitle", title);
}

CToolPanelItem::~CToolPanelItem() = default;

void CToolPanelItem::setData(int role, const QVariant& value) {
    m_data.insert(role, value);
}

QVariant CToolPanelItem::data(int role) const {
    return m_data.value(role);
}

void CToolPanelItem::setComment(const QString& text) {
    m_commentLabel->setText(text);
}

CToolPanel::CToolPanel(QWidget* parent) : QFrame(parent) {
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString CToolPanel::tipKey(int id) {
    static const char* const kTips[] = {"Tip.AlarmSetTip",    "Tip.TourTip",
                                        "Tip.EMapTip",        "Tip.DecSetTip",
                                        "Tip.LocalConfigTip", "Tip.AnalogWallTip"};
    // Ids count from 1: id 1 gives the first key and id 6 the last, while 0 or 7 gives an empty
    // string. The order of the table therefore fixes which id gets which tip.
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
    m_layout->addWidget(tile);
    connect(tile, &QToolButton::clicked, this, &CToolPanel::onItemClicked);
}

CToolPanelItem* CToolPanel::item(int id) const {
    // When two tiles share an id, the first one found is returned.
    for (CToolPanelItem* tile :
         findChildren<CToolPanelItem*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (tile->data(kIdRole).toInt() == id) {
            return tile;
        }
    }
    return nullptr;
}

void CToolPanel::onItemClicked() {
    // Without a tile as sender, as in a plain direct call, nothing is emitted.
    if (auto* tile = qobject_cast<CToolPanelItem*>(sender())) {
        emit itemClicked(tile->data(kIdRole).toInt());
    }
}
