#pragma once
// CClientDocuments: the documents the controller keeps for the pages, with their reading,
// printing back and the monitor-plan menu.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include "client/controller/ClientCodes.h"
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

// The server-held monitor scheme and alarm documents, the alarm scheme document and the
// decoder stores: the user's data blocks read into them and printed back with the operator's
// feedback, and the monitor-plan menu with the plans it starts and stops. Owned by CClient,
// which forwards its document methods here, for its whole life. GUI thread.
class CClientDocuments : public QObject {
    Q_OBJECT

public:
    // The alarm sounds go to sound.ini with the global alarm document.
    explicit CClientDocuments(const AlarmSoundMap& alarmSounds, QObject* parent = nullptr);

    XMLMonitorSchemeParser* monitorScheme() { return &m_monitorScheme; }
    XMLAlarmGlobalParser* alarmGlobal() { return &m_alarmGlobal; }
    XMLAlarmEnableParser* alarmEnable() { return &m_alarmEnable; }
    XMLAlarmLinkParser* alarmLink() { return &m_alarmLink; }
    XMLAlarmSchemeParser* alarmScheme() { return &m_alarmScheme; }
    CXmlDecoderPreProgramManager* preProgramManager() { return &m_preProgram; }
    CXmlCameraLayoutManager* cameraLayoutManager() { return &m_cameraLayout; }
    // The size of the buffer every upload prints into (1 MiB unless a test makes it smaller).
    void setPrintBufferBytes(int bytes);
    // Blocks 3, 4, 5 into the global, enable and linkage documents, then alarmCfgUpdated(); 0.
    // A block that cannot be read leaves its document as it was, and so does a document marked
    // edited: every organisation update reloads the documents, also while the operator has
    // edits in them that are not uploaded yet.
    int loadAlarmConfig();
    // The same over edited documents too (the alarm page's Refresh): each document whose block
    // was read loses its edits and its mark; one whose block cannot be read (no session, or the
    // server holds none) keeps both, so that its edits can still be uploaded. The blocks read
    // again (the page reads sound.ini again only with the global settings).
    QList<AlarmBlock> reloadAlarmConfig();
    // The mark of an alarm document that holds edits not uploaded yet. A successful upload of
    // the document clears it; clearing it by hand lets the next load drop the edits.
    void setAlarmEdited(AlarmBlock block, bool edited);
    bool alarmEdited(AlarmBlock block) const;
    // Block 1 into the monitor scheme; 0. A block that cannot be read leaves the scheme as it
    // was; a read that stops early keeps what it read before, and its code (see below). A task
    // whose id an earlier task holds takes a free id.
    int loadMonitorScheme();
    void reloadMonitorScheme();
    // 0 after a complete read of block 1 (or none yet); else the code that stopped the last read.
    // The scheme then lacks the server's later tasks: its print would delete them there, so
    // uploadMonitorScheme sends nothing and answers this code until a read is complete again.
    int monitorSchemeReadCode() const { return m_monitorSchemeReadCode; }
    int loadScreenLayout();  // block 6; 0
    // Prints a document and sends it as its block: the SDK's result (1 success) or negative.
    // The global settings write the sound files to sound.ini first. A success clears the
    // document's edited mark; the global settings keep theirs when sound.ini could not be
    // written, so that the next Apply writes it again. The SDK takes the text as its copy of the
    // block before sending it, also when the server then refuses it: a later read of a block
    // still holding a text the server refused gets what the server last sent or accepted
    // instead. A save left unanswered may have been stored, so its text is read as it is.
    int uploadAlarmConfig(int type);
    // The upload with its message boxes: a failed upload and sound.ini not written show their
    // failures ("Tip.Upload Failed!", "Tip.Save failed!"); 1 when all succeeded, else 0.
    int saveAlarmConfig(int type, bool showSuccess);
    // Uploads blocks 3, 4 and 5 with one box for all (and one more when sound.ini could not be
    // written): 1 when all three uploaded and sound.ini was written, else 0. Each document
    // that uploaded loses its edited mark, so that a caller can retry only the others.
    int saveAllAlarmConfig();
    // The SDK's result, -1 when the print failed, monitorSchemeReadCode() (nothing sent) when
    // the last read stopped early.
    int uploadMonitorScheme();
    int saveMonitorScheme();
    // Mode 1 prints the pre-program store as block 6 (with the local copy "decoder.xml"): the
    // SDK's result, the print's negative code (after its box), or, without a box and without
    // sending, the store's incompleteCode() when its read stopped early.
    int uploadScreenLayout(int mode);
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
    // The picture-map document, zero-terminated; valid only while the signal is delivered.
    void updateEMap(char* text);

private:
    enum class EditedDocuments { Keep, Drop };
    // uploadAlarmConfig; `soundsWritten` (when given) says whether sound.ini was written (true
    // for the other documents).
    int uploadAlarmBlock(int type, bool* soundsWritten);
    void reportSoundsNotWritten();
    // The blocks read into their documents, then alarmCfgUpdated().
    QList<AlarmBlock> readAlarmBlocks(EditedDocuments edited);
    // An alarm block's text as the server holds it, as far as this session knows; false when
    // it cannot be read (no session, or the server holds none).
    bool readAlarmBlock(int type, QByteArray* text);
    void stopMonitorPlan();
    void startOrStopPlan(MonitorTask* plan);

    const AlarmSoundMap& m_alarmSounds;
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
    // By alarm block type: the text the server last sent (read from the SDK's copy) or accepted
    // from an upload here, and the text of an upload it refused, which the SDK holds as
    // its copy of the block until the next login fetches the blocks again.
    QMap<int, QByteArray> m_serverText;
    QMap<int, QByteArray> m_unacceptedText;
    // The buffer every upload prints its document into (1 MiB; tests make it smaller).
    int m_printBufferBytes = 1 << 20;
    QActionGroup* m_planActions = nullptr;  // owned (a child)
    QSignalMapper* m_planMapper = nullptr;  // owned (a child)
};
