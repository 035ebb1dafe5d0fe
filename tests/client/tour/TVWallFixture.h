#pragma once
// The TV-wall tests' fixture: a device model with three decoders, a pre-program and its scene.

#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QStandardItemModel>

#include <memory>

#include "client/controller/devices/DeviceManager.h"
#include "client/foundation/ItemRoles.h"
#include "client/services/tour/DecoderPreProgram.h"
#include "client/tour/tvwall/DecoderItem.h"
#include "client/tour/tvwall/TVWallScene.h"
#include "common/xml/OrganizationTree.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"

// North holds the decoders dec-1 and dec-2, the recorders car-1 and rec-1 and the untyped
// device old-1, South the decoder dec-3.
// dec-2 is offline. The decoders are typed "decoder"; their outputs are channels of type 1.
class TVWallTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        m_devices = std::make_unique<CDeviceManager>();
        m_devices->context().deviceStatus = [](const QString& id) {
            return id == QLatin1String("dec-2") ? 0 : 1;
        };
        using orgtext::device;
        const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
        const auto decoder = [&](const std::string& id, const std::string& title,
                                 std::initializer_list<orgtext::Channel> outputs) {
            return device(id, title, static_cast<int>(outputs.size()), rights, outputs, 0, 1, 0,
                          "decoder");
        };
        // rec-1 is a recorder with a channel of type 1, old-1 a device of maker 30 with an
        // output and no type.
        const std::string text = orgtext::organization(
            orgtext::department(
                1, "North",
                decoder("dec-1", "Hall", {{1, "o1", 1}, {2, "o2", 1}}) +
                    decoder("dec-2", "Gate", {{1, "o1", 1}}) +
                    device("car-1", "car", 1, rights, {{1, "front"}, {2, "rear"}}) +
                    device("rec-1", "Depot", 1, rights, {{1, "o1", 1}}, 0, 1, 0, "dvr") +
                    device("old-1", "Old", 1, rights, {{1, "o1", 1}}, 0, 1, 30, "")) +
            orgtext::department(2, "South", decoder("dec-3", "Yard", {{1, "o1", 1}})));
        CYQOrganization org;
        ASSERT_EQ(org.Parse(text.c_str()), 0);
        m_devices->build(&org);
        m_program = m_store.createProgram(QStringLiteral("wall"));
        m_scene = std::make_unique<QTVWallScene>();
        m_scene->setSceneRect(0, 0, 2000, 1000);
    }
    void TearDown() override {
        m_scene.reset();
        m_store.clear();
        m_devices.reset();
        ControllerFixture::TearDown();
    }

    // The row of a node id in a tree model, searched depth-first.
    static QModelIndex rowOf(const QAbstractItemModel* model, const QString& id,
                             const QModelIndex& parent = QModelIndex()) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data(itemrole::NodeId).toString() == id)
                return index;
            const QModelIndex found = rowOf(model, id, index);
            if (found.isValid())
                return found;
        }
        return QModelIndex();
    }
    // What the decoder tree's drag of these rows carries (the camera tree's for ids not in it).
    static std::unique_ptr<QMimeData> dragOf(const QStringList& ids) {
        QModelIndexList rows;
        const QAbstractItemModel* model = CDeviceManager::globalModelA();
        for (const QString& id : ids) {
            QModelIndex index = rowOf(CDeviceManager::globalModelA(), id);
            if (!index.isValid()) {
                model = CDeviceManager::globalModelB();
                index = rowOf(model, id);
            }
            EXPECT_TRUE(index.isValid()) << id.toStdString();
            rows << index;
        }
        return std::unique_ptr<QMimeData>(model->mimeData(rows));
    }

    // Sends one drag event to the scene as the view would; whether the scene accepted it.
    bool drag(QEvent::Type type, const QMimeData* data, const QPointF& at,
              Qt::DropAction* action = nullptr) {
        QGraphicsSceneDragDropEvent event(type);
        event.setScenePos(at);
        event.setMimeData(data);
        event.setButtons(Qt::LeftButton);
        event.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
        event.setProposedAction(Qt::CopyAction);
        event.setDropAction(Qt::CopyAction);
        event.setAccepted(false);
        QCoreApplication::sendEvent(m_scene.get(), &event);
        if (action)
            *action = event.dropAction();
        return event.isAccepted();
    }
    bool dropAt(const QMimeData* data, const QPointF& at) {
        return drag(QEvent::GraphicsSceneDrop, data, at);
    }

    // Sends one mouse event to the scene as the view would.
    void mouse(QEvent::Type type, const QPointF& at, Qt::MouseButton button = Qt::LeftButton) {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(at);
        event.setButton(button);
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton
                                                                   : Qt::MouseButtons(button));
        event.setButtonDownScenePos(button, m_pressedAt);
        if (type == QEvent::GraphicsSceneMousePress)
            m_pressedAt = at;
        event.setAccepted(false);
        QCoreApplication::sendEvent(m_scene.get(), &event);
    }
    // A left drag from `from` through each point of `path`, released at the last one.
    void dragMouse(const QPointF& from, const QVector<QPointF>& path) {
        mouse(QEvent::GraphicsSceneMousePress, from);
        QPointF last = from;
        for (const QPointF& to : path) {
            mouse(QEvent::GraphicsSceneMouseMove, to);
            last = to;
        }
        mouse(QEvent::GraphicsSceneMouseRelease, last);
    }

    // Adds a window record to the pre-program.
    PreProgramWnd* addWindow(const char* devID, const QRect& rect) {
        auto* window = new PreProgramWnd{QString::fromLatin1(devID), rect};
        m_program->windows.append(window);
        return window;
    }
    // The scene drawn into a picture of its rectangle (this also places and shows the handles).
    QImage paintScene() {
        QImage image(2000, 1000, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        m_scene->render(&painter, QRectF(0, 0, 2000, 1000), QRectF(0, 0, 2000, 1000));
        return image;
    }
    static QString describe(const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    // "devID x,y wxh" of each window record, in list order.
    QStringList windows() const {
        QStringList list;
        for (const PreProgramWnd* w : m_program->windows)
            list << w->devID + QLatin1Char(' ') + describe(w->rect);
        return list;
    }

    std::unique_ptr<CDeviceManager> m_devices;
    CXmlDecoderPreProgramManager m_store;
    PreProgram* m_program = nullptr;
    std::unique_ptr<QTVWallScene> m_scene;
    QPointF m_pressedAt;
};
