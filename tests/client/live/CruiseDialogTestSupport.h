#pragma once
// Drives the cruise dialog as an operator does (clicks on rows and buttons, a stay typed in)
// and reads the simulated CMS's cruises and the dialog's rows in one comparable form.
#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QString>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <string>

#include "client/live/CruiseCfgDlg.h"
#include "client/widgets/ListWidget.h"
#include "common/xml/CruiseConfig.h"
#include "tests/support/QtWaitUntil.h"

namespace cruisedriver {

inline const char kCamera[] = "car-1$0";  // the server's name of channel car-1-1

// "id: preset/stay preset/stay; ..." of every cruise, in order.
inline QString describe(XMLCruiseConfigParser& document) {
    QString text;
    for (CruiseInfo* cruise = document.GetFirstCruise(); cruise;
         cruise = document.GetNextCruise()) {
        text += QString::number(cruise->GetId()) + QLatin1Char(':');
        for (CruisePoint* point = cruise->GetFirstPoint(); point; point = cruise->GetNextPoint()) {
            text += QStringLiteral(" %1/%2").arg(point->GetCode()).arg(point->GetStay());
        }
        text += QStringLiteral("; ");
    }
    return text;
}

// The same of a "CruiseConfig" text (the CMS's); empty text: no cruise.
inline QString describe(const std::string& xml) {
    XMLCruiseConfigParser document;
    document.Parse(xml.c_str());
    return describe(document);
}

inline void click(QWidget* viewport, const QRect& cell) {
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell.center());
}

inline void clickCruise(CCruiseCfgDlg& dialog, int row) {
    CListWidget* list = dialog.cruiseList();
    click(list->viewport(), list->visualItemRect(list->topLevelItem(row)));
}

inline void doubleClickCruise(CCruiseCfgDlg& dialog, int row) {
    CListWidget* list = dialog.cruiseList();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                       list->visualItemRect(list->topLevelItem(row)).center());
}

inline void clickPoint(CCruiseCfgDlg& dialog, int row) {
    QTableWidget* table = dialog.pointTable();
    click(table->viewport(), table->visualItemRect(table->item(row, 0)));
}

// What the dialog shows, read as an operator does: each cruise row clicked, its points read.
inline QString shown(CCruiseCfgDlg& dialog) {
    QString text;
    CListWidget* list = dialog.cruiseList();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->data(0, CCruiseCfgDlg::kPlaceholderRole).toInt()) {
            continue;
        }
        clickCruise(dialog, row);
        text += QString::number(list->topLevelItem(row)->text(0).toInt() - 1) + QLatin1Char(':');
        QTableWidget* table = dialog.pointTable();
        for (int p = 0; p < table->rowCount(); ++p) {
            text +=
                QStringLiteral(" %1/%2").arg(table->item(p, 0)->text(), table->item(p, 1)->text());
        }
        text += QStringLiteral("; ");
    }
    return text;
}

// Waits, as an operator does for the busy pointer to go, until the edit sent has answered.
inline bool answered(CCruiseCfgDlg& dialog) {
    return sendral::test::QtWaitUntil([&] { return !dialog.working(); });
}

// Picks the preset, types the stay and clicks Add; returns at once.
inline void clickAdd(CCruiseCfgDlg& dialog, int preset, int stay) {
    dialog.presetBox()->setCurrentIndex(preset - 1);
    QSpinBox* box = dialog.stayBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(stay));
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
}

// The same, then waits for the answer.
inline bool addPoint(CCruiseCfgDlg& dialog, int preset, int stay) {
    clickAdd(dialog, preset, stay);
    return answered(dialog);
}

// Clicks Delete with the point row selected, or Delete on the cruise row, and waits for the
// answer.
inline bool removePoint(CCruiseCfgDlg& dialog, int row) {
    clickPoint(dialog, row);
    QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
    return answered(dialog);
}

inline bool removeCruise(CCruiseCfgDlg& dialog, int row) {
    clickCruise(dialog, row);
    QTest::keyClick(dialog.cruiseList(), Qt::Key_Delete);
    return answered(dialog);
}

// The cruise dialog a button runs modally, once it shows; null when none came.
inline CCruiseCfgDlg* modalDialog() {
    CCruiseCfgDlg* dialog = nullptr;
    sendral::test::QtWaitUntil([&] {
        dialog = qobject_cast<CCruiseCfgDlg*>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible();
    });
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

}  // namespace cruisedriver
