/*
 * Checks the settings search at two levels: findSettings() called directly on the static table,
 * and the dialog that shows its hits over the page. The direct tests pass a filter that accepts
 * each section, so they depend on the table and the loaded language but not on a page. The dialog
 * tests open a rig first, which brings in the row limit, focus, keys and the sections the page
 * hides. One test also swaps the asset root and the language, both shared state, and puts them
 * back before it ends.
 */
#include "settings_rig.h"

#include "support/test_registry.h"

#include "i18n.h"
#include "platform/app_paths.h"
#include "platform/detach.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/settings/settings_search.h"

#include <QApplication>
#include <QDir>
#include <QSet>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Keeps the order of the hits and any repeats, so comparing the result checks the order as well as
// the titles.
QStringList titlesOf(const QList<SettingsHit> &hits)
{
    QStringList titles;
    for (const SettingsHit &hit : hits)
        titles << hit.title;
    return titles;
}

// Takes the place of the page's own test for shown sections, leaving no section out.
bool everySection(const QString &)
{
    return true;
}

// The visible hit rows of an open dialog, by name, in order.
QStringList shownRows(SettingsFindDialog *dialog)
{
    QStringList names;
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        // The prefix is 13 characters long, so "settings-hit-Set a PIN" becomes "Set a PIN".
        // Hidden buttons are left out because only rows on screen count.
        if (b->objectName().startsWith(u"settings-hit-") && b->isVisible())
            names << b->objectName().mid(13);
    }
    return names;
}

} // namespace

class TstSettingsSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Counts sections and titles across the whole table. Adding or removing a setting means
    // changing these totals, and may change the hit counts expected further down.
    void table()
    {
        int titles = 0;
        for (const SettingsSearchSection &section : settingsSearchTable())
            titles += int(section.titles.size());
        QCOMPARE(settingsSearchTable().size(), 19);
        QCOMPARE(titles, 77);
    }

    void find_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("pin") << "pin"
                             << QStringList{"Set a PIN", "Change PIN", "Remove PIN and unlock everything"};
        QTest::newRow("clock") << "clock" << QStringList{"24-hour clock"};
        QTest::newRow("subtitles") << "subtitles"
                                   << QStringList{"Subtitles on by themselves", "Subtitles on a dark box", "Yellow subtitles"};
        // "pin" alone gives three hits, yet adding "kids" gives none: separate words that do not
        // stand together in the searched text do not match.
        QTest::newRow("two words apart") << "kids pin" << QStringList{};
        // The query has the curly apostrophe and the title the straight one, so the two have to be
        // treated as the same character.
        QTest::newRow("curly apostrophe") << QString::fromUtf8("Something\u2019s") << QStringList{"Something's wrong?"};
        QTest::newRow("upper case and spaces") << "  CLEAR   cache " << QStringList{"Clear cache"};
        QTest::newRow("spaces only") << "   " << QStringList{};
        QTest::newRow("section word") << "cabinet" << QStringList{"Cabinet look"};
    }
    void find()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        QCOMPARE(titlesOf(findSettings(query, everySection)), titles);
    }

    // "tv" matches fifteen titles in Account, Send to TV and Live TV.
    void tvMatchesFifteen()
    {
        const QList<SettingsHit> hits = findSettings(QStringLiteral("tv"), everySection);
        QCOMPARE(hits.size(), 15);
        QSet<QString> sections;
        for (const SettingsHit &hit : hits)
            sections.insert(hit.section);
        QCOMPARE(sections, (QSet<QString>{QStringLiteral("Account"), QStringLiteral("Send to TV"), QStringLiteral("Live TV")}));
        // Index 11 is the twelfth hit, the last one the dialog has room for; the dialog test
        // expects this same title in its last row.
        QCOMPARE(hits[11].title, QStringLiteral("Guide time correction"));
    }

    // Under a translation both the translated word and the English one find the setting.
    void translatedAndEnglish()
    {
        // Builds a small asset folder with a German table of two entries, so the expected hits do
        // not depend on the shipped translation.
        QTemporaryDir assets;
        QDir(assets.path()).mkpath(QStringLiteral("i18n"));
        QFile table(assets.filePath(QStringLiteral("i18n/de.json")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write(QStringLiteral(R"({"Subtitle size": "Untertitelgröße", "Accessibility": "Barrierefreiheit"})").toUtf8());
        table.close();
        // The asset root is shared by the whole process, so the old one is kept here and set again
        // after the block.
        const QString shipped = AppPaths::assetRoot();
        AppPaths::setAssetRoot(assets.path());
        {
            I18n language;
            awaitTask(language.load(QStringLiteral("de")));
            QCOMPARE(titlesOf(findSettings(QStringLiteral("untertitelgröße"), everySection)),
                     QStringList{QStringLiteral("Subtitle size")});
            QCOMPARE(titlesOf(findSettings(QStringLiteral("subtitle size"), everySection)),
                     QStringList{QStringLiteral("Subtitle size")});
            // One entry in the table holds this word, yet fourteen settings come back, so a
            // setting can be found by a word that is not in its own title.
            QCOMPARE(findSettings(QStringLiteral("barrierefreiheit"), everySection).size(), 14);
        }
        AppPaths::setAssetRoot(shipped);
        // The language object is gone by now and its table with it, so the German word finds
        // nothing.
        QCOMPARE(findSettings(QStringLiteral("barrierefreiheit"), everySection).size(), 0);
    }

    // The dialog over the page: twelve rows at most, the subtitle of a hit, the "Nothing found"
    // text only for a query that is not blank.
    void dialog()
    {
        SettingsRig rig;
        rig.open();
        rig.areas().find();
        rig.settle();
        auto *dialog = rig.scope->findChild<SettingsFindDialog *>(QStringLiteral("settings-find"));
        QVERIFY(dialog);
        // Focus may rest on the field itself or on the editor inside it, and either one counts.
        QTRY_VERIFY(dialog->box()->hasFocus() || dialog->box()->isAncestorOf(QApplication::focusWidget()));
        auto *nothing = dialog->findChild<QLabel *>(QStringLiteral("settings-find-nothing"));

        dialog->setQuery(QStringLiteral("tv"));
        QStringList rows = shownRows(dialog);
        // The query has fifteen hits, so three of them get no row.
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows.last(), QStringLiteral("Guide time correction"));

        dialog->setQuery(QStringLiteral("pin"));
        QCOMPARE(shownRows(dialog),
                 (QStringList{"Set a PIN", "Change PIN", "Remove PIN and unlock everything"}));
        QVERIFY(!nothing->isVisible());

        dialog->setQuery(QStringLiteral("   "));
        QVERIFY(shownRows(dialog).isEmpty());
        QVERIFY(!nothing->isVisible());
        dialog->setQuery(QStringLiteral("zebra"));
        QVERIFY(nothing->isVisible());
        QCOMPARE(nothing->text(), QStringLiteral("Nothing found. Try one short word."));

        // Typed, Down to the hit and OK: it opens its area with only its section.
        QWidget *box = dialog->findChild<TvTextField *>(QStringLiteral("settings-find-box"))->editor();
        box->setFocus();
        qobject_cast<QLineEdit *>(box)->clear();
        QTest::keyClicks(box, QStringLiteral("clear cache"));
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("settings-hit-Clear cache"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        rig.settle();
        QVERIFY(rig.areas().areaOpen());
        QCOMPARE(rig.areas().tabs()[rig.areas().selected()].name, QStringLiteral("Devices & storage"));
        QCOMPARE(rig.areas().shownCards().size(), 1);
        // The title is that of the chosen section, "Cache", not that of its area, "Devices &
        // storage", and one card is shown.
        QCOMPARE(rig.areas().titleLabel()->text(), QStringLiteral("Cache"));
        QTRY_VERIFY(rig.areas().backButton()->hasFocus());
    }

    // Sections the page does not show give no hits: "Profiles" in Kids mode.
    void hiddenSections()
    {
        SettingsRig rig;
        // Kids mode is set before the page opens, so the page is built without the hidden section
        // from the start.
        rig.setBool(QStringLiteral("kidsMode"), true);
        rig.open();
        rig.areas().find();
        rig.settle();
        auto *dialog = rig.scope->findChild<SettingsFindDialog *>(QStringLiteral("settings-find"));
        dialog->setQuery(QStringLiteral("profile"));
        QVERIFY(dialog->hits().isEmpty());
        dialog->setQuery(QStringLiteral("pin"));
        // The same three hits as without Kids mode: the filter removes single sections and leaves
        // the rest of the search working.
        QCOMPARE(dialog->hits().size(), 3);
        dialog->findChild<QPushButton *>(QStringLiteral("settings-find-close"))->click();
        rig.settle();
        QVERIFY(!rig.areas().areaOpen());
    }
};

LURO_TEST(TstSettingsSearch)
#include "tst_settings_search.moc"
