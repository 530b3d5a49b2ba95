/*
 * Checks what the home screen shows and plays, from plain rule functions fed with hand-made guide
 * hits up to whole screens driven by keys. The screen tests follow one order: catalogues, settings
 * and library are filled, the home is opened, a fake guide is loaded and awaited, and the result
 * is read once the rig has settled. What OK plays is read back from the lists the rigs record,
 * either as channels handed to the services or as player pages on the host. Programmes are placed
 * relative to the clock's own now. Pictures come from a loopback server, and some tests sample
 * single pixels of a grabbed screen.
 */
#include "home_rig.h"

#include "guide_index/fake_guide_source.h"
#include "guide_index/guide_fixtures.h"
#include "support/screenshots.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "services/guide/guide_index.h"
#include "services/metadata/metadata_service.h"
#include "services/metadata/tmdb_client.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/films/media_row.h"
#include "ui/screens/home/dash_grid.h"
#include "ui/screens/home/dash_grid_view.h"
#include "ui/screens/home/dash_showcase.h"
#include "ui/screens/home/dash_tile.h"
#include "ui/screens/home/featured.h"
#include "ui/screens/home/home_fit.h"
#include "ui/screens/home/home_rows.h"
#include "ui/screens/home/pick_card.h"
#include "ui/screens/home/picture_tile.h"
#include "ui/screens/home/resume_card.h"
#include "ui/screens/home/upcoming_panel.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A loopback picture host: "/img/<name>.png" answers a picture of one colour per name (a
// white stripe across its middle), "/img/fail.png" fails. "/t/p/<size>/<name>.png" is the
// movie database's picture host on the same server.
class PictureHost
{
public:
    // The responder captures nothing and works from the request path alone, so the same name gets
    // the same answer however often and in whatever order it is asked for.
    PictureHost()
    {
        server.setResponder([](const ScriptedHttpServer::Request &request) {
            ScriptedHttpServer::Reply reply;
            // Only the last path segment counts, so "/img/back-b.png" and "/t/p/w1280/back-b.png"
            // give the same picture and the size folder needs no handling.
            const QByteArray name = request.path.mid(request.path.lastIndexOf('/') + 1);
            // A name that is not a PNG is refused as well, so a wrongly built address shows up as
            // a failed picture and not as a plausible one.
            if (name == "fail.png" || !name.endsWith(".png")) {
                reply.status = 404;
                return reply;
            }
            // The remainder keeps the hue within 0..359, the range fromHsv accepts. Two names can
            // still share a hue, so a colour alone does not prove which picture was loaded.
            const QColor colour = QColor::fromHsv(int(qHash(name) % 360), 200, 200);
            // The picture is upright, 200 by 300, like a poster. The stripe covers rows 140 to
            // 159, which is the exact middle of the 300.
            QImage image(200, 300, QImage::Format_RGB32);
            image.fill(colour);
            QPainter p(&image);
            p.fillRect(0, 140, 200, 20, Qt::white);
            // Painting is ended before the image is saved, so no painter is still active on it
            // while the encoder reads the pixels.
            p.end();
            // The buffer writes straight into the reply's body, so saving the image fills the
            // answer without a further copy.
            QBuffer buffer(&reply.body);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            reply.headers << qMakePair(QByteArray("Content-Type"), QByteArray("image/png"));
            return reply;
        });
    }
    QString url(const QString &name) const { return server.url(QStringLiteral("/img/") + name).toString(); }
    // Given to the metadata client as its image base. The client appends the size and the file
    // path, as in "/t/p" + "/w1280" + "/back-b.png".
    QUrl tmdbBase() const { return server.url(QStringLiteral("/t/p")); }

    ScriptedHttpServer server;
};

// A fixed day in local time, because the rules under test depend on the local hour and on where
// the local day ends.
QDateTime localAt(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 17), QTime(hour, minute), Qt::LocalTime);
}

// Builds a guide hit by hand, without a guide index. Start and stop are seconds since the epoch,
// not milliseconds. The hit keeps the bare clock pointer, so the clock has to outlive every hit
// made with it; the tests declare the clock first for that reason.
GuideHit hitAt(const MediaItem &channel, const QString &title, qint64 start, qint64 stop, const Clock *clock,
               std::optional<QString> sport = std::nullopt)
{
    GuideHit hit;
    hit.channel = channel;
    // The channel is held twice, as the whole item and as its id in the programme. Both are set
    // from the same argument so that they cannot disagree.
    hit.prog.channel = channel.id();
    hit.prog.title = title;
    hit.prog.start = start;
    hit.prog.stop = stop;
    hit.sport = std::move(sport);
    hit.clock = clock;
    return hit;
}

// Makes a film, or a series when the kind says so. The name carries a "UK: " prefix on purpose: id
// "s1" is named "UK: Title s1", and a caption reading "Title s1" shows that the prefix was cut.
// The cover is optional, since titles without one are a case of their own.
MediaItem film(const QString &id, int year, qint64 added, std::optional<QString> cover, QString category = QStringLiteral("1"),
               MediaKind kind = MediaKind::movie)
{
    // Designated initialisers have to follow the order in which the members are declared, so a new
    // member goes in at its declared place and not simply at the end.
    return MediaItem({.id = id,
                      .kind = kind,
                      .name = QStringLiteral("UK: Title %1").arg(id),
                      .categoryId = category,
                      .icon = std::move(cover),
                      .added = added,
                      .year = QString::number(year)});
}

// The two overloads turn a play list and a list of channels into the same kind of key list, in
// order, so that what was played can be compared directly with what the state holds.
QStringList keysOf(const QList<Playable> &list)
{
    QStringList keys;
    for (const Playable &p : list)
        keys << p.key;
    return keys;
}

QStringList keysOf(const QList<MediaItem> &list)
{
    QStringList keys;
    for (const MediaItem &m : list)
        keys << m.key();
    return keys;
}

// Reads the colour at a point given in the widget's own coordinates. The point is mapped to the
// top widget and then scaled by the picture's pixel ratio, so (10, 4) is read at (20, 8) when the
// ratio is 2. The shot must be a grab of that same top widget, which must be an ancestor of the
// other one.
QColor pixelAt(const QImage &shot, QWidget *top, QWidget *w, QPoint p)
{
    const qreal dpr = shot.devicePixelRatio();
    const QPoint in = w->mapTo(top, p);
    return shot.pixelColor(qRound(in.x() * dpr), qRound(in.y() * dpr));
}

} // namespace

// The home's rows and cards, the picture layouts and the channel panel.
class HomeRowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The late title runs across midnight, from 21:00 inclusive to 05:00 exclusive. The rows sit
    // one minute before and exactly on each end, so a comparison with the wrong strictness fails
    // at 21:00 or 05:00.
    void picksTitle_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("title");
        QTest::newRow("20:59") << 20 << 59 << "Top picks tonight";
        QTest::newRow("21:00") << 21 << 0 << "Top picks on now";
        QTest::newRow("04:59") << 4 << 59 << "Top picks on now";
        QTest::newRow("05:00") << 5 << 0 << "Top picks tonight";
    }
    void picksTitle()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, title);
        QCOMPARE(HomeRowRules::picksTitle(localAt(hour, minute)), title);
    }

    // A pick on now reads "Now", one later today its time alone, one tomorrow the day word and
    // the time as two texts.
    void whenParts()
    {
        // Two in the afternoon leaves room for a programme an hour later on the same day, while
        // 86400 seconds later falls on the next day. An hour close to midnight would push the
        // "later" hit into tomorrow.
        ManualClock clock(localAt(14, 0));
        const qint64 now = clock.now().toSecsSinceEpoch();
        const MediaItem channel = liveChannel("1", "One", std::nullopt);
        const GuideHit on = hitAt(channel, "On", now - 600, now + 600, &clock);
        const GuideHit later = hitAt(channel, "Later", now + 3600, now + 7200, &clock);
        const GuideHit tomorrow = hitAt(channel, "Tomorrow", now + 86400, now + 90000, &clock);
        QCOMPARE(HomeRowRules::whenParts(on, clock.now()), QStringList({"Now"}));
        // The expected time is formatted from the hit's own start in local time, so the test does
        // not depend on the time zone of the machine.
        QCOMPARE(HomeRowRules::whenParts(later, clock.now()), QStringList({hhmm(later.start().toLocalTime())}));
        QCOMPARE(HomeRowRules::whenParts(tomorrow, clock.now()),
                 QStringList({"Tomorrow", hhmm(tomorrow.start().toLocalTime())}));
    }

    // Each row gives a saved position and a length in milliseconds, the place playback should
    // start from and the text on the card. Playback goes back 45 s and stops at 0: 60 s starts at
    // 15 s, 541 s at 496 s, and 30 s at 0. The minutes left are rounded down: 3600 - 30 = 3570 s
    // gives 59, and 600 - 541 = 59 s gives 0.
    void resumeTable_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("login");
        QTest::addColumn<qint64>("start"); // -1: nothing plays
        QTest::addColumn<QString>("left");

        const QString ours = QStringLiteral("http://127.0.0.1:9/timeshift/{U}/{P}/60/2026-12-17:20-00/7.ts");
        // The same path on a different host and port. The stored login belongs to the first
        // server, so its name and password must not be filled into this address.
        const QString theirs = QStringLiteral("http://10.0.0.9:8080/timeshift/{U}/{P}/60/2026-12-17:20-00/7.ts");
        QTest::newRow("saved at 30 s: from 0") << 30'000LL << 3'600'000LL << ours << true << 0LL << "59 min left";
        QTest::newRow("saved at 45 s: from 0") << 45'000LL << 3'600'000LL << ours << true << 0LL << "59 min left";
        QTest::newRow("saved at 60 s: from 15 s") << 60'000LL << 3'600'000LL << ours << true << 15'000LL << "59 min left";
        QTest::newRow("59 s left") << 541'000LL << 600'000LL << ours << true << 496'000LL << "0 min left";
        QTest::newRow("61 s left") << 539'000LL << 600'000LL << ours << true << 494'000LL << "1 min left";
        // A position beyond the length limits only the minutes. The start is still the position
        // less 45 s, here 700 - 45 = 655 s, although the programme is stored as 600 s long.
        QTest::newRow("played past its length: never below 0") << 700'000LL << 600'000LL << ours << true << 655'000LL
                                                              << "0 min left";
        // A length of 0 means that it is not known. The card then leaves the text out, while
        // playback still starts at 120 - 45 = 75 s.
        QTest::newRow("unknown length: no minutes") << 120'000LL << 0LL << ours << true << 75'000LL << "";
        QTest::newRow("no login: nothing plays") << 120'000LL << 600'000LL << ours << false << -1LL << "8 min left";
        QTest::newRow("another server's address: nothing plays") << 120'000LL << 600'000LL << theirs << true << -1LL
                                                                 << "8 min left";
        // Without placeholders there is nothing to fill in, so this address plays even though the
        // row sets no login.
        QTest::newRow("an address without placeholders plays as it is")
            << 120'000LL << 600'000LL << QStringLiteral("http://127.0.0.1:9/archive/7.ts") << false << 75'000LL << "8 min left";
    }
    // Checks the card's text and the playback of one saved entry separately: the card is built
    // from the entry alone, and playing goes through resumeCatchup with the rig's state. The text
    // is compared before the early return, so it is also checked in the rows where nothing plays.
    void resumeTable()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(QString, url);
        QFETCH(bool, login);
        QFETCH(qint64, start);
        QFETCH(QString, left);

        LiveRig rig;
        rig.show();
        // The login has to be in the library before playback is asked for, because the
        // placeholders in the address are filled from it. The password holds a space so that the
        // filled address shows whether it was percent-encoded.
        rig.state->library().setSourceLogin(
            login ? std::optional<SourceLogin>(SourceLogin{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("ann"),
                                                           QStringLiteral("pa ss")})
                  : std::nullopt);
        ResumeEntry entry;
        entry.key = QStringLiteral("cu:live:7:1797537600000");
        entry.itemKey = entry.key;
        entry.title = QStringLiteral("Evening News");
        entry.subtitle = QStringLiteral("BBC One · 17 Dec 20:00");
        entry.positionMs = position;
        entry.durationMs = duration;
        entry.url = url;

        ResumeCard card(entry, {});
        QCOMPARE(card.leftText(), left);

        resumeCatchup(rig.root, *rig.state, entry);
        rig.settle();
        // The value -1 in the table stands for no playback at all, which is a different result
        // from a start at 0. No player page may have been opened in that case.
        if (start < 0) {
            QVERIFY(rig.host->players.isEmpty());
            return;
        }
        QCOMPARE(rig.host->players.size(), 1);
        const PlayerPage &page = rig.host->players.first();
        QCOMPARE(page.playlist.size(), 1);
        QCOMPARE(page.startIndex, 0);
        // Compared as an optional, so a page that carries no start fails even in the rows that
        // expect 0.
        QCOMPARE(page.startAt, std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(start)));
        const Playable &played = page.playlist.first();
        QCOMPARE(played.key, entry.key);
        QCOMPARE(played.title, entry.title);
        QCOMPARE(played.subtitle, entry.subtitle);
        QVERIFY(!played.isLive);
        QVERIFY(played.headers.isEmpty());
        QVERIFY(!played.url.contains(QLatin1String("{U}")));
        // Only addresses with placeholders are rewritten, so this comparison is left out for the
        // plain archive address. The space in "pa ss" has to arrive as "%20".
        if (url.contains(QLatin1String("{U}")))
            QCOMPARE(played.url, QStringLiteral("http://127.0.0.1:9/timeshift/ann/pa%20ss/60/2026-12-17:20-00/7.ts"));
    }

    // The four rows in the frame's order; OK on a channel plays within that row's own list; the
    // menu action on the last favourite removes it and its row; the picture of the tiles with
    // rows.
    void rowsOfTheTiles_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::newRow("1280x720") << QSizeF(1280, 720);
        QTest::newRow("1920x1080") << QSizeF(1920, 1080);
    }
    void rowsOfTheTiles()
    {
        QFETCH(QSizeF, window);
        // Declared before the rig and so destroyed after it, which keeps the server answering for
        // as long as the screen can still ask for pictures.
        PictureHost pictures;
        HomeRig rig(window);
        QList<MediaItem> channels = sampleChannels();
        channels[0] = liveChannel("1", "BBC One", "news", true, pictures.url("logo1.png"));
        // This channel's logo request is refused, so the rows are also laid out and drawn with a
        // logo that never arrives.
        channels[1] = liveChannel("2", "Sky Sports", "sport", false, pictures.url("fail.png"));
        rig.live.activate(sampleGroups(), channels);
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        LibraryStore &library = rig.state().library();
        library.toggleFavouriteChannel(QStringLiteral("live:2"));
        // The channel watched last comes first in the row. Marking 3 and then 1 gives the order 1,
        // 3, which the play list is compared with further down.
        library.markChannelWatched(QStringLiteral("live:3"));
        library.markChannelWatched(QStringLiteral("live:1"));
        library.setSourceLogin(SourceLogin{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("ann"), QStringLiteral("pw")});
        // Three entries with 10, 20 and 30 minutes played of 60. Each key ends in a different
        // number, so they stay three entries, and each is one second older than the one before,
        // which puts the first in front with 50 minutes left.
        for (int i = 0; i < 3; ++i) {
            ResumeEntry e;
            e.key = QStringLiteral("cu:live:1:%1").arg(1'797'537'600'000LL + i);
            e.itemKey = e.key;
            e.title = QStringLiteral("Catch-up programme number %1 with a long title").arg(i + 1);
            e.subtitle = QStringLiteral("BBC One · 17 Dec 20:00");
            e.positionMs = 600'000 * (i + 1);
            e.durationMs = 3'600'000;
            e.updatedMs = rig.live.clock.now().toMSecsSinceEpoch() - i * 1000;
            e.url = QStringLiteral("http://127.0.0.1:9/timeshift/ann/pw/60/2026-12-17:20-00/1.ts");
            library.saveProgress(e);
        }

        DashboardScreen *home = rig.open();
        const qint64 now = rig.live.clock.now().toSecsSinceEpoch();
        auto guide = std::make_shared<FakeGuideSource>();
        using GuideFixtures::programme;
        guide->guides.insert(QStringLiteral("1"), {programme(QStringLiteral("Late Debate"), now + 600, now + 4200)});
        guide->guides.insert(QStringLiteral("2"), {programme(QStringLiteral("Leeds v Hull"), now - 600, now + 3000)});
        // The picks are worked out apart from the loading of the guide. Awaiting the guide is
        // therefore not enough: the wait also needs picks on the home and no work on them still
        // running, or the titles could be read too early.
        QVERIFY(awaitTask(rig.state().guide().ensure(guide, channels)).ok());
        QTRY_VERIFY(!home->inputs().picks.isEmpty() && !rig.state().guide().picksBusy());
        rig.settle();

        HomeRows *rows = home->rows();
        // The title depends on the hour, so it is taken from the rule with the rig's clock and not
        // written out, and the row is found whatever hour the clock shows.
        const QString picks = HomeRowRules::picksTitle(rig.state().clock().now());
        QCOMPARE(rows->titles(), QStringList({"Continue watching", picks, "Recently watched", "Favourites"}));
        // The cards line up with the tiles above them.
        MediaRow *recent = rows->rowTitled("Recently watched");
        QTRY_VERIFY(recent->cardAt(0));
        // Both positions are mapped to the home before they are compared, because a tile and a
        // card have different parents and their own x values say nothing about each other.
        const QRect firstTile(home->grid()->tiles().first()->mapTo(home, QPoint(0, 0)), home->grid()->tiles().first()->size());
        QCOMPARE(recent->cardAt(0)->mapTo(home, QPoint(0, 0)).x(), firstTile.x());
        QCOMPARE(recent->cardAt(0)->width(), firstTile.width());

        // The picture, with the pixels of a focused card and an idle one.
        auto *firstCard = qobject_cast<ChannelCard *>(recent->cardAt(0));
        QVERIFY(firstCard);
        QCOMPARE(firstCard->nameText(), QStringLiteral("BBC One"));
        firstCard->tile()->setFocus(Qt::TabFocusReason);
        // The focus change is animated in real time, so the grab waits until the ring has had time
        // to reach its full colour.
        QTest::qWait(300);
        rig.settle();
        const QImage shot = rig.live.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir()
                          + QStringLiteral("/home-rows-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        // The rectangle is in the coordinates of the skin's parent and not of the tile, so that
        // parent is passed to the mapping. One pixel left of the edge, at mid height, lies on the
        // ring around the content.
        const QRect ringBox = firstCard->tile()->contentRectInHost();
        const QColor ring = pixelAt(shot, rig.live.scope.get(), firstCard->tile()->skin()->parentWidget(),
                                    QPoint(ringBox.left() - 1, ringBox.center().y()));
        // The colour only has to be near the accent, since the ring's edge is smoothed and blends
        // with what lies beneath it.
        QVERIFY2(Screenshots::near(ring, N3::accent(), 70), qPrintable(ring.name()));
        MediaRow *resume = rows->rowTitled("Continue watching");
        QTRY_VERIFY(resume->cardAt(0));
        auto *resumeCard = qobject_cast<ResumeCard *>(resume->cardAt(0));
        QVERIFY(resumeCard);
        QCOMPARE(resumeCard->leftText(), QStringLiteral("50 min left"));
        // The card's place is mapped onto the picture grabbed earlier, so nothing may scroll or
        // move between the grab and this line. The middle of an unfocused card has to be dark.
        const QColor inside = pixelAt(shot, rig.live.scope.get(), resumeCard, QPoint(resumeCard->width() / 2, resumeCard->height() / 2));
        QVERIFY2(inside.lightness() < 90, qPrintable(inside.name()));

        // OK on a recent channel: the player gets the recent channels only, from that one.
        firstCard->tile()->activate();
        rig.settle();
        // Channels from the recent row arrive at the services' list, while the catch-up below
        // arrives as a player page on the host. Each is expected to hold one entry, so a press
        // that played twice would fail.
        QCOMPARE(rig.services.played.size(), 1);
        QCOMPARE(keysOf(rig.services.played.first().items), QStringList({"live:1", "live:3"}));
        QCOMPARE(rig.services.played.first().index, 0);

        // OK on a resume card plays the catch-up alone.
        resumeCard->activate();
        rig.settle();
        QCOMPARE(rig.live.host->players.size(), 1);
        QCOMPARE(keysOf(rig.live.host->players.first().playlist), QStringList({resumeCard->entry().key}));

        // The menu action of the last favourite removes it, and its row goes.
        MediaRow *favourites = rows->rowTitled("Favourites");
        QTRY_VERIFY(favourites->cardAt(0));
        auto *favourite = qobject_cast<ChannelCard *>(favourites->cardAt(0));
        favourite->tile()->setFocus(Qt::TabFocusReason);
        // The key goes to the tile inside the card, which is the widget that takes the focus. The
        // card itself is only its parent.
        QTest::keyClick(favourite->tile(), Qt::Key_Menu);
        rig.settle();
        QVERIFY(!library.isFavouriteChannel(QStringLiteral("live:2")));
        QCOMPARE(rows->titles(), QStringList({"Continue watching", picks, "Recently watched"}));
        // Taking out the favourite must leave no message on the host. The focused card disappears
        // with its row, so the focus must land on another widget within the home, or the arrow
        // keys would have nowhere to start from.
        QVERIFY(rig.live.host->messages().isEmpty());
        QVERIFY(QApplication::focusWidget() && home->isAncestorOf(QApplication::focusWidget()));
    }

    // Arrow keys reach the rows from the tiles and move along them; OK on a pick plays it within
    // all visible channels.
    void keysThroughTheRows()
    {
        // Only the picks and the recently watched rows exist here, as there are no favourites and
        // no saved progress. One step down from a pick therefore leads to a recent card.
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        // Marked in the order 3, 2, so channel 2 is the first recent card and channel 3 the
        // second, the one that Right has to reach.
        rig.state().library().markChannelWatched(QStringLiteral("live:3"));
        rig.state().library().markChannelWatched(QStringLiteral("live:2"));
        DashboardScreen *home = rig.open();
        const qint64 now = rig.live.clock.now().toSecsSinceEpoch();
        auto guide = std::make_shared<FakeGuideSource>();
        using GuideFixtures::programme;
        // Both programmes have already started, by 600 and by 60 seconds. Whichever pick gets the
        // focus, it is on now and OK plays it live.
        guide->guides.insert(QStringLiteral("2"), {programme(QStringLiteral("Leeds v Hull"), now - 600, now + 3000)});
        guide->guides.insert(QStringLiteral("1"), {programme(QStringLiteral("Late Debate"), now - 60, now + 4200)});
        QVERIFY(awaitTask(rig.state().guide().ensure(guide, sampleChannels())).ok());
        QTRY_VERIFY(!home->inputs().picks.isEmpty() && !rig.state().guide().picksBusy());
        rig.settle();

        QTRY_VERIFY(home->grid()->tiles().first()->hasFocus());
        QWidget *pick = nullptr;
        // The number of tile rows above the picks depends on the layout, so Down is pressed until
        // a pick has the focus. The limit of six makes a broken path end in a failure and not in
        // an endless loop.
        for (int i = 0; i < 6 && !pick; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            rig.settle();
            pick = qobject_cast<PickCard *>(QApplication::focusWidget());
        }
        QVERIFY2(pick, qPrintable(QApplication::focusWidget()->objectName()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        rig.settle();
        // The focus sits on the tile within the card, so the card is recognised by the name of the
        // focused widget's parent.
        QCOMPARE(QApplication::focusWidget()->parentWidget()->objectName(), QStringLiteral("channel-card"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        rig.settle();
        auto *second = qobject_cast<ChannelCard *>(QApplication::focusWidget()->parentWidget());
        QVERIFY(second);
        QCOMPARE(second->channel().key(), QStringLiteral("live:3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        rig.settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        rig.settle();
        auto *card = qobject_cast<PickCard *>(QApplication::focusWidget());
        QVERIFY2(card, qPrintable(QApplication::focusWidget()->objectName() + u'/'
                                  + QApplication::focusWidget()->parentWidget()->objectName()));
        QVERIFY(card->values().onNow);
        QTest::keyClick(card, Qt::Key_Return);
        rig.settle();
        QTRY_COMPARE(rig.live.host->players.size(), 1);
        // Compared with the state's own list of channels, order included. A play list made of the
        // picks alone would be too short.
        QCOMPARE(keysOf(rig.live.host->players.first().playlist), keysOf(rig.state().liveLists().liveChannels()));
    }

    // The fit with rows: a first row taller than the view leaves no room (the smallest tiles); a
    // row cut by the bottom edge starts the next screen; a row ending or starting exactly at the
    // edge stays.
    void fitWithRows_data()
    {
        // The last three cases share the same first row, at 400 and 150 high, and expect the same
        // room of 422. What happens to the second row changes the gap but not the room left for
        // the tiles.
        QTest::addColumn<QList<double>>("rows"); // top, height, ...
        QTest::addColumn<double>("room");
        QTest::addColumn<int>("spacer"); // -1: none
        QTest::addColumn<double>("gap");

        // A view 700 high, the header block 0..100.
        QTest::newRow("first row taller than the view") << QList<double>{300, 900, 1220, 200} << 0.0 << -1 << 0.0;
        // The second row spans 600 to 800 and is cut at 700. The spacer goes in front of row 1 and
        // is 700 - 600 = 100 high, so the row then starts exactly at the edge.
        QTest::newRow("a cut row starts the next screen") << QList<double>{400, 150, 600, 200} << 422.0 << 1 << 100.0;
        // Here 550 + 150 = 700 ends on the edge, and the next case starts on it. Neither is cut,
        // so both ends of the comparison must leave an exact 700 alone.
        QTest::newRow("a row ending at the edge stays") << QList<double>{400, 150, 550, 150} << 422.0 << -1 << 0.0;
        QTest::newRow("a row starting at the edge stays") << QList<double>{400, 150, 700, 150} << 422.0 << -1 << 0.0;
    }
    void fitWithRows()
    {
        QFETCH(QList<double>, rows);
        QFETCH(double, room);
        QFETCH(int, spacer);
        QFETCH(double, gap);
        HomeFitBoxes boxes;
        boxes.visibleHeight = 700;
        boxes.headerTop = 0;
        boxes.headerHeight = 100;
        // The table holds the rows as a flat list of top and height pairs, and the loop stops
        // before a last value that has no partner.
        for (qsizetype i = 0; i + 1 < rows.size(); i += 2)
            boxes.rows << HomeFitRow{rows[i], rows[i + 1]};
        // The result is empty when the measure equals the previous one. Starting from a default
        // fit, each case has to return a value.
        const std::optional<HomeFit> fit = measureHomeFit(boxes, HomeFit{}, 1.0);
        QVERIFY(fit);
        QCOMPARE(*fit->fitHeight, room);
        QCOMPARE(fit->spacerIndex.value_or(-1), spacer);
        QCOMPARE(fit->spacerHeight, gap);
        // No room must not give tiles without a height: the plan falls back to the smallest tile
        // height, and the home scrolls.
        if (room == 0) {
            const DashGridPlan plan = dashGridPlan(false, 1200, QStringLiteral("grid"), 12, fit->fitHeight);
            QCOMPARE(plan.tileHeight, DashGrid::minTileHeight());
        }
        // Measured again with the gap in place, nothing moves.
        if (fit->spacerIndex) {
            // The gap pushes down its own row and those after it, as the real layout would: 600
            // becomes 700. Measuring with the previous fit must then report no change. Otherwise
            // each layout would set off another measure, and the spacer could come and go without
            // end.
            HomeFitBoxes again = boxes;
            for (qsizetype i = *fit->spacerIndex; i < again.rows.size(); ++i)
                again.rows[i]->top += fit->spacerHeight;
            QVERIFY(!measureHomeFit(again, *fit, 1.0));
        }
    }

    // The panel: live events of the first two hits first, then favourites, recent and the first
    // channels, each once, at most six; rows by the height; a half bar.
    void panelRules()
    {
        ManualClock clock(localAt(20, 30));
        const qint64 now = clock.now().toSecsSinceEpoch();
        QList<MediaItem> visible;
        for (int i = 1; i <= 10; ++i)
            visible << liveChannel(QString::number(i), QStringLiteral("Channel %1").arg(i), std::nullopt);
        // The channel with id 99 is not among the visible ones, so its hit is passed over and does
        // not use up one of the two front places; channel 6 gets the second one. The later
        // programme on channel 5 has not started and adds nothing.
        const QList<GuideHit> sport{
            hitAt(visible[4], "Leeds v Hull", now - 600, now + 3000, &clock),
            hitAt(liveChannel("99", "Elsewhere", std::nullopt), "Celtic v Rangers", now - 600, now + 3000, &clock),
            hitAt(visible[5], "Live: Open Golf", now - 600, now + 3000, &clock),
            hitAt(visible[4], "Later v Match", now + 3600, now + 7200, &clock),
            hitAt(visible[1], "Wigan v Saints", now - 60, now + 3000, &clock),
            hitAt(visible[0], "Studio talk", now - 60, now + 3000, &clock),
        };
        const QList<MediaItem> favourites{visible[1], visible[4]};
        const QList<MediaItem> recent{visible[6], visible[1]};
        // After channels 5 and 6 come favourite 2 and recent 7, while 5 and 2 are not repeated.
        // The first channels fill the rest with 1 and 3, as 2 is already in, and at six the list
        // is full before 4. Channel 1 appears without a programme although "Studio talk" is
        // running on it.
        const QList<PanelCandidate> all = PanelRules::candidates(sport, visible, favourites, recent, clock.nowMs());
        QStringList keys;
        for (const PanelCandidate &c : all)
            keys << c.channel.id() + (c.hit ? QLatin1Char(':') + c.hit->prog.title : QString());
        // Channel 5 (first event, also a favourite) once in front; channel 2's event (the third)
        // keeps it among the favourites with its programme; six at most.
        QCOMPARE(keys, QStringList({"5:Leeds v Hull", "6:Live: Open Golf", "2:Wigan v Saints", "7", "1", "3"}));

        const double u = 1, t = 1;
        const double r = PanelRules::rowHeight(u, t);
        const double head = PanelRules::headerRoom(u, t);
        QCOMPARE(r, 70.0);
        QCOMPARE(head, 40.0);
        // The count never drops to 0 while there are candidates: 40 + 70 - 1 = 109 is a pixel
        // short of a full row and still shows one. At 40 + 140 = 180 the second row fits exactly.
        // With much height the number of candidates is the limit, and no candidates give no rows.
        QCOMPARE(PanelRules::rowsShown(head + r - 1, 6, u, t), 1);
        QCOMPARE(PanelRules::rowsShown(head + 2 * r, 6, u, t), 2);
        QCOMPARE(PanelRules::rowsShown(2000, 6, u, t), 6);
        QCOMPARE(PanelRules::rowsShown(2000, 3, u, t), 3);
        QCOMPARE(PanelRules::rowsShown(2000, 0, u, t), 0);
        // The height does not simply double with the first factor: twice 70 would be 140, but the
        // expected value is (26 + 70) * 2 = 192.
        QCOMPARE(PanelRules::rowHeight(2, 1), (0.65 * 40 + 70) * 2);

        EpgProgramme half;
        // Started 1800 s ago with 1800 s to go, so half of the 3600 s has passed.
        half.start = clock.now().addSecs(-1800);
        half.end = clock.now().addSecs(1800);
        QCOMPARE(PanelRules::progressOf(half, clock.now()), 0.5);
    }

    // A 1000 high screen gives 600 when no fit is set. A fit can only lower that: 900 stays at
    // 600, and 100 is raised to the smallest fitted height of 180. Without a fit, the height is
    // held between 260, seen on the 400 high screen, and 620, seen on the 1200 high one.
    void showcaseHeight_data()
    {
        QTest::addColumn<double>("screen");
        QTest::addColumn<double>("fit"); // < 0: none
        QTest::addColumn<double>("height");
        QTest::newRow("fit 100: 180") << 1000.0 << 100.0 << 180.0;
        QTest::newRow("fit above h: h") << 1000.0 << 900.0 << 600.0;
        QTest::newRow("400 high: 260") << 400.0 << -1.0 << 260.0;
        QTest::newRow("1000 high: 600") << 1000.0 << -1.0 << 600.0;
        QTest::newRow("1200 high: 620") << 1200.0 << -1.0 << 620.0;
    }
    void showcaseHeight()
    {
        QFETCH(double, screen);
        QFETCH(double, fit);
        QFETCH(double, height);
        // A negative fit in the table is passed on as no value, because a fit of 0 would be a real
        // measure and not the absence of one.
        QCOMPARE(ShowcaseRules::showcaseHeight(screen, fit < 0 ? std::nullopt : std::optional<double>(fit), 1.0), height);
    }

    // A two-letter prefix is cut after a colon or a bar, with or without a space behind it, while
    // the five letters of "NETFL" are kept as part of the title. In a stem the letters are lowered
    // and each run of other characters becomes one underscore, digits included, so "F1 & " ends up
    // as "f_". A sport without an icon of its own gets the soccer one.
    void cleanTitleOf()
    {
        QCOMPARE(ShowcaseRules::cleanTitleOf("UK: The Film"), QStringLiteral("The Film"));
        QCOMPARE(ShowcaseRules::cleanTitleOf("NETFL: The Film"), QStringLiteral("NETFL: The Film"));
        QCOMPARE(ShowcaseRules::cleanTitleOf("FR|Le Film"), QStringLiteral("Le Film"));
        QCOMPARE(ShowcaseRules::sportStem("Boxing & UFC"), QStringLiteral("boxing_ufc"));
        QCOMPARE(ShowcaseRules::sportStem("F1 & Motorsport"), QStringLiteral("f_motorsport"));
        QCOMPARE(ShowcaseRules::sportIcon("Curling"), QStringLiteral("sports_soccer"));
        QCOMPARE(ShowcaseRules::sportIcon("Tennis"), QStringLiteral("sports_tennis"));
    }

    // With two football programmes on now, the big match is shown even when it comes second.
    void bigMatchListedSecond()
    {
        ManualClock clock(localAt(20, 30));
        const qint64 now = clock.now().toSecsSinceEpoch();
        const MediaItem a = liveChannel("1", "One", std::nullopt);
        const MediaItem b = liveChannel("2", "Two", std::nullopt);
        // The tennis hit stands first to show that the sport is matched before anything else. Two
        // running football hits follow, of which only the second matches the pattern, and a last
        // one has not started yet.
        const QList<GuideHit> hits{
            hitAt(a, "Tennis Live", now - 60, now + 600, &clock, QStringLiteral("Tennis")),
            hitAt(a, "Leeds v Hull", now - 60, now + 600, &clock, QStringLiteral("Football")),
            hitAt(b, "Arsenal v Spurs", now - 60, now + 600, &clock, QStringLiteral("Football")),
            hitAt(b, "Later Derby", now + 600, now + 1200, &clock, QStringLiteral("Football")),
        };
        const QRegularExpression big(QStringLiteral("arsenal|chelsea"), QRegularExpression::CaseInsensitiveOption);
        QCOMPARE(ShowcaseRules::liveSportNow(hits, "Football", big, clock.nowMs())->prog.title, QStringLiteral("Arsenal v Spurs"));
        // When no running football hit matches the pattern, the first running one is taken, so the
        // picture still has a match to show.
        QCOMPARE(ShowcaseRules::liveSportNow(hits, "Football", QRegularExpression(QStringLiteral("derby")), clock.nowMs())
                     ->prog.title,
                 QStringLiteral("Leeds v Hull"));
        QVERIFY(!ShowcaseRules::liveSportNow(hits, "Golf", big, clock.nowMs()));
    }

    // Only the newest 40 with covers are featured; the featured title stays across draws and is
    // drawn again when its catalogue no longer holds it or Kids mode leaves it out.
    void featuredTitles()
    {
        LiveRig rig;
        QList<MediaItem> films;
        // The year and the time added both rise with the id, so 59 is the newest, and the groups
        // alternate between "0" and "1". Forty of the sixty are kept, which leaves ids 59 down to
        // 20.
        for (int i = 0; i < 60; ++i)
            films << film(QString::number(i), 2000 + i, i, QStringLiteral("http://127.0.0.1:9/c%1.png").arg(i),
                          QString::number(i % 2));
        // By their year of 2100 these two would head the list, so the check that 59 comes first
        // also shows that they were left out.
        films << film("new-no-cover", 2100, 0, std::nullopt) << film("new-blank", 2100, 0, QStringLiteral(""));
        rig.state->catalogues().applyCatalog(MediaKind::movie, {Category{"0", "A", MediaKind::movie}, Category{"1", "B", MediaKind::movie}},
                                             films);
        // The caller supplies the number to sort by. The year is read without a check, which holds
        // here because every film is made with one.
        const QList<MediaItem> pool = ShowcaseRules::newestWithCovers(rig.state->catalogues().itemsOf(MediaKind::movie),
                                                                      [](const MediaItem &m) { return m.year()->toInt(); });
        QCOMPARE(pool.size(), 40);
        QCOMPARE(pool.first().id(), QStringLiteral("59"));
        QCOMPARE(pool.last().id(), QStringLiteral("20"));

        // A fixed seed makes each run draw the same titles, and five different seeds keep the
        // check from passing through one lucky draw. An id below 20 would come from outside the
        // newest forty.
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u}) {
            FeaturedTitles featured{QRandomGenerator(seed)};
            const std::optional<MediaItem> first = featured.featuredFor(*rig.state, MediaKind::movie);
            QVERIFY(first);
            QVERIFY2(first->id().toInt() >= 20, qPrintable(first->id()));
            for (int again = 0; again < 5; ++again)
                QCOMPARE(featured.featuredFor(*rig.state, MediaKind::movie)->key(), first->key());
        }

        FeaturedTitles featured{QRandomGenerator(9)};
        // Copied and not referred to, since the catalogue it came from is replaced below and its
        // key is still needed afterwards.
        const MediaItem first = *featured.featuredFor(*rig.state, MediaKind::movie);
        // A catalogue without it: another is drawn.
        QList<MediaItem> without = films;
        without.removeIf([&first](const MediaItem &m) { return m.key() == first.key(); });
        // The categories are passed in again unchanged, because applying a catalogue takes both
        // the groups and the titles.
        rig.state->catalogues().applyCatalog(MediaKind::movie, rig.state->catalogues().parentCategories(MediaKind::movie), without);
        const MediaItem second = *featured.featuredFor(*rig.state, MediaKind::movie);
        QVERIFY(second.key() != first.key());
        // Kids mode with only group "1": a title of group "0" gives way to one of group "1".
        QVERIFY(rig.ok(rig.state->settings().kids().setKidVodGroups({QStringLiteral("movie:1")})));
        // Entering Kids mode is a task, so it is awaited before the next title is asked for. The
        // allowed group is stored first, with the kind in front of its id as in "movie:1".
        QVERIFY(awaitTask(rig.state->kids().enterKidsMode()).ok());
        const MediaItem kids = *featured.featuredFor(*rig.state, MediaKind::movie);
        QCOMPARE(kids.categoryId(), std::optional<QString>(QStringLiteral("1")));
        QVERIFY(rig.state->kids().kidsAllows(kids));
        // A title that is still allowed must not be drawn again. Whether this applies depends on
        // the group the second draw came from, so the check is made only when that group is "1".
        if (second.categoryId() == QStringLiteral("1"))
            QCOMPARE(kids.key(), second.key());
        // No titles: none, and the kind's series stay untouched.
        QVERIFY(!featured.featuredFor(*rig.state, MediaKind::series));
    }

    // The three picture layouts at both sizes: the pictures, the guide button and the panel in
    // their places, the featured titles kept across a rebuild, a picture of each.
    void pictureLayouts_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QSizeF>("window");
        for (const char *layout : {"hero", "classic", "split"}) {
            QTest::newRow(QStringLiteral("%1 1280x720").arg(layout).toLatin1()) << QString::fromLatin1(layout) << QSizeF(1280, 720);
            QTest::newRow(QStringLiteral("%1 1920x1080").arg(layout).toLatin1()) << QString::fromLatin1(layout) << QSizeF(1920, 1080);
        }
    }
    void pictureLayouts()
    {
        QFETCH(QString, layout);
        QFETCH(QSizeF, window);
        PictureHost pictures;
        HomeRig rig(window);
        // The client gets the loopback server as its image base, so backdrops are asked for there.
        // It is set before the home opens and starts asking.
        rig.state().metadata().setClient(
            std::make_shared<TmdbClient>(QStringLiteral("key"), TmdbClientOptions{.imageBase = pictures.tmdbBase()}));
        QList<MediaItem> channels = sampleChannels();
        channels[0] = liveChannel("1", "BBC One", "news", true, pictures.url("logo1.png"));
        rig.live.activate(sampleGroups(), channels);
        const QList<MediaItem> films{film("f1", 2024, 1, pictures.url("cover1.png")), film("f2", 2023, 2, pictures.url("cover2.png"))};
        const QList<MediaItem> series{film("s1", 2024, 1, pictures.url("cover3.png"), "1", MediaKind::series),
                                      film("s2", 2022, 1, pictures.url("fail.png"), "1", MediaKind::series)};
        rig.state().catalogues().applyCatalog(MediaKind::movie, {Category{"1", "Films", MediaKind::movie}}, films);
        rig.state().catalogues().applyCatalog(MediaKind::series, {Category{"1", "Series", MediaKind::series}}, series);
        // The films get stored metadata and the series get none. The film caption can then be told
        // by its "Known " title, while a series falls back to its own name with the prefix cut
        // off, "Title s1" or "Title s2".
        for (const MediaItem &f : films) {
            TmdbInfo info;
            info.id = 7;
            info.title = QStringLiteral("Known ") + f.id();
            info.backdropPath = QStringLiteral("/back-") + f.id() + QStringLiteral(".png");
            rig.state().metadata().save(f, info);
        }
        rig.state().library().toggleFavouriteChannel(QStringLiteral("live:2"));
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout(layout)));
        DashboardScreen *home = rig.open();
        const qint64 now = rig.live.clock.now().toSecsSinceEpoch();
        auto guide = std::make_shared<FakeGuideSource>();
        using GuideFixtures::programme;
        guide->guides.insert(QStringLiteral("2"), {programme(QStringLiteral("Leeds v Hull"), now - 600, now + 3000)});
        guide->guides.insert(QStringLiteral("1"), {programme(QStringLiteral("Late Debate"), now + 600, now + 4200)});
        QVERIFY(awaitTask(rig.state().guide().ensure(guide, channels)).ok());
        // The panel takes its events from the sport hits, which are worked out after the guide has
        // loaded, so the wait asks both for hits and for the end of that work.
        QTRY_VERIFY(!rig.state().guide().sport().isEmpty() && !rig.state().guide().sportBusy());
        rig.settle();

        DashShowcase *showcase = home->pictures();
        QVERIFY(showcase && showcase->isVisible());
        QVERIFY(!home->grid()->isVisible());
        QTRY_VERIFY(showcase->liveTile() && showcase->liveTile()->hasFocus());
        QCOMPARE(showcase->liveTile()->titleText(), QStringLiteral("Live TV"));
        QCOMPARE(showcase->liveTile()->captionText(), QStringLiteral("%1 channels").arg(channels.size()));
        QCOMPARE(showcase->panel()->title(), layout == "classic" ? QStringLiteral("Now / Next") : QStringLiteral("On now"));
        QVERIFY(showcase->guideButton()->isVisible());
        const int height = showcase->height();
        // The height may shrink to make room for the rows below, but not under 180 units nor above
        // what the rule gives without a fit. The extra pixel allows for rounding to whole pixels.
        QVERIFY2(height >= qRound(Ui::u(180)) && height <= qRound(ShowcaseRules::showcaseHeight(window.height(), std::nullopt, Ui::scale())) + 1,
                 qPrintable(QString::number(height)));
        // In the split layout one picture stands for films and series together, so the separate
        // tiles do not exist there and must not be asked for captions.
        if (layout == "split") {
            QVERIFY(showcase->splitTile() && !showcase->moviesTile());
            QCOMPARE(showcase->splitTile()->titleText(), QStringLiteral("Movies & TV Shows"));
        } else {
            QVERIFY(showcase->moviesTile()->captionText().startsWith(QLatin1String("Known f")));
            QVERIFY(showcase->showsTile()->captionText().startsWith(QLatin1String("Title s")));
        }
        // The panel's first rows: the favourite with its programme, then the first channels.
        const QList<ChannelNow *> panelRows = showcase->panel()->rows();
        QVERIFY(!panelRows.isEmpty());
        QCOMPARE(panelRows.first()->channel().key(), QStringLiteral("live:2"));
        const std::optional<EpgProgramme> shownProgramme = panelRows.first()->programme();
        QVERIFY(shownProgramme);
        QCOMPARE(shownProgramme->title, QStringLiteral("Leeds v Hull"));
        // The programme began 600 s ago and lasts 3600 s. The comparison holds only while the
        // rig's clock still shows the time from which the programme was placed.
        QCOMPARE(panelRows.first()->progress(), 600.0 / 3600.0);

        // Kept as text because the rebuild may replace the tile. The split layout has no films
        // tile, so the text stays empty there and the comparison is skipped.
        const QString films0 = showcase->moviesTile() ? showcase->moviesTile()->captionText() : QString();
        // Telling the listeners makes the home build itself again without any change in the data,
        // so a featured title that changes here would have been drawn anew for no reason.
        rig.state().notifyListeners();
        rig.settle();
        if (showcase->moviesTile())
            QCOMPARE(showcase->moviesTile()->captionText(), films0);

        QTest::qWait(400); // the pictures fade in and the focus animations run their real length
        rig.settle();
        const QImage shot = rig.live.scope->grab().toImage();
        // The row's name, such as "hero 1280x720", becomes part of the file name, with the space
        // turned into a dash. Each layout and size keeps a picture of its own.
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/home-pictures-%1.png")
                                                   .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'))));
        // The focused Live TV picture is edged in the accent; the panel is dark.
        PictureTile *live = showcase->liveTile();
        const QRect liveBox = live->contentRectInHost();
        const QColor edge = pixelAt(shot, rig.live.scope.get(), live->skin()->parentWidget(),
                                    QPoint(liveBox.left() - 1, liveBox.center().y()));
        QVERIFY2(Screenshots::near(edge, N3::accent(), 80), qPrintable(edge.name()));
        UpcomingPanel *panel = showcase->panel();
        const QColor panelFill = pixelAt(shot, rig.live.scope.get(), panel, QPoint(panel->width() - 6, panel->height() - 6));
        QVERIFY2(panelFill.lightness() < 90, qPrintable(panelFill.name()));

        // Right moves on from the Live TV picture; OK on a panel row plays within all channels.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        rig.settle();
        QVERIFY(QApplication::focusWidget() != live);
        panelRows.first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panelRows.first(), Qt::Key_Return);
        rig.settle();
        QTRY_COMPARE(rig.services.played.size(), 1);
        // The whole list of channels goes to the player and not just the panel's rows. The index
        // has to point at the chosen channel within that longer list.
        QCOMPARE(rig.services.played.first().items.size(), channels.size());
        QCOMPARE(rig.services.played.first().items.at(rig.services.played.first().index).key, QStringLiteral("live:2"));
    }

    // The title picture: the backdrop when the metadata has one, else the poster blurred behind
    // itself; with no title the placeholder.
    void titleArt()
    {
        PictureHost pictures;
        LiveRig rig;
        rig.state->metadata().setClient(
            std::make_shared<TmdbClient>(QStringLiteral("key"), TmdbClientOptions{.imageBase = pictures.tmdbBase()}));
        rig.show();
        // Shared by the three pictures below and declared before them, so it is destroyed after
        // them. They are also children of the rig's root but live on the stack; being declared
        // after the rig, they are gone before the root deletes its children.
        BlurredPosters blurs;
        const MediaItem withBackdrop = film("b", 2020, 1, pictures.url("cover-b.png"));
        TmdbInfo info;
        info.id = 1;
        info.title = QStringLiteral("B");
        info.backdropPath = QStringLiteral("/back-b.png");
        // Backdrop, poster and cover are all present for this title, so the checks show that the
        // backdrop wins and that no blurred poster is made beside it.
        info.posterPath = QStringLiteral("/poster-b.png");
        rig.state->metadata().save(withBackdrop, info);
        const MediaItem poster = film("p", 2020, 1, pictures.url("cover-p.png"));

        TitleArt a(*rig.state, withBackdrop, QStringLiteral("movie"), blurs, rig.root);
        // No metadata is saved for this title, so the picture uses the cover from the catalogue,
        // sharp in front and blurred behind.
        TitleArt b(*rig.state, poster, QStringLiteral("movie"), blurs, rig.root);
        TitleArt c(*rig.state, std::nullopt, QStringLiteral("movie"), blurs, rig.root);
        QCOMPARE(a.backdropUrl(), pictures.tmdbBase().toString() + QStringLiteral("/w1280/back-b.png"));
        QVERIFY(!a.blurredPoster());
        QCOMPARE(b.posterUrl(), pictures.url("cover-p.png"));
        QVERIFY(b.blurredPoster());
        QVERIFY(c.backdropUrl().isEmpty() && c.posterUrl().isEmpty() && !c.backdrop() && !c.poster());
    }

    void pictureTileTitleSize()
    {
        // By the length across the width, by the height's share, within 13..30 units.
        QCOMPARE(PictureTileRules::titleSize(600, 400, 7, true, 1), 30.0);
        QCOMPARE(PictureTileRules::titleSize(600, 200, 7, true, 1), 15.0);
        QCOMPARE(PictureTileRules::titleSize(100, 400, 7, false, 1), 13.0);
        QCOMPARE(PictureTileRules::titleSize(220, 400, 7, false, 2), 26.0);
    }
};

// Registers the class with the shared test registry. The generated moc file is included after it
// because a class with Q_OBJECT defined in a source file needs its meta-object code in the same
// unit.
LURO_TEST(HomeRowsTest)
#include "tst_home_rows.moc"
