#pragma once
// The decoder configuration page: pre-programs ("schemes") of decoders on the TV wall, kept on
// the server, and the output box of a decoder.

#include <QFrame>
#include <QString>

#include <memory>

class CDecoderDisplayBox;
class CDrawerBox;
class CMyFilterTreeView;
class CXmlDecoderPreProgramManager;
class QAction;
class QComboBox;
class QGraphicsView;
class QLabel;
class QMenu;
class QToolButton;
class QTVWallScene;
struct PreProgram;

// The page the control panel opens once, without a parent, as the "Title.Decoder" tab. Left: a
// drawer with the decoder tree (open at first) and the camera tree (both drag-only). Right: the
// scheme selector, the TV-wall view of the current scheme and the new, modify, delete and save
// buttons. Schemes live in the controller's pre-program store, which the page refetches at
// construction and uploads as one block on save and delete; both run off the GUI thread, and
// while one runs the page shows a busy pointer with the selector, the wall and the buttons off
// (the schemes show once the first read has answered). In the view state the wall is
// read-only; "modify" and a new scheme enter the editing state, where decoders are dropped,
// moved, resized and removed. Double-clicking a decoder opens its output box, created on first
// use and kept.
// GUI thread only.
class CDecCofingPanel : public QFrame {
    Q_OBJECT
public:
    explicit CDecCofingPanel(QWidget* parent);
    ~CDecCofingPanel() override;

    // The context menu of a decoder (entry data: 0 preview, 2 delete), for the decoder: the
    // page's one menu in the embedded build (built at construction), else a new menu the caller
    // deletes.
    QMenu* decoderMenu(const QString& id, int allowDelete);

    QComboBox* schemeBox() const { return m_comboBox; }
    QToolButton* newButton() const { return m_btnNew; }
    QToolButton* modifyButton() const { return m_btnModify; }
    QToolButton* deleteButton() const { return m_btnDelete; }
    QToolButton* saveButton() const { return m_btnSave; }
    QTVWallScene* scene() const { return m_scene.get(); }
    QGraphicsView* view() const { return m_view; }
    CMyFilterTreeView* decoderTree() const { return m_decoderTree; }
    CMyFilterTreeView* cameraTree() const { return m_cameraTree; }
    CDecoderDisplayBox* outputBox() const { return m_outputBox; }
    PreProgram* currentScheme() const { return m_current; }
    bool isEditing() const { return m_editing; }
    bool isUnsaved() const { return m_unsaved; }
    // The pre-programs are read or saved (the page shows that it works).
    bool working() const;

public slots:
    void onNewScheme();
    void onModify(bool on);
    void onModify() { onModify(true); }
    void onRemoveScheme();
    // Leaves the editing state and starts the store's upload; tell: report success too, once the
    // server answered. A failure is always reported. 0 when started (or while a read or save
    // runs, which sends nothing more), else the negative code of an upload that sent nothing.
    int onSavePreProgram(bool tell);
    void onSavePreProgram() { onSavePreProgram(true); }
    void onComboScheme(int index);
    void onShowDecoderDisplay(QString id);
    void onShowDecRightMenu(QString id, int allowDelete);
    void onShowDecRightMenu(QString id) { onShowDecRightMenu(id, 1); }
    void onMenuTriggered(QAction* action);
    void onTreeDecoderShow();
    void onRemoveWnd();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setVisible(bool visible) override;

private:
    void buildForm();
    void buildTrees();
    void fillSchemes();
    void addSchemeEntry(PreProgram* program);
    // Lets go of the store's pre-programs (the wall, the selector, the current scheme); the
    // schemes show again once the read that replaces them has ended.
    void letGoOfSchemes();
    void showWorking(bool working);
    // Tells how the save started by onSavePreProgram went (the controller's answer).
    void onScreenLayoutSaved(int result);
    PreProgram* schemeAt(int index) const;
    // A save that wrote nothing: read in part (named, with the code its read stopped at),
    // changed on the server (with the choice to take the server's schemes), outcome unknown,
    // or failed with `code` (reportUploadFailure).
    void reportUnsaved(int code);
    // The failure box of an upload that failed, with its code.
    void reportUploadFailure(int code);
    // Runs the decoder menu's command for the menu target (see decoderMenu); others do nothing.
    void runMenuCommand(int command);

    CDrawerBox* m_drawer = nullptr;
    CMyFilterTreeView* m_decoderTree = nullptr;
    CMyFilterTreeView* m_cameraTree = nullptr;
    QLabel* m_lbScheme = nullptr;
    QComboBox* m_comboBox = nullptr;
    QGraphicsView* m_view = nullptr;
    QToolButton* m_btnNew = nullptr;
    QToolButton* m_btnModify = nullptr;
    QToolButton* m_btnDelete = nullptr;
    QToolButton* m_btnSave = nullptr;
    std::unique_ptr<QTVWallScene> m_scene;
    CDecoderDisplayBox* m_outputBox = nullptr;
    CXmlDecoderPreProgramManager* m_store = nullptr;
    // The embedded build's menu, built once; the desktop builds one for each right click and
    // deletes it once it has closed.
    std::unique_ptr<QMenu> m_keptMenu;
    QString m_menuTarget;
    // Decoder menus whose loops run now.
    int m_menuLoops = 0;
    PreProgram* m_current = nullptr;
    bool m_unsaved = false;
    bool m_editing = false;
    bool m_editOnSelect = false;
    bool m_fillPending = false;   // the schemes show when the running read or save has ended
    bool m_awaitingSave = false;  // a save of this page waits for the server's answer
    bool m_tellSaved = false;     // and its success is told
};
