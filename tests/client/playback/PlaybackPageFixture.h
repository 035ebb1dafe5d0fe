#pragma once
// The playback page as an operator sees it, on the controller with the real SDK against the
// simulated platform (the recordings of the playback fixture), with the gestures a person makes:
// ticking channels and rows, searching, clicking windows, the bar and the menus. Besides the
// fixture's recordings: hour-long endless recordings of van-1's first camera (colour bars) and of
// the mp4 recorder's camera, a picture record of van-1's second camera whose file is a still
// (a JPEG) and one whose file the media server does not have.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

#include "client/controller/playback/Playback.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/foundation/ItemRoles.h"
#include "client/playback/PlayBackBar.h"
#include "client/playback/PlaybackOption.h"
#include "client/playback/SearchResultPanel.h"
#include "client/playback/TimePanel.h"
#include "client/playback/page/PlayBackPanel.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/DeviceFilterModels.h"
#include "client/widgets/MyTabWidget.h"
#include "tests/client/controller/PlaybackFixture.h"
#include "tests/client/playback/ItemViewTestSupport.h"
#include "tests/support/QtWaitUntil.h"

class PlaybackPageFixture : public PlaybackFixture {
protected:
    static constexpr uint32_t kPictureAt = kT0 + 100;  // the still's record: 1 s from here

    void SetUp() override {
        // The still: a green JPEG with a program-stream clip behind it, which makes it a clip the
        // media server can serve; a picture viewer reads the JPEG and ignores what follows.
        QByteArray bytes = pictureOf(QSize(160, 120), QColor(0, 200, 0), "JPG");
        ASSERT_FALSE(bytes.isEmpty());
        bytes += QByteArray::fromStdString(mediatest::ReadFile(mediatest::ClipPath()));
        m_stillPath = m_temp.path() + QStringLiteral("/still.ps");
        QFile file(m_stillPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        addStream("/rec/still", m_stillPath.toStdString(), kPictureAt - 10);
        addStream("/rec/bars", mediatest::ClipPath(), 0, true);
        PlaybackFixture::SetUp();
    }

    // The bytes of a one-colour picture in the format ("JPG", "PNG"); empty when not written.
    static QByteArray pictureOf(QSize size, QColor colour, const char* format) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        return picture.save(&buffer, format) ? bytes : QByteArray();
    }

    void TearDown() override {
        m_page.reset();
        CPlayWndManager* registry = CPlayWndManager::instance();
        registry->playbackMultiPlay = false;
        registry->playbackMultiPlayed = false;
        PlaybackFixture::TearDown();
    }

    void configureCms(SimCmsConfig& config) override {
        PlaybackFixture::configureCms(config);
        config.recordings.push_back(
            {"van-1$0", 2, kT0, kT0 + 3600, "bars.ps", kLongKb, m_media.Url("/rec/bars")});
        config.recordings.push_back(
            {"mp4-1$0", 2, kT0, kT0 + 3600, "m.ps", kLongKb, m_media.Url("/rec/long")});
        config.recordings.push_back(
            {"van-1$1", 2, kPictureAt, kPictureAt + 1, "still.jpg", 8, m_media.Url("/rec/still")});
        config.recordings.push_back({"van-1$1", 2, kPictureAt + 300, kPictureAt + 301, "gone.jpg",
                                     8, m_media.Url("/rec/gone")});
    }

    CPlayBackPanel* openPage() {
        m_client = loggedIn();
        m_page = std::make_unique<CPlayBackPanel>();
        m_page->resize(1200, 800);
        m_page->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_page.get()));
        m_page->searchForm()->deviceTree->expandAll();
        for (int row = 0; row < CPlayBackPanel::kWindows; ++row) {
            m_titles << rowText(row);
        }
        return m_page.get();
    }

    CVideoWnd* wall() const { return m_page->wall(); }
    CPlayBackBar* bar() const { return m_page->controlBar(); }
    CPlaybackOption* form() const { return m_page->searchForm(); }
    HWND window(int index) const { return static_cast<HWND>(wall()->GetWndHandle(index)); }
    CPlayWndInfo* recordAt(int index) const {
        return CPlayWndManager::instance()->playbackWindows().value(window(index));
    }
    CRenderFrame* frameAt(int index) const {
        return wall()->GetWidget(window(index))->renderFrame();
    }
    QSubWidget* surfaceAt(int index) const { return wall()->GetWidget(window(index))->surface(); }
    QString rowText(int row) const {
        return m_page->timePanel()->tree()->topLevelItem(row)->text(0);
    }
    // The text after the row's title ("" when only the title shows).
    QString rowSuffix(int row) const {
        return rowText(row).mid(m_titles.value(row).size()).trimmed();
    }

    // Brings a page of the left panel to the front by its tab, as a person does.
    void showLeftPage(int index) {
        QAbstractButton* tab = m_page->leftPanel()->tabWidget()->buttonGroup()->button(index);
        ASSERT_NE(tab, nullptr);
        if (m_page->leftPanel()->tabWidget()->currentPage() != index) {
            QTest::mouseClick(tab, Qt::LeftButton);
        }
        ASSERT_EQ(m_page->leftPanel()->tabWidget()->currentPage(), index);
    }
    // Ticks the channel in the search form's tree as a person does.
    void tickChannel(const QString& id) {
        showLeftPage(0);
        QAbstractItemModel* model = m_client->getCheckableDeviceModel();
        const QModelIndex source = model
                                       ->match(model->index(0, 0), itemrole::NodeId, id, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive)
                                       .value(0);
        const QModelIndex row = form()->deviceTree->filterModel()->mapFromSource(source);
        ASSERT_TRUE(row.isValid()) << id.toStdString();
        form()->deviceTree->scrollTo(row);
        const QVariant before = source.data(Qt::CheckStateRole);
        QTest::mouseClick(form()->deviceTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          itemclicks::checkBoxOf(form()->deviceTree, row));
        ASSERT_NE(source.data(Qt::CheckStateRole), before)
            << "the click missed " << id.toStdString();
    }
    void chooseDeviceSource() {
        showLeftPage(0);
        if (form()->sourceCode() != kDeviceSource) {
            QTest::keyClick(form()->sourceBox, Qt::Key_Down);
        }
        ASSERT_EQ(form()->sourceCode(), kDeviceSource);
    }
    // Picks the record type in the form's type box with the keyboard (after the source, which
    // refills the box).
    void chooseRecordType(int type) {
        showLeftPage(0);
        for (int i = 0; i < 12 && form()->recordTypeCode() != type; ++i) {
            QTest::keyClick(form()->typeBox,
                            type > form()->recordTypeCode() ? Qt::Key_Down : Qt::Key_Up);
        }
        ASSERT_EQ(form()->recordTypeCode(), type);
    }
    // The span of the form: the day of kT0 from begin to end.
    void setSpan(uint32_t begin, uint32_t end) {
        form()->dateEdit->setDate(at(begin).date());
        form()->beginTimeEdit->setTime(at(begin).time());
        form()->endTimeEdit->setTime(at(end).time());
    }
    // Searches the whole day of the recordings in the device's storage, up to its answer.
    void searchDevice() {
        chooseDeviceSource();
        form()->dateEdit->setDate(at(kT0).date());
        form()->beginTimeEdit->setTime(QTime(0, 0));
        form()->endTimeEdit->setTime(QTime(23, 59, 59));
        QTest::mouseClick(form()->searchButton, Qt::LeftButton);
        EXPECT_TRUE(searchAnswered());
    }
    // The record search the page started (a search, a page turn, the check before a download
    // by time) has its answer on the page.
    bool searchAnswered() const {
        return sendral::test::QtWaitUntil(
            [&] { return !m_client->playback()->search()->searchRunning(); });
    }
    void tickResult(int row) {
        CTableView* t = m_page->resultPanel()->table();
        const QModelIndex index = t->model()->index(row, 0);
        t->scrollTo(index);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier,
                          itemclicks::checkBoxOf(t, index));
    }
    void clickWindow(int index) {
        QWidget* frame = frameAt(index);
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, frame->rect().center());
    }
    bool waitVideo(int index) {
        return sendral::test::QtWaitUntil([&] {
            CRenderFrame* frame = frameAt(index);
            return frame->paintedPictures() > 0 && !frame->currentPicture().isNull();
        });
    }
    bool waitPlaying(int index) {
        return sendral::test::QtWaitUntil([&] {
            CPlayWndInfo* r = recordAt(index);
            return r && r->playHandle != 0 && r->pbs.state == 1;
        });
    }
    // Plays the ticked rows of the channel's search into the active window.
    void playRows(const QString& channel, const QList<int>& rows) {
        tickChannel(channel);
        searchDevice();
        ASSERT_EQ(m_page->leftPanel()->tabWidget()->currentPage(), 1);
        for (int row : rows) {
            tickResult(row);
        }
        QTest::mouseClick(m_page->resultPanel()->playButton(), Qt::LeftButton);
        tickChannel(channel);  // unticked again for the next search
    }

    // The window menu as a right click on the window opens it: "text[ ticked][ off]" per entry
    // ("-" a separator). The entry whose text is `choose` is run; without one the menu closes.
    QStringList menuOf(int index, const QString& choose = QString()) {
        QStringList entries;
        bool seen = false;
        auto* inspect = new QTimer(m_page.get());
        inspect->setInterval(5);
        QObject::connect(inspect, &QTimer::timeout, m_page.get(), [&, inspect] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || seen) {
                return;
            }
            seen = true;
            inspect->stop();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    entries << QStringLiteral("-");
                    continue;
                }
                QString text = action->text();
                if (text == choose) {
                    chosen = action;
                }
                if (action->isCheckable() && action->isChecked()) {
                    text += QStringLiteral(" ticked");
                }
                if (!action->isEnabled()) {
                    text += QStringLiteral(" off");
                }
                entries << text;
            }
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        inspect->start();
        QWidget* frame = frameAt(index);
        QTest::mouseClick(frame, Qt::RightButton, Qt::NoModifier, frame->rect().center());
        delete inspect;
        return entries;
    }

    CClient* m_client = nullptr;
    std::unique_ptr<CPlayBackPanel> m_page;
    QStringList m_titles;
    QString m_stillPath;
};
