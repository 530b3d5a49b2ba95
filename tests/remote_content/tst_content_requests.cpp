#include "content_rig.h"

#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/settings/browse_preferences.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/absent_services.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/content_library.h"
#include "state/live_lists.h"
#include "state/sources.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

QStringList namesOf(const LinkReply &reply)
{
    QStringList names;
    for (const QJsonValue &item : reply.data.value(QStringLiteral("items")).toArray())
        names << item.toObject().value(QStringLiteral("name")).toString();
    return names;
}

QString keyOfFirst(const LinkReply &reply)
{
    return reply.data.value(QStringLiteral("items")).toArray().first().toObject().value(QStringLiteral("key")).toString();
}

QJsonObject fieldsOf(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The Kids area of the device over a rig in Kids mode with a reviewed list, unlocked.
struct KidsArea
{
    ContentRig rig;
    ContentLibrary library{*rig.state};
    bool unlocked = false;

    explicit KidsArea(int reviewed)
    {
        rig.giveReviewedList(reviewed);
        rig.setKidsMode(true);
        unlocked = send(QStringLiteral("remote-content-unlock"), R"({"pin":"1234"})").why == QStringLiteral("ok");
    }
    LinkReply send(const QString &what, const QString &json)
    {
        return ContentRig::reply(library.handle(ContentLibrary::localParent(), rig.request(what, fieldsOf(json))));
    }
};

} // namespace

class TestContentRequests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    // Pages of the parent's search: every visible item 40 a page, locked groups and over-long
    // keys left out, the categories the same for every query, names cut by label.
    void searchPages()
    {
        ContentRig rig;
        ContentLibrary library(*rig.state);
        const auto search = [&](const QString &json) {
            return ContentRig::reply(library.handle(QStringLiteral("phone"), rig.request(QStringLiteral("remote-content-search"), fieldsOf(json))));
        };
        LinkReply first = search(R"({"kind":"live"})");
        QVERIFY(first.ok);
        QCOMPARE(first.why, QString());
        QCOMPARE(first.data.value(QStringLiteral("total")).toInt(), 63); // the late group is locked
        QCOMPARE(namesOf(first).size(), 40);
        QCOMPARE(first.data.value(QStringLiteral("hasMore")).toBool(), true);
        const QJsonArray categories = first.data.value(QStringLiteral("categories")).toArray();
        QCOMPARE(categories.size(), 2);
        QCOMPARE(categories.at(0).toObject().value(QStringLiteral("count")).toInt(), 61);
        QCOMPARE(categories.at(1).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("kids"));
        QCOMPARE(first.data.keys(), (QStringList{"categories", "categoryOffset", "hasMore", "items", "moreCategories", "offset", "total"}));

        LinkReply last = search(R"({"kind":"live","offset":40})");
        QCOMPARE(namesOf(last).size(), 23);
        QCOMPARE(last.data.value(QStringLiteral("hasMore")).toBool(), false);
        QVERIFY(namesOf(last).contains(QString(120, QLatin1Char('a'))));

        LinkReply query = search(R"({"kind":"live","query":"  NEWS 5 "})");
        QCOMPARE(query.data.value(QStringLiteral("total")).toInt(), 11);
        QCOMPARE(query.data.value(QStringLiteral("categories")).toArray(), categories);
        QCOMPARE(namesOf(search(R"({"kind":"live","category":"kids"})")), (QStringList{"Kids Tiny", "Kids Fun"}));
        QCOMPARE(namesOf(search(R"({"kind":"live","category":"late"})")), QStringList());

        LinkReply films = search(R"({"kind":"movie","categoryOffset":100})");
        QCOMPARE(films.data.value(QStringLiteral("categories")).toArray().size(), 12);
        QCOMPARE(films.data.value(QStringLiteral("moreCategories")).toBool(), false);
        QCOMPARE(search(R"({"kind":"movie"})").data.value(QStringLiteral("moreCategories")).toBool(), true);

        // The parent's picks show as added, by key or by category.
        QVERIFY(ContentRig::reply(library.handle(QStringLiteral("phone"), rig.request(QStringLiteral("remote-content-add-category"),
                                                                                        fieldsOf(R"({"kind":"live","category":"kids"})")))).ok);
        const QJsonObject kidsTiny = search(R"({"kind":"live","query":"tiny"})").data.value(QStringLiteral("items")).toArray().first().toObject();
        QCOMPARE(kidsTiny.value(QStringLiteral("added")).toBool(), true);
        QCOMPARE(kidsTiny.keys(), (QStringList{"added", "key", "kind", "name"}));

        // Unlocking the groups for the run shows the late group too.
        rig.state->liveLists().unlockGroups();
        QCOMPARE(search(R"({"kind":"live"})").data.value(QStringLiteral("total")).toInt(), 64);
    }

    void searchRefusals_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::newRow("no kind") << R"({})";
        QTest::newRow("bad kind") << R"({"kind":"radio"})";
        QTest::newRow("long query") << QStringLiteral(R"({"kind":"live","query":"%1"})").arg(QString(101, QLatin1Char('q')));
        QTest::newRow("long category") << QStringLiteral(R"({"kind":"live","category":"%1"})").arg(QString(257, QLatin1Char('c')));
        QTest::newRow("number category") << R"({"kind":"live","category":5})";
        QTest::newRow("negative offset") << R"({"kind":"live","offset":-1})";
        QTest::newRow("fraction offset") << R"({"kind":"live","offset":1.5})";
        QTest::newRow("huge offset") << R"({"kind":"live","offset":1000001})";
        QTest::newRow("text offset") << R"({"kind":"live","offset":"3"})";
        QTest::newRow("bad category offset") << R"({"kind":"live","categoryOffset":true})";
    }
    void searchRefusals()
    {
        QFETCH(QString, fields);
        ContentRig rig;
        ContentLibrary library(*rig.state);
        const LinkReply reply = ContentRig::reply(library.handle(QStringLiteral("phone"), rig.request(QStringLiteral("remote-content-search"), fieldsOf(fields))));
        QVERIFY(!reply.ok);
        QCOMPARE(reply.why, QStringLiteral("query"));
    }

    // A kind still loading answers at once and starts the load; the next request gets the page.
    void searchWhileLoading()
    {
        ContentRig rig;
        ContentLibrary library(*rig.state);
        rig.state->catalogues().clearKind(MediaKind::series);
        const QJsonObject request = rig.request(QStringLiteral("remote-content-search"), fieldsOf(R"({"kind":"series","offset":5})"));
        LinkReply loading = ContentRig::reply(library.handle(QStringLiteral("phone"), request));
        QVERIFY(loading.ok);
        QCOMPARE(loading.data, fieldsOf(R"({"loading":true,"items":[]})"));
        QTRY_COMPARE(rig.state->catalogues().stateOf(MediaKind::series), LoadState::loaded);
        LinkReply page = ContentRig::reply(library.handle(QStringLiteral("phone"), request));
        QVERIFY(page.ok && !page.data.contains(QStringLiteral("loading")));
    }

    // Item and category picks: unknown, locked and over-long refused, 40 items and 100
    // categories at most, a pick already made always accepted.
    void picks()
    {
        ContentRig rig;
        ContentLibrary library(*rig.state);
        const auto send = [&](const QString &what, const QString &json) {
            return ContentRig::reply(library.handle(QStringLiteral("phone"), rig.request(what, fieldsOf(json))));
        };
        const QString add = QStringLiteral("remote-content-add");
        QCOMPARE(send(add, R"({"key":"live:nope"})").why, QStringLiteral("not_found"));
        QCOMPARE(send(add, R"({"key":"live:l1"})").why, QStringLiteral("not_found"));
        QCOMPARE(send(add, R"({})").why, QStringLiteral("not_found"));
        QCOMPARE(send(add, QStringLiteral(R"({"key":"live:%1"})").arg(QString(252, QLatin1Char('x')))).why, QStringLiteral("not_found"));
        for (int n = 0; n < 40; ++n)
            QVERIFY(send(add, QStringLiteral(R"({"key":"live:n%1"})").arg(n)).ok);
        QCOMPARE(send(add, R"({"key":"live:n40"})").why, QStringLiteral("full"));
        const LinkReply again = send(add, R"({"key":"live:n0"})");
        QVERIFY(again.ok);
        QCOMPARE(again.why, QString());
        QCOMPARE(rig.state->settings().browse().remoteVodPicks(rig.scope()).size(), 40);

        const QString category = QStringLiteral("remote-content-add-category");
        QCOMPARE(send(category, R"({"kind":"tv","category":"c1"})").why, QStringLiteral("query"));
        QCOMPARE(send(category, R"({"kind":"movie","category":"zz"})").why, QStringLiteral("not_found"));
        QCOMPARE(send(category, R"({"kind":"live","category":"late"})").why, QStringLiteral("not_found"));
        QCOMPARE(send(category, R"({"kind":"movie","category":7})").why, QStringLiteral("not_found"));
        for (int c = 0; c < 100; ++c)
            QVERIFY(send(category, QStringLiteral(R"({"kind":"movie","category":"c%1"})").arg(c)).ok);
        QCOMPARE(send(category, R"({"kind":"movie","category":"c100"})").why, QStringLiteral("full"));
        QVERIFY(send(category, R"({"kind":"movie","category":"c5"})").ok);
    }

    // Who may ask what: grants in Kids mode, the device's profile and account, the Kids-area
    // requests, and a household without a PIN.
    void gates_data()
    {
        QTest::addColumn<bool>("withPin");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<QString>("unlockPin"); // empty: no unlock first
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("why"); // "" for a success
        const QString search = QStringLiteral(R"({"do":"remote-content-search","kind":"live"})");
        QTest::newRow("no pin needed outside kids") << true << false << "" << "phone" << search << "";
        QTest::newRow("kids without grant") << true << true << "" << "phone" << search << "parent_locked";
        QTest::newRow("kids wrong pin") << true << true << "0000" << "phone" << search << "parent_locked";
        QTest::newRow("kids with grant") << true << true << "1234" << "phone" << search << "";
        QTest::newRow("grant of another caller") << true << true << "1234" << "tablet" << search << "parent_locked";
        QTest::newRow("kids without household pin") << false << true << "" << "phone" << search << "no_pin";
        QTest::newRow("other profile with grant") << true << true << "1234" << "phone"
                                                  << R"({"do":"remote-content-search","kind":"live","profile":"someone"})" << "expired";
        QTest::newRow("other account") << true << false << "" << "phone"
                                       << R"({"do":"remote-content-search","kind":"live","account":"x|y"})" << "expired";
        QTest::newRow("no profile field") << true << false << "" << "phone"
                                          << R"({"do":"remote-content-search","kind":"live","profile":null})" << "expired";
        QTest::newRow("kids request outside kids") << true << false << "" << "phone"
                                                   << R"({"do":"remote-content-show","show":"Bluey","on":true})" << "expired";
        QTest::newRow("kids-area request from a phone") << true << true << "1234" << "phone"
                                                        << R"({"do":"remote-content-show-folder","show":"Bluey"})" << "expired";
    }
    void gates()
    {
        QFETCH(bool, withPin);
        QFETCH(bool, kids);
        QFETCH(QString, unlockPin);
        QFETCH(QString, caller);
        QFETCH(QString, fields);
        QFETCH(QString, why);
        ContentRig rig(withPin);
        rig.setKidsMode(kids);
        ContentLibrary library(*rig.state);
        if (!unlockPin.isEmpty()) {
            const LinkReply unlocked = ContentRig::reply(library.handle(QStringLiteral("phone"),
                                                                        rig.request(QStringLiteral("remote-content-unlock"), {{QStringLiteral("pin"), unlockPin}})));
            QCOMPARE(unlocked.ok, unlockPin == QStringLiteral("1234"));
            QCOMPARE(unlocked.why, unlockPin == QStringLiteral("1234") ? QStringLiteral("ok") : QStringLiteral("wrong_pin"));
        }
        QJsonObject request = fieldsOf(fields);
        const QString what = request.take(QStringLiteral("do")).toString();
        QJsonObject sent = rig.request(what, request);
        if (request.value(QStringLiteral("profile")).isNull() && request.contains(QStringLiteral("profile")))
            sent.remove(QStringLiteral("profile"));
        const LinkReply reply = ContentRig::reply(library.handle(caller, sent));
        QCOMPARE(reply.why, why);
        QCOMPARE(reply.ok, why.isEmpty());
    }

    // A change of profile while a request waits for the PIN check makes it "expired"; so does
    // a grant after the switch.
    void profileSwitchEndsGrants()
    {
        ContentRig rig;
        rig.setKidsMode(true);
        ContentLibrary library(*rig.state);
        const QJsonObject unlock = rig.request(QStringLiteral("remote-content-unlock"), {{QStringLiteral("pin"), QStringLiteral("1234")}});
        QCOMPARE(ContentRig::reply(library.handle(QStringLiteral("phone"), unlock)).why, QStringLiteral("ok"));
        rig.switchProfile();
        const LinkReply old = ContentRig::reply(library.handle(QStringLiteral("phone"), unlock));
        QCOMPARE(old.why, QStringLiteral("expired"));
        const LinkReply fresh = ContentRig::reply(library.handle(QStringLiteral("phone"),
                                                                 rig.request(QStringLiteral("remote-content-search"), {{QStringLiteral("kind"), QStringLiteral("live")}})));
        QCOMPARE(fresh.why, QStringLiteral("parent_locked")); // the grant was for the other scope
    }

    // Reviewed videos, shows and own links for the child in the Kids area.
    void kidsLists()
    {
        KidsArea area(30);
        QVERIFY(area.unlocked);
        ContentRig &rig = area.rig;
        const auto send = [&area](const QString &what, const QString &json) { return area.send(what, json); };
        KidsPreferences &kids = rig.state->settings().kids();
        const QString scope = rig.scope();

        QCOMPARE(send(QStringLiteral("remote-content-add-starter"), R"({"videoId":"nope0000000"})").why, QStringLiteral("not_found"));
        QVERIFY(send(QStringLiteral("remote-content-add-starter"), R"({"videoId":"bluey00000a"})").ok);
        QCOMPARE(kids.kidsPlaylistPicks(scope), QStringList{QStringLiteral("link:https://www.youtube.com/watch?v=bluey00000a|Bluey 0")});
        QCOMPARE(kids.kidsYoutube(), std::optional<bool>(true));
        QCOMPARE(send(QStringLiteral("remote-content-add-starter"), R"({"videoId":"bluey00000a"})").data,
                 fieldsOf(R"({"alreadyAdded":true})"));
        QVERIFY(send(QStringLiteral("remote-content-hide-starter"), R"({"videoId":"bluey00000a"})").ok);
        QVERIFY(kids.kidsPlaylistPicks(scope).isEmpty());
        QCOMPARE(kids.kidsStartersSeen(scope), QStringList{QStringLiteral("bluey00000a")});

        // A folder of a show: 29 left, 24 then 5, then none.
        QCOMPARE(send(QStringLiteral("remote-content-show-folder"), R"({"show":"Bluey"})").data, fieldsOf(R"({"added":24,"left":5})"));
        QCOMPARE(send(QStringLiteral("remote-content-show-folder"), R"({"show":"Bluey"})").data, fieldsOf(R"({"added":5,"left":0})"));
        QCOMPARE(send(QStringLiteral("remote-content-show-folder"), R"({"show":"Bluey"})").data, fieldsOf(R"({"added":0,"left":0})"));
        QCOMPARE(kids.kidsPlaylistPicks(scope).size(), 29);

        // Switching a show: off hides it, on shows it; a show without links adds its videos.
        QVERIFY(send(QStringLiteral("remote-content-show"), R"({"show":"Bluey","on":false})").ok);
        QCOMPARE(kids.kidsHiddenShows(scope), QStringList{QStringLiteral("Bluey")});
        QCOMPARE(send(QStringLiteral("remote-content-show"), R"({"show":"Peppa","on":false})").why, QStringLiteral("not_found"));
        QCOMPARE(send(QStringLiteral("remote-content-show"), R"({"show":"Bluey","on":"yes"})").why, QStringLiteral("not_found"));
        QCOMPARE(send(QStringLiteral("remote-content-show"), QStringLiteral(R"({"show":"%1","on":true})").arg(QString(61, QLatin1Char('s')))).why,
                 QStringLiteral("not_found"));
        QVERIFY(send(QStringLiteral("remote-content-show"), R"({"show":"Peppa","on":true})").ok);
        QVERIFY(kids.kidsStartersSeen(scope).contains(QStringLiteral("peppa00001a")));
        // A starter saved under a hidden show switches the show back on.
        QVERIFY(send(QStringLiteral("remote-content-add-starter"), R"({"videoId":"bluey00003a"})").ok);
        QVERIFY(kids.kidsHiddenShows(scope).isEmpty());
    }

    void ownLinksAndFeeds()
    {
        KidsArea area(3);
        QVERIFY(area.unlocked);
        ContentRig &rig = area.rig;
        const auto send = [&area](const QString &what, const QString &json) { return area.send(what, json); };
        KidsPreferences &kids = rig.state->settings().kids();
        const QString scope = rig.scope();

        QCOMPARE(send(QStringLiteral("remote-content-add-link"), R"({"videoId":"short"})").why, QStringLiteral("not_found"));
        QVERIFY(send(QStringLiteral("remote-content-add-link"), R"({"videoId":"own00000000","title":"My | clip","show":"  Garden  "})").ok);
        QCOMPARE(kids.kidsPlaylistPicks(scope).first(), QStringLiteral("link:https://www.youtube.com/watch?v=own00000000|My clip"));
        QCOMPARE(kids.kidsVideoShows(scope), QStringList{QStringLiteral("own00000000|Garden")});
        QCOMPARE(send(QStringLiteral("remote-content-add-link"), R"({"videoId":"own00000000"})").data, fieldsOf(R"({"alreadyAdded":true})"));
        // Saved under a hidden show: the show comes back, no data.
        QVERIFY(awaitTask(kids.setKidsHiddenShows(scope, {QStringLiteral("Garden")})).ok());
        const LinkReply shown = send(QStringLiteral("remote-content-add-link"), R"({"videoId":"own00000000"})");
        QVERIFY(shown.ok && shown.data.isEmpty());
        QVERIFY(kids.kidsHiddenShows(scope).isEmpty());
        for (int n = 1; n < 40; ++n)
            QVERIFY(send(QStringLiteral("remote-content-add-link"), QStringLiteral(R"({"videoId":"own%1"})").arg(n, 8, 10, QLatin1Char('0'))).ok);
        QCOMPARE(send(QStringLiteral("remote-content-add-link"), R"({"videoId":"own00000040"})").why, QStringLiteral("full"));
        // Reviewed videos do not count as own links.
        QVERIFY(send(QStringLiteral("remote-content-add-starter"), R"({"videoId":"bluey00001a"})").ok);
        QCOMPARE(send(QStringLiteral("remote-content-add-link"), R"({"videoId":"own00000041"})").why, QStringLiteral("full"));

        // Feeds: warmed once, taken by show-more; saved and given videos and other shows'
        // reviewed ones skipped.
        rig.kids().setFeed(QStringLiteral("UCbluey0000000000000000a"),
                           YouTubeLinkResult{{YouTubeLinkVideo{QStringLiteral("bluey00001a"), QStringLiteral("Saved"), {}},
                                              YouTubeLinkVideo{QStringLiteral("bluey00002a"), QStringLiteral("Reviewed"), {}},
                                              YouTubeLinkVideo{QStringLiteral("peppa00001a"), QStringLiteral("Other show"), {}},
                                              YouTubeLinkVideo{QStringLiteral("fresh000001"), QStringLiteral("Fresh"), QStringLiteral("Ch")}},
                                             QStringLiteral("Bluey"), std::nullopt});
        QVERIFY(send(QStringLiteral("remote-content-warm-shows"), R"({"shows":["Bluey","Bluey","Unknown",4]})").ok);
        QVERIFY(send(QStringLiteral("remote-content-warm-shows"), R"({"shows":["Bluey"]})").ok);
        QCOMPARE(rig.kids().calls().count(QStringLiteral("lookUp:UCbluey0000000000000000a")), 1);
        QCOMPARE(send(QStringLiteral("remote-content-show-more"), R"({"show":"Bluey"})").data, fieldsOf(R"({"added":2})"));
        QVERIFY(kids.kidsPlaylistPicks(scope).contains(QStringLiteral("link:https://www.youtube.com/watch?v=bluey00002a|Bluey 2")));
        QVERIFY(kids.kidsVideoShows(scope).contains(QStringLiteral("fresh000001|Bluey")));
        QCOMPARE(send(QStringLiteral("remote-content-show-more"), R"({"show":"Peppa"})").why, QStringLiteral("offline"));
        QCOMPARE(send(QStringLiteral("remote-content-show-more"), R"({"show":"Nobody"})").why, QStringLiteral("not_found"));
    }

    // Names cut to 122 bytes of JSON, never inside a surrogate pair.
    void label_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << "News" << "News";
        QTest::newRow("200 letters") << QString(200, QLatin1Char('a')) << QString(120, QLatin1Char('a'));
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, two units
        QTest::newRow("pairs") << smile.repeated(40) << smile.repeated(30);
        QTest::newRow("pair at the edge") << QString(117, QLatin1Char('b')) + smile << QString(117, QLatin1Char('b'));
        QTest::newRow("pair that fits") << QString(116, QLatin1Char('b')) + smile + "c" << QString(116, QLatin1Char('b')) + smile;
        QTest::newRow("escapes") << QString(60, QLatin1Char('"')) + "x" << QString(60, QLatin1Char('"'));
        QTest::newRow("controls") << QString(21, QChar(0x01)) << QString(20, QChar(0x01));
        QTest::newRow("two-byte") << QString(70, QChar(0xE9)) << QString(60, QChar(0xE9));
    }
    void label()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ContentLibrary::label(name), expected);
        QVERIFY(jsonStringBytes(ContentLibrary::label(name)) <= 122);
    }

    // What this device may show: command words dropped, every word matched, Kids rules,
    // locked groups, paging and the loading answer.
    void searchAvailable()
    {
        ContentRig rig;
        ContentLibrary library(*rig.state);
        const auto search = [&](const QString &json) {
            return ContentRig::reply(library.searchAvailable(rig.request(QStringLiteral("remote-library-search"), fieldsOf(json))));
        };
        LinkReply play = search(R"({"query":"Play  news 5"})");
        QCOMPARE(namesOf(play).size(), 15); // "5" is in News 5, 15, 25, 35, 45 and 50 to 59
        QCOMPARE(play.data.keys(), (QStringList{"hasMore", "items", "loading", "offset", "partial"}));
        QCOMPARE(namesOf(search(R"({"query":"show me 5 news"})")).size(), 15);
        QCOMPARE(namesOf(search(R"({"query":"search for cars"})")), (QStringList{"Cars", "Cars 2"}));
        QCOMPARE(namesOf(search(R"({"query":"late"})")), QStringList()); // locked
        LinkReply news = search(R"({"query":"news"})");
        QCOMPARE(news.data.value(QStringLiteral("hasMore")).toBool(), true);
        QCOMPARE(namesOf(search(R"({"query":"news","offset":40})")).size(), 20);
        for (const QString &bad : {QStringLiteral(R"({"query":"  "})"), QStringLiteral(R"({"query":"n","offset":-2})"),
                                   QStringLiteral(R"({"query":"%1"})").arg(QString(101, QLatin1Char('n')))})
            QCOMPARE(search(bad).why, QStringLiteral("query"));
        QCOMPARE(ContentRig::reply(library.searchAvailable(rig.request(QStringLiteral("remote-library-search"),
                                                                       fieldsOf(R"({"query":"news","account":"other"})")))).why,
                 QStringLiteral("expired"));

        rig.setKidsMode(true);
        QCOMPARE(namesOf(search(R"({"query":"kids"})")), QStringList{QStringLiteral("Kids Tiny")});
        QCOMPARE(namesOf(search(R"({"query":"a"})")), (QStringList{"Cars", "Cars 2"}));
        QCOMPARE(namesOf(search(R"({"query":"bluey"})")), QStringList());

        rig.setKidsMode(false);
        rig.state->catalogues().clearKind(MediaKind::series);
        LinkReply partial = search(R"({"query":"zzz"})");
        QCOMPARE(partial.data.value(QStringLiteral("partial")).toBool(), true);
        QCOMPARE(partial.data.value(QStringLiteral("loading")).toBool(), true);
    }

    void availableItem()
    {
        ContentRig rig;
        ContentLibrary library(*rig.state);
        Catalogues &catalogues = rig.state->catalogues();
        const auto item = [&](const QString &key) { return *catalogues.byKey(key); };
        QVERIFY(library.availableItem(item(QStringLiteral("live:n1"))));
        QVERIFY(!library.availableItem(item(QStringLiteral("live:l1"))));
        QVERIFY(library.availableItem(item(QStringLiteral("movie:3"))));
        rig.setKidsMode(true);
        QVERIFY(library.availableItem(item(QStringLiteral("live:k1"))));
        QVERIFY(!library.availableItem(item(QStringLiteral("live:n1"))));
        QVERIFY(library.availableItem(item(QStringLiteral("movie:1"))));
        QVERIFY(!library.availableItem(item(QStringLiteral("movie:3"))));
        rig.setKidsMode(false);
        rig.state->liveLists().unlockGroups();
        QVERIFY(library.availableItem(item(QStringLiteral("live:l1"))));
        rig.state->sources().setVodSource(nullptr);
        QVERIFY(!library.availableItem(item(QStringLiteral("movie:3"))));
    }

    void authorizeHandoff_data()
    {
        QTest::addColumn<bool>("kids");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("why");
        QTest::addColumn<int>("fails");
        QTest::newRow("right") << true << R"({"key":"live:n1","pin":"1234"})" << "ok" << 0;
        QTest::newRow("wrong") << true << R"({"key":"live:n1","pin":"12345678"})" << "wrong_pin" << 1;
        QTest::newRow("nine characters") << true << R"({"key":"live:n1","pin":"123456789"})" << "bad" << 0;
        QTest::newRow("no key") << true << R"({"pin":"1234"})" << "bad" << 0;
        QTest::newRow("number pin") << true << R"({"key":"live:n1","pin":1234})" << "bad" << 0;
        QTest::newRow("outside kids") << false << R"({"key":"live:n1","pin":"1234"})" << "expired" << 0;
    }
    void authorizeHandoff()
    {
        QFETCH(bool, kids);
        QFETCH(QString, fields);
        QFETCH(QString, why);
        QFETCH(int, fails);
        ContentRig rig;
        rig.setKidsMode(kids);
        ContentLibrary library(*rig.state);
        const LinkReply reply = ContentRig::reply(library.authorizeHandoff(QStringLiteral("phone"), rig.request(QStringLiteral("parent-handoff"), fieldsOf(fields))));
        QCOMPARE(reply.why, why);
        QCOMPARE(reply.ok, why == QStringLiteral("ok"));
        QCOMPARE(rig.state->settings().grownUpsPin().pinFails(), fails);
        QVERIFY(library.access().grantedCallers().isEmpty());
    }
};

LURO_TEST(TestContentRequests)
#include "tst_content_requests.moc"
