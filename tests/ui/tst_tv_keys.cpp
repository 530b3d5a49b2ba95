/*
 * Checks the TvKeys predicates against a table that has one row per key and one column per
 * predicate. The data function fills the table, Qt Test runs the check once for each row, and the
 * five answers are compared one by one. The predicates overlap, so a key can be true in several
 * columns.
 */
#include "support/test_registry.h"

#include "ui/kit/widgets/tv_keys.h"

#include <QTest>

// Which of the remote's few keys each key is; every screen reads its OK, Back and menu keys here.
class TestTvKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keySets_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("okOrSpace");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("menu");
        // Select is an OK key but not an Enter key, so isEnter() is narrower than isOk().
        QTest::newRow("Select") << int(Qt::Key_Select) << true << true << false << false << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << true << true << true << false << false;
        QTest::newRow("number-pad Enter") << int(Qt::Key_Enter) << true << true << true << false << false;
        // Space passes isOkOrSpace() alone; a caller that asks isOk() must not react to it.
        QTest::newRow("Space") << int(Qt::Key_Space) << false << true << false << false << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << false << false << true << false;
        QTest::newRow("Back") << int(Qt::Key_Back) << false << false << false << true << false;
        // Backspace is no Back key, so pressing it must not leave a screen.
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << false << false << false << false << false;
        QTest::newRow("Menu") << int(Qt::Key_Menu) << false << false << false << false << true;
        QTest::newRow("F10") << int(Qt::Key_F10) << false << false << false << false << true;
        QTest::newRow("Right") << int(Qt::Key_Right) << false << false << false << false << false;
    }

    void keySets()
    {
        QFETCH(int, key);
        QFETCH(bool, ok);
        QFETCH(bool, okOrSpace);
        QFETCH(bool, enter);
        QFETCH(bool, back);
        QFETCH(bool, menu);
        QCOMPARE(TvKeys::isOk(key), ok);
        QCOMPARE(TvKeys::isOkOrSpace(key), okOrSpace);
        QCOMPARE(TvKeys::isEnter(key), enter);
        QCOMPARE(TvKeys::isBack(key), back);
        QCOMPARE(TvKeys::isMenu(key), menu);
    }
};
LURO_TEST(TestTvKeys)

#include "tst_tv_keys.moc"
