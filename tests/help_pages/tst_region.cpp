/*
 * Drives the region screen and the first-run language question, by direct calls and by keys, and
 * checks the language in force, the layout, the stored settings and the first-run state. Picking
 * on the region screen can switch the interface at once, but the answer is handed over only on
 * Continue, through a completion given to the screen. Tests that push the screen themselves pass a
 * completion that records its calls. The language question opens the region screen on its own, so
 * its tests look at the settings and FirstRun instead.
 */
#include "help_rig.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "services/device_country.h"
#include "services/region.h"
#include "services/settings/settings_store.h"
#include "state/appearance.h"
#include "state/first_run.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/screens/settings/language_ask_screen.h"
#include "ui/screens/settings/region_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

using namespace KeysJourney;

namespace {

// What a completion was handed, and a completion that can be held.
struct Handed
{
    // One entry per call, as region, slash, language, for example "DE/fr".
    QStringList calls;
    // When false the completion finishes without waiting. When true it waits until released is
    // set, which keeps the page busy for as long as a test needs.
    bool hold = false;
    bool released = false;
};

// The record is shared, so a test can read the calls and set released while the completion is
// suspended. The coroutine reaches it through the lambda's capture, so the stored lambda must
// outlive a suspended call.
RegionScreen::Completion noting(std::shared_ptr<Handed> handed)
{
    return [handed](QString region, QString language) -> QCoro::Task<void> {
        handed->calls << region + u'/' + language;
        while (handed->hold && !handed->released) {
            QTimer tick;
            tick.setSingleShot(true);
            // Started before the co_await, because QCoro does not wait on an inactive timer. Each
            // pass gives the event loop 5 ms, in which the test can go on and set released.
            tick.start(5);
            co_await tick;
        }
    };
}

// Falls back to the English sentence when the table has no entry for it, so the same call serves
// English and the translated languages.
QString title(const QString &language)
{
    const QString english = QStringLiteral("Where are you?");
    return TestTables::table(language).value(english, english);
}

} // namespace

// The region screen and the first-run language question.
class RegionAndLanguage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each pick in turn (a country code, or "lang:" and a language for the drop-down), then the
    // language in force and its title on the page.
    void picksSwitchTheInterface_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("language");
        QTest::newRow("Germany") << u"en"_qs << QStringList{u"DE"_qs} << u"DE"_qs << u"de"_qs;
        // A language that came with a country does not count as picked by hand, so the second
        // country switches it again.
        QTest::newRow("Germany then France") << u"en"_qs << QStringList{u"DE"_qs, u"FR"_qs} << u"FR"_qs << u"fr"_qs;
        // After a pick in the drop-down, countries change only the region: Portuguese survives
        // both Germany and Mexico, although Mexico alone gives Spanish in the row below.
        QTest::newRow("the drop-down first")
            << u"en"_qs << QStringList{u"lang:pt"_qs, u"DE"_qs, u"MX"_qs} << u"MX"_qs << u"pt"_qs;
        // "OTHER" brings no language of its own, so the German of the start stays.
        QTest::newRow("somewhere else") << u"de"_qs << QStringList{u"OTHER"_qs} << u"OTHER"_qs << u"de"_qs;
        QTest::newRow("Mexico") << u"en"_qs << QStringList{u"MX"_qs} << u"MX"_qs << u"es"_qs;
        QTest::newRow("Brazil") << u"en"_qs << QStringList{u"BR"_qs} << u"BR"_qs << u"pt"_qs;
        // Starts in German, because with an English start the row would pass even if the pick
        // changed nothing.
        QTest::newRow("Canada") << u"de"_qs << QStringList{u"CA"_qs} << u"CA"_qs << u"en"_qs;
    }
    void picksSwitchTheInterface()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, picks);
        QFETCH(QString, region);
        QFETCH(QString, language);
        TestTables tables;
        HelpRig rig;
        rig.language(start);
        auto handed = std::make_shared<Handed>();
        auto *page = rig.pushed(new RegionScreen(u"GB"_qs, start, noting(handed)));
        QCOMPARE(page->titleLabel()->text(), title(start));
        for (const QString &pick : picks) {
            // The prefix has five characters, so mid(5) turns "lang:pt" into "pt".
            if (pick.startsWith(u"lang:"))
                awaitTask(page->pickLanguage(pick.mid(5)));
            else
                awaitTask(page->pickCountry(pick));
            rig.settle();
        }
        QCOMPARE(page->region(), region);
        QCOMPARE(page->language(), language);
        QCOMPARE(I18n::current(), language);
        QCOMPARE(page->titleLabel()->text(), title(language));
        // Checked on each card in both directions, so a card that stays selected after a later
        // pick fails too, such as Germany after France.
        for (CountryCard *card : page->cards())
            QCOMPARE(card->isSelected(), card->code() == region);
        // Picks are only a preview; nothing may reach the completion before Continue.
        QVERIFY(handed->calls.isEmpty());
    }

    // The whole choice with keys: the selected card first, a country, the drop-down, Continue.
    void chosenWithKeys()
    {
        TestTables tables;
        HelpRig rig;
        auto handed = std::make_shared<Handed>();
        // Holds the completion open so that the busy state after Continue lasts long enough to be
        // checked.
        handed->hold = true;
        auto *page = rig.pushed(new RegionScreen(u"IE"_qs, u"en"_qs, noting(handed)));
        CountryCard *ireland = page->card(u"IE"_qs);
        QTRY_VERIFY2(focusIn(u"country-IE"_qs), focusChain());
        QVERIFY(ireland->isSelected() && ireland->takesFirstFocus());
        QCOMPARE(ireland->fillColour(), N3::withOpacity(N3::accent(), 0.18));
        QCOMPARE(ireland->borderColour(), N3::accent());
        // Compared with an unselected card and not with a number, so the check does not depend on
        // the interface scale.
        QCOMPARE(ireland->borderWidth(), 2 * page->card(u"GB"_qs)->borderWidth());
        QCOMPARE(page->card(u"GB"_qs)->fillColour(), N3::surface());
        // These two moves rest on the order of the cards and the column count at the rig's default
        // size. Reordering the countries means changing the keys here.
        press(Qt::Key_Down); // France, below Ireland
        QVERIFY2(focusIn(u"country-FR"_qs), focusChain());
        press(Qt::Key_Left);
        QVERIFY2(focusIn(u"country-DE"_qs), focusChain());
        press(Qt::Key_Return);
        // The key press only starts the switch, so the test has to wait for the new language.
        QTRY_COMPARE(I18n::current(), u"de"_qs);
        QCOMPARE(page->region(), u"DE"_qs);
        QVERIFY(moveFocusTo(u"region-language"_qs, Qt::Key_Down));
        press(Qt::Key_Return);
        ChoiceDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = rig.nav->findChild<ChoiceDialog *>()));
        // The dialog opens on the language in force, German, which came with the country just
        // picked.
        QTRY_VERIFY2(focusIn(u"choice-de"_qs), focusChain());
        QVERIFY(moveFocusTo(u"choice-fr"_qs, Qt::Key_Down));
        press(Qt::Key_Space);
        QTRY_COMPARE(I18n::current(), u"fr"_qs);
        QVERIFY(page->languagePickedByHand());
        QTRY_VERIFY(page->languageButton()->text().startsWith(u"Français"));
        QVERIFY2(moveFocusTo(u"region-continue"_qs, Qt::Key_Down), focusChain());
        press(Qt::Key_Return);
        // The region comes from the card and the language from the drop-down, so Germany is handed
        // over with French.
        QTRY_COMPARE(handed->calls, QStringList{u"DE/fr"_qs});
        QVERIFY(page->busy());
        // With the button disabled, a second press cannot submit again while the first completion
        // is still running.
        QVERIFY(!page->continueButton()->isEnabled());
        handed->released = true;
        QTRY_VERIFY(!page->busy());
        QVERIFY(page->continueButton()->isEnabled());
        QCOMPARE(rig.top(), page); // the completion did not close it
        // Back closes it without the completion.
        press(Qt::Key_Escape);
        // Depth 1 is the rig's own first page; the region screen was the second.
        QTRY_COMPARE(rig.nav->depth(), 1);
        QCOMPARE(handed->calls.size(), 1);
    }

    // The rows place the steps without naming exact limits: four columns begin somewhere above 700
    // and at most at 760, three somewhere above 400 and at most at 480.
    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1280") << 1280 << 4;
        QTest::newRow("760") << 760 << 4;
        QTest::newRow("700") << 700 << 3;
        QTest::newRow("480") << 480 << 3;
        QTest::newRow("400") << 400 << 2;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        // Checks the rule by itself first, then that a page in a window of that width arrives at
        // the same count.
        QCOMPARE(RegionScreen::columnsFor(width), columns);
        HelpRig rig(QSizeF(width, 720));
        auto *page = rig.pushed(new RegionScreen(u"GB"_qs, u"en"_qs, noting(std::make_shared<Handed>())));
        rig.settle();
        QCOMPARE(page->columns(), columns);
        const QList<CountryCard *> cards = page->cards();
        // With four columns, cards 0 and 3 share a row and card 4 starts the next one at the left
        // edge of card 0. The page therefore needs more cards than columns.
        QCOMPARE(cards[columns - 1]->y(), cards[0]->y());
        QVERIFY(cards[columns]->y() > cards[0]->y());
        QCOMPARE(cards[columns]->x(), cards[0]->x());
    }

    // In Arabic both screens lay out right to left: the first card lies right of the second.
    void arabicRightToLeft()
    {
        TestTables tables;
        HelpRig rig;
        // Opened before the language changes and left underneath the region screen, so the test
        // sees an existing page turn round and not just a new one built in Arabic.
        auto *ask = qobject_cast<LanguageAskScreen *>(rig.push(new LanguageAskScreen(*rig.state)));
        QCOMPARE(ask->layoutDirection(), Qt::LeftToRight);
        rig.language(u"ar"_qs);
        QCOMPARE(ask->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(ask->titleLabel()->text(), u"اختر لغتك"_qs);
        auto *page = rig.pushed(new RegionScreen(u"GB"_qs, u"ar"_qs, noting(std::make_shared<Handed>())));
        rig.settle();
        QCOMPARE(page->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(page->titleLabel()->text(), title(u"ar"_qs));
        QVERIFY(page->cards()[0]->x() > page->cards()[1]->x());
        // Germany switches the interface to German, which must turn both pages back, including the
        // one that is covered.
        awaitTask(page->pickCountry(u"DE"_qs));
        rig.settle();
        QCOMPARE(page->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(ask->layoutDirection(), Qt::LeftToRight);
        QVERIFY(page->cards()[0]->x() < page->cards()[1]->x());
    }

    // Back from the region screen of the first run loads the language that was in force again:
    // the stored one, else the device's.
    void backInTheFirstRunRestoresTheLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("stored French") << u"fr"_qs;
        QTest::newRow("none stored") << QString();
    }
    void backInTheFirstRunRestoresTheLanguage()
    {
        QFETCH(QString, stored);
        TestTables tables;
        HelpRig rig;
        if (!stored.isEmpty()) {
            // Storing a language and putting it in force are separate steps here. Both are done,
            // so the language to return to is also the one in the settings.
            awaitTask(rig.state->settings().looks().setLanguage(stored));
            rig.language(stored);
        }
        const QString before = stored.isEmpty() ? I18n::deviceDefault() : stored;
        auto *ask = qobject_cast<LanguageAskScreen *>(rig.push(new LanguageAskScreen(*rig.state)));
        QTRY_VERIFY2(focusIn(u"keepLanguage"_qs), focusChain());
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QVERIFY2(focusIn(u"ask-choose"_qs), focusChain());
        press(Qt::Key_Return);
        RegionScreen *region = nullptr;
        QTRY_VERIFY((region = qobject_cast<RegionScreen *>(rig.top())));
        QCOMPARE(region->language(), before);
        // The test does not fix the device's region, so either starting card is accepted.
        QTRY_VERIFY(focusIn(u"country-OTHER"_qs) || focusIn(u"country-GB"_qs));
        awaitTask(region->pickCountry(u"DE"_qs));
        rig.settle();
        // The preview must really have reached German, on the covered page too; otherwise finding
        // the old language after Back would prove nothing.
        QCOMPARE(I18n::current(), u"de"_qs);
        QCOMPARE(ask->titleLabel()->text(), u"Wähle deine Sprache"_qs);
        press(Qt::Key_Escape);
        QTRY_COMPARE(rig.top(), ask);
        // The old language is loaded again around the closing of the page, so it may arrive a
        // little after the question is back on top.
        QTRY_COMPARE(I18n::current(), before);
        QCOMPARE(ask->titleLabel()->text(), TestTables::table(before).value(u"Choose your language"_qs, u"Choose your language"_qs));
        // Going back is no answer: the question counts as not asked, and the settings hold what
        // they held before, which is nothing at all in the row without a stored language.
        QVERIFY(!rig.state->firstRun().languageAsked());
        QCOMPARE(rig.state->settings().looks().language(), stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
    }

    // Continue in the first run: the answer written, region and language stored and in force, the
    // region screen closed and the state told.
    void continueInTheFirstRunStores()
    {
        TestTables tables;
        HelpRig rig;
        auto *ask = qobject_cast<LanguageAskScreen *>(rig.push(new LanguageAskScreen(*rig.state)));
        // Listens from before the choice starts. The single signal expected at the end means that
        // storing region and language and marking the question as asked tell the state once, not
        // once per step.
        QSignalSpy told(&rig.state->firstRun(), &FirstRun::firstRunChanged);
        // Started and not awaited, because it finishes only after the region screen has been
        // answered, and the lines below give that answer.
        auto choosing = startTask(ask->chooseAnother());
        RegionScreen *region = nullptr;
        QTRY_VERIFY((region = qobject_cast<RegionScreen *>(rig.top())));
        // Spain also brings Spanish, so this one pick supplies both values that are looked up in
        // the settings afterwards.
        awaitTask(region->pickCountry(u"ES"_qs));
        awaitTask(region->submit());
        QTRY_VERIFY(choosing->finished);
        QCOMPARE(rig.top(), ask);
        QVERIFY(rig.state->firstRun().languageAsked());
        QCOMPARE(rig.state->settings().looks().regionInfo().code, u"ES"_qs);
        QCOMPARE(rig.state->settings().looks().language(), std::optional<QString>(u"es"_qs));
        QCOMPARE(I18n::current(), u"es"_qs);
        QCOMPARE(told.size(), 1);
    }

    // "Use this device's language" works once, stores no language and tells the state.
    void deviceLanguageOnce()
    {
        HelpRig rig;
        auto *ask = qobject_cast<LanguageAskScreen *>(rig.push(new LanguageAskScreen(*rig.state)));
        // No region stored: the globe and the name of the region the settings fall back on.
        QCOMPARE(ask->deviceLine()->text(),
                 u"English · 🌍 "_qs + rig.state->settings().looks().regionInfo().name);
        QSignalSpy told(&rig.state->firstRun(), &FirstRun::firstRunChanged);
        QTRY_VERIFY2(focusIn(u"keepLanguage"_qs), focusChain());
        press(Qt::Key_Return);
        QTRY_COMPARE(told.size(), 1);
        QVERIFY(ask->deviceLanguageAccepted());
        QVERIFY(!ask->deviceButton()->isEnabled() && !ask->chooseButton()->isEnabled());
        QVERIFY(rig.state->firstRun().languageAsked());
        // The setting stays empty instead of receiving the device's language, so accepting it
        // remains distinct from choosing that language by name.
        QVERIFY(!rig.state->settings().looks().language());
        // Called directly, past the disabled buttons, to show that the methods themselves refuse a
        // second answer. Both must finish at once: no further signal, and still only the first
        // page and the question on the stack.
        awaitTask(ask->useDeviceLanguage());
        awaitTask(ask->chooseAnother());
        QCOMPARE(told.size(), 1);
        QCOMPARE(rig.nav->depth(), 2);
    }

    // The second line names the stored region with its flag.
    void deviceLineNamesTheStoredRegion()
    {
        HelpRig rig;
        // Stored before the question is built, so the line is right from the start and needs no
        // later update.
        awaitTask(rig.state->settings().looks().setRegion(u"DE"_qs));
        auto *ask = qobject_cast<LanguageAskScreen *>(rig.push(new LanguageAskScreen(*rig.state)));
        QCOMPARE(ask->deviceLine()->text(), u"English · 🇩🇪 Germany"_qs);
        // A code without a known region gets the globe in place of a flag.
        QCOMPARE(regionFlag(u"XX"_qs), u"🌍"_qs);
    }

    // The region a start guesses from the device's country code.
    void regionGuess_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("region");
        // DD is the withdrawn code of East Germany, which has to be brought up to date before the
        // region is looked up.
        QTest::newRow("DD") << u"DD"_qs << u"DE"_qs;
        QTest::newRow("lower case") << u"br"_qs << u"BR"_qs;
        QTest::newRow("no country") << QString() << u"OTHER"_qs;
        // Austria is a valid country but has no region of its own here, so it ends like a missing
        // country.
        QTest::newRow("outside the table") << u"AT"_qs << u"OTHER"_qs;
    }
    void regionGuess()
    {
        QFETCH(QString, country);
        QFETCH(QString, region);
        // The code is normalised first and then matched with a region. A code that yields nothing
        // becomes an empty string, for which the guess is "OTHER".
        QCOMPARE(Region::guess(currentCountryCode(country).value_or(QString())).code, region);
        // The C locale names no country, so the result must be empty and not some default country.
        QVERIFY(!deviceCountry(QLocale::c()));
    }
};
LURO_TEST(RegionAndLanguage)

#include "tst_region.moc"
