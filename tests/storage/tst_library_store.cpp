/*
 * Exercises the library store, which keeps resume points, watch history, a personal list,
 * favourite channels and recent channels for one profile at a time. Entries go in through its
 * methods and are checked in the lists it returns or, after a flush or the write delay, in the
 * files. A profile is a suffix such as __p_abc234 added to the base file names, and a switch saves
 * the current set before the other one takes its place. Addresses are kept with {U} and {P}
 * instead of the source's login, which is put back only for the server it belongs to.
 */
#include "storage_fixture.h"
#include "support/await.h"
#include "support/test_registry.h"

#include "platform/clock.h"
#include "services/storage/library_store.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Short enough for a test to poll for the delayed write; tests that need the file at a certain
// step call flush instead.
LibraryStore::Options fastLibrary()
{
    LibraryStore::Options o;
    o.writeBackDelay = 20ms;
    return o;
}

// An empty itemKey means the key itself, as for a film. Episodes pass the key of their series, so
// that several points can belong to one item.
ResumeEntry point(const QString &key, qint64 positionMs, qint64 durationMs, qint64 updatedMs = 1,
                  const QString &itemKey = QString())
{
    ResumeEntry e;
    e.key = key;
    e.itemKey = itemKey.isEmpty() ? key : itemKey;
    e.title = QStringLiteral("T");
    e.positionMs = positionMs;
    e.durationMs = durationMs;
    e.updatedMs = updatedMs;
    return e;
}

SourceLogin bob()
{
    return SourceLogin{QStringLiteral("http://h:80"), QStringLiteral("bob"), QStringLiteral("secret")};
}

} // namespace

class TestLibraryStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resumePoints()
    {
        ManualClock clock;
        LibraryStore lib(clock, fastLibrary());
        QVERIFY(awaitTask(lib.init()).ok());
        QVERIFY(lib.ready());
        QSignalSpy spy(&lib, &LibraryStore::changed);
        lib.saveProgress(point(QStringLiteral("movie:1"), 540'000, 600'000)); // 90 %
        QVERIFY(lib.resume(QStringLiteral("movie:1")));
        // Counts as finished, so the point stored at 90 % is dropped, and the removal is the
        // second change the spy sees.
        lib.saveProgress(point(QStringLiteral("movie:1"), 558'000, 600'000)); // 93 %
        QVERIFY(!lib.resume(QStringLiteral("movie:1")));
        QCOMPARE(spy.count(), 2);
        // Too early to keep, and there is no stored point to remove, so nothing changes and no
        // signal may be sent.
        lib.saveProgress(point(QStringLiteral("movie:2"), 15'000, 600'000)); // barely started, absent
        QCOMPARE(spy.count(), 2);

        lib.saveProgress(point(QStringLiteral("movie:3"), 100'000, 600'000));
        lib.saveProgress(point(QStringLiteral("movie:3"), 120'000, 600'000)); // 20 s on: quiet
        // A quiet save still stores the new position; only the signal is held back. The count of 3
        // comes from the two changes to movie:1 and the first save of movie:3.
        QCOMPARE(lib.resume(QStringLiteral("movie:3"))->positionMs, 120'000);
        QCOMPARE(spy.count(), 3);
        // From the stored 120 s to 151 s is 31 s, far enough for a signal, where the step of 20 s
        // before was not.
        lib.saveProgress(point(QStringLiteral("movie:3"), 151'000, 600'000)); // 31 s on
        QCOMPARE(spy.count(), 4);
        lib.saveProgress(point(QStringLiteral("movie:3"), 10'000, 600'000)); // barely started: removed
        QVERIFY(!lib.resume(QStringLiteral("movie:3")));

        // Playback resumes 45 s before the stored position: 600 000 gives 555 000. For 30 000 the
        // result would be negative, so it stops at 0. The duration of 1 shows that the length
        // plays no part in this.
        QCOMPARE(point(QString(), 30'000, 1).resumeAt(), 0);
        QCOMPARE(point(QString(), 600'000, 1).resumeAt(), 555'000);
        // An unknown length of 0 has to give 0 instead of a division by zero.
        QCOMPARE(point(QString(), 5, 0).progress(), 0.0);
        QCOMPARE(point(QString(), 50, 100).progress(), 0.5);
    }

    void continueWatchingAndCatchup()
    {
        ManualClock clock;
        LibraryStore lib(clock, fastLibrary());
        lib.setSourceLogin(bob());
        QVERIFY(awaitTask(lib.init()).ok());
        const QString series = QStringLiteral("series:7");
        // With a duration of 0 there is no share watched to go by, so the rule for finished items
        // can't remove these points.
        lib.saveProgress(point(QStringLiteral("ep:series:7:1"), 60'000, 0, 100, series));
        lib.saveProgress(point(QStringLiteral("ep:series:7:2"), 60'000, 0, 300, series));
        lib.saveProgress(point(QStringLiteral("movie:1"), 60'000, 0, 200));
        // The catch-up points differ in one respect each. This one is a second old and has an
        // address, so it is the only one that should be listed.
        ResumeEntry cu = point(QStringLiteral("cu:live:1:1000"), 60'000, 0, clock.nowMs() - 1000);
        cu.url = QStringLiteral("http://h/timeshift/bob/secret/60/x.ts");
        lib.saveProgress(cu);
        // Exactly seven days old, which is already too old for the catch-up list. It has an
        // address, so only its age can keep it out.
        ResumeEntry old = point(QStringLiteral("cu:live:1:2000"), 60'000, 0, clock.nowMs() - 7LL * 86'400'000);
        old.url = QStringLiteral("http://h/x.ts");
        lib.saveProgress(old);
        lib.saveProgress(point(QStringLiteral("cu:live:1:3000"), 60'000, 0, clock.nowMs())); // no url

        const QList<ResumeEntry> rows = lib.continueWatching();
        // Five points compete for two rows. The episodes share a series, so only the newer one,
        // updated at 300, stands for it, ahead of movie:1 at 200. Catch-up points stay out, since
        // they have a list of their own.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].key, QStringLiteral("ep:series:7:2"));
        QCOMPARE(rows[1].key, QStringLiteral("movie:1"));
        const QList<ResumeEntry> catchup = lib.catchupInProgress();
        QCOMPARE(catchup.size(), 1);
        // The login was set before the save, so the address was stripped on its way in, and the
        // list hands out the stored form with its placeholders.
        QCOMPARE(catchup[0].url.value_or(QString()), QStringLiteral("http://h/timeshift/{U}/{P}/60/x.ts"));
    }

    void loginPlaceholders_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("stripped");
        // In a path the login is a pair of neighbouring segments, user first and then password;
        // the segments around it stay as they are.
        QTest::newRow("path login") << "http://h:80/timeshift/bob/secret/120/2024-01-01:10-00/5.ts"
                                    << "http://h:80/timeshift/{U}/{P}/120/2024-01-01:10-00/5.ts";
        // In a query the values are found by the names of their parameters, so stream keeps its
        // value.
        QTest::newRow("query login") << "http://h/streaming/timeshift.php?username=bob&password=secret&stream=5"
                                     << "http://h/streaming/timeshift.php?username={U}&password={P}&stream=5";
        // %6F is an encoded "o", so this segment reads "bob" only once decoded. Comparing the raw
        // text would leave the login in the address.
        QTest::newRow("encoded login") << "http://h/live/b%6Fb/secret/1.ts" << "http://h/live/{U}/{P}/1.ts";
        // The value equals the password, but token is not a login parameter, so it stays.
        QTest::newRow("other parameters") << "http://h/a.m3u8?token=secret" << "http://h/a.m3u8?token=secret";
        // Only the source's own login is a login: other path segments and values stay.
        QTest::newRow("cdn path") << "http://cdn.example/live/news/index/seg1.ts"
                                  << "http://cdn.example/live/news/index/seg1.ts";
        QTest::newRow("another account") << "http://h/timeshift/alice/pw2/60/x.ts" << "http://h/timeshift/alice/pw2/60/x.ts";
        // In a path, user and password have to match together, since a single segment could equal
        // a user name by chance.
        QTest::newRow("user matches, password not") << "http://h/movie/bob/other/1.mp4" << "http://h/movie/bob/other/1.mp4";
        // Unlike in a path, query values are judged one at a time: the other user name stays while
        // the matching password is still replaced.
        QTest::newRow("other query values") << "http://h/t.php?username=alice&password=secret"
                                            << "http://h/t.php?username=alice&password={P}";
    }
    void loginPlaceholders()
    {
        QFETCH(QString, url);
        QFETCH(QString, stripped);
        QCOMPARE(LibraryStore::stripLogin(url, bob()), stripped);
        QCOMPARE(LibraryStore::stripLogin(url, std::nullopt), url); // no login: nothing to strip
    }

    void restoringLogins_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("restored"); // "-" for none
        const QString stored = QStringLiteral("http://h/timeshift/{U}/{P}/1.ts");
        // The login goes back percent-encoded, "me@x" as me%40x and "p w" as p%20w, so that no raw
        // space ends up in the address. Port 80 on the server matches an address that names no
        // port.
        QTest::newRow("same origin, default port") << stored << "http://h:80" << "http://h/timeshift/me%40x/p%20w/1.ts";
        QTest::newRow("host case") << stored << "http://H" << "http://h/timeshift/me%40x/p%20w/1.ts";
        // Scheme, host and port all have to agree. If one differs, the result is no address at
        // all, instead of one that carries the login to a different server.
        QTest::newRow("other host") << stored << "http://other" << "-";
        QTest::newRow("other port") << stored << "http://h:8080" << "-";
        QTest::newRow("other scheme") << stored << "https://h" << "-";
        // Entries stored before logins were matched hold placeholders on any host.
        QTest::newRow("old cdn entry") << "http://cdn.example/live/{U}/{P}/seg.ts" << "http://h" << "-";
        // Without placeholders no login is needed, so the address comes back unchanged even though
        // its host is not the source's.
        QTest::newRow("no placeholders") << "http://cdn.example/1.ts" << "http://h" << "http://cdn.example/1.ts";
    }
    void restoringLogins()
    {
        QFETCH(QString, url);
        QFETCH(QString, server);
        QFETCH(QString, restored);
        const SourceLogin login{server, QStringLiteral("me@x"), QStringLiteral("p w")};
        QCOMPARE(LibraryStore::restoreLogin(url, login).value_or(QStringLiteral("-")), restored);
        const bool placeholders = url.contains(QLatin1String("{U}"));
        // With no login, or with one whose password is empty, an address with placeholders can't
        // be completed and gives nothing. One without them is still returned, so the expected
        // answer is the opposite of placeholders.
        QCOMPARE(LibraryStore::restoreLogin(url, std::nullopt).has_value(), !placeholders);
        QCOMPARE(LibraryStore::restoreLogin(url, SourceLogin{server, QStringLiteral("me"), QString()}).has_value(),
                 !placeholders);
    }

    void loginGoesBackOnlyToItsOwnServer()
    {
        ManualClock clock;
        LibraryStore lib(clock, fastLibrary());
        QVERIFY(awaitTask(lib.init()).ok());
        lib.setSourceLogin(bob());
        const QString address = QStringLiteral("http://h/timeshift/bob/secret/60/2024-01-01:10-00/7.ts");
        ResumeEntry cu = point(QStringLiteral("cu:live:7:1000"), 60'000, 0, clock.nowMs());
        cu.url = address;
        lib.saveProgress(cu);
        // The user switches to an account on another server.
        const SourceLogin alice{QStringLiteral("http://elsewhere:8080"), QStringLiteral("alice"), QStringLiteral("pw")};
        // The stored entry doesn't change with the login and doesn't say whose placeholders it
        // holds. The comparison of servers in restoreLogin is therefore what keeps this account's
        // password from being sent to the earlier host.
        lib.setSourceLogin(alice);
        const QString stored = lib.catchupInProgress().value(0).url.value_or(QString());
        QCOMPARE(stored, QStringLiteral("http://h/timeshift/{U}/{P}/60/2024-01-01:10-00/7.ts"));
        QVERIFY(!LibraryStore::restoreLogin(stored, alice));
        QCOMPARE(LibraryStore::restoreLogin(stored, bob()).value_or(QString()), address);
        // The list could hide a password that is still saved, so the file itself is checked after
        // a flush.
        QVERIFY(awaitTask(lib.flush()).ok());
        QVERIFY(!StoreFiles::read(QStringLiteral("resume_v1")).contains("secret"));
    }

    // Covers both orders of events. First the profile is loaded and the login is set later, which
    // has to rewrite entries already in memory; then another profile is loaded with the login
    // already known.
    void storedLoginsAreRewritten()
    {
        // A profile of its own, so no write left over from an earlier test lands on the file.
        const QString name = QStringLiteral("resume_v1__p_rrrrrr");
        StoreFiles::write(name,
                          "{\"cu:live:1:5\":{\"i\":\"cu:live:1:5\",\"t\":\"T\",\"s\":null,\"im\":null,"
                          "\"p\":30000,\"d\":0,\"u\":1,\"url\":\"http://h/live/bob/secret/1.ts\"},"
                          "\"cu:live:2:5\":{\"i\":\"cu:live:2:5\",\"t\":\"T\",\"s\":null,\"im\":null,"
                          "\"p\":30000,\"d\":0,\"u\":1,\"url\":\"http://cdn/live/{U}/{P}/2.ts\"}}");
        LibraryStore lib(Clock::system(), fastLibrary());
        // Loads the profile directly, without init before it, so the file written above is the
        // first set this store reads.
        QVERIFY(awaitTask(lib.useProfile(QStringLiteral("__p_rrrrrr"))).ok());
        // Without the source's login nothing is known to be one.
        QCOMPARE(lib.resume(QStringLiteral("cu:live:1:5"))->url.value_or(QString()),
                 QStringLiteral("http://h/live/bob/secret/1.ts"));
        // Changes the loaded entry at once. The file follows with the delayed write, without a
        // save by the user, which is why the last check on it polls.
        lib.setSourceLogin(bob());
        QCOMPARE(lib.resume(QStringLiteral("cu:live:1:5"))->url.value_or(QString()),
                 QStringLiteral("http://h/live/{U}/{P}/1.ts"));
        // An entry written in the older form still reads; its placeholders stay as they are.
        QCOMPARE(lib.resume(QStringLiteral("cu:live:2:5"))->url.value_or(QString()),
                 QStringLiteral("http://cdn/live/{U}/{P}/2.ts"));
        QTRY_VERIFY(!StoreFiles::read(name).contains("secret"));

        StoreFiles::write(QStringLiteral("resume_v1__p_ssssss"),
                          "{\"cu:live:1:5\":{\"i\":\"cu:live:1:5\",\"t\":\"T\",\"s\":null,\"im\":null,"
                          "\"p\":30000,\"d\":0,\"u\":1,\"url\":\"http://h/live/bob/secret/1.ts\"}}");
        QVERIFY(awaitTask(lib.useProfile(QStringLiteral("__p_ssssss"))).ok()); // the login is known at load
        QCOMPARE(lib.resume(QStringLiteral("cu:live:1:5"))->url.value_or(QString()),
                 QStringLiteral("http://h/live/{U}/{P}/1.ts"));
    }

    void listsAndRecentChannels()
    {
        ManualClock clock;
        LibraryStore lib(clock, fastLibrary());
        QVERIFY(awaitTask(lib.init()).ok());
        for (const char *k : {"movie:1", "movie:2", "movie:3"}) {
            // Gives each entry a time of its own, on which the newest-first order depends.
            clock.advance(1s);
            lib.toggleMyList(QString::fromLatin1(k));
        }
        clock.advance(1s);
        // Off and on again: the second toggle adds movie:1 with a new time, so it moves from the
        // end of the list to the front.
        lib.toggleMyList(QStringLiteral("movie:1"));
        lib.toggleMyList(QStringLiteral("movie:1"));
        QCOMPARE(lib.myList(), (QStringList{"movie:1", "movie:3", "movie:2"}));
        // Favourites keep the order in which they were added, the opposite of the personal list
        // above.
        lib.toggleFavouriteChannel(QStringLiteral("live:b"));
        lib.toggleFavouriteChannel(QStringLiteral("live:a"));
        QCOMPARE(lib.favouriteChannels(), (QStringList{"live:b", "live:a"}));

        // The 41st channel pushes out live:0, the oldest. More are kept than shown: the list
        // returns just the newest 20, live:40 down to live:21.
        for (int i = 0; i < 41; ++i) {
            clock.advance(1s);
            lib.markChannelWatched(QStringLiteral("live:%1").arg(i));
        }
        QStringList recent = lib.recentChannelsFor();
        QCOMPARE(recent.size(), 20);
        QCOMPARE(recent.first(), QStringLiteral("live:40"));
        clock.advance(1s);
        // Not among the 20 shown but still kept, so a new time is enough to bring it to the front.
        lib.markChannelWatched(QStringLiteral("live:5")); // already listed: only its time changes
        QCOMPARE(lib.recentChannelsFor().first(), QStringLiteral("live:5"));
        // Moves only what is still recorded. live:5 changes lists, while the dropped live:0 must
        // not be created in the children's list just because it was named.
        lib.moveRecentToKids({QStringLiteral("live:5"), QStringLiteral("live:0")});
        QCOMPARE(lib.recentChannelsFor(true), QStringList{"live:5"}); // live:0 was dropped at 41
        QVERIFY(!lib.recentChannelsFor().contains(QStringLiteral("live:5")));

        // Clearing empties the personal list and both lists of recent channels, but favourites are
        // left alone.
        QVERIFY(awaitTask(lib.clear()).ok());
        QVERIFY(lib.myList().isEmpty() && lib.recentChannelsFor().isEmpty() && lib.recentChannelsFor(true).isEmpty());
        QCOMPARE(lib.favouriteChannels().size(), 2);
    }

    void historyKeepsNewest200()
    {
        LibraryStore lib(Clock::system(), fastLibrary());
        QVERIFY(awaitTask(lib.init()).ok());
        // The times run from 1 to 251 and the newest 200 remain, so the list goes from 251 down to
        // 52 (251 - 200 + 1).
        for (int i = 1; i <= 251; ++i) {
            WatchHistoryEntry e;
            e.key = QStringLiteral("movie:%1").arg(i);
            e.title = QStringLiteral("T");
            e.updatedMs = i;
            lib.markHistory(e);
        }
        const QList<WatchHistoryEntry> history = lib.watchHistory();
        QCOMPARE(history.size(), 200);
        QCOMPARE(history.first().key, QStringLiteral("movie:251"));
        QCOMPARE(history.last().key, QStringLiteral("movie:52"));
        lib.hideFromHistory(QStringLiteral("movie:251"));
        QCOMPARE(lib.watchHistory().first().key, QStringLiteral("movie:250"));
        // A time saved with a fraction is still accepted and is cut to whole milliseconds, so 12.9
        // becomes 12 and is not rounded up to 13.
        const auto fractional = WatchHistoryEntry::fromJson(QStringLiteral("k"), QJsonDocument::fromJson(
            "{\"t\":\"x\",\"u\":12.9}").object());
        QCOMPARE(fractional->updatedMs, 12);
    }

    void profileSwitchAndWipe()
    {
        LibraryStore lib(Clock::system(), fastLibrary());
        QVERIFY(awaitTask(lib.init()).ok());
        lib.toggleFavouriteChannel(QStringLiteral("live:legacy"));
        // Created after the toggle, so its count covers only the profile switches.
        QSignalSpy spy(&lib, &LibraryStore::changed);
        QVERIFY(awaitTask(lib.useProfile(QString())).ok()); // current and ready: nothing
        QCOMPARE(spy.count(), 0);

        const QString other = QStringLiteral("__p_abc234");
        QVERIFY(awaitTask(lib.useProfile(other)).ok());
        QVERIFY(lib.ready());
        QCOMPARE(lib.suffix(), other);
        QCOMPARE(spy.count(), 1);
        QVERIFY(StoreFiles::read(QStringLiteral("fav_channels_v1")).contains("live:legacy")); // flushed on the switch
        // The favourite belongs to the profile without a suffix and must not show up in the new
        // one.
        QVERIFY(lib.favouriteChannels().isEmpty());
        lib.toggleMyList(QStringLiteral("movie:9"));
        QVERIFY(awaitTask(lib.flush()).ok());
        QVERIFY(StoreFiles::exists(QStringLiteral("mylist_v1__p_abc234")));

        // A later switch wins over one still running.
        auto first = lib.useProfile(QStringLiteral("__p_def567"));
        auto second = lib.useProfile(QString());
        // Both tasks end without an error, but the suffix and the lists have to be those of the
        // later call, even if the earlier load finishes after it.
        QVERIFY(awaitTask(std::move(first)).ok());
        QVERIFY(awaitTask(std::move(second)).ok());
        QCOMPARE(lib.suffix(), QString());
        QVERIFY(lib.ready());
        QVERIFY(lib.favouriteChannels().contains(QStringLiteral("live:legacy")));

        // The profile without a suffix is in use here, so this removes the files of one that
        // isn't.
        QVERIFY(awaitTask(lib.wipe(other)).ok());
        for (const QString &base : LibraryStore::baseNames())
            QVERIFY(!StoreFiles::exists(base + other));
        // Makes the profile without a suffix the unused one, so that the next wipe has to work on
        // its files and not on the loaded lists.
        QVERIFY(awaitTask(lib.useProfile(other)).ok());
        QVERIFY(awaitTask(lib.wipe(QString())).ok()); // the legacy stores are emptied, never deleted
        QCOMPARE(StoreFiles::read(QStringLiteral("fav_channels_v1")), QByteArray("{}"));

        // Suffixes come from checked profile ids only.
        QVERIFY(!awaitTask(lib.useProfile(QStringLiteral("__p_../../x"))).ok());
        // Ends without an error, unlike the switch above, which reports a bad suffix as a failure.
        QVERIFY(awaitTask(lib.wipe(QStringLiteral("/../x"))).ok());
    }

    // One store of the profile is readable and another is cut off. The switch has to fail as a
    // whole, leave both files with their content, and still allow a return to the profile that
    // worked.
    void corruptStoreFailsTheSwitchAndLosesNothing()
    {
        const QByteArray resume = "{\"movie:1\":{\"i\":\"movie:1\",\"t\":\"T\",\"s\":null,\"im\":null,"
                                  "\"p\":60000,\"d\":600000,\"u\":1}}";
        StoreFiles::write(QStringLiteral("resume_v1__p_cccccc"), resume);
        StoreFiles::write(QStringLiteral("mylist_v1__p_cccccc"), "{\"movie:1\":");
        LibraryStore lib(Clock::system(), fastLibrary());
        QVERIFY(awaitTask(lib.init()).ok());
        lib.toggleFavouriteChannel(QStringLiteral("live:kept"));
        const auto failed = awaitTask(lib.useProfile(QStringLiteral("__p_cccccc")));
        QCOMPARE(failed.errorMessage(),
                 QStringLiteral("Saved data couldn't be read. Your files were left unchanged. Restart Luro to try again."));
        QVERIFY(!lib.ready());
        // The store isn't ready, so this toggle must not reach the damaged file. The flush still
        // ends without an error, and the bytes have to be the same as before.
        lib.toggleMyList(QStringLiteral("movie:2"));
        QVERIFY(awaitTask(lib.flush()).ok());
        QCOMPARE(StoreFiles::read(QStringLiteral("mylist_v1__p_cccccc")), QByteArray("{\"movie:1\":"));
        // Compared as parsed JSON, which ignores key order and spacing: what counts is that the
        // content of the readable store is kept.
        QCOMPARE(QJsonDocument::fromJson(StoreFiles::read(QStringLiteral("resume_v1__p_cccccc"))),
                 QJsonDocument::fromJson(resume));
        // Going back works on the same object, without a restart, and the favourite set before the
        // failed switch is there again.
        QVERIFY(awaitTask(lib.useProfile(QString())).ok());
        QVERIFY(lib.ready());
        QVERIFY(lib.isFavouriteChannel(QStringLiteral("live:kept")));
    }

    void favouriteToggledJustBeforeQuitSurvives()
    {
        LibraryStore::Options slow;
        // Can't run out during the test, so the write at quit is the only way for the favourite to
        // reach the disk.
        slow.writeBackDelay = 60s;
        LibraryStore lib(Clock::system(), slow);
        QVERIFY(awaitTask(lib.init()).ok());
        lib.toggleFavouriteChannel(QStringLiteral("live:42"));
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        // Checked right after exec returns, so the write has to be complete by then and not merely
        // queued.
        QVERIFY(StoreFiles::read(QStringLiteral("fav_channels_v1")).contains("live:42"));
    }
};
LURO_TEST(TestLibraryStore)

#include "tst_library_store.moc"
