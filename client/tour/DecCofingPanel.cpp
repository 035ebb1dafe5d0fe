// The decoder configuration page: its form, the scheme selector and the two states, save and
// delete with their reports, the decoder menus and the output box.

#include "client/tour/DecCofingPanel.h"
#include "client/controller/documents/ClientDocuments.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>

#include <initializer_list>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/documents/DocumentNotices.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/services/tour/DecoderPreProgram.h"
#include "client/tour/DecoderDisplayBox.h"
#include "client/tour/tvwall/TVWallScene.h"
#include "client/widgets/DeviceTreeView.h"
#include "client/widgets/DrawerBox.h"
#include "client/widgets/InputDialog.h"

namespace {

constexpr int kDrawerWidth = 175;
constexpr int kMenuPreview = 0;
constexpr int kMenuDelete = 2;

QToolButton* bottomButton(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(100, 24);
    return button;
}

CMyFilterTreeView* dragOnlyTree(QAbstractItemModel* model) {
    auto* tree = new CMyFilterTreeView;
    tree->setModel(model);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    return tree;
}

// The box's place and size kept inside the area: moved back over its right and bottom edges
// first, then its left and top ones, and no larger than the area.
QRect keptInside(QRect box, const QRect& area) {
    box.setSize(box.size().boundedTo(area.size()));
    box.moveRight(qMin(box.right(), area.right()));
    box.moveBottom(qMin(box.bottom(), area.bottom()));
    box.moveLeft(qMax(box.left(), area.left()));
    box.moveTop(qMax(box.top(), area.top()));
    return box;
}

}  // namespace

CDecCofingPanel::CDecCofingPanel(QWidget* parent)
    : QFrame(parent), m_store(CClient::instance()->documents()->preProgramManager()) {
    buildForm();
    buildTrees();
    m_scene = std::make_unique<QTVWallScene>();
    m_scene->setSceneRect(0, 0, 2000, 1000);
    m_view->setScene(m_scene.get());
    CClient* client = CClient::instance();

    m_lbScheme->setText(uiText("Decoder.Scheme"));
    m_btnNew->setText(uiText("Decoder.New"));
    m_btnModify->setText(uiText("Decoder.Modify"));
    m_btnDelete->setText(uiText("Decoder.Delete"));
    m_btnSave->setText(uiText("Decoder.save"));
    connect(m_btnNew, &QToolButton::clicked, this, &CDecCofingPanel::onNewScheme);
    connect(m_btnModify, &QToolButton::clicked, this, qOverload<>(&CDecCofingPanel::onModify));
    connect(m_btnDelete, &QToolButton::clicked, this, &CDecCofingPanel::onRemoveScheme);
    connect(m_btnSave, &QToolButton::clicked, this,
            qOverload<>(&CDecCofingPanel::onSavePreProgram));
    connect(m_comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CDecCofingPanel::onComboScheme);
    connect(m_scene.get(), &QTVWallScene::doubleClicked, this,
            &CDecCofingPanel::onShowDecoderDisplay);
    connect(m_scene.get(), &QTVWallScene::rightClicked, this,
            qOverload<QString>(&CDecCofingPanel::onShowDecRightMenu));
    connect(client, &CClient::deviceStatusChanged, m_scene.get(),
            &QTVWallScene::onDecoderStatusChanged);
    // The schemes come with the server's answer (or the end of a call running already: it
    // leaves the store as the server holds it then).
    CClientDocuments* documents = client->documents();
    connect(documents, &CClientDocuments::screenLayoutWorking, this, &CDecCofingPanel::showWorking);
    connect(documents, &CClientDocuments::screenLayoutAboutToLoad, this,
            &CDecCofingPanel::letGoOfSchemes);
    connect(documents, &CClientDocuments::screenLayoutSaved, this,
            &CDecCofingPanel::onScreenLayoutSaved);
    m_fillPending = true;
    documents->startScreenLayoutReload();
    showWorking(working());
    if (isEmbeddedBuild()) {
        m_keptMenu = std::make_unique<QMenu>(this);
        m_keptMenu->addAction(uiText("Decoder.Preview"))->setData(kMenuPreview);
        m_keptMenu->addAction(uiText("Playback.Delete"))->setData(kMenuDelete);
    }
}

CDecCofingPanel::~CDecCofingPanel() {
    // The page may go inside a menu's loop: the embedding window closed under a decoder menu
    // (the view's and the scene's mouse handlers below it on the stack) or under the output
    // box's window menu (the box's right press below it). What is still in use there stays,
    // hidden, until control is back in the event loop. The scene lets go of the store's
    // pre-programs first.
    m_scene->clear();
    if (m_outputBox && m_outputBox->menuShown()) {
        m_outputBox->hide();
        m_outputBox->setParent(nullptr, m_outputBox->windowFlags());
        m_outputBox->deleteLater();
    }
    if (m_menuLoops > 0) {
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
        m_scene.release()->deleteLater();
        return;
    }
    m_scene.reset();
}

void CDecCofingPanel::buildForm() {
    setObjectName(QStringLiteral("CDecCofingPanel"));
    setWindowTitle(QStringLiteral("Form"));
    resize(819, 654);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    m_drawer = new CDrawerBox(this);
    m_drawer->setObjectName(QStringLiteral("m_drawer"));
    m_drawer->setFrameShape(QFrame::StyledPanel);
    m_drawer->setFrameShadow(QFrame::Raised);
    m_drawer->setFixedWidth(kDrawerWidth);
    row->addWidget(m_drawer);
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    row->addLayout(grid);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("TVWallTop"));
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(15, 3, 15, 3);
    m_lbScheme = new QLabel(top);
    m_lbScheme->setObjectName(QStringLiteral("m_lbScheme"));
    m_comboBox = new QComboBox(top);
    m_comboBox->setObjectName(QStringLiteral("m_comboBox"));
    m_comboBox->setMinimumWidth(200);
    topRow->addWidget(m_lbScheme);
    topRow->addWidget(m_comboBox);
    topRow->addStretch();
    grid->addWidget(top, 0, 0, 1, 2);

    m_view = new QGraphicsView(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->addWidget(m_view, 1, 0, 1, 2);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Bottom"));
    bottom->setMinimumHeight(36);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setSpacing(6);
    bottomRow->setContentsMargins(9, 0, 9, 0);
    bottomRow->addSpacerItem(new QSpacerItem(422, 20, QSizePolicy::Expanding));
    m_btnNew = bottomButton(bottom, "m_btnNew");
    m_btnModify = bottomButton(bottom, "m_btnModify");
    m_btnDelete = bottomButton(bottom, "m_btnDelete");
    m_btnSave = bottomButton(bottom, "m_btnSave");
    for (QToolButton* button : {m_btnNew, m_btnModify, m_btnDelete, m_btnSave}) {
        bottomRow->addWidget(button);
    }
    grid->addWidget(bottom, 3, 0, 1, 2);
}

void CDecCofingPanel::buildTrees() {
    m_decoderTree = dragOnlyTree(CDeviceManager::globalModelA());
    m_cameraTree = dragOnlyTree(CDeviceManager::globalModelB());
    m_decoderTree->viewport()->installEventFilter(this);
    m_drawer->addItem(uiText("Title.Decoder"), m_decoderTree);
    m_drawer->addItem(uiText("Decoder.Cameras"), m_cameraTree);
    // The drawer keeps every page hidden until a header is pressed: the page opens with the
    // decoder tree open, so that a tree shows as soon as the page does.
    m_drawer->setCurrentItem(0);
}

// ---- Schemes ----

PreProgram* CDecCofingPanel::schemeAt(int index) const {
    if (index < 0 || index >= m_comboBox->count()) {
        return nullptr;
    }
    return reinterpret_cast<PreProgram*>(m_comboBox->itemData(index).toLongLong());
}

void CDecCofingPanel::addSchemeEntry(PreProgram* program) {
    m_comboBox->addItem(program->name, QVariant::fromValue(reinterpret_cast<qlonglong>(program)));
}

void CDecCofingPanel::letGoOfSchemes() {
    m_scene->clear();
    m_current = nullptr;
    const QSignalBlocker quiet(m_comboBox);
    m_comboBox->clear();
    m_unsaved = false;
    m_editOnSelect = false;
    m_fillPending = true;
}

bool CDecCofingPanel::working() const {
    return CClient::instance()->documents()->screenLayoutCallRunning();
}

void CDecCofingPanel::showWorking(bool working) {
    // Every control that changes the store, or saves it, is off: the answer may replace the
    // pre-programs the wall and the selector show.
    for (QWidget* control : std::initializer_list<QWidget*>{m_comboBox, m_view, m_btnNew,
                                                            m_btnModify, m_btnDelete, m_btnSave}) {
        control->setEnabled(!working);
    }
    if (working) {
        setCursor(Qt::BusyCursor);
        return;
    }
    unsetCursor();
    if (m_fillPending) {
        m_fillPending = false;
        fillSchemes();
    }
}

// The selector is filled with its signal quiet: only the explicit selections below run.
void CDecCofingPanel::fillSchemes() {
    const QSignalBlocker quiet(m_comboBox);
    const QMap<int, PreProgram*>& programs = m_store->programs();
    if (programs.isEmpty()) {
        m_btnNew->show();
        m_btnModify->hide();
        m_btnSave->hide();
        m_btnDelete->hide();
        return;
    }
    for (PreProgram* program : programs) {
        if (!program) {
            continue;
        }
        addSchemeEntry(program);
        if (program->used) {
            m_scene->loadProgram(program);
            m_comboBox->setCurrentIndex(m_comboBox->count() - 1);
            onComboScheme(m_comboBox->count() - 1);
            m_current = program;
        }
    }
    onModify(false);
}

// The save question and the upload report run loops of their own, in which the page may go (the
// embedding window closed): it then does nothing more, the answer included.
void CDecCofingPanel::onComboScheme(int index) {
    if (m_unsaved) {
        const QPointer<CDecCofingPanel> self(this);
        ModalBoxRequest ask;
        ask.kind = ModalBoxKind::Warning;
        ask.title = uiText("System.Prompt");
        ask.text = uiText("Tip.Current Scheme has not been saved, do you want to save it or not?");
        ask.buttons = ModalBoxButton::Ok | ModalBoxButton::Cancel;
        ask.defaultButton = ModalBoxButton::Ok;
        ask.parent = this;
        const ModalBoxButton answer = askModalBox(ask);
        if (!self) {
            return;
        }
        if (answer == ModalBoxButton::Ok) {
            onSavePreProgram(true);
            if (!self) {
                return;
            }
        }
        m_unsaved = false;
        m_editOnSelect = false;
    }
    PreProgram* program = schemeAt(index);
    if (!program) {
        m_scene->clear();
        m_current = nullptr;
        m_editOnSelect = false;
        onModify(false);
        return;
    }
    program->used = true;
    m_scene->loadProgram(program);
    if (m_current && m_current != program) {
        m_current->used = false;
    }
    m_current = program;
    onModify(m_editOnSelect);
}

void CDecCofingPanel::onNewScheme() {
    const QPointer<CDecCofingPanel> self(this);
    bool accepted = false;
    const QString name = CInputDialog::getText(this, uiText("New Scheme"), uiText("Scheme Name:"),
                                               QLineEdit::Normal, uiText("New Scheme"), &accepted);
    if (!self || !accepted || name.isEmpty()) {
        return;
    }
    PreProgram* program = m_store->createProgram(name);
    m_editOnSelect = true;
    addSchemeEntry(program);
    if (!self) {
        return;
    }
    m_comboBox->setCurrentIndex(m_comboBox->count() - 1);
    if (self) {
        m_unsaved = true;
    }
}

void CDecCofingPanel::onModify(bool on) {
    m_btnNew->setVisible(!on);
    m_btnModify->setVisible(!on);
    m_btnDelete->setVisible(!on);
    m_btnSave->setVisible(on);
    m_scene->setEditable(on);
    m_editing = on;
}

int CDecCofingPanel::onSavePreProgram(bool tell) {
    m_btnNew->show();
    m_btnModify->show();
    m_btnDelete->show();
    m_btnSave->hide();
    m_unsaved = false;
    m_editing = false;
    m_editOnSelect = false;
    m_scene->setEditable(false);
    CClientDocuments* documents = CClient::instance()->documents();
    switch (documents->startScreenLayoutSave()) {
        case CClientDocuments::SchemeSave::Started:
            m_awaitingSave = true;  // told in onScreenLayoutSaved
            m_tellSaved = tell;
            return 0;
        case CClientDocuments::SchemeSave::Busy:
            // A delete's upload asked for while the save question's upload runs: that one was
            // printed after the delete and carries it.
            return 0;
        case CClientDocuments::SchemeSave::NotSent:
            break;
    }
    const int code = documents->lastSave(kScreenLayoutBlock).code;
    reportUnsaved(code);
    return code;
}

void CDecCofingPanel::onScreenLayoutSaved(int result) {
    if (!m_awaitingSave) {
        return;
    }
    m_awaitingSave = false;
    if (result < 0) {
        reportUnsaved(result);
    } else if (m_tellSaved) {
        showModalBox(ModalBoxKind::Information, uiText("System.Prompt"),
                     uiText("Tip.Upload successfully!"));
    }
}

void CDecCofingPanel::reportUnsaved(int code) {
    // Written over another desk's schemes it would drop them: the operator may take those (the
    // store then tells every page to let go of its pre-programs and to fill again).
    if (CClient::instance()->documents()->followSave(nullptr, kScreenLayoutBlock) ==
        CClientDocuments::Followed::NotMine) {
        // A failed upload is always reported: the server still holds the previous schemes.
        reportUploadFailure(code);
    }
}

void CDecCofingPanel::reportUploadFailure(int code) {
    showModalBox(ModalBoxKind::Critical, uiText("System.Prompt"),
                 uiText("Tip.Upload Failed!") + tr("error:%1").arg(code));
}

void CDecCofingPanel::onRemoveScheme() {
    if (!m_current || working()) {
        return;
    }
    // A store read incompletely is never uploaded (it would delete the unread schemes on the
    // server), so the delete could not reach the server: the scheme stays here too.
    if (const int incomplete = m_store->incompleteCode()) {
        documentnotice::readInPart(nullptr, kScreenLayoutBlock, incomplete);
        return;
    }
    PreProgram* removed = m_current;
    m_current = nullptr;
    const int entry =
        m_comboBox->findData(QVariant::fromValue(reinterpret_cast<qlonglong>(removed)));
    // The scene lets go of the pre-program before the store deletes it.
    if (m_scene->program() == removed) {
        m_scene->clear();
    }
    m_store->removeProgram(removed->id);
    // Both the selection that follows (its save question) and the upload (its failure box) may
    // show a box, under which the page may go.
    const QPointer<CDecCofingPanel> self(this);
    m_comboBox->removeItem(entry >= 0 ? entry : m_comboBox->currentIndex());
    if (!self) {
        return;
    }
    onSavePreProgram(false);
    if (!self) {
        return;
    }
    if (m_comboBox->count() == 0) {
        m_btnModify->hide();
        m_btnDelete->hide();
    }
}

// ---- Menus and the output box ----

QMenu* CDecCofingPanel::decoderMenu(const QString& id, int allowDelete) {
    m_menuTarget = id;
    const bool withDelete = allowDelete != 0 && m_editing;
    if (m_keptMenu) {
        m_keptMenu->actions().at(1)->setVisible(withDelete);
        return m_keptMenu.get();
    }
    auto* menu = new QMenu(this);
    menu->addAction(uiText("Decoder.Preview"))->setData(kMenuPreview);
    if (withDelete) {
        menu->addAction(uiText("Playback.Delete"))->setData(kMenuDelete);
    }
    return menu;
}

void CDecCofingPanel::onShowDecRightMenu(QString id, int allowDelete) {
    if (m_keptMenu && m_keptMenu->isVisible()) {
        // A right click that reaches here while the one kept menu still shows (handed on from
        // the click that closes it) would run the menu's loop again inside its own: it only
        // closes it, as a click outside a menu does.
        m_keptMenu->close();
        return;
    }
    // The menu runs a loop of its own, in which the page may go (the embedding window closed):
    // its menus go with it, and nothing of it is touched afterwards. The command runs once the
    // menu has closed, so that nothing it does (a box of its own) happens inside the menu's loop.
    const QPointer<CDecCofingPanel> self(this);
    const bool kept = m_keptMenu != nullptr;
    const QPointer<QMenu> menu(decoderMenu(id, allowDelete));
    ++m_menuLoops;
    const QAction* chosen = menu->exec(QCursor::pos());
    if (!self) {
        return;
    }
    --m_menuLoops;
    const int command = chosen ? chosen->data().toInt() : -1;
    if (!kept) {
        delete menu.data();
    }
    // A menu opened meanwhile (a right click that closed this one) has had its own target.
    m_menuTarget = id;
    runMenuCommand(command);
    if (self) {
        m_menuTarget.clear();
    }
}

void CDecCofingPanel::onMenuTriggered(QAction* action) {
    if (action) {
        runMenuCommand(action->data().toInt());
    }
}

void CDecCofingPanel::runMenuCommand(int command) {
    if (command == kMenuPreview) {
        onTreeDecoderShow();
    } else if (command == kMenuDelete) {
        onRemoveWnd();
    }
}

void CDecCofingPanel::onTreeDecoderShow() {
    onShowDecoderDisplay(m_menuTarget);
}

void CDecCofingPanel::onRemoveWnd() {
    m_scene->removeDecoder(m_menuTarget);
}

void CDecCofingPanel::onShowDecoderDisplay(QString id) {
    if (!m_outputBox) {
        m_outputBox = new CDecoderDisplayBox(this);
        // First over the wall's top-left corner.
        m_outputBox->setGeometry(QRect(m_view->mapToGlobal(QPoint(0, 0)), QSize(800, 600)));
    }
    if (!m_outputBox->setDecoder(id)) {
        return;
    }
    if (!m_outputBox->isVisible()) {
        // Each time it opens, never out of the main window, which may have moved or shrunk since
        // the box was last shown: the box would run past its bottom (or right) edge. An open box
        // stays where the operator put it.
        m_outputBox->setGeometry(keptInside(m_outputBox->geometry(), window()->geometry()));
    }
    m_outputBox->show();
}

bool CDecCofingPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_decoderTree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_decoderTree->indexAt(mouse->pos());
        if (mouse->button() == Qt::RightButton && index.isValid() &&
            index.data(itemrole::NodeType).toInt() == nodetype::DecoderDeviceA) {
            const QPointer<CDecCofingPanel> self(this);
            onShowDecRightMenu(index.data(itemrole::NodeId).toString(), 0);
            if (!self) {
                return true;  // the tree went with the page: the release reaches nothing more
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CDecCofingPanel::setVisible(bool visible) {
    QFrame::setVisible(visible);
    if (!visible && m_outputBox) {
        m_outputBox->hide();
    }
}
