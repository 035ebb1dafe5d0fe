#pragma once
// The TV-wall scene: the decoders of one pre-program as items, dropped, moved and resized.

#include <QGraphicsScene>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include "client/tour/tvwall/TVWallDrop.h"

class CDecoderItem;
struct PreProgram;
struct PreProgramWnd;

// Shows the current pre-program's decoder windows as CDecoderItem rectangles and writes every
// drop, move, resize and removal straight into its window records. While editable it takes
// decoders dragged from the decoder tree. GUI thread; the pre-program belongs to the store and
// must stay there while shown (clear() or another loadProgram() first).
class QTVWallScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit QTVWallScene(QObject* parent = nullptr);

    void setEditable(bool on);
    bool isEditable() const { return m_editable; }
    // Shows the pre-program; null changes nothing. The new items are not editable. Windows of
    // devices the model knows as no decoder are left out (their records stay in the program).
    void loadProgram(PreProgram* program);
    PreProgram* program() const { return m_program; }
    // Removes every item of the decoder and its window records from the pre-program; false
    // when the wall shows no item of that id.
    bool removeDecoder(const QString& devID);
    // The item the map holds for a decoder (the last one shown of that id), or null.
    CDecoderItem* decoderItem(const QString& devID) const;
    // Every decoder item of the scene, in no set order.
    QList<CDecoderItem*> decoderItems() const;

    QStringList mimeTypes() const;

signals:
    void doubleClicked(QString devID);
    void rightClicked(QString devID);

public slots:
    // Deletes all items and forgets the pre-program.
    void clear();
    // Recolours the decoder's items: 0 offline, else online.
    void onDecoderStatusChanged(QString id, int status);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    CDecoderItem* addDecoder(PreProgramWnd* window);
    void placeDecoders(const QVector<tvwalldrop::Placement>& placements);

    PreProgram* m_program = nullptr;
    bool m_dragAccepted = false;
    bool m_editable = false;
    QMap<QString, QPointer<CDecoderItem>> m_items;
};
