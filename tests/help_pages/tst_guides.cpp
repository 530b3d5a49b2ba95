/*
 * Tests the help articles from their table to the screen: the content and its order, the links
 * into the settings, translated lines, keyboard travel, scrolling and the remote key dialog. The
 * tests build a HelpRig, push a page and find its parts by object name, so renaming a widget
 * breaks them. Where a TestTables object is used it comes before the rig, so that the German texts
 * are in force when the language is switched. Focus and page changes may arrive later than the key
 * press, so many checks poll instead of looking once.
 */
#include "help_rig.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "ui/screens/settings/guide_screens.h"
#include "ui/screens/settings/help_guides.h"
#include "ui/screens/settings/remote_guide.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace KeysJourney;

namespace {

// Reads the accessible name and not text(), which can hold markup such as the bold part of a key
// line.
QStringList shownTexts(const QWidget *page, const QString &name)
{
    QStringList texts;
    for (const QLabel *label : page->findChildren<QLabel *>(name))
        texts << label->accessibleName();
    return texts;
}

// Empty for a section without a link, which the tests use as the sign that no button was made.
QList<PageButton *> settingsButtons(const QWidget *page)
{
    return page->findChildren<PageButton *>(QStringLiteral("guide-open-settings"));
}

} // namespace

// The help articles: their table, their links into the settings and their pages.
class HelpGuides : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theArticlesInOrder()
    {
        const QStringList ids{u"start"_qs, u"remote"_qs, u"live"_qs, u"watching"_qs, u"record"_qs,
                              u"send_to_tv"_qs, u"update"_qs, u"accounts"_qs, u"household"_qs, u"kids"_qs,
                              u"accessibility"_qs, u"look"_qs, u"privacy"_qs, u"troubleshooting"_qs};
        QStringList found;
        // A set drops duplicates, so the size of 14 checked below proves that no two articles
        // share an icon.
        QSet<QString> icons;
        for (const Guide &guide : guides()) {
            found << guide.id;
            icons.insert(guide.icon.name);
            QVERIFY(!guide.title.isEmpty() && !guide.summary.isEmpty());
            for (const GuideSection &section : guide.sections)
                QVERIFY2(!section.lines.isEmpty() && section.lines.size() <= 11, qPrintable(section.title));
        }
        QCOMPARE(found, ids);
        QCOMPARE(icons.size(), 14);
        QCOMPARE(guideById(u"start"_qs)->icon.name, u"flag"_qs);
        QCOMPARE(guideById(u"remote"_qs)->icon.name, u"settings_remote"_qs);
        // The phone set-up has a card in the list of guides but is a screen of its own, not an
        // article in this table.
        QVERIFY(!guideById(u"phone-setup"_qs));
        QCOMPARE(guideById(u"watching"_qs)->sections.last().lines.size(), 11);
        // A link is looked up by article and section title together, and a miss in either one
        // gives an empty result.
        QVERIFY(!guideSetting(u"look"_qs, u"Nowhere"_qs));
        QVERIFY(!guideSetting(u"nowhere"_qs, u"Colours"_qs));
    }

    // Every link of the table, followed from its section page, opens the settings page at its
    // area with its section, which that area holds.
    void everyLinkOpensItsPlace()
    {
        HelpRig rig;
        // Counts the links followed. Without the total at the end, a table that lost links would
        // still pass, as sections without one are skipped.
        int links = 0;
        for (const Guide &guide : guides()) {
            for (int i = 0; i < guide.sections.size(); ++i) {
                // The section title is the lookup key, so retitling a section without changing its
                // link makes the link disappear.
                const std::optional<GuideSettingLink> link = guideSetting(guide.id, guide.sections[i].title);
                auto *page = rig.pushed(new GuideScreen(guide.id, i));
                const QList<PageButton *> buttons = settingsButtons(page);
                QCOMPARE(buttons.size(), link ? 1 : 0);
                if (!link) {
                    rig.nav->popToFirst();
                    continue;
                }
                ++links;
                buttons.first()->click();
                rig.settle();
                // The cast gives null when the click led to some other page, and the check below
                // then names the article and section.
                auto *settings = qobject_cast<SettingsScreen *>(rig.top());
                QVERIFY2(settings, qPrintable(guide.id + u' ' + guide.sections[i].title));
                // Points the rig at the settings page just opened before asking it for its areas.
                rig.screen = settings;
                rig.settle();
                TabbedSettings &areas = rig.areas();
                QVERIFY(areas.areaOpen());
                QCOMPARE(areas.tabs()[areas.selected()].name, link->area);
                // Checks the link's target against the sections the area really holds, so a
                // renamed settings section is caught here and not only by a user.
                QVERIFY2(rig.sectionsOf(link->area).contains(link->section), qPrintable(link->section));
                QCOMPARE(areas.openSection(), std::optional<QString>(link->section));
                QVERIFY(!areas.showsTargetNotice());
                rig.nav->popToFirst();
                rig.settle();
            }
        }
        QCOMPARE(links, 30);
    }

    // The buttons of "look" read the translated "Display"; a section without a link has none.
    void buttonsReadTheTranslatedSection()
    {
        // Must come before the rig: the tables have to be in place when German is loaded and must
        // still be there when the rig is taken down.
        TestTables tables;
        HelpRig rig;
        rig.language(u"de"_qs);
        const Guide look = *guideById(u"look"_qs);
        for (int i = 0; i < look.sections.size(); ++i) {
            auto *page = rig.pushed(new GuideScreen(look.id, i));
            const QList<PageButton *> buttons = settingsButtons(page);
            QCOMPARE(buttons.size(), 1);
            // Two translations meet here: "Display" becomes "Anzeige", which then fills the {0} of
            // "Einstellungen für {0} öffnen". An untranslated section name would leave "Display"
            // in the middle.
            QCOMPARE(buttons.first()->text(), u"Einstellungen für Anzeige öffnen"_qs);
            rig.nav->popToFirst();
        }
        // Sections are given by position, counted from 0, so inserting a section into one of these
        // articles shifts the cases.
        const struct
        {
            const char *guide;
            int section;
        } plain[] = {{"start", 0}, {"live", 2}, {"watching", 3}, {"accounts", 3}, {"accessibility", 3}};
        for (const auto &p : plain) {
            auto *page = rig.pushed(new GuideScreen(QString::fromLatin1(p.guide), p.section));
            QVERIFY2(settingsButtons(page).isEmpty(), p.guide);
            rig.nav->popToFirst();
        }
    }

    void pagesOfAnArticle_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("section"); // -1: none
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("cards");
        // An unknown id falls back to the "start" article instead of failing or showing an empty
        // page.
        QTest::newRow("unknown id") << u"no-such-guide"_qs << -1 << u"Getting started"_qs << 5;
        QTest::newRow("tasks") << u"update"_qs << -1 << u"Update Luro"_qs << 2;
        QTest::newRow("a section") << u"update"_qs << 1 << u"Your set-up stays"_qs << 2;
        // An index past the end still opens a section page: the title is that of a section, not
        // "Getting started" as on the article's task page.
        QTest::newRow("index outside") << u"start"_qs << 9 << u"What you need"_qs << 6;
        // Uses -5 because -1 is taken in this table to mean that no section is passed.
        QTest::newRow("negative index") << u"record"_qs << -5 << u"Record something now"_qs << 4;
    }
    void pagesOfAnArticle()
    {
        QFETCH(QString, id);
        QFETCH(int, section);
        QFETCH(QString, title);
        QFETCH(int, cards);
        HelpRig rig;
        // Only -1 turns into "no section". Other values, -5 and 9 among them, reach the screen as
        // they are, so it has to cope with them.
        auto *page = rig.pushed(new GuideScreen(id, section == -1 ? std::nullopt : std::optional<int>(section)));
        QCOMPARE(page->titleLabel()->text(), title);
        // Asks the page for its id and does not use the row's, since the unknown id has no article
        // to take a summary from.
        QCOMPARE(page->subtitleLabel()->text(), guideById(page->guideId())->summary);
        QCOMPARE(page->cards().size(), cards);
        QTRY_VERIFY(page->cards().first()->hasFocus());
    }

    // A numbered line is a circle with the number and the rest translated alone.
    void numberedLines()
    {
        TestTables tables;
        HelpRig rig;
        auto *english = rig.pushed(new GuideScreen(u"update"_qs, 0));
        // value(1) is the second step, or null when there are fewer, so a missing step fails the
        // next check and does not crash.
        QWidget *step = english->findChildren<QWidget *>(u"guide-step"_qs).value(1);
        QVERIFY(step);
        QCOMPARE(step->findChild<QWidget *>(u"guide-step-number"_qs)->accessibleName(), u"2"_qs);
        QCOMPARE(step->findChild<QLabel *>(u"guide-line"_qs)->accessibleName(), u"Choose Check for updates."_qs);
        rig.nav->popToFirst();
        rig.language(u"de"_qs);
        auto *german = rig.pushed(new GuideScreen(u"update"_qs, 0));
        // The German table holds this sentence without its number. Translating the line with the
        // number still on it would find no entry and stay English.
        QVERIFY(shownTexts(german, u"guide-line"_qs).contains(u"Wähle Nach Updates suchen."_qs));
        // A line that is no step stays whole.
        rig.nav->popToFirst();
        // The language is still German here, but the table has no entry for this line, and only
        // the number and shape of the lines matter.
        auto *plain = rig.pushed(new GuideScreen(u"update"_qs, 1));
        QVERIFY(plain->findChildren<QWidget *>(u"guide-step"_qs).isEmpty());
        QCOMPARE(shownTexts(plain, u"guide-line"_qs).size(), 1);
    }

    // "Help & guides" to an article, a section and back, with the arrows, OK and Back alone.
    void walkedWithKeys()
    {
        HelpRig rig;
        auto *list = rig.pushed(new GuidesScreen);
        QCOMPARE(list->titleLabel()->text(), u"Help & guides"_qs);
        QVERIFY(!list->subtitleLabel()->isVisible());
        // The 14 articles and the phone set-up card.
        QCOMPARE(list->cards().size(), 15);
        QTRY_VERIFY2(focusIn(u"guide-card-phone-setup"_qs), focusChain());
        press(Qt::Key_Return);
        QTRY_COMPARE(rig.top()->objectName(), u"PhoneSetupGuideScreen"_qs);
        press(Qt::Key_Escape);
        // Compares the page object itself: Back must uncover the same list, not build a new one,
        // and the focus must return to the card it left.
        QTRY_COMPARE(rig.top(), list);
        QTRY_VERIFY2(focusIn(u"guide-card-phone-setup"_qs), focusChain());
        QVERIFY(moveFocusTo(u"guide-card-update"_qs, Qt::Key_Down));
        press(Qt::Key_Return);
        auto *tasks = qobject_cast<GuideScreen *>(rig.top());
        // No section is set on the task page. That tells it apart from the section page, which is
        // the same class.
        QVERIFY(tasks && tasks->guideId() == u"update" && !tasks->section());
        QTRY_VERIFY2(focusIn(u"guide-task-0"_qs), focusChain());
        press(Qt::Key_Return);
        auto *section = qobject_cast<GuideScreen *>(rig.top());
        QVERIFY(section && section->section() == 0);
        QTRY_VERIFY2(focusIn(u"guide-section-0"_qs), focusChain());
        // Down reaches the settings button inside the card, then the card "Back to guide tasks".
        press(Qt::Key_Down);
        QVERIFY2(focusIn(u"guide-open-settings"_qs), focusChain());
        QVERIFY2(moveFocusTo(u"guide-back-to-tasks"_qs, Qt::Key_Down), focusChain());
        press(Qt::Key_Return);
        // The card must lead back to the existing task page. Pushing a fresh one would look the
        // same but need an extra Back later.
        QTRY_COMPARE(rig.top(), tasks);
        // One step down reaching task 1 shows that the focus had come back to task 0, the card
        // opened before.
        press(Qt::Key_Down);
        QTRY_VERIFY2(focusIn(u"guide-task-1"_qs), focusChain());
        press(Qt::Key_Return);
        QTRY_VERIFY(rig.top() != tasks);
        press(Qt::Key_Escape);
        QTRY_COMPARE(rig.top(), tasks);
        press(Qt::Key_Escape);
        QTRY_COMPARE(rig.top(), list);
        QCOMPARE(qobject_cast<GuidePageFrame *>(rig.top())->titleLabel()->text(), u"Help & guides"_qs);
        press(Qt::Key_Escape);
        // Three presses of Back have gone through section, tasks and list, so only the rig's first
        // page is left.
        QTRY_COMPARE(rig.nav->depth(), 1);
    }

    // With high contrast on the summaries are drawn 55 % of the way from the muted to the text colour.
    void summariesUnderHighContrast()
    {
        for (const bool high : {false, true}) {
            // A fresh rig for each pass, with the contrast set before the page is built and before
            // the expected colour is read from the same theme.
            HelpRig rig;
            rig.kit.theme().setHighContrast(high);
            auto *list = rig.pushed(new GuidesScreen);
            const QColor wanted = high ? N3::mix(N3::muted(), N3::text(), 0.55) : N3::muted();
            const QList<QLabel *> summaries = list->findChildren<QLabel *>(u"guide-summary"_qs);
            // One fewer than the cards, because the phone set-up card has no summary with this
            // name.
            QCOMPARE(summaries.size(), 14);
            QVERIFY2(summaries.first()->styleSheet().endsWith(u"color:"_qs + wanted.name() + u';'),
                     qPrintable(summaries.first()->styleSheet()));
        }
    }

    // A focused card far down the list is scrolled to 30 % from the top.
    void focusScrollsTheCardIntoView()
    {
        HelpRig rig;
        auto *list = rig.pushed(new GuidesScreen);
        // Waits for the page's own first focus. If that came after setFocus() below, it would take
        // the focus away again.
        QTRY_VERIFY(focusIn(u"guide-card-phone-setup"_qs));
        GuideCard *last = list->cards().last();
        last->setFocus();
        QScrollArea *scroll = list->scroll();
        // The card's top goes 30 % down the view, unless the content ends first. With a card at
        // 1500 and a view 600 high that is 1500 - 180 = 1320, but a scroll maximum of 1200 caps it
        // at 1200.
        const int expected = qMin(scroll->verticalScrollBar()->maximum(),
                                  last->mapTo(scroll->widget(), QPoint()).y() - qRound(scroll->viewport()->height() * 0.3));
        // An expected value of 0 would be met without any scrolling, so the test insists on a
        // position that needs it.
        QVERIFY(expected > 0);
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), expected);
    }

    // Key lines split at the first ": " of their translation; a translation without one is plain.
    void keyLines_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("bold");
        QTest::addColumn<QString>("rest");
        QTest::newRow("English") << u"en"_qs << u"Back: Go back one step."_qs << u"Back: "_qs << u"Go back one step."_qs;
        // An empty bold part stands for "no split": the English line has a colon but its
        // translation does not, so nothing is bold.
        QTest::newRow("no colon in the translation")
            << u"de"_qs << u"Back: Go back one step."_qs << QString() << u"Zurück – einen Schritt zurück."_qs;
        // The split follows the translation, not the English, where it would fall after "OK: ".
        // Here the first ": " comes after "Wiedergabe OK", and the second one stays in the rest.
        QTest::newRow("the translation's first colon")
            << u"de"_qs << u"OK: Show the controls, for pause, subtitles, sound and more."_qs
            << u"Während der Wiedergabe OK: "_qs << u"Steuerung: Pause und mehr."_qs;
    }
    void keyLines()
    {
        QFETCH(QString, language);
        QFETCH(QString, english);
        QFETCH(QString, bold);
        QFETCH(QString, rest);
        TestTables tables;
        HelpRig rig;
        rig.language(language);
        // Parent of the label, which is deleted with it. Being declared last, it goes before the
        // rig.
        QWidget host;
        QLabel *line = RemoteGuideDialog::keyLine(english, &host);
        // The accessible name has to be the full line without markup, whether or not it is split.
        QCOMPARE(line->accessibleName(), bold + rest);
        if (bold.isEmpty()) {
            QVERIFY(!line->text().contains(u"<b>"));
        } else {
            // The text is rich text, so both parts are compared in escaped form. Characters such
            // as "&" or "<" in a translation must not turn into markup.
            QVERIFY2(line->text().contains(u"<b>"_qs + bold.toHtmlEscaped() + u"</b>"_qs), qPrintable(line->text()));
            QVERIFY(line->text().contains(rest.toHtmlEscaped()));
        }
    }

    // The key guide: "Got it" has the focus and closes it; Back closes it too; the drawing is
    // hidden from screen readers.
    void theKeyGuide()
    {
        HelpRig rig(QSizeF(1280, 720), FormFactor::tv);
        rig.show();
        // Each key gets its own round with a newly opened dialog, as the first one closes it.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            // The task ends only when the dialog is closed, so it is started and left running
            // here. Awaiting it would block before a key could be pressed.
            auto shown = startTask(showRemoteGuide(rig.root));
            RemoteGuideDialog *dialog = nullptr;
            // The assignment inside the condition is intended: it is repeated on every poll until
            // the dialog exists, and leaves the pointer set for the checks below.
            QTRY_VERIFY((dialog = rig.nav->findChild<RemoteGuideDialog *>()));
            QTRY_VERIFY2(focusIn(u"remote-got-it"_qs), focusChain());
            QCOMPARE(dialog->findChildren<QLabel *>(u"remote-key-line"_qs).size(), 10);
            QStringList headings;
            for (const QLabel *h : dialog->findChildren<QLabel *>(u"remote-heading"_qs))
                headings << h->text();
            QCOMPARE(headings, (QStringList{u"EVERYWHERE"_qs, u"WHILE WATCHING"_qs}));
            auto *picture = dialog->findChild<RemotePicture *>();
            QVERIFY(picture);
            QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(picture);
            // A picture without a name could still be announced as an unnamed item, so the
            // invisible state is checked as well.
            QVERIFY(spoken && spoken->state().invisible && spoken->text(QAccessible::Name).isEmpty());
            press(key);
            QTRY_VERIFY(shown->finished);
            // The overlay must be gone before the next round, or the search there could find the
            // old dialog.
            QTRY_VERIFY(!rig.nav->hasOverlay());
        }
    }
};
LURO_TEST(HelpGuides)

#include "tst_guides.moc"
