#pragma once
// CLivePresets: the live page's preset and cruise lists of a camera, and the cruise edits sent
// off the GUI thread.

#include <QObject>
#include <QStandardItemModel>
#include <QString>

#include <memory>

class XMLCruiseConfigParser;

// The preset list (presets 1 to 254, those the camera holds in red) and the cruise list of the
// live page's pan-tilt-zoom panel, the "CruiseConfig" document behind the cruise list, and the
// cruise dialog's edits, one at a time. Owned by CLiveVideo (a child), which hands it out as
// presets(); GUI thread. SDK calls read what the SDK holds of a playing channel.
class CLivePresets : public QObject {
    Q_OBJECT

public:
    // Rows of the preset list (presets 1 to 254).
    static constexpr int kPresetRows = 254;

    explicit CLivePresets(QObject* parent);
    ~CLivePresets() override;

    QStandardItemModel* presetModel() { return &m_presetModel; }
    QStandardItemModel* cruiseModel() { return &m_cruiseModel; }
    // The "CruiseConfig" document of the channel read last, and that channel (empty until
    // getPTZTourData has read one).
    XMLCruiseConfigParser* cruiseConfig() { return m_cruiseConfig.get(); }
    QString cruiseConfigChannel() const { return m_cruiseChannelId; }

    // A cruise edit (add or remove a point, remove a cruise): the SDK's result, or
    // P_CLIENT_ERR_PTZ_ARGUMENT without a channel. The caller changes its lists only on 0.
    // Blocks for up to the SDK's cruise load and save: the controller's tests use it, no page.
    int ptzControlEx(const QString& channelId, int command, int p1, int p2, int p3);
    // The same edit sent off the GUI thread (CServerCalls): before each edit the SDK reads the
    // camera's cruises from the server again and edits those; when they are not what it held
    // (another desk changed them) it edits nothing and answers P_CLIENT_ERR_CRUISE_CHANGED.
    // A refused edit leaves the SDK's cruises as the server holds them. One edit at a time:
    // false, and nothing sent, while one runs. Its result comes as cruiseEditAnswered, after a
    // failed edit has read the SDK's cruises back into the cruise document.
    bool startCruiseEdit(const QString& channelId, int command, int p1, int p2, int p3);
    bool cruiseEditRunning() const;
    // Reads the channel's cruises into the document and list (getPTZTourData) now, or once the
    // edit that runs has answered: the list then shows what the SDK holds after the edit.
    void readCruisesAfterEdit(const QString& channelId);
    // Marks the presets the channel holds in the preset list.
    void GetPrePonitData(QString channelId);
    // Reads the channel's cruises into the cruise document and list.
    void getPTZTourData(const QString& channelId);
    // The same for a channel that plays or not (the SDK holds its cruises after an edit).
    void readSdkCruises(const QString& channelId);

signals:
    // The SDK's result of the cruise edit startCruiseEdit sent (the command, for that
    // channel). A read back asked for meanwhile (readCruisesAfterEdit) has been done before, and
    // after a failure the read back of that channel.
    void cruiseEditAnswered(QString channelId, int command, int result);

private:
    QStandardItemModel m_presetModel;
    QStandardItemModel m_cruiseModel;
    std::unique_ptr<XMLCruiseConfigParser> m_cruiseConfig;
    QString m_cruiseChannelId;
    QString m_cruiseReadBack;  // the channel read again when the running cruise edit answers
};
