/*
 * Checks the layout rules of the simple live looks as plain functions: values go in and an answer
 * comes out, with no view or rig involved. They cover the number of columns, the tile and group
 * row sizes, when the strip form is used, where a key moves the focus and which group is opened
 * first. Most rules are driven by a table whose data function fills the rows for the test of the
 * same name, with limits tested on both sides.
 */
#include "support/test_registry.h"

#include "ui/screens/live/simple/simple_layout.h"

#include <QTest>

// Makes the look known to Qt's type system, through which addColumn and QFETCH pass the values of
// a table.
Q_DECLARE_METATYPE(SimpleLook)

namespace {

// The id serves as the name too, since the start group rule is checked by id here.
LiveGroup groupEntry(const QString &id)
{
    return LiveGroup{id, id, 1, false, false};
}

} // namespace

class SimpleRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void columns_data()
    {
        QTest::addColumn<SimpleLook>("look");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<int>("expected");
        // The big look has one column below 600, two from 600 and three from 1000.
        QTest::newRow("big 599") << SimpleLook::big << 599.0 << 1.0 << false << 1;
        QTest::newRow("big 600") << SimpleLook::big << 600.0 << 1.0 << false << 2;
        QTest::newRow("big 999") << SimpleLook::big << 999.0 << 1.0 << false << 2;
        QTest::newRow("big 1000") << SimpleLook::big << 1000.0 << 1.0 << false << 3;
        // The upper limit grows with the scale: 1000 × 1.5 is 1500, so a width of 1200 still gets
        // two columns.
        QTest::newRow("big 1200 at 1.5") << SimpleLook::big << 1200.0 << 1.5 << false << 2;
        // If 600 were scaled as well, the limit would be 300 and the answer at least two columns.
        QTest::newRow("big 599 at 0.5") << SimpleLook::big << 599.0 << 0.5 << false << 1; // 600 is unscaled
        // The cards start with two columns, go to three at 600 and to four at 900.
        QTest::newRow("cards 599") << SimpleLook::cards << 599.0 << 1.0 << false << 2;
        QTest::newRow("cards 600") << SimpleLook::cards << 600.0 << 1.0 << false << 3;
        QTest::newRow("cards 899") << SimpleLook::cards << 899.0 << 1.0 << false << 3;
        QTest::newRow("cards 900") << SimpleLook::cards << 900.0 << 1.0 << false << 4;
        // At scale 1.5 the fourth column needs 900 × 1.5 = 1350, and 1300 falls short of it.
        QTest::newRow("cards 1300 at 1.5") << SimpleLook::cards << 1300.0 << 1.5 << false << 3;
        QTest::newRow("now and next") << SimpleLook::nowNext << 1920.0 << 1.0 << false << 1;
        // The strip answers with 1048576 columns, so that a list of any usual length lies in a
        // single row. Without the strip the same look is a list of one column.
        QTest::newRow("showcase strip") << SimpleLook::showcase << 1280.0 << 1.0 << true << (1 << 20);
        QTest::newRow("showcase list") << SimpleLook::showcase << 640.0 << 1.0 << false << 1;
    }
    void columns()
    {
        QFETCH(SimpleLook, look);
        QFETCH(double, width);
        QFETCH(double, scale);
        QFETCH(bool, strip);
        QFETCH(int, expected);
        QCOMPARE(SimpleLayout::columns(look, width, scale, strip), expected);
    }

    void extents_data()
    {
        QTest::addColumn<SimpleLook>("look");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("textFactor");
        QTest::addColumn<double>("expected");
        QTest::newRow("big") << SimpleLook::big << 1.0 << 1.0 << 132.0;
        // A text factor of 2 counts as 1.6 only, giving 211.2 and not 264, while 1.25 for the
        // cards below counts in full: 168 × 1.25 = 210.
        QTest::newRow("big, text 2") << SimpleLook::big << 1.0 << 2.0 << 132.0 * 1.6;
        // 111 is 74 × 1.5: the extent grows in step with the scale.
        QTest::newRow("now and next at 1.5") << SimpleLook::nowNext << 1.5 << 1.0 << 111.0;
        QTest::newRow("cards, text 1.25") << SimpleLook::cards << 1.0 << 1.25 << 210.0;
        // A text factor below 1 takes nothing off: the row keeps 74.
        QTest::newRow("showcase rows") << SimpleLook::showcase << 1.0 << 0.8 << 74.0;
    }
    void extents()
    {
        QFETCH(SimpleLook, look);
        QFETCH(double, scale);
        QFETCH(double, textFactor);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a tiny relative difference, so a product such as 132 × 1.6 need
        // not match to the last bit.
        QCOMPARE(SimpleLayout::extent(look, scale, textFactor), expected);
    }

    void groupRowAndStrip()
    {
        QCOMPARE(SimpleLayout::groupRowHeight(1, 1), 50.0);
        // The text counts for less here than on the tiles: a factor of 2 gives 50 × 1.4 = 70. A
        // factor of 1.2 counts in full, and with scale 2 that makes 50 × 2 × 1.2 = 120.
        QCOMPARE(SimpleLayout::groupRowHeight(1, 2), 70.0);
        QCOMPARE(SimpleLayout::groupRowHeight(2, 1.2), 120.0);
        // The strip needs the showcase look, a width of at least 700 and a height of at least 450.
        // Each refused case misses just one of the three.
        QVERIFY(!SimpleLayout::strip(SimpleLook::showcase, 699, 1080));
        QVERIFY(SimpleLayout::strip(SimpleLook::showcase, 700, 450));
        QVERIFY(!SimpleLayout::strip(SimpleLook::showcase, 1280, 449));
        QVERIFY(!SimpleLayout::strip(SimpleLook::cards, 1280, 720));
        // The stored name "list" stands for the nowNext look. "guide" names no simple look and
        // gives no value.
        QCOMPARE(SimpleLayout::lookOf(QStringLiteral("list")), std::optional<SimpleLook>(SimpleLook::nowNext));
        QCOMPARE(SimpleLayout::lookOf(QStringLiteral("guide")), std::nullopt);
    }

    // A key that is not handled is left to the general focus movement. The action stay is
    // different: the key is used up although the focus does not move. The target is a tile index,
    // or -1 where no tile is meant.
    void channelKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("target");
        using A = SimpleLayout::ChannelKey::Action;
        const int strip = SimpleLayout::kStripColumns;
        QTest::newRow("strip right") << int(Qt::Key_Right) << false << 0 << strip << 5 << true << true << int(A::focusTile) << 1;
        // The two ends differ: going back from the first tile lets the key through, while going on
        // from the last one swallows it.
        QTest::newRow("strip left at start") << int(Qt::Key_Left) << false << 0 << strip << 5 << true << false << int(A::none) << -1;
        QTest::newRow("strip right at end") << int(Qt::Key_Right) << false << 4 << strip << 5 << true << true << int(A::stay) << -1;
        QTest::newRow("strip left") << int(Qt::Key_Left) << false << 3 << strip << 5 << true << true << int(A::focusTile) << 2;
        // Right to left swaps the two arrows: Left now goes on from tile 0 to 1, and Right at the
        // start is let through.
        QTest::newRow("rtl left goes on") << int(Qt::Key_Left) << true << 0 << strip << 5 << true << true << int(A::focusTile) << 1;
        QTest::newRow("rtl right at start") << int(Qt::Key_Right) << true << 0 << strip << 5 << true << false << int(A::none) << -1;
        QTest::newRow("rtl left at end") << int(Qt::Key_Left) << true << 4 << strip << 5 << true << true << int(A::stay) << -1;
        // A focus beyond the list is first brought back to the last tile: 9 of 5 becomes 4, and
        // Left then goes to 3.
        QTest::newRow("strip focus past the end") << int(Qt::Key_Left) << false << 9 << strip << 5 << true << true << int(A::focusTile) << 3;
        QTest::newRow("strip up") << int(Qt::Key_Up) << false << 4000 << strip << 5000 << true << true << int(A::focusGroup) << -1;
        QTest::newRow("strip down") << int(Qt::Key_Down) << false << 1 << strip << 5 << true << false << int(A::none) << -1;
        QTest::newRow("empty strip") << int(Qt::Key_Right) << false << 0 << strip << 0 << true << false << int(A::none) << -1;
        // With three columns tile 2 is still in the first row, so Up leaves for the groups. Tile 3
        // starts the second row, where the key is let through.
        QTest::newRow("grid up, first row") << int(Qt::Key_Up) << false << 2 << 3 << 9 << false << true << int(A::focusGroup) << -1;
        QTest::newRow("grid up, second row") << int(Qt::Key_Up) << false << 3 << 3 << 9 << false << false << int(A::none) << -1;
        QTest::newRow("grid right") << int(Qt::Key_Right) << false << 0 << 3 << 9 << false << false << int(A::none) << -1;
        QTest::newRow("list up") << int(Qt::Key_Up) << false << 0 << 1 << 9 << false << true << int(A::focusGroup) << -1;
    }
    void channelKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, rtl);
        QFETCH(int, focus);
        QFETCH(int, columns);
        QFETCH(int, count);
        QFETCH(bool, strip);
        QFETCH(bool, handled);
        QFETCH(int, action);
        QFETCH(int, target);
        const SimpleLayout::ChannelKey answer = SimpleLayout::channelKey(key, rtl, focus, columns, count, strip, true);
        QCOMPARE(answer.handled, handled);
        // The action is compared as an int, the type in which the table stores it.
        QCOMPARE(int(answer.action), action);
        QCOMPARE(answer.target, target);
    }

    void groupKeys()
    {
        // Down from the group row gives the tile to focus, limited to the list: 7 of 5 becomes 4.
        // An empty list, or another key such as Right, gives -1.
        QCOMPARE(SimpleLayout::groupKey(Qt::Key_Down, 2, 5), 2);
        QCOMPARE(SimpleLayout::groupKey(Qt::Key_Down, 7, 5), 4);
        QCOMPARE(SimpleLayout::groupKey(Qt::Key_Down, 0, 0), -1);
        QCOMPARE(SimpleLayout::groupKey(Qt::Key_Right, 0, 5), -1);
    }

    void startGroup_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("expected");
        // Listed: fav, *, news, late (late is locked); "" stands for none.
        QTest::newRow("nothing asked") << "" << "" << "fav";
        QTest::newRow("the request") << "news" << "fav" << "news";
        // A request counts only if its group is listed and not locked; otherwise the remembered
        // group is tried, and after it the first in the list.
        QTest::newRow("a locked request") << "late" << "news" << "news";
        QTest::newRow("an unlisted request") << "gone" << "*" << "*";
        QTest::newRow("locked request, none remembered") << "late" << "" << "fav";
        QTest::newRow("remembered but unlisted") << "" << "recent" << "fav";
        QTest::newRow("remembered") << "" << "news" << "news";
    }
    void startGroup()
    {
        QFETCH(QString, request);
        QFETCH(QString, remembered);
        QFETCH(QString, expected);
        const QList<LiveGroup> groups{groupEntry("fav"), groupEntry("*"), groupEntry("news"), groupEntry("late")};
        const auto optional = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
        QCOMPARE(SimpleLayout::startGroup(optional(request), optional(remembered), groups,
                                          [](const QString &id) { return id == QLatin1String("late"); }),
                 expected);
        // With no groups at all the answer is "*". There is no id to ask about, so the lock test
        // can be left empty.
        QCOMPARE(SimpleLayout::startGroup(std::nullopt, std::nullopt, {}, {}), QStringLiteral("*"));
    }
};

LURO_TEST(SimpleRules)
#include "tst_simple_rules.moc"
