// The geofence list: its strip of buttons, refresh, add, remove and the device assignment.
#include "client/map/FenceList.h"
#include "client/controller/gps/GpsTracks.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/map/FenceInfoManager.h"
#include "client/map/FenceTexts.h"
#include "client/map/GetFenceName.h"
#include "client/widgets/ElidedText.h"

namespace {

constexpr int kButtonSize = 25;

void warn(const QString& text) {
    showModalBox(ModalBoxKind::Warning, fencetext::title(), text);
}

}  // namespace

CFenceList::CFenceList(QWidget* parent)
    : QFrame(parent), m_tool(new QFrame(this)), m_list(new QListWidget(this)) {
    setObjectName(QStringLiteral("FenceList"));
    m_tool->setObjectName(QStringLiteral("Tool"));
    m_tool->setFixedHeight(kButtonSize);
    m_tool->setStyleSheet(QStringLiteral("#Tool{background:rgb(90,90,90);}"));
    m_refresh = makeButton(QStringLiteral("refresh"));
    m_modify = makeButton(QStringLiteral("modify"));
    m_add = makeButton(QStringLiteral("add"));
    m_remove = makeButton(QStringLiteral("remove"));
    auto* strip = new QHBoxLayout(m_tool);
    strip->setContentsMargins(0, 0, 0, 0);
    for (QToolButton* button : {m_refresh, m_modify, m_add, m_remove}) {
        strip->addWidget(button);
    }
    m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Fences of one place differ by their names' ends: a name longer than the list is cut in
    // its middle inside the list, not by its edge.
    m_list->setItemDelegate(new CShownRowDelegate(m_list));
    m_list->setTextElideMode(elidedtext::kNameCut);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_list);
    column->addWidget(m_tool);
    // A button's work runs once its click is over: the boxes and dialogs it opens run modally,
    // and the page may close under them, taking the button with it while Qt would still be
    // inside the button's own mouse handling.
    connect(m_refresh, &QToolButton::clicked, this, &CFenceList::onRefresh, Qt::QueuedConnection);
    connect(m_modify, &QToolButton::clicked, this, &CFenceList::onModify, Qt::QueuedConnection);
    connect(m_add, &QToolButton::clicked, this, &CFenceList::onAdd, Qt::QueuedConnection);
    connect(m_remove, &QToolButton::clicked, this, &CFenceList::onRemove, Qt::QueuedConnection);
    connect(CClient::instance()->gps(), &CGpsTracks::fencesRefreshed, this,
            &CFenceList::onFencesRefreshed);
}

CFenceList::~CFenceList() = default;

QToolButton* CFenceList::makeButton(const QString& image) {
    auto* button = new QToolButton(m_tool);
    button->setObjectName(image);
    button->setFixedSize(kButtonSize, kButtonSize);
    // The image pair: "refresh.png", and "refresh2.png" under the pointer.
    const QString images =
        CInitLanguage::instance()->skinPath() + QStringLiteral("/image/") + image;
    button->setStyleSheet(QStringLiteral("QToolButton{border:0px;background:url(") + images +
                          QStringLiteral(".png);}QToolButton:hover{background:url(") + images +
                          QStringLiteral("2.png);}QToolButton:pressed{border:1px outset "
                                         "transparent;}"));
    return button;
}

bool CFenceList::eventFilter(QObject* watched, QEvent* event) {
    return QFrame::eventFilter(watched, event);
}

void CFenceList::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    loadOnce();
}

bool CFenceList::loadOnce(LoadNotice notice) {
    if (m_loaded) {
        return false;
    }
    m_quietTimeOut = notice == LoadNotice::Quiet;
    onRefresh();
    m_quietTimeOut = false;
    return true;
}

void CFenceList::onRefresh() {
    m_loaded = true;
    m_tellTimeOut = m_tellTimeOut || !m_quietTimeOut;
    // The list stays as it is until the answer comes; a refresh running already is joined.
    setCursor(Qt::BusyCursor);
    CClient::instance()->gps()->refreshFences();
}

// The failure box runs modally: this list may go while it is shown, and then tells nothing.
void CFenceList::onFencesRefreshed(int result) {
    // A load nobody asked for tells nothing while the list is out of sight: its first show does.
    const bool tell = m_tellTimeOut || isVisible();
    m_tellTimeOut = false;
    unsetCursor();
    showFences();
    if (result < 0 && !tell) {
        m_loaded = false;
    }
    QPointer<CFenceList> self(this);
    emit fencesLoaded();
    if (self && result < 0 && tell) {
        warn(result == P_CLIENT_ERR_QUERY_TIMEOUT ? fencetext::serverTimeout()
                                                  : fencetext::readFailed());
    }
}

void CFenceList::showFences() {
    const QVariant selected =
        m_list->currentItem() ? m_list->currentItem()->data(kFenceIdRole) : QVariant();
    m_list->clear();
    for (const FenceInfo& fence : CClient::instance()->fences()) {
        auto* item = new QListWidgetItem(fence.name, m_list);
        item->setData(kFenceIdRole, fence.id);
        if (!fence.refreshed) {
            // The server did not answer for it this time: the row shows its earlier record.
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
            item->setForeground(QColor(Qt::gray));
        }
        if (selected.isValid() && selected.toUInt() == fence.id) {
            m_list->setCurrentItem(item);
        }
    }
}

void CFenceList::onAddResult(int, int result) {
    if (result == 0 || result == 1) {
        onRefresh();
    } else if (result == P_CLIENT_ERR_QUERY_TIMEOUT) {
        // The server may have made it: the list then shows what it holds, so that the operator
        // does not add it twice. The box runs modally: this list may go while it is shown.
        QPointer<CFenceList> self(this);
        warn(fencetext::changeUnknown());
        if (self) {
            onRefresh();
        }
    } else if (result == fenceresult::kNoOutline) {
        warn(fencetext::unknownPlace());
    } else if (result == fenceresult::kNoRoute) {
        warn(fencetext::unknownRoute());
    }
}

// The dialog runs modally: this list may go while it runs, and the dialog with it.
void CFenceList::onAdd() {
    QPointer<CFenceList> self(this);
    QPointer<CGetFenceName> dialog(new CGetFenceName(this));
    if (m_placeNames) {
        dialog->setPlaceNames(m_placeNames(0), m_placeNames(1));
    }
    QString name;
    int type = 0;
    for (;;) {
        const int answer = dialog->exec();
        if (!self || !dialog) {
            return;
        }
        if (answer != QDialog::Accepted) {
            delete dialog;
            return;
        }
        name = dialog->fenceName();
        type = dialog->fenceType();
        if (!name.isEmpty()) {
            break;
        }
        warn(fencetext::emptyName());
        if (!self || !dialog) {
            return;
        }
    }
    delete dialog;
    emit addFence(0, name, type);
}

// The time-out box runs modally: this list may go while it is shown, and then does nothing more.
void CFenceList::onRemove() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        warn(fencetext::noSelection());
        return;
    }
    const unsigned id = item->data(kFenceIdRole).toUInt();
    const QString name = item->text();
    CClient::instance()->gps()->deleteFence(id, this, [this, name](int result, unsigned gone) {
        QPointer<CFenceList> self(this);
        if (result >= 0) {
            emit removeFence(static_cast<int>(gone), name);
        } else if (result == P_CLIENT_ERR_QUERY_TIMEOUT) {
            warn(fencetext::changeUnknown());
        }
        // Also after a time-out: the list and the map show whether the server removed it.
        if (self) {
            onRefresh();
        }
    });
}

void CFenceList::onModify() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        warn(fencetext::noSelection());
        return;
    }
    QPointer<CFenceList> self(this);
    QPointer<CFenceInfoManager> dialog(new CFenceInfoManager(this));
    dialog->setFence(item->data(kFenceIdRole).toUInt());
    dialog->exec();
    if (self && dialog) {
        delete dialog;
    }
}
