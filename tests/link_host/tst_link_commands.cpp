/*
 * Checks what the link commands answer to a phone and what they set going on the TV, from the
 * readiness gate to the warming of the catalogues. Most tests build a HostRig, send a command
 * through run(), compare the word whyOf() makes of the reply and then look at what the rig
 * recorded: opened players, PIN labels, browser addresses. The gate test works on LinkCommands
 * directly, because one of its rows needs a state that has not booted. State is changed through
 * the rig or its stores between commands, so the order of the steps within a test matters.
 */
#include "host_rig.h"

#include "support/await.h"
#include "support/fake_services.h"
#include "support/live_test_source.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "support/test_state.h"

#include "i18n.h"
#include "services/kids/kids_discovery.h"
#include "services/region.h"
#include "services/link/link_seal.h"
#include "services/link/link_wire.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/look_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/remote_favourites.h"
#include "state/remote_status.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/screens/link/link_host.h"
#include "ui/screens/link/remote_hands.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// One word for both outcomes, so that a failed comparison prints the reason of the refusal instead
// of a bare false.
QString whyOf(const LinkReply &reply)
{
    return reply.ok ? QStringLiteral("ok") : reply.why;
}

// The default category is the one favourites() puts in the catalogue along with its films.
MediaItem film(const QString &id, const QString &name, const QString &category = QStringLiteral("ma"))
{
    return MediaItem({.id = id, .kind = MediaKind::movie, .name = name, .categoryId = category});
}

// Series "9" has three episodes "e1".."e3".
class EpisodeSource final : public LiveTestSource
{
public:
    EpisodeSource() : LiveTestSource(QStringLiteral("episodes")) {}
    // The series asked for is not looked at: whichever it is, the same three episodes come back,
    // so the "9" comes from the keys the tests use.
    QCoro::Task<QList<Episode>> episodes(MediaItem) override
    {
        QList<Episode> episodes;
        for (int n = 1; n <= 3; ++n) {
            Episode episode;
            episode.id = QStringLiteral("e%1").arg(n);
            episode.season = 1;
            episode.number = n;
            episode.title = QStringLiteral("Episode %1").arg(n);
            episodes << episode;
        }
        co_return episodes;
    }
};

} // namespace

// The private slots are the tests. Qt Test calls init() before each of them, and gate() runs once
// for each row of gate_data().
class TestLinkCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Settings written by one test or data row, such as the lock or Kids mode, must not reach the
    // next; gate() also keeps a file of its own under the home directory.
    void init() { TestEnv::freshHome(); }

    // The readiness gate over the phase, the profile pick, the household lock and Kids mode;
    // the commands outside it answer whatever the state.
    void gate_data()
    {
        QTest::addColumn<bool>("booted");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("kids");
        // What a gated command answers, while "family" is the answer to family-register. The two
        // differ when the state is not booted or has no profile chosen: registering still works
        // there, and the household lock alone closes it.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("family");
        QTest::newRow("ready") << true << true << false << false << "ok" << "ok";
        QTest::newRow("ready in Kids mode") << true << true << false << true << "ok" << "ok";
        QTest::newRow("not booted") << false << true << false << false << "not_ready" << "ok";
        QTest::newRow("no profile chosen") << true << false << false << false << "not_ready" << "ok";
        QTest::newRow("household locked") << true << true << true << false << "not_ready" << "not_ready";
        QTest::newRow("locked in Kids mode") << true << true << true << true << "not_ready" << "not_ready";
    }
    void gate()
    {
        QFETCH(bool, booted);
        QFETCH(bool, chosen);
        QFETCH(bool, locked);
        QFETCH(bool, kids);
        QFETCH(QString, status);
        QFETCH(QString, family);
        // Used for both states below, so that the cast to FakeFamilyPush further down holds
        // whichever one the row tests.
        const auto withFamily = [](AppStateParts &parts) {
            parts.familyPush = [](LuroLink &) { return std::make_unique<FakeFamilyPush>(); };
        };
        ContentRig rig(true, withFamily);
        std::unique_ptr<AppState> fresh;
        AppState *state = rig.state.get();
        // The rig's own state is already booted, so the "not booted" row makes a second one and
        // leaves it unbooted. It borrows the rig's secure store, clock and timers and therefore
        // has to go before the rig.
        if (!booted) {
            fresh = makeTestState(QDir::homePath() + QStringLiteral("/fresh.json"), rig.secure, rig.clock, rig.timers,
                                  withFamily);
            state = fresh.get();
        }
        // Confirms the premise of the row before the answers are judged by it.
        QCOMPARE(state->phase() == AppPhase::ready, booted);
        state->viewers().setProfileChosen(chosen);
        awaitTask(state->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), locked));
        awaitTask(state->settings().kids().setKidsMode(kids));
        // Made after the row's values are in place. The parts are left empty, as the commands sent
        // here get their answers without hands, a PIN question or a player.
        LinkCommands commands(*state, {});
        const LinkPeer peer{QStringLiteral("phone1"), QStringLiteral("Phone"), QByteArray(32, 'k')};
        const auto reply = [&](const QString &what) {
            return whyOf(ContentRig::reply(commands.play(peer, QJsonObject{{QStringLiteral("do"), what}})));
        };
        QCOMPARE(reply(QStringLiteral("remote-status")), status);
        // Checked in the closed rows alone: once the gate is open, each of these commands has an
        // answer of its own, which depends on its fields.
        for (const char *gated : {"remote-queue-select", "remote-content-search", "parent-unlock", "remote-favourite"}) {
            if (status != QLatin1String("ok"))
                QCOMPARE(reply(QString::fromLatin1(gated)), QStringLiteral("not_ready"));
        }
        // With the gate open, the bare command finds no queue to select from and says "expired",
        // which shows that it got past the gate.
        QCOMPARE(reply(QStringLiteral("remote-queue-select")), status == QLatin1String("ok") ? QStringLiteral("expired") : status);
        QCOMPARE(reply(QStringLiteral("family-register")), family);
        // Locking has to work in all rows, the locked ones included, so that a parent is not
        // turned away for the state the TV is in.
        QCOMPARE(reply(QStringLiteral("parent-lock")), QStringLiteral("ok"));
        QCOMPARE(reply(QStringLiteral("remote-content-lock")), QStringLiteral("ok"));
        // An unknown command is "bad" even behind a closed gate, not "not_ready", which would
        // suggest trying again later.
        QCOMPARE(reply(QStringLiteral("launch-rockets")), QStringLiteral("bad"));
        // The whole list is compared, so a second registration or one set off by another command
        // would show up too.
        if (family == QLatin1String("ok"))
            QCOMPARE(dynamic_cast<FakeFamilyPush &>(state->familyPush()).calls, QStringList{"register:phone1"});
        if (fresh) {
            // Saves still under way need the state, so they are waited for before it is destroyed.
            awaitTask(fresh->backup().waitForSaves());
            fresh.reset();
        }
    }

    // "text" up to 200 characters is typed into the focused box; longer is refused; with no box
    // it says so. Keys the remote does not know are refused.
    void keysAndText()
    {
        HostRig rig;
        auto *box = new QLineEdit(rig.pages->top());
        // A child added to a page that is already on screen stays hidden until it is shown, and a
        // hidden box cannot take the focus.
        box->show();
        box->setFocus();
        // The focus may arrive through the event loop, so it is waited for; typing earlier could
        // find no box.
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(whyOf(rig.run("text", {{"t", QString(200, u'a')}})), QStringLiteral("ok"));
        QCOMPARE(box->text(), QString(200, u'a'));
        QCOMPARE(whyOf(rig.run("text", {{"t", QString(201, u'b')}})), QStringLiteral("bad"));
        // The 201 characters are refused as a whole, not cut to 200: the box still holds the
        // earlier text.
        QCOMPARE(box->text(), QString(200, u'a'));
        QCOMPARE(whyOf(rig.run("key", {{"k", "up"}})), QStringLiteral("ok"));
        QCOMPARE(whyOf(rig.run("key", {{"k", "jump"}})), QStringLiteral("bad"));
        QCOMPARE(whyOf(rig.run("key", {{"k", "subtitles"}})), QStringLiteral("no_player"));
        // With the focus moved to the page stack, the box is still there but no longer the place
        // to type into.
        box->clearFocus();
        rig.pages->setFocus();
        QCOMPARE(whyOf(rig.run("text", {{"t", "news"}})), QStringLiteral("no_box"));
        // "jump" is on the record although it was refused, so the hands were asked about it. The
        // text that was too long, "subtitles" and "news" leave no trace here.
        QCOMPARE(rig.hands->calls, (QStringList{"text:" + QString(200, u'a') + ":keep", "key:up", "key:jump"}));
    }

    // A play: start positions read only from whole numbers, live at the live edge unless
    // started over, the group as its playlist, and the refusals of keys that name nothing.
    void play()
    {
        HostRig rig;
        QCOMPARE(whyOf(rig.run("play", {{"key", "movie:3"}, {"posMs", 90000}})), QStringLiteral("ok"));
        // A position sent as a string or with a fraction does not refuse the play: the film opens
        // at 0 ms instead of at 90000 or 1500.5.
        QCOMPARE(whyOf(rig.run("play", {{"key", "movie:3"}, {"posMs", "90000"}})), QStringLiteral("ok"));
        QCOMPARE(whyOf(rig.run("play", {{"key", "movie:3"}, {"posMs", 1500.5}})), QStringLiteral("ok"));
        QCOMPARE(rig.opened.size(), 3);
        QCOMPARE(rig.opened[0].startAt, std::optional(90000ms));
        QCOMPARE(rig.opened[1].startAt, std::optional(0ms));
        QCOMPARE(rig.opened[2].startAt, std::optional(0ms));
        QVERIFY(rig.opened[0].handedOver);

        QCOMPARE(whyOf(rig.run("play", {{"key", "live:n5"}, {"posMs", 60000}})), QStringLiteral("ok"));
        const PlayerPage live = rig.opened.last();
        QCOMPARE(live.playlist.size(), 61); // the "news" group: 60 channels and the long one
        // The playlist is the whole group, so startIndex is what points at the channel asked for.
        QCOMPARE(live.playlist[live.startIndex].key, QStringLiteral("live:n5"));
        // Neither value set means the live edge: the 60000 ms sent along are dropped. The same
        // command with "startOver" sets both.
        QVERIFY(!live.startAt && !live.programmeStart);
        QCOMPARE(whyOf(rig.run("play", {{"key", "live:n5"}, {"posMs", 60000}, {"startOver", true}})), QStringLiteral("ok"));
        QCOMPARE(rig.opened.last().startAt, std::optional(60000ms));
        QVERIFY(rig.opened.last().programmeStart);

        // "play" does not take the key of a whole series. remote-favourite further down accepts
        // the same key and picks an episode for it.
        QCOMPARE(whyOf(rig.run("play", {{"key", "series:9"}})), QStringLiteral("not_found"));
        QCOMPARE(whyOf(rig.run("play", {{"key", "ep:series:9:1"}})), QStringLiteral("not_found")); // no episodes
        QCOMPARE(whyOf(rig.run("play", {{"key", "movie:nothing"}})), QStringLiteral("not_found"));
        QCOMPARE(whyOf(rig.run("play", {{"key", "live:l1"}})), QStringLiteral("expired")); // a locked group
        // Three films and two live plays; the four refusals in between opened nothing.
        QCOMPARE(rig.opened.size(), 5);

        // An episode plays within its series, a hand-off of it alone; a series favourite starts
        // at its first episode when nothing of it was watched.
        rig.state().sources().setVodSource(std::make_shared<EpisodeSource>());
        QCOMPARE(whyOf(rig.run("play", {{"key", "ep:series:9:e2"}, {"posMs", 5000}})), QStringLiteral("ok"));
        QCOMPARE(rig.opened.last().playlist.size(), 3);
        // "e2" is the second of the three episodes, hence index 1. The episodes around it are in
        // the playlist too, so the viewer can go on from there.
        QCOMPARE(rig.opened.last().startIndex, 1);
        QCOMPARE(rig.opened.last().startAt, std::optional(5000ms));
        // The series exists but has no "e9", and no other episode is played in its place.
        QCOMPARE(whyOf(rig.run("play", {{"key", "ep:series:9:e9"}})), QStringLiteral("not_found"));
        // remote-favourite finds just what is among the favourites, so the series has to be on My
        // List first.
        rig.state().library().toggleMyList(QStringLiteral("series:9"));
        QCOMPARE(whyOf(rig.run(rig.request("remote-favourite", {{"key", "series:9"}}))), QStringLiteral("ok"));
        QCOMPARE(rig.opened.last().playlist[rig.opened.last().startIndex].key, QStringLiteral("ep:series:9:e1"));

        // The same key played at the top of the test; with the demo source running, it is turned
        // away before it is looked up.
        awaitTask(rig.state().sources().startDemo());
        QCOMPARE(whyOf(rig.run("play", {{"key", "movie:3"}})), QStringLiteral("not_ready"));
    }

    // In Kids mode a play of what Kids rules keep away is refused with the profile and account,
    // and the parent's one-time hand-off plays that one channel alone.
    void kidsHandoff()
    {
        HostRig rig;
        rig.setKids(true);
        QCOMPARE(whyOf(rig.run("play", {{"key", "live:k1"}})), QStringLiteral("ok"));
        QCOMPARE(rig.opened.last().playlist.size(), 1); // only one kids channel in "kids"
        // The refusal is kept whole, because its data is what the hand-off below sends back.
        const LinkReply refused = rig.run("play", {{"key", "live:n1"}});
        QCOMPARE(refused.why, QStringLiteral("kids"));
        QCOMPARE(refused.data.value("profile").toString(), rig.state().currentProfile()->id());
        // A state without an active account is compared as an empty string.
        QCOMPARE(refused.data.value("account").toString(), rig.state().sources().activeAccountId().value_or(QString()));
        QCOMPARE(whyOf(rig.run("play", {{"key", "movie:3"}})), QStringLiteral("kids"));

        QJsonObject handoff{{"do", "parent-handoff"}, {"key", "live:n1"}, {"pin", "9999"}};
        // The ids come from the refusal, not from the state, so this also shows that the refusal
        // carries enough for a phone to build the hand-off.
        handoff.insert("profile", refused.data.value("profile"));
        handoff.insert("account", refused.data.value("account"));
        QVERIFY(!rig.run(handoff).ok);
        // Counted after the wrong PIN, so the one player added below belongs to the right one.
        const qsizetype before = rig.opened.size();
        handoff.insert("pin", "1234");
        QCOMPARE(whyOf(rig.run(handoff)), QStringLiteral("ok"));
        QCOMPARE(rig.opened.size(), before + 1);
        // The channel's group has 61 entries, but the hand-off gives a playlist of one: there is
        // no neighbour to switch to, and Kids mode stays on.
        QCOMPARE(rig.opened.last().playlist.size(), 1);
        QCOMPARE(rig.opened.last().playlist[0].key, QStringLiteral("live:n1"));

        // No request "x" is waiting, so the answer comes too late by definition, in Kids mode and
        // outside it alike.
        QCOMPARE(whyOf(rig.run("parent-answer", {{"request", "x"}, {"allow", true}})), QStringLiteral("expired"));
        rig.setKids(false);
        QCOMPARE(whyOf(rig.run("parent-answer", {{"request", "x"}, {"allow", true}})), QStringLiteral("expired"));
    }

    // A favourite plays from its resume point after the checks of profile and account; a kids
    // link asks the PIN here and opens the system browser.
    void favouritesAndKidsLinks()
    {
        HostRig rig;
        rig.state().library().toggleMyList(QStringLiteral("movie:4"));
        ResumeEntry alien;
        alien.key = alien.itemKey = QStringLiteral("movie:4");
        alien.title = QStringLiteral("Alien");
        // 600 s into a film of 6000 s. The play below starts at 555 s, 45 s before the saved
        // point, so the viewer sees a little of what came before.
        alien.positionMs = 600'000;
        alien.durationMs = 6'000'000;
        rig.state().library().saveProgress(alien);
        QCOMPARE(whyOf(rig.run(rig.request("remote-favourite", {{"key", "movie:4"}}))), QStringLiteral("ok"));
        QCOMPARE(rig.opened.last().startAt, std::optional(555'000ms));
        // The film is on My List, as the play above showed, so the foreign profile alone causes
        // the refusal.
        QCOMPARE(whyOf(rig.run(rig.request("remote-favourite", {{"key", "movie:4"}, {"profile", "someone"}}))),
                 QStringLiteral("expired"));
        // "movie:3" can be played but is not a favourite, hence "not_found" here, while
        // remote-library-play takes the same key two steps on.
        QCOMPARE(whyOf(rig.run(rig.request("remote-favourite", {{"key", "movie:3"}}))), QStringLiteral("not_found"));
        QCOMPARE(whyOf(rig.run(rig.request("remote-library-play", {{"key", "movie:3"}, {"account", "other"}}))),
                 QStringLiteral("expired"));
        QCOMPARE(whyOf(rig.run(rig.request("remote-library-play", {{"key", "movie:3"}}))), QStringLiteral("ok"));

        // A link pick is "link:", the address, a bar and the title: the address goes to the
        // browser and the title names the tile.
        const QString link = QStringLiteral("link:https://video.example/watch?v=abc|Space cats");
        // There are six places for picks; the unused ones are passed as empty strings.
        awaitTask(rig.state().settings().kids().setKidsPicks({link, QString(), QString(), QString(), QString(), QString()}));
        rig.setKids(true);
        const QString key = remotePickKey(link);
        QCOMPARE(whyOf(rig.run(rig.request("remote-library-play", {{"key", "movie:3"}}))), QStringLiteral("kids"));
        // A PIN question answered with no gives "refused" and leaves the browser alone: `browsed`
        // below holds a single address, from the second try.
        rig.pinAnswer = false;
        QCOMPARE(whyOf(rig.run(rig.request("remote-favourite", {{"key", key}}))), QStringLiteral("refused"));
        rig.pinAnswer = true;
        QCOMPARE(whyOf(rig.run(rig.request("remote-favourite", {{"key", key}}))), QStringLiteral("ok"));
        QCOMPARE(rig.browsed, QStringList{"https://video.example/watch?v=abc"});
        QCOMPARE(rig.pinLabels.first(), QStringLiteral("Open YouTube outside Kids controls"));
        // The extra letter lands in the title, not in the address, and still gives a key that
        // matches no pick, so the key covers the whole pick.
        QCOMPARE(whyOf(rig.run(rig.request("remote-favourite", {{"key", remotePickKey(link + "x")}}))),
                 QStringLiteral("not_found"));
        // Without a PIN there is nothing to ask for, so the link stays shut even though pinAnswer
        // is still true.
        awaitTask(rig.state().settings().grownUpsPin().setPin(std::nullopt));
        QCOMPARE(whyOf(rig.run(rig.request("remote-favourite", {{"key", key}}))), QStringLiteral("pin_required"));
    }

    // The status outside and in Kids mode, and the reviewed videos cut so that the sealed reply
    // stays below what a sender reads, with every member kept.
    void status()
    {
        HostRig rig;
        const LinkReply plain = rig.run("remote-status");
        QVERIFY(plain.ok);
        const QJsonObject &data = plain.data;
        QCOMPARE(data.value("kids").toBool(), false);
        QCOMPARE(data.value("kidsTheme").toString(), QString());
        QCOMPARE(data.value("parent").toObject(), QJsonObject());
        QCOMPARE(data.value("favouritesTitle").toString(), QStringLiteral("Favourites"));
        QCOMPARE(data.value("accountName").toString(), QStringLiteral("Current source"));
        // -1 says that no entry of the queue is current; 0 would name the first.
        QCOMPARE(data.value("queueIndex").toInt(), -1);
        // A member that is missing reads as an empty array too, so it is the count of 15 below
        // that notices one left out.
        for (const char *empty : {"queue", "queueDetails", "shows", "starterVideos"})
            QCOMPARE(data.value(QLatin1String(empty)).toArray(), QJsonArray());
        QCOMPARE(data.keys().size(), 15);

        const QString region = rig.state().settings().looks().regionInfo().code;
        // The entries below carry the region and language the rig runs with; where no language was
        // chosen, the one in use counts.
        const QString language = rig.state().settings().looks().language().value_or(I18n::current());
        KidsDiscoveryList videos;
        // 2000 entries are far more than a reply can hold, which forces the cut. The ids are
        // padded to ten digits, so number 7 is "v0000000007", and the shows repeat after 30.
        for (int n = 0; n < 2000; ++n)
            videos << KidsDiscoveryEntry(QStringLiteral("A rather long title of a reviewed video %1").arg(n),
                                         QStringLiteral("v%1").arg(n, 10, 10, QLatin1Char('0')), region, language,
                                         QStringLiteral("2026-01-01"), QStringLiteral("Show %1").arg(n % 30),
                                         QStringLiteral("3-5"));
        KidsDiscovery::setRemote(videos);
        rig.setKids(true);
        const LinkReply kids = rig.run("remote-status");
        // The list is set through a static call and would outlive this test. It is cleared before
        // the checks, because a failing check leaves the function at once.
        KidsDiscovery::setRemote({});
        QVERIFY(kids.ok);
        // The cut shortens the list of videos and drops no member: the names are the same as
        // outside Kids mode.
        QCOMPARE(kids.data.keys(), data.keys());
        const QJsonArray starters = kids.data.value("starterVideos").toArray();
        QVERIFY(starters.size() > 100);
        QVERIFY(starters.size() < 2000);
        QVERIFY(RemoteStatus::sealedBytes(kids.data) <= RemoteStatus::kMaxSealedBytes);
        // The reply has to come within 200 bytes of the limit, so a cut that throws away far more
        // than needed fails as well.
        QVERIFY(RemoteStatus::sealedBytes(kids.data) > RemoteStatus::kMaxSealedBytes - 200);
        QCOMPARE(starters.first().toObject().value("title").toString(), QStringLiteral("A rather long title of a reviewed video 0"));
        // If 500 videos were kept, the last would be "v0000000499": what is left is an unbroken
        // run from the front, in the order given.
        QCOMPARE(starters.last().toObject().value("id").toString(),
                 QStringLiteral("v%1").arg(starters.size() - 1, 10, 10, QLatin1Char('0')));
        QCOMPARE(kids.data.value("favouritesTitle").toString(), QStringLiteral("Kids Top Picks & favourites"));
        QVERIFY(!kids.data.value("kidsTheme").toString().isEmpty());
    }

    // The favourites: remote picks, favourite channels, My List; no keys past 256 characters,
    // each once at its first place, 40 at most; in Kids mode the Top picks first.
    void favourites()
    {
        HostRig rig;
        AppState &state = rig.state();
        QList<MediaItem> films;
        for (int n = 0; n < 50; ++n)
            films << film(QStringLiteral("f%1").arg(n), QStringLiteral("Film %1").arg(n));
        // With "movie:" in front, 250 letters make a key of exactly 256 characters, which stays,
        // and 251 make 257, which is left out. The name of 130 letters is for the cut of the
        // tile's name below.
        films << film(QString(250, u'x'), QString(130, u'N')) << film(QString(251, u'y'), QStringLiteral("Too long"));
        state.catalogues().applyCatalog(MediaKind::movie, {Category{"ma", "Films", MediaKind::movie}}, films);
        // Four picks, of which two can be listed: one key is too long and "movie:gone" is not in
        // the catalogue.
        awaitTask(state.settings().browse().setRemoteVodPicks(rig.content->scope(),
                                                             TextSet{"movie:f3", "movie:" + QString(251, u'y'),
                                                                     "movie:" + QString(250, u'x'), "movie:gone"}));
        state.library().toggleFavouriteChannel(QStringLiteral("live:n1"));
        state.library().toggleFavouriteChannel(QStringLiteral("live:l1")); // a locked group
        // All fifty films go on My List, "f3" among them, though it is already a remote pick.
        for (int n = 0; n < 50; ++n)
            state.library().toggleMyList(QStringLiteral("movie:f%1").arg(n));
        const QList<MediaItem> items = remoteFavouritesFor(state);
        // Two picks, one channel and the 49 other films of My List would make 52, so the limit of
        // 40 does take effect.
        QCOMPARE(items.size(), 40);
        QCOMPARE(items[0].key(), QStringLiteral("movie:f3"));
        QCOMPARE(items[1].key().size(), 256);
        QCOMPARE(items[2].key(), QStringLiteral("live:n1"));
        QStringList keys;
        for (const MediaItem &item : items)
            keys << item.key();
        QCOMPARE(keys.count(QStringLiteral("movie:f3")), 1);
        const QList<RemoteTile> tiles = remoteFavouriteTilesFor(state);
        QCOMPARE(tiles.size(), 40);
        // The tile shortens the name from 130 to 120 characters, while the key next to it keeps
        // its full length.
        QCOMPARE(tiles[1].name.size(), 120);
        QCOMPARE(tiles[2].kind, QStringLiteral("live"));

        const QString link = QStringLiteral("link:https://video.example/watch?v=abc|Space cats");
        // One pick for each case: a link that is not a web address, a kids channel, a web link and
        // a channel of the news group. The two last places are empty.
        awaitTask(state.settings().kids().setKidsPicks({"link:ftp://video.example/x|No", "channel:live:k1", link,
                                                        "channel:live:n2", QString(), QString()}));
        rig.setKids(true);
        // The Top picks first; the remote picks stay (Kids mode allows them), the favourite
        // channel of the news and My List do not; the ftp link and the news channel pick are
        // not listed.
        const QList<RemoteTile> kids = remoteFavouriteTilesFor(state);
        QCOMPARE(kids.size(), 4);
        QCOMPARE(kids[0], (RemoteTile{"live:k1", "Kids Tiny", "live"}));
        // The kind "external" sets a link apart from what the TV's own player can play.
        QCOMPARE(kids[1], (RemoteTile{remotePickKey(link), "Space cats", "external"}));
        QCOMPARE(kids[2].key, QStringLiteral("movie:f3"));
        QCOMPARE(kids[3].key.size(), 256);
        // The key of a link is 69 characters long whatever the link's length, so it stays below
        // the limit of 256.
        QCOMPARE(remotePickKey(link).size(), 5 + 64);
    }

    // A status warms the catalogues once a minute, not when there is nothing to warm; a change
    // of the watched values warms again at once.
    void warmUp()
    {
        HostRig rig;
        QVERIFY(rig.run("remote-status").ok);
        // Nothing is among the favourites yet, so the first status answers without noting a time.
        // The film put on My List next gives it something to warm.
        QVERIFY(!rig.host->commands().warmedAt());
        rig.state().library().toggleMyList(QStringLiteral("movie:4"));
        QVERIFY(rig.run("remote-status").ok);
        const std::optional<qint64> first = rig.host->commands().warmedAt();
        QVERIFY(first);
        rig.timers().advance(30s);
        QVERIFY(rig.run("remote-status").ok);
        // 30 s on, the noted time is unchanged: a phone that asks for the status often does not
        // set off a warm-up each time.
        QCOMPARE(rig.host->commands().warmedAt(), first);
        // 30 s and 31 s make 61 s, just past the minute.
        rig.timers().advance(31s);
        QVERIFY(rig.run("remote-status").ok);
        QVERIFY(*rig.host->commands().warmedAt() > *first);
        rig.setKids(true);
        // Entering Kids mode clears the noted time by itself, with no status in between, so the
        // next status need not wait for the minute to pass.
        QVERIFY(!rig.host->commands().warmedAt());
    }
};

// Q_OBJECT stands in a source file here, so its .moc has to be included after the class.
LURO_TEST(TestLinkCommands)

#include "tst_link_commands.moc"
