#pragma once
// The one preset, cruise and auto-pan panel of the live view, docked under the PTZ panel. Like
// the PTZ panel it only emits ptzContral(command, parameter) (go to, set and delete preset on
// press and release, start and stop the selected cruise, auto pan on and off); the live page
// dispatches them to the active window's camera. Its two lists show models the controller owns,
// handed in with setModels(). GUI thread only.

#include <QFrame>

#include <functional>
#include <memory>

#include "client/foundation/ItemRoles.h"

class QAbstractItemModel;
class QComboBox;
class QToolButton;
class CCommandButton;
namespace Ui {
class CPTZExtendPanel;
}

class CPTZExtendPanel : public QFrame {
    Q_OBJECT
public:
    // Role of a cruise row's id in the cruise list.
    static constexpr int kCruiseIdRole = itemrole::CruiseId;

    explicit CPTZExtendPanel(QWidget* parent = nullptr);
    ~CPTZExtendPanel() override;

    // The preset list (rows labelled 1..254) and the cruise list of the controller.
    void setModels(QAbstractItemModel* presets, QAbstractItemModel* cruises);
    // What the cruise button runs (the cruise dialog for the active window); none: nothing.
    void setCruiseConfigRunner(std::function<void()> runner) {
        m_runCruiseConfig = std::move(runner);
    }
    // Enables or disables the ten controls (both lists and the eight buttons); the captions and
    // the lists' contents stay.
    void setControlsEnabled(bool on);

    QComboBox* presetList() const;
    QComboBox* cruiseList() const;
    // Go to, set, delete preset; cruise start, stop; auto pan start, stop.
    QList<CCommandButton*> commandButtons() const;
    QToolButton* configButton() const;

public slots:
    void onTourStart();
    void onTourEnd();
    void onPanCruise();
    void onPanCruiseEnd();
    void onCruiseConfig();

signals:
    void ptzContral(int command, int parameter);

private:
    void emitCruise(int command);

    std::unique_ptr<Ui::CPTZExtendPanel> m_ui;
    std::function<void()> m_runCruiseConfig;
};
