#pragma once
// IPanelHost: the window that takes the pages the control panel's tiles open, as tabs.

class QString;
class QWidget;

// What the control panel asks of the window that hosts it. The main window implements it and
// hands itself to the control panel it builds; the host outlives the panel and owns every page
// it is given. Called on the GUI thread only.
class IPanelHost {
public:
    virtual ~IPanelHost() = default;

    // Adds the page as a closable tab with that title, not shown yet; the tab id, or -1 (nothing
    // added) for an empty title or no page.
    virtual int addPanel(const QString& title, QWidget* page) = 0;
    // Shows an added page and selects (and shows again) its tab.
    virtual void setCurrentPanel(QWidget* page) = 0;
};
