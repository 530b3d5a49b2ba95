/*
 * Feeds hand-written JSON status maps to two phone remote widgets and checks what they show and
 * which callbacks they run. The status text goes through json() into setStatus(), and the result
 * is read back through the widget's accessors. Key presses and clicks stand in for the user, and
 * the callbacks append to a string list, so comparing that list checks both which actions ran and
 * their order. Two of the tests are table driven: their _data slots pair a status with the
 * expected result.
 */
#include "support/kit_test.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/remote/remote_favourites_strip.h"
#include "ui/screens/remote/remote_parent_controls.h"
#include "ui/screens/settings/parent_alerts_tile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Malformed text or a non-object gives an empty object rather than an error, so a typo in a row's
// JSON shows up only as a failed comparison later.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// The phone remote's favourites strip and parent panel over status maps.
class TestRemotePanels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so rows don't
    // share a home.
    void init() { TestEnv::freshHome(); }

    void stripTexts_data()
    {
        // Column names and types must match the QFETCH calls in stripTexts().
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        // Carries a favourite as well, to show that the offline text wins over tiles.
        QTest::newRow("offline") << R"({"offline":true,"favourites":[{"key":"a","name":"A","kind":"live"}]})"
                                 << "Waiting for the TV connection…";
        // No favourites key at all, which must read differently from the empty list in the rows
        // below.
        QTest::newRow("not yet") << R"({"kids":false})" << "Loading this device’s favourites…";
        QTest::newRow("saved elsewhere") << R"({"favourites":[],"savedFavourites":3})"
                                         << "Your saved favourites are not available in this device’s current source yet. Open Favourites on that device to check them.";
        // The entries 7 and "x" are not objects, so they must yield no tiles and the strip must
        // count as empty.
        QTest::newRow("none") << R"({"favourites":[7,"x"],"savedFavourites":0})"
                              << "Add channels to Favourites or shows to My List on the TV. They will appear here.";
        QTest::newRow("tiles") << R"({"favourites":[{"key":"live:1","name":"News","kind":"live"}]})" << "";
    }
    void stripTexts()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        KitTest::Environment env(FormFactor::phone, QSizeF(400, 800));
        RemoteFavouritesStrip strip([](QString) {});
        strip.resize(400, 200);
        strip.setStatus(json(status.toUtf8().constData()));
        strip.show();
        QCOMPARE(strip.text(), text);
        // Text and tiles exclude each other: tiles exist exactly when the text is empty, as in the
        // "tiles" row.
        QCOMPARE(strip.tiles().isEmpty(), !text.isEmpty());
    }

    // Tiles by kind, "Opens outside Luro" only for outside links, OK plays the key; a status
    // with the same favourites keeps the tiles (and their focus).
    void stripTiles()
    {
        KitTest::Environment env(FormFactor::phone, QSizeF(400, 800));
        QStringList played;
        RemoteFavouritesStrip strip([&played](QString key) { played << key; });
        strip.resize(400, 200);
        const QJsonObject status = json(R"({"favourites":[{"key":"live:1","name":"News","kind":"live"},
            {"key":"pick:ab","name":"Songs","kind":"external"},{"key":"movie:3","name":"A very long film name that needs three lines or more to fit","kind":"movie"}]})");
        strip.setStatus(status);
        strip.show();
        QCOMPARE(strip.keys(), (QStringList{"live:1", "pick:ab", "movie:3"}));
        QCOMPARE(strip.tiles().at(0)->width(), 150);
        QVERIFY(!strip.tiles().at(0)->content()->findChild<QLabel *>(QStringLiteral("remote-favourite-outside")));
        QCOMPARE(strip.tiles().at(1)->content()->findChild<QLabel *>(QStringLiteral("remote-favourite-outside"))->text(), QStringLiteral("Opens outside Luro"));
        // The second tile is pressed, so a strip that always played its first key would record
        // "live:1" and fail.
        QTest::keyClick(strip.tiles().at(1), Qt::Key_Return);
        QCOMPARE(played, QStringList{"pick:ab"});
        FocusTile *first = strip.tiles().first();
        // The extra profile entry makes the map differ while the favourites stay equal. The
        // pointer comparison below then fails if the strip rebuilds its tiles on unrelated
        // changes.
        QJsonObject again = status;
        again.insert(QStringLiteral("profile"), QStringLiteral("p2"));
        strip.setStatus(again);
        QCOMPARE(strip.tiles().first(), first);
    }

    // Every line and button of the parent panel by status.
    void parentPanel_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("buttons"); // u: unlock, U: unlock disabled, a: allow, n: not now
        QTest::addColumn<bool>("addEnabled");
        QTest::newRow("offline") << R"({"offline":true})" << "Waiting for the TV connection…" << "" << "" << false;
        QTest::newRow("kids off") << R"({"kids":false})" << "Kids mode is off on this device." << "" << "" << true;
        // The parent object is present but its request is null, which must count as no request.
        QTest::newRow("no request") << R"({"kids":true,"parent":{"request":null,"label":null}})"
                                    << "No request waiting. Your child can choose Grown-ups on the TV to ask for help." << "" << "" << true;
        QTest::newRow("request") << R"({"kids":true,"parent":{"request":"r1","label":"Leave Kids mode"}})" << "Leave Kids mode"
                                 << "Enter the TV household PIN on this phone once. Parent approval stays unlocked for five minutes." << "un" << true;
        QTest::newRow("unlocked") << R"({"kids":true,"parent":{"request":"r1","label":"Leave Kids mode","unlocked":true}})" << "Leave Kids mode"
                                  << "Parent controls unlocked for up to five minutes." << "an" << true;
        QTest::newRow("locked out") << R"({"kids":true,"parent":{"request":"r1","label":"More time","locked":true}})" << "More time"
                                    << "Enter the TV household PIN on this phone once. Parent approval stays unlocked for five minutes." << "Un" << true;
    }
    void parentPanel()
    {
        QFETCH(QString, status);
        QFETCH(QString, line);
        QFETCH(QString, note);
        QFETCH(QString, buttons);
        QFETCH(bool, addEnabled);
        KitTest::Environment env(FormFactor::phone, QSizeF(400, 800));
        QStringList ran;
        // The callbacks go in by position: unlock, answer, lock, add.
        RemoteParentActions actions{[&ran] { ran << "unlock"; }, [&ran](bool allow) { ran << (allow ? "allow" : "not now"); },
                                    [&ran] { ran << "lock"; }, [&ran] { ran << "add"; }};
        RemoteParentControls panel(actions);
        panel.resize(400, 800);
        const QJsonObject map = json(status.toUtf8().constData());
        panel.setStatus(map);
        panel.show();
        QVERIFY(panel.alertsTile()->isVisible());
        QCOMPARE(panel.statusLine(), line);
        QCOMPARE(panel.requestNote(), note);
        QCOMPARE(panel.showsLockedLine(), buttons.contains(u'U'));
        QCOMPARE(panel.unlockButton()->isVisible(), buttons.contains(u'u', Qt::CaseInsensitive));
        // Holds for hidden buttons too: rows without a "u" or "U" still expect the unlock button
        // to be enabled.
        QCOMPARE(panel.unlockButton()->isEnabled(), !buttons.contains(u'U'));
        QCOMPARE(panel.allowButton()->isVisible(), buttons.contains(u'a'));
        QCOMPARE(panel.notNowButton()->isVisible(), buttons.contains(u'n') || buttons.contains(u'U'));
        QCOMPARE(panel.addContentButton()->isEnabled(), addEnabled);
        QVERIFY(panel.lockButton()->isVisible());
        QVERIFY(panel.errorText().isEmpty());
        // The list order here fixes the order in ran. The visibility check matters because click()
        // also fires on a hidden button.
        for (QPushButton *button : {panel.unlockButton(), panel.allowButton(), panel.notNowButton(), panel.lockButton(), panel.addContentButton()}) {
            if (button->isVisible() && button->isEnabled())
                button->click();
        }
        QStringList expected;
        if (buttons.contains(u'u'))
            expected << "unlock";
        if (buttons.contains(u'a'))
            expected << "allow";
        // Each row with buttons includes "n", so non-empty is enough here. For "Un" the result is
        // "not now", "lock", "add", as the disabled unlock button is skipped.
        if (!buttons.isEmpty())
            expected << "not now";
        // Expected in all rows, even offline, so the lock button must stay enabled as well as
        // visible.
        expected << "lock";
        if (addEnabled)
            expected << "add";
        QCOMPARE(ran, expected);
        QJsonObject failed = map;
        // The error sits at the top level, not inside "parent", and must show in each row,
        // including those with no request.
        failed.insert(QStringLiteral("parentError"), QStringLiteral("Wrong PIN"));
        panel.setStatus(failed);
        QCOMPARE(panel.errorText(), QStringLiteral("Wrong PIN"));
    }
};

LURO_TEST(TestRemotePanels)
#include "tst_remote_panels.moc"
