/*
 * Checks how the settings page groups sections into areas, opens them and steps back out. The
 * first tests call the grouping functions directly; most of the others build a rig, open a page in
 * it and read the areas, cards and titles it shows. Back is followed along several paths: the
 * page's own button, the shell's services, the controller between them, and the keys. Tests that
 * change the state or the page settle the rig before checking, and use a retrying check where
 * focus or the page's deletion may come later.
 */
#include "settings_rig.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/sources.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/pending_page.h"
#include "ui/screens/root/program_shell_services.h"
#include "ui/screens/settings/settings_areas.h"
#include "ui/screens/settings/settings_search.h"
#include "ui/screens/shell/shell_services.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

// Qt Test runs the private slots as tests and feeds a slot from the one with the same name plus
// "_data". Rigs are local to a test, so no settings or open page carry over to the next.
class TstSettingsAreas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void areaOfSection_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("inArea");
        // The first three sections have another title inside their area: "Storage" is listed as
        // "Cache" under "Devices & storage". "About" keeps its title, and an unknown section
        // serves as its own area and title.
        QTest::newRow("renamed lock") << "Parental lock" << "Kids & parental controls" << "Grown-ups PIN";
        QTest::newRow("renamed storage") << "Storage" << "Devices & storage" << "Cache";
        QTest::newRow("renamed guides") << "Help & guides" << "Help, support & about" << "Guides";
        QTest::newRow("about") << "About" << "Help, support & about" << "About";
        QTest::newRow("unknown") << "Other" << "Other" << "Other";
    }
    void areaOfSection()
    {
        // QFETCH finds a column by the variable's name, so these names must match those in the
        // data slot.
        QFETCH(QString, section);
        QFETCH(QString, area);
        QFETCH(QString, inArea);
        QCOMPARE(settingsAreaFor(section), area);
        QCOMPARE(settingsTitleInArea(section), inArea);
    }

    // An area outside the table goes last with the settings icon; other items make "About".
    void grouping()
    {
        SettingsSection odd;
        odd.title = QStringLiteral("Extras");
        SettingsSection first;
        first.title = QStringLiteral("Quick set-up");
        QWidget text;
        // The input order is deliberately not the expected one: "Extras" goes in first and comes
        // out last, while "Quick set-up" goes in last and comes out first. The widget without a
        // section becomes the single "About" item of the help area.
        const QList<SettingsTab> tabs = TabbedSettings::group({{odd, nullptr}, {std::nullopt, &text}, {first, nullptr}});
        QCOMPARE(tabs.size(), 3);
        QCOMPARE(tabs[0].name, QStringLiteral("Quick set-up"));
        QCOMPARE(tabs[1].name, QStringLiteral("Help, support & about"));
        QCOMPARE(tabs[1].items.size(), 1);
        QCOMPARE(tabs[1].items[0].title, QStringLiteral("About"));
        // The made-up "About" section has no toggle, as there is no section entry behind it to
        // supply one.
        QVERIFY(!tabs[1].items[0].toggle);
        QCOMPARE(tabs[2].name, QStringLiteral("Extras"));
        QCOMPARE(tabs[2].icon, QStringLiteral("settings"));
        QVERIFY(settingsAreaDescription(QStringLiteral("Extras")).isEmpty());
    }

    // The sections each area holds: all of them, in Kids mode, and with the examples.
    void sectionsShown()
    {
        SettingsRig rig;
        // One page stays open through the whole test, so the later checks also prove that it
        // regroups itself when the state changes.
        rig.open();
        QCOMPARE(rig.areas().tabs().size(), 7);
        QCOMPARE(rig.sectionsOf(QStringLiteral("Accounts & profiles")),
                 (QStringList{QStringLiteral("Account"), QStringLiteral("Profiles")}));
        QCOMPARE(rig.sectionsOf(QStringLiteral("Help, support & about")),
                 (QStringList{QStringLiteral("Guides"), QStringLiteral("Feedback"), QStringLiteral("Privacy"),
                              QStringLiteral("Legal"), QStringLiteral("About")}));
        QCOMPARE(rig.sectionsOf(QStringLiteral("Devices & storage")),
                 (QStringList{QStringLiteral("Send to TV"), QStringLiteral("Library"), QStringLiteral("Recording"),
                              QStringLiteral("Cache")}));

        rig.setBool(QStringLiteral("kidsMode"), true);
        // Kids mode takes "Profiles" away and leaves "Account", so the area itself stays.
        QCOMPARE(rig.sectionsOf(QStringLiteral("Accounts & profiles")), QStringList{QStringLiteral("Account")});
        QCOMPARE(rig.sectionsOf(QStringLiteral("Watching & playback")),
                 (QStringList{QStringLiteral("Display"), QStringLiteral("Player"), QStringLiteral("Live TV"),
                              QStringLiteral("Artwork & info")}));
        // Kids mode is switched off again so that the next check shows the effect of the demo
        // alone.
        rig.setBool(QStringLiteral("kidsMode"), false);

        awaitTask(rig.state->sources().startDemo());
        // setBool settles by itself, but starting the demo does not, so the page is given its turn
        // here.
        rig.settle();
        // With the demo running "Send to TV" is gone, and the area goes from four sections to
        // three in the same order.
        QCOMPARE(rig.sectionsOf(QStringLiteral("Devices & storage")),
                 (QStringList{QStringLiteral("Library"), QStringLiteral("Recording"), QStringLiteral("Cache")}));
    }

    void overviewColumns_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("minHeight");
        QTest::addColumn<int>("maxHeight");
        // Narrower windows get fewer columns: 3 at 1280, 2 at 900 and 1 at 600. With one column
        // both limits are 92, so the card height must be exactly that.
        QTest::newRow("1280 wide") << QSizeF(1280, 720) << 3 << 92 << 132;
        QTest::newRow("900 wide") << QSizeF(900, 720) << 2 << 92 << 132;
        QTest::newRow("600 wide") << QSizeF(600, 720) << 1 << 92 << 92;
    }
    void overviewColumns()
    {
        QFETCH(QSizeF, window);
        QFETCH(int, columns);
        QFETCH(int, minHeight);
        QFETCH(int, maxHeight);
        SettingsRig rig(window);
        rig.open();
        QCOMPARE(rig.areas().columns(), columns);
        QVERIFY(rig.areas().cardHeight() >= minHeight && rig.areas().cardHeight() <= maxHeight);
        // These names go by position and not by area; the focus checks further down look for the
        // first one.
        QCOMPARE(rig.areas().areaCards().first()->objectName(), QStringLiteral("Settings first tab"));
        QCOMPARE(rig.areas().areaCards().last()->objectName(), QStringLiteral("Settings last tab"));
        QCOMPARE(rig.areas().areaCards().first()->accessibleName(),
                 QStringLiteral("Quick set-up. Let Luro choose the everyday settings for you"));
        // The find button may lose its text only below 520 wide. All three windows are wider, the
        // narrowest being 600, so the text must be there in each row.
        QCOMPARE(rig.areas().findButton()->property("text").toString().isEmpty(), window.width() < 520);
    }

    // Opened from a help article for a section that is not shown: the notice alone under the
    // section's title; the header's Back returns to the article.
    void targetSectionMissing()
    {
        SettingsRig rig;
        // Kids mode is what hides "Profiles", so it is set before the page opens. The rig allows
        // this without a page, since settling does not touch the screen.
        rig.setBool(QStringLiteral("kidsMode"), true);
        SettingsScreenArgs args;
        args.area = QStringLiteral("Accounts & profiles");
        args.section = QStringLiteral("Profiles");
        rig.open(args);
        QVERIFY(rig.areas().areaOpen());
        QCOMPARE(rig.areas().titleLabel()->text(), QStringLiteral("Profiles"));
        QCOMPARE(rig.areas().subtitleLabel()->text(), QStringLiteral("Accounts & profiles"));
        QVERIFY(rig.areas().showsTargetNotice());
        QVERIFY(rig.screen->findChild<QLabel *>(QStringLiteral("settings-target-notice"))->isVisible());
        // No card stands in for the missing section, not even "Account", which Kids mode leaves in
        // this area.
        QVERIFY(rig.areas().shownCards().isEmpty());
        QCOMPARE(rig.areas().backButton()->toolTip(), QStringLiteral("Back to guide"));
        // With a target the body's name is the area and the section joined by a colon.
        QCOMPARE(rig.areas().areaBody()->objectName(), QStringLiteral("Accounts & profiles:Profiles"));
        // Here Back leaves the page in one step and does not stop at the area or the overview. The
        // page may be deleted a little after the pop, hence the retry; depth 1 is the plain first
        // page alone.
        rig.areas().goBack();
        rig.settle();
        QTRY_VERIFY(!rig.screen);
        QCOMPARE(rig.nav->depth(), 1);
    }

    // Opened for a shown section: only that section; an unknown area: the overview.
    void targetOpens()
    {
        {
            SettingsRig rig;
            // The section is given by its title inside the area, "Cache", and not by its table
            // title, "Storage".
            rig.open({{}, nullptr, QStringLiteral("Devices & storage"), QStringLiteral("Cache")});
            QCOMPARE(rig.areas().shownCards().size(), 1);
            QCOMPARE(rig.areas().shownCards().first()->shownTitle(), QStringLiteral("Cache"));
        }
        {
            SettingsRig rig;
            // An area that matches nothing is not an error: the page opens as if no target had
            // been given.
            rig.open({{}, nullptr, QStringLiteral("Nowhere"), QString()});
            QVERIFY(!rig.areas().areaOpen());
        }
    }

    // The shell's Back through the program's services: the section, then the area, then the
    // shell's own step.
    void backFromShell()
    {
        // The rig is declared before the services, so it outlives them. The page is made by the
        // services and not by open, which is why the steps of open are repeated by hand below.
        SettingsRig rig;
        ProgramShellServices services;
        int home = 0;
        ShellPageOps ops;
        ops.goHome = [&home] { ++home; };
        auto *page = qobject_cast<SettingsScreen *>(services.makePage(DestPage::settings, ops));
        QVERIFY(page);
        detach(rig.nav->push(page), QStringLiteral("Settings page"));
        // areas() and openArea reach the page through this pointer, so it must be set before they
        // are used.
        rig.screen = page;
        rig.show();
        // False means that the page had nothing to step out of and the shell should take its own
        // step. The overview answers so both before and after the area is visited.
        QVERIFY(!services.settingsBack());
        QVERIFY(rig.openArea(QStringLiteral("Devices & storage")));
        // A hit names the section by its table title, "Storage", while the open section is
        // reported by its title in the area, "Cache".
        rig.areas().openHit({QStringLiteral("Storage"), QStringLiteral("Clear cache")});
        rig.settle();
        QCOMPARE(rig.areas().openSection(), std::optional<QString>(QStringLiteral("Cache")));
        // Each true stands for one level: the first call closes the section and keeps the area
        // open, the second closes the area.
        QVERIFY(services.settingsBack());
        QVERIFY(!rig.areas().openSection());
        QVERIFY(rig.areas().areaOpen());
        QVERIFY(services.settingsBack());
        QVERIFY(!rig.areas().areaOpen());
        QVERIFY(!services.settingsBack());
        // The overview's Back is the shell's first page.
        QVERIFY(rig.areas().backButton()->isVisibleTo(page));
        static_cast<QAbstractButton *>(rig.areas().backButton())->click();
        // A count of exactly 1 also proves that none of the settingsBack calls above went home by
        // themselves.
        QCOMPARE(home, 1);
        // A page that has gone takes its step with it.
        delete page;
        // The step points into the deleted page, so it must be gone by now; calling it would use
        // freed memory.
        QVERIFY(!services.settingsBack());
    }

    // The slot keeps the step of the page that registered last; an older page that goes does
    // not take it away.
    void backControllerOwnsItsSlot()
    {
        SettingsBackController controller;
        // The two steps answer differently so that the result tells which one ran: a false from a
        // filled slot comes from the second.
        const int first = controller.add([] { return true; });
        const int second = controller.add([] { return false; });
        // Removal goes by the number that add returned. The first number no longer holds the slot,
        // so removing it must leave the second step in place.
        controller.remove(first);
        QVERIFY(!controller.isEmpty());
        QVERIFY(!controller.handleBack());
        controller.remove(second);
        QVERIFY(controller.isEmpty());
        // An empty slot also answers false, so isEmpty is checked separately to tell the two cases
        // apart.
        QVERIFY(!controller.handleBack());
    }

    // Left for another shell page inside an area: back on the overview with the first card
    // focused. A page pushed on top and popped, or a dialog: the place stays.
    void returningToThePage()
    {
        SettingsRig rig;
        auto *pages = new QStackedWidget;
        auto *other = new QWidget;
        SettingsBackController controller;
        // The page sits in a stacked widget on the first page, as a shell would hold it, and is
        // not pushed. Switching the stack hides and shows it without deleting it.
        auto *page = new SettingsScreen({[] {}, &controller, {}, {}});
        pages->addWidget(page);
        pages->addWidget(other);
        rig.root->setLayout(new QVBoxLayout);
        rig.root->layout()->addWidget(pages);
        rig.screen = page;
        rig.show();
        page->refresh();
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        pages->setCurrentWidget(other);
        // Settling after each switch lets the page handle being hidden before it is shown again.
        rig.settle();
        pages->setCurrentWidget(page);
        rig.settle();
        QVERIFY(!rig.areas().areaOpen());
        // The selection must return to the first area as well; otherwise the overview would show
        // with the old card still chosen.
        QCOMPARE(rig.areas().selected(), 0);
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("Settings first tab")));

        // The first half ended on the overview, so an area is opened again to have a place that
        // can be kept.
        QVERIFY(rig.openArea(QStringLiteral("Devices & storage")));
        // This covers the page through the navigator while it stays current in its own stack,
        // which is what sets it apart from the switch above.
        detach(rig.nav->push(new PendingPage(QStringLiteral("Pushed"))), QStringLiteral("Pushed"));
        rig.settle();
        rig.nav->pop();
        rig.settle();
        QVERIFY(rig.areas().areaOpen());
        QCOMPARE(rig.areas().tabs()[rig.areas().selected()].name, QStringLiteral("Devices & storage"));
    }

    // With the remote's keys alone on a pushed page: into an area, down to its rows, Back out
    // of the area, Back off the page.
    void keys()
    {
        SettingsRig rig;
        // The program's full table is used, so the areas are the real ones, with sample rows for
        // "Player" and "Display".
        rig.open({}, everySampleSection());
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("Settings first tab")));
        // The second argument is the failure message, which gives the focus chain to show where
        // the keys went.
        QVERIFY2(KeysJourney::moveFocusTo(QStringLiteral("settings-area-Watching & playback"), Qt::Key_Down),
                 KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        QVERIFY(rig.areas().areaOpen());
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("Settings all areas")));
        KeysJourney::press(Qt::Key_Down);
        // Opening the area puts focus on the "all areas" control above the sections. One Down must
        // reach "Display", the first section of this area.
        QVERIFY2(KeysJourney::focusIn(QStringLiteral("settings-section-Display")), KeysJourney::focusChain());
        QVERIFY2(KeysJourney::moveFocusTo(QStringLiteral("settings-all-settings"), Qt::Key_Down), KeysJourney::focusChain());
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        // This is one of the advanced rows, so it must be visible after the "all settings" control
        // is pressed. A missing row would be a null pointer here.
        QCOMPARE(rig.row(QStringLiteral("Play videos with"))->isVisible(), true);
        // The first Escape closes the area and must leave the page alive; the second one takes the
        // page off the stack.
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        QVERIFY(!rig.areas().areaOpen());
        QVERIFY(rig.screen);
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        QTRY_VERIFY(!rig.screen);
    }
};

// The class is declared in a source file, so its moc output has to be included below, after the
// class, for its slots to be known to Qt.
LURO_TEST(TstSettingsAreas)
#include "tst_settings_areas.moc"
