#pragma once
// CClientDocuments: the documents the controller keeps for the pages, with their reading,
// printing back and the monitor-plan menu.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "client/controller/ClientCodes.h"
#include "client/controller/documents/DocumentTalk.h"
#include "client/controller/documents/ServerDocument.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/services/tour/CameraLayoutManager.h"
#include "client/services/tour/DecoderPreProgram.h"
#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmGlobal.h"
#include "common/xml/AlarmLink.h"
#include "common/xml/AlarmScheme.h"
#include "common/xml/MonitorScheme.h"

class QAction;
class QActionGroup;
class QSignalMapper;
class QWidget;
class CWriteTurn;

// The server-held monitor scheme and alarm documents, the alarm scheme document and the
// decoder stores: the user's data blocks read into them and printed back with the operator's
// feedback, and the monitor-plan menu with the plans it starts and stops. Owned by CClient,
// which forwards its document methods here, for its whole life. GUI thread.
class CClientDocuments : public QObject {
    Q_OBJECT

public:
    // Opens a channel in the live wall's window of that index, as the live part does (GUI
    // thread).
    using OpenLiveByIndex =
        std::function<void(int index, const QString& channelId, int stream, int openType)>;

    // The alarm sounds go to sound.ini with the global alarm document; `openLive` gives back
    // the channels a plan stopped from the menu replaced.
    CClientDocuments(const AlarmSoundMap& alarmSounds, OpenLiveByIndex openLive,
                     QObject* parent = nullptr);

    XMLMonitorSchemeParser* monitorScheme() { return &m_monitorScheme; }
    XMLAlarmGlobalParser* alarmGlobal() { return &m_alarmGlobal; }
    XMLAlarmEnableParser* alarmEnable() { return &m_alarmEnable; }
    XMLAlarmLinkParser* alarmLink() { return &m_alarmLink; }
    XMLAlarmSchemeParser* alarmScheme() { return &m_alarmScheme; }
    CXmlDecoderPreProgramManager* preProgramManager() { return &m_preProgram; }
    CXmlCameraLayoutManager* cameraLayoutManager() { return &m_cameraLayout; }
    // The size of the buffer every upload prints into (1 MiB unless a test makes it smaller).
    void setPrintBufferBytes(int bytes);
    // How long each read of a server document waits (kServerDocumentWaitMs unless a test
    // makes it shorter).
    void setServerWaitMs(unsigned long ms) { m_serverWaitMs = ms; }
    unsigned long serverWaitMs() const { return m_serverWaitMs; }
    // Blocks 3, 4, 5 as the SDK holds them into the global, enable and linkage documents, then
    // alarmCfgUpdated(); 0. A block that cannot be read leaves its document as it was, and so
    // does a document marked edited: every organisation update reloads the documents, also
    // while the operator has edits in them that are not uploaded yet.
    int loadAlarmConfig();
    // Blocks 3, 4, 5 read from the server (not the copy the login took) into their documents,
    // edited or not (the alarm page's first show and its Refresh): each document whose block
    // was read loses its edits and its mark; one whose block cannot be read (no answer, or the
    // server holds none) keeps both, so that its edits can still be uploaded. A document read
    // only in part is named to the operator: it cannot be uploaded until a read is whole. The
    // blocks read again (the page reads sound.ini again only with the global settings).
    QList<AlarmBlock> reloadAlarmConfig();
    // What the document of a block (1, 3, 4, 5, 6) was built from.
    ServerDocumentBase documentBase(int type) const { return m_base.value(type); }
    // The mark of an alarm document that holds edits not uploaded yet. A successful upload of
    // the document clears it; clearing it by hand lets the next load drop the edits.
    void setAlarmEdited(AlarmBlock block, bool edited);
    bool alarmEdited(AlarmBlock block) const;
    // Block 1 as the SDK holds it into the monitor scheme; 0. A block that cannot be read leaves
    // the scheme as it was; a read that stops early keeps what it read before, and its code
    // (see below). A task whose id an earlier task holds takes a free id.
    int loadMonitorScheme();
    // The same from the server (a page's first show), then the plan menu.
    void reloadMonitorScheme();
    // 0 after a complete read of block 1 (or none yet); else the code that stopped the last read.
    // The scheme then lacks the server's later tasks: its print would delete them there, so
    // uploadMonitorScheme sends nothing and answers this code until a read is complete again.
    int monitorSchemeReadCode() const { return m_monitorSchemeReadCode; }
    int loadScreenLayout();  // block 6 from the server into the pre-program store; 0
    // Prints a document and writes it over the server's text (serverdocument::saveOver): 1
    // when saved, else negative: the SDK's code, the print's code, the reader's code of a
    // document read in part (nothing sent), -1 when the server's text changed since the
    // document was read (nothing sent). The global settings write the sound files to sound.ini
    // first. A success clears the document's edited mark; the global settings keep theirs when
    // sound.ini could not be written, so that the next Apply writes it again.
    int uploadAlarmConfig(int type);
    // The upload with its message boxes: a failed upload and sound.ini not written show their
    // failures ("Tip.Upload Failed!", "Tip.Save failed!"), a document not written for what it
    // was read from says so (read in part; changed on the server, with the choice to reload it
    // from there; an outcome the server left unknown); 1 when all succeeded, else 0.
    int saveAlarmConfig(int type, bool showSuccess);
    // Uploads blocks 3, 4 and 5 with one box for all failed uploads (and one more when sound.ini
    // could not be written, and one for each document not written for what it was read from):
    // 1 when all three uploaded and sound.ini was written, else 0. Each document that uploaded
    // loses its edited mark, so that a caller can retry only the others.
    int saveAllAlarmConfig();
    // The alarm page's Refresh and Apply, with the server's reads and saves off the GUI thread
    // (CServerCalls; one alarm-document call at a time). startAlarmReload reads blocks 3, 4, 5
    // as reloadAlarmConfig does and ends with alarmReloaded. startAlarmSave prints the blocks'
    // documents (and writes sound.ini) at once, then reads and writes the server: all three
    // blocks are told as saveAllAlarmConfig tells them, fewer as saveAlarmConfig each, only the
    // first telling success; then alarmSaveFinished. A document edited while its read or save
    // runs keeps its edits and its edited mark. Both start nothing and return false while a call
    // runs.
    bool startAlarmReload();
    bool startAlarmSave(const QList<AlarmBlock>& blocks);
    // An alarm-document call runs (the page shows that it works).
    bool alarmCallRunning() const;
    // Written over the server's text as uploadAlarmConfig does: 1 when saved, -1 when the print
    // failed or the server's text changed since the scheme was read (nothing sent; see
    // lastSave()), monitorSchemeReadCode() (nothing sent) when the last read stopped early,
    // else the SDK's code.
    int uploadMonitorScheme();
    int saveMonitorScheme();
    // The tour pages' and the device tree's read and save of block 1, with the server's reads
    // and saves off the GUI thread (CServerCalls; one block-1 call at a time).
    // startMonitorSchemeReload reads as reloadMonitorScheme does, and false while a call runs
    // (its end brings the scheme as the server holds it then). startMonitorSchemeSave prints the
    // scheme at once: NotSent when it sent nothing (lastSave() says why), Busy while a call
    // runs, else Started and monitorSchemeSaved when the server answered. Both calls start with
    // monitorSchemeWorking(true) and end with monitorSchemeWorking(false), after the scheme
    // took the answer.
    enum class SchemeSave { Started, Busy, NotSent };
    bool startMonitorSchemeReload();
    SchemeSave startMonitorSchemeSave();
    bool monitorSchemeCallRunning() const;
    // Mode 1 prints the pre-program store as block 6 (with the local copy "decoder.xml") and
    // writes it over the server's text: 1 when saved, the print's negative code (after its
    // box), or, without a box and without sending, the store's incompleteCode() when its read
    // stopped early; else as uploadMonitorScheme.
    int uploadScreenLayout(int mode);
    // The decoder page's read and save of block 6, with the server's reads and saves off the GUI
    // thread (CServerCalls; one block-6 call at a time). startScreenLayoutReload reads as
    // loadScreenLayout does, and false while a call runs (its end brings the store as the server
    // holds it then). startScreenLayoutSave prints the store at once as uploadScreenLayout(1)
    // does: NotSent when it sent nothing (lastSave() says why), Busy while a call runs, else
    // Started and screenLayoutSaved with uploadScreenLayout's result when the server answered.
    // Both start with screenLayoutWorking(true) and end with screenLayoutWorking(false), after
    // the store took the answer.
    bool startScreenLayoutReload();
    SchemeSave startScreenLayoutSave();
    bool screenLayoutCallRunning() const;
    // How the last save of block 1 or 6 went, also one that sent nothing (read in part, a
    // print that failed), with the server's text when it had changed.
    serverdocument::Save lastSave(int type) const { return m_lastSave.value(type); }
    // Takes the server's text of block 1 or 6 (as a changed-elsewhere save read it) as the
    // monitor scheme (with its plan menu) or the pre-program store (emptied first, after
    // screenLayoutAboutToLoad; screenLayoutWorking(false) then has the pages fill again). Each
    // takes nothing, false, while a call of its block runs: that call's answer replaces it.
    bool takeServerMonitorScheme(const QByteArray& text);
    bool takeServerScreenLayout(const QByteArray& text);
    // The one conversation after a save of block 1, 3, 4, 5 or 6 that was not stored
    // (lastSave(type)), through DocumentTalk and its boxes (modal to `parent`, null: none; the
    // parent is not used after a box it may not outlive): read in part, not read again, outcome
    // unknown and a replace not made are told; changed elsewhere asks whether to take the
    // server's text (as the latest save read it) and takes it; a document this client cannot
    // read asks once for its server text whether to replace it, and replaces it off the GUI
    // thread (its server text kept first in a file of the per-user folder, named in the box that
    // tells the outcome; the block's working signal and, for the alarm documents,
    // alarmSaveFinished end it). NotMine for a save stored or refused, which the caller tells in
    // its own words; Reloaded when the server's text was taken.
    enum class Followed { NotMine, Told, Reloaded };
    Followed followSave(QWidget* parent, int type);
    // Whether a replace of the block waits or runs (or another call of its kind runs).
    bool replacePending(int type) const;
    // A login began a session: what was told and asked of the documents, and the replaces not
    // started yet, belong to the last one and are forgotten.
    void sessionStarted();
    // Makes the plan actions match the scheme's plans (tasks), one checkable action each, in
    // the scheme's order, each starting the plan of its task id. Called whenever the scheme's
    // task list changed (a read, an upload, a task deleted in the editor).
    void updateMonitorPlanMenu();
    QList<QAction*> monitorPlanActions();
    // Starts the plan at that index, of that task id or of that name, or stops it when it is
    // the one running.
    void onMonitorPlan(int index);
    void onMonitorPlanOfId(int id);
    void onMonitorPlan(const QString& name);
    // The linkage settings of a device's alarm kind, or null.
    AlarmLinkType* findAlarmLinkType(const QString& deviceId, int kind);
    // Asks the SDK to fetch the picture-map document again (status message 13 tells when it
    // has); the SDK's result.
    int requestEmapInfo();
    // Emits updateEMap with the picture-map document the SDK holds (block 2): 1 when a
    // document was emitted, 0 when the SDK holds none, or one longer than 16 MiB, or the block
    // changed while it was read.
    int getEmapData();

signals:
    void alarmCfgUpdated();
    // The end of startAlarmReload (the blocks read) and of startAlarmSave (all saved), once the
    // documents took the answers and the operator was told.
    void alarmReloaded(QList<AlarmBlock> read);
    void alarmSaveFinished(bool saved);
    // A read or save of block 1 started (true) or ended (false): the tour pages show that they
    // work and take no edit of the scheme meanwhile.
    void monitorSchemeWorking(bool working);
    // The end of startMonitorSchemeSave, with lastSave(kMonitorSchemeBlock) noted.
    void monitorSchemeSaved(bool saved);
    // A read or save of block 6 started (true) or ended (false): the decoder page shows that it
    // works and changes no pre-program meanwhile.
    void screenLayoutWorking(bool working);
    // The pre-program store is about to take the server's text (a read of block 6), which
    // replaces pre-programs of the same ids: whoever shows its pre-programs lets go of them now.
    void screenLayoutAboutToLoad();
    // The end of startScreenLayoutSave, with lastSave(kScreenLayoutBlock) noted: 1 when saved,
    // else uploadScreenLayout's negative code.
    void screenLayoutSaved(int result);
    // The picture-map document, zero-terminated; valid only while the signal is delivered.
    void updateEMap(char* text);

private:
    // The outcome of one alarm block's upload.
    struct BlockUpload {
        DocumentSave outcome = DocumentSave::Refused;
        int code = 0;           // 1 saved, else the failing step's code
        bool reported = false;  // its failure was told already (a print that failed)
        bool soundsWritten = true;
        QByteArray server;  // the server's text, when it changed since the document was read
    };
    // One alarm block's save: printed on the GUI thread (prepareAlarmSave), sent from any
    // thread (sendAlarmSave: SDK calls and the sound file only), taken back on the GUI thread
    // (finishAlarmSave).
    struct AlarmSave {
        int type = 0;
        QByteArray printed;
        ServerDocumentBase base;
        bool send = false;   // printed, and read whole: to be written over the server's text
        unsigned edits = 0;  // the block's edit count when it was printed
        serverdocument::Save save;
        BlockUpload upload;
        // The global block's save also writes the alarm sounds to sound.ini, in the folder:
        // where the save is sent (a disk that syncs slowly never holds the GUI thread), in its
        // place among the settings writes when it is sent from a worker.
        bool writeSounds = false;
        AlarmSoundMap sounds;
        QString soundFolder;
        std::shared_ptr<CWriteTurn> soundsTurn;
    };
    AlarmSave prepareAlarmSave(int type);
    static void sendAlarmSave(AlarmSave* save, unsigned long waitMs);
    void finishAlarmSave(AlarmSave* save);
    BlockUpload uploadAlarmBlock(int type);
    // The boxes of saveAlarmConfig (one block) and saveAllAlarmConfig (all three); whether
    // everything was saved.
    bool reportAlarmSave(int type, const BlockUpload& upload, bool showSuccess);
    bool reportAllAlarmSaves(const QList<AlarmSave>& saves);
    // The server's blocks 3, 4, 5 (any thread), and what reloadAlarmConfig makes of them.
    static QMap<int, serverdocument::Read> readAlarmBlocks(unsigned long waitMs);
    QList<AlarmBlock> takeAlarmBlocks(const QMap<int, serverdocument::Read>& fetched,
                                      const QMap<int, unsigned>& editsAtRead);
    // Prints a document of block 3, 4 or 5 into `text`; the print's result.
    int printAlarmBlock(int type, QByteArray* text);
    // Tells the operator about a block not written for what it was read from (read in part, not
    // read, changed on the server: with the choice to reload it; outcome unknown). False for
    // the outcomes the callers report themselves (saved, refused).
    bool reportUnwritten(int type, const BlockUpload& upload);
    void reportSoundsNotWritten();
    // Parses the text into the document of block 3, 4 or 5 and keeps it as what the document
    // was built from; the reader's result.
    int takeAlarmText(int type, const QByteArray& text);
    // The whole print of the document of block 1, 3, 4, 5 or 6 as it is now (no size limit).
    QByteArray printedNow(int type);
    // Parses the text into the monitor scheme and keeps it as what the scheme was built from.
    void takeMonitorSchemeText(const QByteArray& text);
    // What reloadMonitorScheme makes of the server's answer, then the plan menu.
    void takeMonitorSchemeRead(const serverdocument::Read& read);
    // The scheme printed for a save into `printed`: 0, else the code of a save that sent
    // nothing (noteUnsent).
    int printMonitorScheme(QByteArray* printed);
    // What a save leaves of the document's base: the text saved, or the text of a save whose
    // outcome is unknown.
    void noteSave(int type, const serverdocument::Save& save, const QByteArray& printed);
    // Keeps a save of block 1 or 6 that sent nothing (read in part, or a print that failed) as
    // the last save, so that no earlier outcome is told for it; `code`.
    int noteUnsent(int type, DocumentSave outcome, int code);
    // Writes a printed block 1 or 6 over the server's text; uploadMonitorScheme's result.
    int writeOverServer(int type, const QByteArray& printed);
    // What a write over the server's text answers: 1 saved, else negative (uploadMonitorScheme).
    static int saveResult(const serverdocument::Save& save);
    // What loadScreenLayout makes of the server's answer (screenLayoutAboutToLoad before a text
    // is taken).
    void takeScreenLayoutRead(const serverdocument::Read& read);
    // The reader's code for the pre-program store's text: its own when the text's form cannot
    // be read, else the store's incompleteCode().
    int screenLayoutCode(int loaded) const;
    // After a read the page asked for: tells once that the document's text cannot be read here.
    void tellRead(int type);
    // The server's text taken as the document of block 1, 3, 4, 5 or 6 (as a changed-elsewhere
    // save read it); false when a call of the block runs (its answer replaces it).
    bool takeServerText(int type, const QByteArray& text);
    // Replaces on the operator's word: the blocks asked for with the text they were asked about
    // start one at a time, each when no call of its kind runs (a base read since from another
    // text drops its replace).
    void startAskedReplaces();
    void startReplace(int type, const QByteArray& asked);
    void takeReplace(int type, const serverdocument::Save& save, const QByteArray& printed,
                     unsigned edits);
    // The server call kinds (CServerCalls) of the blocks' reads, saves and replaces: one call
    // of a kind at a time (the alarm page's Refresh and Apply, for the three documents; block 1;
    // block 6), and the kind of a block's.
    static constexpr char kAlarmCall[] = "alarm documents";
    static constexpr char kMonitorSchemeCall[] = "monitor scheme";
    static constexpr char kScreenLayoutCall[] = "screen layout";
    static const char* callKindOf(int type);
    // The store printed for a save of block 6 in `mode` into `printed` (with the local copy):
    // 0, else the code of a save that sent nothing (after its box when the print failed).
    int printScreenLayout(int mode, QByteArray* printed);
    // The live wall's split and the channels its windows play or wait to show again.
    struct LiveWallLayout {
        struct Window {
            int index = 0;
            QString channelId;
            int stream = 0;
            int openType = 0;
        };
        QString planName;  // the plan started from the menu over this layout
        int windowCount = 0;
        std::vector<Window> windows;
    };
    static LiveWallLayout liveWallNow();
    // Opens the layout's channels again in its split; a window that plays something since
    // (the operator opened it while the tour ran) keeps it.
    void giveBack(const LiveWallLayout& layout) const;
    void stopMonitorPlan();
    void startOrStopPlan(MonitorTask* plan);

    const AlarmSoundMap& m_alarmSounds;
    OpenLiveByIndex m_openLive;
    XMLMonitorSchemeParser m_monitorScheme;
    int m_monitorSchemeReadCode = 0;
    XMLAlarmGlobalParser m_alarmGlobal;
    XMLAlarmEnableParser m_alarmEnable;
    XMLAlarmLinkParser m_alarmLink;
    XMLAlarmSchemeParser m_alarmScheme;
    CXmlDecoderPreProgramManager m_preProgram;
    CXmlCameraLayoutManager m_cameraLayout;
    // The alarm block types whose documents hold edits not uploaded yet.
    QSet<int> m_alarmEdited;
    // By block type: how often the operator edited it (a save run meanwhile keeps the mark).
    QMap<int, unsigned> m_alarmEdits;
    // By block type: what each server document was built from.
    QMap<int, ServerDocumentBase> m_base;
    QMap<int, serverdocument::Save> m_lastSave;
    // By block type: what the operator was told and asked of it (DocumentTalk).
    QMap<int, DocumentTalkMemory> m_talk;
    // By block type: replaces the operator asked for, with the server text they were asked
    // about, not started yet.
    QMap<int, QByteArray> m_replacesAsked;
    // The buffer every upload prints its document into (1 MiB; tests make it smaller).
    int m_printBufferBytes = 1 << 20;
    unsigned long m_serverWaitMs = kServerDocumentWaitMs;
    QActionGroup* m_planActions = nullptr;  // owned (a child)
    QSignalMapper* m_planMapper = nullptr;  // owned (a child)
    // What a plan started from the menu replaced on the live wall: given back when the
    // operator stops it from the menu. A stop at a lost link keeps it for the same plan
    // resumed by name; another plan started by name forgets it.
    std::optional<LiveWallLayout> m_wallBeforePlan;
};
