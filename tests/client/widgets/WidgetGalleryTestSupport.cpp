// Builds the widget gallery's panes, and applies the default skin's style sheet.

#include "tests/client/widgets/WidgetGalleryTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/Skin.h"
#include "client/widgets/DeviceTreeView.h"
#include "client/widgets/DrawerBox.h"
#include "client/widgets/FilterWidget.h"
#include "client/widgets/FloatingFrame.h"
#include "client/widgets/ListWidget.h"
#include "client/widgets/MyTabWidget.h"
#include "client/widgets/TableTree.h"
#include "client/widgets/TitleBar.h"
#include "tests/client/widgets/DeviceModelFixture.h"

namespace {
// Assembles one window from the kit's widgets with fixed sample content, and loads the skin's
// style sheet into the application. Each helper builds one area, stores its main widgets in the
// gallery's public members and returns the widget to be placed; the constructor arranges the
// results in nested layouts. Text typed in the search box reaches the tree through a signal
// connection, and the tree reads the device model that the gallery owns.
QWidget* devicePane(WidgetGallery* g, QAbstractItemModel* devices) {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(6, 6, 6, 6);
    g->search = new FilterWidget(pane);
    g->tree = new CMyFilterTreeView(pane);
    g->tree->setModel(devices);
    // The model must be set first, so that there are top rows to expand. The gallery is not shown
    // yet, and a hidden tree expands those rows when it is shown.
    g->tree->expand();
    QObject::connect(g->search, &FilterWidget::filterChanged, g->tree,
                     &CMyFilterTreeView::searchActived);
    layout->addWidget(g->search);
    layout->addWidget(g->tree);
    pane->setFixedWidth(220);
    return pane;
}

QWidget* tourPage(WidgetGallery* g) {
    g->list = new CListWidget;
    for (const char* name : {"Morning tour", "Depot gates", "Night watch"})
        g->list->addItem(QString::fromLatin1(name));
    g->list->setCurrentRow(1);
    return g->list;
}

QWidget* drawerPage(WidgetGallery* g) {
    g->drawer = new CDrawerBox;
    for (const char* day : {"Monday", "Tuesday", "Wednesday"}) {
        auto* page = new QLabel(QStringLiteral("00:00 - 24:00"));
        page->setMinimumHeight(60);
        g->drawer->addItem(QString::fromLatin1(day), page);
    }
    g->drawer->setCurrentItem(0);
    return g->drawer;
}

QWidget* tablePane(WidgetGallery* g) {
    g->table = new CTableTree;
    // Six columns match the six header labels and the six texts of each row; the last is blank in
    // both.
    g->table->setColumnCount(6);
    g->table->setHeaderLabels({"No.", "Channel", "Device", "Stream", "Stay", ""}, 1);
    const char* rows[][2] = {{"Camera 1", "car 7"}, {"Camera 2", "car 7"}, {"Camera 1", "bus 12"}};
    int n = 0;
    for (const auto& row : rows) {
        QTreeWidgetItem* item =
            g->table->addRow({QString::number(++n), row[0], row[1], "main", "10 s", ""}, n);
        item->setData(0, itemrole::Closable, 1);
    }
    return g->table;
}
}  // namespace

// The model is built in the initializer list because devicePane needs it in the body.
WidgetGallery::WidgetGallery()
    : QWidget(nullptr, Qt::FramelessWindowHint), m_devices(makeDeviceModel()) {
    setFixedSize(kWidth, kHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    title = new CDialogTitle(this);
    title->setSkinPath(CInitLanguage::instance()->skinPath());
    title->setTitleColor(skinTitleColor());
    title->setTitle(QStringLiteral("Widget gallery"));
    title->setFixedHeight(kTitleHeight);
    outer->addWidget(title);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 6, 6);
    body->addWidget(devicePane(this, m_devices.get()));
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 6, 0, 0);
    auto* top = new QHBoxLayout;
    tabs = new CMyTabWidget;
    tabs->addPage(tourPage(this), QStringLiteral("Tours"));
    tabs->addPage(new QWidget, QStringLiteral("Windows"));
    tabs->setCurrentPage(0);
    top->addWidget(tabs);
    QWidget* schedule = drawerPage(this);
    schedule->setFixedWidth(200);
    top->addWidget(schedule);
    auto* topPane = new QWidget;
    // The tab widget and the drawer box have no parent until now; setting the layout makes topPane
    // their parent and owner.
    topPane->setLayout(top);
    top->setContentsMargins(0, 0, 0, 0);
    topPane->setFixedHeight(200);
    right->addWidget(topPane);
    line = new CLine;
    line->setFixedHeight(8);
    right->addWidget(line);
    // The table has no fixed height and gets what is left: 480 less the title's 30, margins of 12,
    // the top pane's 200 and the line's 8 gives 230, less the layout's spacing.
    right->addWidget(tablePane(this));
    body->addLayout(right);
    // The outer layout already belongs to the gallery, so adding body here makes the gallery the
    // parent of the widgets placed in it and in the right column.
    outer->addLayout(body);
}

// Members go before the QWidget base deletes the child widgets, so the device model is destroyed
// while the tree still exists.
WidgetGallery::~WidgetGallery() = default;

void applyDefaultSkinStyleSheet() {
    QFile file(CInitLanguage::instance()->styleSheetPath());
    // If the sheet can't be opened, the application keeps the style it had.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString sheet = QString::fromUtf8(file.readAll());
    // The variables are replaced in the text itself before Qt parses it, as Qt style sheets have
    // no variables of their own.
    applySkinVariables(sheet);
    qApp->setStyleSheet(sheet);
}
