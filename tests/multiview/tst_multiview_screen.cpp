#include "multiview_rig.h"

#include "support/manual_stopwatch.h"
#include "support/media_fixtures.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/playback/live_recovery.h"
#include "services/settings/settings_store.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/multiview/channel_picker.h"
#include "ui/screens/multiview/multiview_screen.h"
#include "ui/screens/multiview/multiview_tile.h"

#include <QApplication>
#include <QTest>

using namespace std::chrono_literals;
using Face = MultiviewTileFace::Face;

namespace {

// The page over the rig's state with tile engines that count themselves, no sound output and a
// stall recovery that only runs when a test ticks it.
struct Opened
{
    QPointer<MultiviewScreen> page;
    std::chrono::microseconds now{0};
};

MultiviewScreen *openPage(MultiviewRig &rig, const QStringList &ids, Opened &opened)
{
    MultiviewParts parts;
    parts.audioOutput = QStringLiteral("null");
    parts.engineMade = rig.engines.watch();
    auto *now = &opened.now;
    parts.stopwatch = [now] { return std::make_unique<ManualStopwatch>(now); };
    parts.recoveryPeriod = std::chrono::hours(1);
    parts.appActive = [] { return true; };
    auto *page = new MultiviewScreen(rig.state(), rig.channels(ids), std::move(parts));
    opened.page = page;
    detach(rig.nav()->push(page), QStringLiteral("test page"));
    rig.settle();
    return page;
}

Face faceOf(MultiviewScreen *page, int index)
{
    return static_cast<MultiviewTileFace *>(page->tile(index)->content())->face();
}

QString channelOn(MultiviewScreen *page, int index)
{
    const auto &channel = page->slotAt(index).channel;
    return channel ? channel->id() : QString();
}

bool playing(MultiviewScreen *page, int index)
{
    MediaEngine *engine = page->slotAt(index).player();
    return engine && engine->position() > 0ms;
}

// Presses OK on the tile and picks the channel named in the picker with the keys.
bool pickWithKeys(MultiviewRig &rig, MultiviewScreen *page, int index, const QString &name)
{
    page->tile(index)->setFocus();
    QTest::keyClick(page->tile(index), Qt::Key_Return);
    ChannelPicker *picker = nullptr;
    if (!rig.waitFor([&] { return (picker = rig.nav()->findChild<ChannelPicker *>()) != nullptr; }, 2000))
        return false;
    const int row = int(std::find_if(picker->shown().cbegin(), picker->shown().cend(),
                                     [&](const MediaItem &c) { return c.name() == name; })
                        - picker->shown().cbegin());
    if (row >= picker->shown().size())
        return false;
    for (int i = 0; i < row; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return rig.waitFor([&] { return channelOn(page, index) == name.mid(8) && page->slotAt(index).player(); });
}

} // namespace

class MultiviewScreenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { LURO_REQUIRE_MEDIA_FIXTURES(); }

    // The layout from the starting list: one channel gives two tiles with the second empty, three
    // or five give four tiles with the first four, the flat look keeps two and drops "4 screens".
    void startingLayout_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<QStringList>("tiles");
        QTest::newRow("one") << QStringList{"1"} << false << QStringList{"1", ""};
        QTest::newRow("three") << QStringList{"1", "2", "3"} << false << QStringList{"1", "2", "3", ""};
        QTest::newRow("five") << QStringList{"1", "2", "3", "4", "5"} << false << QStringList{"1", "2", "3", "4"};
        QTest::newRow("three, flat") << QStringList{"1", "2", "3"} << true << QStringList{"1", "2"};
    }
    void startingLayout()
    {
        QFETCH(QStringList, ids);
        QFETCH(bool, flat);
        QFETCH(QStringList, tiles);
        MultiviewRig rig;
        rig.live.kit.theme().setFlat(flat);
        rig.show();
        Opened opened;
        MultiviewScreen *page = openPage(rig, ids, opened);
        QCOMPARE(page->layout(), int(tiles.size()));
        QCOMPARE(page->findChild<FocusTile *>("multiview-four") != nullptr, !flat);
        for (int i = 0; i < tiles.size(); ++i) {
            QCOMPARE(channelOn(page, i), tiles[i]);
            QVERIFY(page->tile(i)->isVisible());
        }
        for (int i = int(tiles.size()); i < 4; ++i)
            QVERIFY(!page->tile(i)->isVisible());
        QCOMPARE(page->audio(), 0);
        QVERIFY(rig.waitFor([&] { return faceOf(page, 0) == Face::picture; }));
        if (tiles.last().isEmpty())
            QCOMPARE(faceOf(page, int(tiles.size()) - 1), Face::empty);
        // Each tile engine's share of the 64 MiB and the one request header it sends.
        QCOMPARE(readProperty(page->slotAt(0).player(), "demuxer-max-bytes").toLongLong(),
                 tiles.size() == 4 ? 16LL * 1024 * 1024 : 32LL * 1024 * 1024);
        QVERIFY(rig.waitFor([&] { return rig.server.requestsFor("/live/1.ts") > 0; }));
        const FakePlayerServer::Request &request = rig.server.requests().first();
        QCOMPARE(request.header("User-Agent"), rig.state().settings().playback().userAgent().toUtf8());
        QVERIFY(request.header("Referer").isEmpty());
        rig.live.kit.theme().setFlat(false);
    }

    // A first channel picked takes the sound, a second leaves it; OK moves it, read back from the
    // engines; a tile opened without sound stays silent.
    void pickAndSound()
    {
        MultiviewRig rig;
        rig.show();
        Opened opened;
        MultiviewScreen *page = openPage(rig, {}, opened);
        QCOMPARE(faceOf(page, 0), Face::empty);
        QCOMPARE(faceOf(page, 1), Face::empty);
        QVERIFY(pickWithKeys(rig, page, 1, channelName("2")));
        QCOMPARE(page->audio(), 1);
        QVERIFY(rig.waitFor([&] { return readProperty(page->slotAt(1).player(), "volume").toDouble() == 100; }));
        QVERIFY(pickWithKeys(rig, page, 0, channelName("3")));
        QCOMPARE(page->audio(), 1);
        QVERIFY(rig.waitFor([&] { return readProperty(page->slotAt(0).player(), "volume").toDouble() == 0; }));
        // The tile takes OK once the flash of the press that picked its channel is over.
        QTRY_VERIFY(!page->tile(0)->isPressed());
        QTest::keyClick(page->tile(0), Qt::Key_Return);
        QCOMPARE(page->audio(), 0);
        QVERIFY(rig.waitFor([&] {
            return readProperty(page->slotAt(0).player(), "volume").toDouble() == 100
                   && readProperty(page->slotAt(1).player(), "volume").toDouble() == 0;
        }));
        auto *first = static_cast<MultiviewTileFace *>(page->tile(0)->content());
        auto *second = static_cast<MultiviewTileFace *>(page->tile(1)->content());
        QVERIFY(first->sound());
        QVERIFY(!second->sound());
    }

    // The favourites lead the picker's list, and the search keeps the names holding it.
    void pickerList()
    {
        const QList<MediaItem> all{liveChannel("1", "BBC One", "g"), liveChannel("2", "ITV", "g"),
                                   liveChannel("3", "bbc two", "g")};
        const auto ids = [](const QList<MediaItem> &list) {
            QStringList out;
            for (const MediaItem &c : list)
                out << c.id();
            return out;
        };
        QCOMPARE(ids(ChannelPicker::matching({all[1]}, all, QString())), QStringList({"2", "1", "3"}));
        QCOMPARE(ids(ChannelPicker::matching({all[1]}, all, QStringLiteral("bbc"))), QStringList({"1", "3"}));
        QCOMPARE(ids(ChannelPicker::matching({}, all, QStringLiteral("zzz"))), QStringList());
    }

    // 4 to 2 with the sound on tile 3: the sound goes to tile 1, tiles 3 and 4 are cleared and
    // come back empty; every engine goes before any reopens; the switch waits while busy.
    void layoutChange()
    {
        MultiviewRig rig;
        rig.show();
        Opened opened;
        MultiviewScreen *page = openPage(rig, {"1", "2", "3", "4"}, opened);
        QVERIFY(rig.waitFor([&] { return playing(page, 0) && playing(page, 1) && playing(page, 2) && playing(page, 3); }, 15000));
        page->setAudio(2);
        const int before = rig.engines.made;
        auto changing = page->changeLayout(2);
        QVERIFY(page->busy());
        QVERIFY(!page->findChild<FocusTile *>("multiview-two")->isEnabled());
        detach(page->changeLayout(4), QStringLiteral("ignored")); // busy: nothing happens
        QVERIFY(awaitTask(std::move(changing)).ok());
        QVERIFY(!page->busy());
        QCOMPARE(page->layout(), 2);
        QCOMPARE(page->audio(), 0);
        QCOMPARE(rig.engines.made, before + 2);
        QCOMPARE(channelOn(page, 0), QStringLiteral("1"));
        QCOMPARE(channelOn(page, 2), QString());
        QCOMPARE(readProperty(page->slotAt(0).player(), "demuxer-max-bytes").toLongLong(), 32LL * 1024 * 1024);
        QCOMPARE(readProperty(page->slotAt(0).player(), "vd-lavc-threads"), QStringLiteral("2"));
        QVERIFY(rig.waitFor([&] { return playing(page, 0) && playing(page, 1); }, 15000));
        QVERIFY(awaitTask(page->changeLayout(2)).ok()); // the layout shown: nothing
        QCOMPARE(rig.engines.made, before + 2);
        QVERIFY(awaitTask(page->changeLayout(4)).ok());
        QCOMPARE(page->layout(), 4);
        QCOMPARE(faceOf(page, 2), Face::empty);
        QCOMPARE(faceOf(page, 3), Face::empty);
        QCOMPARE(readProperty(page->slotAt(0).player(), "demuxer-max-bytes").toLongLong(), 16LL * 1024 * 1024);
        QCOMPARE(rig.engines.alive(), 2);
    }

    // Clearing the tile with sound leaves none with sound; full screen holds no tile engine and
    // comes back to the same tiles with the sound where it was.
    void clearAndFullScreen()
    {
        MultiviewRig rig;
        rig.show();
        Opened opened;
        MultiviewScreen *page = openPage(rig, {"1", "2"}, opened);
        QVERIFY(rig.waitFor([&] { return page->slotAt(0).player() && page->slotAt(1).player(); }));
        page->setAudio(1);
        int aliveWhilePlaying = -1;
        rig.host()->whilePlaying = [&] { aliveWhilePlaying = rig.engines.alive(); };
        QVERIFY(awaitTask(page->watchFullScreen(0)).ok());
        QCOMPARE(rig.host()->players.size(), 1);
        QCOMPARE(rig.host()->players[0].playlist.size(), 1);
        QCOMPARE(rig.host()->players[0].playlist[0].key, QStringLiteral("live:1"));
        QCOMPARE(aliveWhilePlaying, 0);
        QCOMPARE(channelOn(page, 0), QStringLiteral("1"));
        QCOMPARE(channelOn(page, 1), QStringLiteral("2"));
        QCOMPARE(page->audio(), 1);
        QVERIFY(rig.waitFor([&] { return page->slotAt(0).player() && page->slotAt(1).player(); }));
        QVERIFY(rig.waitFor([&] { return readProperty(page->slotAt(1).player(), "volume").toDouble() == 100; }));

        QVERIFY(awaitTask(page->set(1, std::nullopt)).ok());
        QCOMPARE(faceOf(page, 1), Face::empty);
        QCOMPARE(page->audio(), 1);
        QVERIFY(!static_cast<MultiviewTileFace *>(page->tile(0)->content())->sound());
        QCOMPARE(rig.engines.alive(), 1);
    }

    // A link that fails to resolve and a stream answering 403 show the error face; OK tries
    // again; the recovery gives up on a stall and leaves the error face.
    void failures()
    {
        MultiviewRig rig;
        rig.show();
        Opened opened;
        MultiviewScreen *page = openPage(rig, {"bad", "deny"}, opened);
        QVERIFY(rig.waitFor([&] { return faceOf(page, 0) == Face::failed && faceOf(page, 1) == Face::failed; }));
        QVERIFY(!page->slotAt(0).player());
        const int resolved = rig.source->resolved;
        const quint64 generation = page->slotAt(0).generation;
        page->tile(0)->setFocus();
        QTest::keyClick(page->tile(0), Qt::Key_Return);
        QVERIFY(page->slotAt(0).generation > generation);
        QVERIFY(rig.waitFor([&] { return rig.source->resolved > resolved && faceOf(page, 0) == Face::failed; }));

        QVERIFY(awaitTask(page->set(1, rig.channel("stall"))).ok());
        LiveRecovery *recovery = page->slotAt(1).recovery.get();
        QVERIFY(recovery);
        // Each stall window passes without the position moving: three restarts, then the error face.
        for (int round = 0; round < 4 && !page->slotAt(1).failed; ++round) {
            for (int step = 0; step < 80 && !page->slotAt(1).failed; ++step) {
                opened.now += 500ms;
                recovery->tick();
                rig.waitFor([&] { return !recovery->restarting(); }, 4000);
            }
        }
        QVERIFY(page->slotAt(1).failed);
        QCOMPARE(faceOf(page, 1), Face::failed);
    }

    // Two quick changes on one tile open only the second; closing while tiles open leaves no engine.
    void overtakenAndClosing()
    {
        MultiviewRig rig;
        rig.show();
        Opened opened;
        MultiviewScreen *page = openPage(rig, {"1"}, opened);
        auto first = page->set(1, rig.channel("2"));
        auto second = page->set(1, rig.channel("3"));
        QVERIFY(awaitTask(std::move(first)).ok());
        QVERIFY(awaitTask(std::move(second)).ok());
        QCOMPARE(channelOn(page, 1), QStringLiteral("3"));
        QVERIFY(rig.waitFor([&] { return playing(page, 1); }, 15000));
        QCOMPARE(rig.server.requestsFor("/live/2.ts"), 0);
        QVERIFY(rig.waitFor([&] { return rig.engines.alive() == 2; }));

        Opened again;
        MultiviewScreen *closing = openPage(rig, {"4", "5"}, again);
        QVERIFY(closing);
        rig.nav()->pop();
        rig.nav()->popToFirst();
        rig.finishReleases();
        QVERIFY(opened.page.isNull());
        QCOMPARE(rig.engines.alive(), 0);
    }

    // Two tiles stand side by side on a screen wider than 1.2 times its height, else stacked.
    void aspect_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("side");
        QTest::newRow("1280x720") << QSizeF(1280, 720) << true;
        QTest::newRow("1.2") << QSizeF(960, 800) << false;
        QTest::newRow("portrait") << QSizeF(720, 1000) << false;
    }
    void aspect()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, side);
        MultiviewRig rig(window);
        rig.show();
        Opened opened;
        MultiviewScreen *page = openPage(rig, {}, opened);
        rig.settle();
        QCOMPARE(page->sideBySide(), side);
        const QRect a = page->tile(0)->geometry();
        const QRect b = page->tile(1)->geometry();
        QCOMPARE(b.left() > a.right(), side);
        QCOMPARE(b.top() > a.bottom(), !side);
    }

    // Two and four playing tiles at both sizes: the focus border of tile 1 in the accent colour,
    // the faint border of the tile with sound and the dark label on the picture.
    void screenshots_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QStringList>("ids");
        for (const QSizeF size : {QSizeF(1280, 720), QSizeF(1920, 1080)}) {
            const QString s = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(s + "-two")) << size << QStringList{"1", "2"};
            QTest::newRow(qPrintable(s + "-four")) << size << QStringList{"1", "2", "3", "4"};
        }
    }
    void screenshots()
    {
        QFETCH(QSizeF, window);
        QFETCH(QStringList, ids);
        MultiviewRig rig(window);
        rig.show();
        Opened opened;
        MultiviewScreen *page = openPage(rig, ids, opened);
        QVERIFY(rig.waitFor([&] {
            for (int i = 0; i < ids.size(); ++i)
                if (!playing(page, i))
                    return false;
            return true;
        }, 15000));
        page->setAudio(1);
        page->tile(0)->setFocus();
        rig.waitFor([] { return false; }, 600); // a few pictures drawn
        const QImage shot = rig.window()->grab().toImage();
        const QString name = QStringLiteral("multiview-%1-%2x%3")
                                 .arg(ids.size())
                                 .arg(int(window.width()))
                                 .arg(int(window.height()));
        shot.save(Screenshots::dir() + QLatin1Char('/') + name + QStringLiteral(".png"));
        const auto pixel = [&](QWidget *w, QPoint at) {
            const QPoint p = w->mapTo(rig.window(), at);
            return shot.pixelColor(QPoint(qRound(p.x() * shot.devicePixelRatio()), qRound(p.y() * shot.devicePixelRatio())));
        };
        auto *first = static_cast<MultiviewTileFace *>(page->tile(0)->content());
        auto *second = static_cast<MultiviewTileFace *>(page->tile(1)->content());
        const int mid = first->height() / 2;
        QVERIFY2(Screenshots::near(pixel(first, QPoint(1, mid)), N3::accent()), qPrintable(pixel(first, QPoint(1, mid)).name()));
        const QColor faint = pixel(second, QPoint(1, second->height() / 2));
        QVERIFY2(faint.lightness() > 60, qPrintable(faint.name()));
        const QRect label = first->labelRect();
        QVERIFY(!label.isEmpty());
        const QColor labelColour = pixel(first, label.topLeft() + QPoint(label.width() - 4, label.height() / 2));
        QVERIFY2(labelColour.lightness() < 90, qPrintable(labelColour.name()));
    }

    // Keys alone: OK on an empty tile opens the picker, Down and OK choose, the menu key opens the
    // tile menu, Back closes menus and then the page.
    void keysJourney()
    {
        MultiviewRig rig;
        rig.show();
        Opened opened;
        MultiviewScreen *page = openPage(rig, {"1"}, opened);
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == page->tile(0); }, 2000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), page->tile(1));
        QVERIFY(pickWithKeys(rig, page, 1, channelName("2")));
        QCOMPARE(page->audio(), 0); // tile 1 had a channel already
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
        QVERIFY(rig.waitFor([&] { return rig.nav()->findChild<QWidget *>("channel-menu") != nullptr; }, 2000));
        QVERIFY(rig.nav()->findChild<QWidget *>("channel-menu-remove"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(rig.waitFor([&] { return faceOf(page, 1) == Face::empty; }, 4000));
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == page->tile(1); }, 2000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(QApplication::focusWidget() != page->tile(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(rig.waitFor([&] { return opened.page.isNull(); }, 2000));
    }
};

LURO_TEST(MultiviewScreenTest)
#include "tst_multiview_screen.moc"
