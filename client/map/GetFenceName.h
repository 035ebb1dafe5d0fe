#pragma once
// CGetFenceName: the dialog in which the operator chooses a new geofence's type and name.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class CGetFenceName;
}

// The type box (0 administrative region, 1 route), the name, and a prompt that follows the type.
// OK accepts and Cancel rejects whatever was typed; the caller judges the name. GUI thread only.
class CGetFenceName : public QDialog {
    Q_OBJECT
public:
    explicit CGetFenceName(QWidget* parent = nullptr);
    ~CGetFenceName() override;

    // The type box's index: 0 region, 1 route.
    int fenceType() const;
    QString fenceName() const;
    Ui::CGetFenceName* form() const { return m_ui.get(); }

public slots:
    void onOk();
    void onCancel();
    void onTypeChanged(int index);

private:
    std::unique_ptr<Ui::CGetFenceName> m_ui;
};
