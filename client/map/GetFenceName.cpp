// The name dialog of a new geofence: its form, the prompt per type, the place names offered,
// OK and Cancel.
#include "client/map/GetFenceName.h"

#include <QAction>
#include <QCompleter>
#include <QStringListModel>
#include <QStyle>

#include "client/map/FenceTexts.h"
#include "client/widgets/DialogFrame.h"
#include "ui_CGetFenceName.h"

CGetFenceName::CGetFenceName(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CGetFenceName>()) {
    m_ui->setupUi(this);
    // The title strip of the client's dialogs over the form, titled as the form is.
    DialogFrameStyle frame;
    frame.maximiseButton = false;
    frameFormDialog(this, windowTitle(), frame);
    // The list drops down from its button only: typing stays as it was, so that no list opens
    // under the pointer on its way to OK.
    m_completer = new QCompleter(new QStringListModel(this), this);
    m_completer->setWidget(m_ui->leName);
    connect(m_completer, QOverload<const QString&>::of(&QCompleter::activated), m_ui->leName,
            &QLineEdit::setText);
    m_placeList = m_ui->leName->addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                                          QLineEdit::TrailingPosition);
    m_placeList->setToolTip(fencetext::placeListTip());
    m_placeList->setVisible(false);
    connect(m_placeList, &QAction::triggered, this, &CGetFenceName::showAllPlaces);
    connect(m_ui->btnOk, &QPushButton::clicked, this, &CGetFenceName::onOk);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &CGetFenceName::onCancel);
    connect(m_ui->cmbType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CGetFenceName::onTypeChanged);
}

CGetFenceName::~CGetFenceName() = default;

int CGetFenceName::fenceType() const {
    return m_ui->cmbType->currentIndex();
}

QString CGetFenceName::fenceName() const {
    return m_ui->leName->text();
}

void CGetFenceName::setPlaceNames(const QStringList& regions, const QStringList& routes) {
    m_places[0] = regions;
    m_places[1] = routes;
    offerPlaces();
}

void CGetFenceName::onOk() {
    accept();
}

void CGetFenceName::onCancel() {
    reject();
}

void CGetFenceName::onTypeChanged(int index) {
    m_ui->lbToolTip->setText(index == 0 ? fencetext::regionPrompt() : fencetext::routePrompt());
    offerPlaces();
}

void CGetFenceName::offerPlaces() {
    const QStringList& names = m_places[fenceType() == 0 ? 0 : 1];
    static_cast<QStringListModel*>(m_completer->model())->setStringList(names);
    m_placeList->setVisible(!names.isEmpty());
}

void CGetFenceName::showAllPlaces() {
    m_ui->leName->setFocus();
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
}
