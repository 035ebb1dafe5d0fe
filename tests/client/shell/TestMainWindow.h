#pragma once
// A host window for the control panel while the program's main window is not in this build:
// registered as "MainWindow", a page stack with the control panel, and a row of tabs that the
// pages given to addPanel join as closable tabs.
#include <QFrame>
#include <QStackedLayout>
#include <QVector>

#include "client/controller/ObjectRegistry.h"
#include "client/shell/ContralPanel.h"

class CMainWindow : public QFrame {
    Q_OBJECT
public:
    explicit CMainWindow(QWidget* parent) : QFrame(parent) {
        registerObject(QStringLiteral("MainWindow"), this);
        stack_ = new QStackedLayout(this);
        controlPanel_ = new CContralPanel(this);
        stack_->addWidget(controlPanel_);
        resize(990, 700);
    }

    CContralPanel* controlPanel() const { return controlPanel_; }
    int tabCount() const { return tabs_.size(); }
    QWidget* currentPage() const { return stack_->currentWidget(); }
    QString currentTabTitle() const { return tab(currentPage()).title; }
    bool currentTabClosable() const { return tab(currentPage()).closable; }
    bool isTabShown(QWidget* page) const { return tab(page).shown; }
    // The control panel's tab.
    void showControlPanel() { stack_->setCurrentWidget(controlPanel_); }
    // The close button of the current tab: the tab hides, the control panel shows.
    void closeCurrentTab() {
        for (Tab& t : tabs_) {
            if (t.page == currentPage()) {
                t.shown = false;
            }
        }
        stack_->setCurrentWidget(controlPanel_);
    }

public slots:
    int addPanel(QString title, QWidget* page) {
        if (!page || title.isEmpty()) {
            return -1;
        }
        tabs_.append({title, page, true, true});
        stack_->addWidget(page);
        return tabs_.size() + 3;
    }
    void setCurrentPanel(QWidget* page) {
        if (!page) {
            return;
        }
        stack_->setCurrentWidget(page);
        for (Tab& t : tabs_) {
            if (t.page == page) {
                t.shown = true;
            }
        }
    }

private:
    struct Tab {
        QString title;
        QWidget* page = nullptr;
        bool closable = false;
        bool shown = false;
    };
    Tab tab(QWidget* page) const {
        for (const Tab& t : tabs_) {
            if (t.page == page) {
                return t;
            }
        }
        return Tab{};
    }

    QStackedLayout* stack_;
    CContralPanel* controlPanel_;
    QVector<Tab> tabs_;
};
