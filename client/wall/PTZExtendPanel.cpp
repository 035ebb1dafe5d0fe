// The preset, cruise and auto-pan panel: its buttons' icons, and their presses as PTZ commands.

#include "client/wall/PTZExtendPanel.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>

#include "client/foundation/InitLanguage.h"
#include "client/wall/CommandButton.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/WallText.h"
#include "ui_CPTZExtendPanel.h"

// Turns the panel's buttons into ptzContral(command, parameter), wired from one table. The preset
// buttons carry their command number and their press and release reports are passed on unchanged,
// while the cruise, auto-pan and config buttons go through slots that act once per click. The
// cruise slots meet in emitCruise(), which reads the selected row's id from the model given to
// setModels(), so without a selected cruise they send nothing.
CPTZExtendPanel::CPTZExtendPanel(QWidget* parent) : QFrame(parent), m_ui(new Ui::CPTZExtendPanel) {
    m_ui->setupUi(this);
    m_ui->m_lbPreset->setText(wndText(QStringLiteral("PtzControl.Preset")));
    m_ui->m_lbTour->setText(wndText(QStringLiteral("PtzControl.Cruise")));
    m_ui->m_lbLine->setText(wndText(QStringLiteral("PtzControl.AutoPan")));

    const QString skin = CInitLanguage::instance()->skinPath();
    const struct {
        QToolButton* button;
        int command;  // -1: an ordinary click
        int iconSize;
        const char* icon;
    } buttons[] = {
        {m_ui->m_btnPresetGoto, PtzCommand::kGotoPreset, 12, "/icon/preset_jump.png"},
        {m_ui->m_btnPresetAdd, PtzCommand::kSetPreset, 12, "/icon/plus.png"},
        {m_ui->m_btnPresetDel, PtzCommand::kDeletePreset, 12, "/icon/reduce.png"},
        {m_ui->m_btnTourStart, -1, 12, "/icon/ptz_start.png"},
        {m_ui->m_btnTourStop, -1, 12, "/icon/ptz_stop.png"},
        {m_ui->m_btnConfig, -1, 13, "/icon/config.png"},
        {m_ui->m_btnLine, -1, 12, "/icon/ptz_start.png"},
        {m_ui->m_btnLineStop, -1, 12, "/icon/ptz_stop.png"},
    };
    for (const auto& b : buttons) {
        b.button->setFixedSize(17, 17);
        b.button->setIconSize(QSize(b.iconSize, b.iconSize));
        b.button->setIcon(QIcon(skin + QString::fromLatin1(b.icon)));
        if (b.command >= 0) {
            // The cast is unchecked: a table row with a command needs a button that really is a
            // CCommandButton.
            auto* command = static_cast<CCommandButton*>(b.button);
            command->setCommand(b.command);
            // Go-to keeps the default, so it reports its 0 even when the mouse is released outside
            // the button.
            command->setReleaseInsideOnly(b.command == PtzCommand::kSetPreset ||
                                          b.command == PtzCommand::kDeletePreset);
            connect(command, &CCommandButton::clicked, this, &CPTZExtendPanel::ptzContral);
        }
    }
    m_ui->m_btnConfig->setStyleSheet(QStringLiteral("border-radius:3px;"));
    // Cruise and auto-pan buttons act on an ordinary click (press and release inside).
    connect(m_ui->m_btnTourStart, &QToolButton::clicked, this, &CPTZExtendPanel::onTourStart);
    // QToolButton::clicked is the inherited click signal, not CCommandButton's clicked(command,
    // parameter), which would run the slot on the press and again on the release.
    connect(m_ui->m_btnTourStop, &QToolButton::clicked, this, &CPTZExtendPanel::onTourEnd);
    connect(m_ui->m_btnConfig, &QToolButton::clicked, this, &CPTZExtendPanel::onCruiseConfig);
    connect(m_ui->m_btnLine, &QToolButton::clicked, this, &CPTZExtendPanel::onPanCruise);
    connect(m_ui->m_btnLineStop, &QToolButton::clicked, this, &CPTZExtendPanel::onPanCruiseEnd);
}

CPTZExtendPanel::~CPTZExtendPanel() = default;

// The combo boxes do not take ownership, so the models must stay alive while the panel shows them.
void CPTZExtendPanel::setModels(QAbstractItemModel* presets, QAbstractItemModel* cruises) {
    m_ui->m_cmbPreset->setModel(presets);
    m_ui->m_cmbTour->setModel(cruises);
}

QComboBox* CPTZExtendPanel::presetList() const {
    return m_ui->m_cmbPreset;
}

QComboBox* CPTZExtendPanel::cruiseList() const {
    return m_ui->m_cmbTour;
}

QList<CCommandButton*> CPTZExtendPanel::commandButtons() const {
    return {m_ui->m_btnPresetGoto, m_ui->m_btnPresetAdd, m_ui->m_btnPresetDel, m_ui->m_btnTourStart,
            m_ui->m_btnTourStop,   m_ui->m_btnLine,      m_ui->m_btnLineStop};
}

QToolButton* CPTZExtendPanel::configButton() const {
    return m_ui->m_btnConfig;
}

void CPTZExtendPanel::setControlsEnabled(bool on) {
    m_ui->m_cmbPreset->setEnabled(on);
    m_ui->m_cmbTour->setEnabled(on);
    // The config button is not in this list and gets its own call below. Disabling a go-to button
    // that is held down makes it report its release, so no press is left without its 0.
    for (QToolButton* button : commandButtons()) {
        button->setEnabled(on);
    }
    m_ui->m_btnConfig->setEnabled(on);
}

void CPTZExtendPanel::emitCruise(int command) {
    const int row = m_ui->m_cmbTour->currentIndex();
    QAbstractItemModel* model = m_ui->m_cmbTour->model();
    // An empty list or no selection gives row -1. Without this check the missing id would read as
    // 0 and a command would go out for cruise 0.
    if (row < 0 || model == nullptr || row >= model->rowCount()) {
        return;
    }
    // The parameter is the cruise's id, not its row: row 0 holding id 5 sends 5.
    emit ptzContral(command, model->index(row, 0).data(kCruiseIdRole).toInt());
}

void CPTZExtendPanel::onTourStart() {
    emitCruise(PtzCommand::kStartCruise);
}

void CPTZExtendPanel::onTourEnd() {
    emitCruise(PtzCommand::kStopCruise);
}

void CPTZExtendPanel::onPanCruise() {
    // Start and stop share one command and differ only in the parameter, 1 here and 0 in
    // onPanCruiseEnd().
    emit ptzContral(PtzCommand::kAutoPan, 1);
}

void CPTZExtendPanel::onPanCruiseEnd() {
    emit ptzContral(PtzCommand::kAutoPan, 0);
}

void CPTZExtendPanel::onCruiseConfig() {
    // Calling an empty std::function would throw, so without a runner the click does nothing.
    if (m_runCruiseConfig) {
        m_runCruiseConfig();
    }
}

#include "moc_PTZExtendPanel.cpp"
