/*
 * Checks how the cabinet's telly, holographic panel and opened case choose what to show for a
 * title, and how they react to size, focus, taps and new metadata. Telly and panel are placed on a
 * bare page by PanelHost and fed through setItem; opened cases are pushed on the navigation stack
 * by showPage. Metadata, opened links and timers belong to the rig, so a test can save a record
 * while a widget is showing, read which titles were fetched or move time on by hand. Visibility
 * and focus checks need the scope shown and activated first, which both helpers do.
 */
#include "cabinet_panel_rig.h"

#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "platform/motion_preference.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/cabinet/cabinet_centre.h"
#include "ui/screens/cabinet/cabinet_disc.h"
#include "ui/screens/cabinet/cabinet_holo_panel.h"
#include "ui/screens/cabinet/cabinet_opened_case.h"
#include "ui/screens/cabinet/cabinet_panel_parts.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/screens/cabinet/cabinet_soundbar.h"
#include "ui/screens/cabinet/cabinet_telly.h"
#include "ui/screens/films/detail_widgets.h"

#include <QScrollArea>
#include <QUrlQuery>
#include <QVariantAnimation>

using namespace std::chrono_literals;

namespace {

// A page of the rig's stack holding one panel at a fixed size.
struct PanelHost
{
    QWidget *page = nullptr;
    // These nodes are handed to the widgets by the host and kept here, so a test can ask which
    // button a tab number currently stands for, or focus it, without searching the panel.
    CabinetFocusNode barNode;
    CabinetHoloPanel::Nodes actions;
    CabinetHoloPanel::Nodes tabs;

    // Builds the empty page and makes it the root of the stack. Showing and activating the scope
    // belongs here because isVisible and keyboard focus would otherwise fail for widgets that are
    // set up correctly.
    explicit PanelHost(CabinetPanelRig &rig)
    {
        page = new QWidget;
        FocusTile::markHost(page);
        rig.page->nav->setRoot(page);
        rig.page->scope->show();
        KitTest::activate(rig.page->scope.get());
    }
    // Returns a visible telly without an item; the caller sets one. The size is given before show,
    // so the first layout already has the height that decides which parts fit.
    CabinetTelly *telly(const CabinetSkin &skin, QSize size)
    {
        auto *t = new CabinetTelly(new CabinetSoundbar(skin, barNode), skin, page);
        t->resize(size);
        t->show();
        return t;
    }
    // The second colour is the glass colour mixed 30 % towards white, so a test that passes
    // another glass gets a matching light tone. The panel writes its buttons into this host's
    // actions and tabs, so use one panel per host.
    CabinetHoloPanel *panel(QSize size, QRgb glass = kCabinetHoloAccent)
    {
        auto *p = new CabinetHoloPanel(glass, CabinetPanelRules::mix(glass, 0xFFFFFFFF, 0.3), actions, tabs,
                                       new CabinetSoundbar(CabinetSkin::byId(QStringLiteral("carbon")), barNode), page);
        p->resize(size);
        p->show();
        return p;
    }
};

// Whatever is left out stays unset, which differs from a value of zero: the tests pass a rating of
// 0.0 on purpose to see how it is treated.
MediaItem title(const QString &id, const QString &name, MediaKind kind = MediaKind::movie, std::optional<QString> icon = std::nullopt,
                std::optional<double> rating = std::nullopt, std::optional<QString> plot = std::nullopt)
{
    return MediaItem({.id = id, .kind = kind, .name = name, .icon = std::move(icon), .rating = rating, .plot = std::move(plot)});
}

// Shows the page on top of the rig's stack.
void showPage(CabinetPanelRig &rig, QWidget *page)
{
    // The result of push is detached because no test waits for the page to close. The settle at
    // the end lets the first layout and focus happen before the caller looks at the page.
    detach(rig.page->nav->push(page), QStringLiteral("Test page"));
    rig.page->scope->show();
    KitTest::activate(rig.page->scope.get());
    CabinetPageRig::settle();
}

// True only if the widget and all its ancestors are visible. A null pointer counts as not shown,
// so a negated check also passes when the widget does not exist, and equally when its name is
// misspelt.
bool shown(const QWidget *w)
{
    return w && w->isVisible();
}

// Looks through all descendants by object name and returns null if none has both the name and the
// type T. Telly and panel use some of the same names, so pass the widget meant and not the whole
// page.
template<typename T = QWidget>
T *child(const QWidget *in, const char *name)
{
    return in->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

// Grouped by widget: telly, holographic panel, opened case. Each test that shows a widget builds
// its own rig, so records, list entries and timers do not carry over from one test to the next.
class TestCabinetPanels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // ---- Telly -------------------------------------------------------------------------------

    // The rest under the screen decides the soundbar, the overview's place and the cast row.
    void tellyRest_data()
    {
        // The rows sit on both sides of two limits: at 90 the overview is still on the screen and
        // at 91 it moves below, at 150 there is no cast row and at 151 there is. The soundbar is
        // missing at 40 and present at 90; its exact limit is not pinned.
        QTest::addColumn<int>("rest");
        QTest::addColumn<bool>("soundbar");
        QTest::addColumn<bool>("onScreen");
        QTest::addColumn<bool>("cast");
        QTest::newRow("40") << 40 << false << true << false;
        QTest::newRow("90") << 90 << true << true << false;
        QTest::newRow("91") << 91 << true << false << false;
        QTest::newRow("150") << 150 << true << false << false;
        QTest::newRow("151") << 151 << true << false << true;
    }
    void tellyRest()
    {
        QFETCH(int, rest);
        QFETCH(bool, soundbar);
        QFETCH(bool, onScreen);
        QFETCH(bool, cast);
        CabinetPanelRig rig;
        const MediaItem item = title(QStringLiteral("1"), QStringLiteral("Lighthouse (2019)"));
        rig.metadata->save(item, CabinetPanelRig::record(QStringLiteral("Lighthouse")));
        PanelHost host(rig);
        // 96 wide: a screen 54 high, whatever the rest.
        CabinetTelly *telly = host.telly(CabinetSkin::byId(QStringLiteral("walnut")), QSize(96, 54 + rest));
        telly->setItem(item);
        // The rest is the height left below a 16:9 screen: 96 × 9 / 16 = 54, so a telly 145 high
        // has a rest of 91.
        QCOMPARE(telly->rest(), double(rest));
        QCOMPARE(shown(telly->findChild<CabinetSoundbar *>()), soundbar);
        // A screen this small leaves the short overview no line; where it goes is what counts.
        QCOMPARE(telly->overviewOnScreen(), onScreen);
        // The overview has one place at a time. The details text below the screen appears exactly
        // when the overview is not on the screen, and the line limits checked next differ too: up
        // to 8 below, up to 4 on the screen.
        QCOMPARE(shown(child(telly, "cabinet-telly-details")), !onScreen);
        QCOMPARE(shown(child(telly, "cabinet-telly-cast")), cast);
        if (!onScreen)
            QVERIFY(child<CabinetText>(telly, "cabinet-telly-details")->maxLines() <= 8);
        else
            QVERIFY(child<CabinetText>(telly, "cabinet-telly-overview")->maxLines() <= 4);
    }

    void tellyShowsTheTitle()
    {
        CabinetPanelRig rig;
        PanelHost host(rig);
        const MediaItem series = title(QStringLiteral("7"), QStringLiteral("UK: Harbour Street"), MediaKind::series);
        // The record is adjusted to a series before it is saved: the kind, a runtime per episode
        // and the number of seasons. Its six cast members are more than the row shows, which makes
        // the cut to four visible.
        TmdbInfo info = CabinetPanelRig::record(QStringLiteral("Harbour Street"), 6);
        info.kind = MediaKind::series;
        info.runtimeMinutes = 45;
        info.seasonCount = 3;
        rig.metadata->save(series, info);
        CabinetTelly *telly = host.telly(CabinetSkin::byId(QStringLiteral("modern")), QSize(900, 900));
        telly->setItem(series);
        // A series' facts, in order, and four of the six cast members.
        QCOMPARE(telly->view().facts, (QStringList{QStringLiteral("2019"), QStringLiteral("★ 8.1"), QStringLiteral("45 min"),
                                                   QStringLiteral("3 seasons"), QStringLiteral("Drama"), QStringLiteral("Mystery")}));
        // The band depends on the kind of the item: BOX SET for this series, FILM for the film
        // further down.
        QCOMPARE(telly->view().band, QStringLiteral("BOX SET"));
        QCOMPARE(telly->findChildren<QWidget *>(QStringLiteral("cabinet-telly-cast-chip")).size(), 4);
        QVERIFY(shown(child(telly, "cabinet-telly-cast")));
        QCOMPARE(child<CabinetText>(telly, "cabinet-telly-title")->text(), QStringLiteral("Harbour Street"));

        // No metadata: the poster layout with the cleaned name, the year and the rating.
        const MediaItem film = title(QStringLiteral("8"), QStringLiteral("EN: Night Shift (2011) 4K"), MediaKind::movie, rig.cover(1), 6.44,
                                     QStringLiteral("  A shift that never ends.  "));
        // Without a record everything comes from the listing. From "EN: Night Shift (2011) 4K" the
        // prefix and the quality mark are dropped, the year becomes a fact of its own, 6.44 is
        // shown as 6.4 and the plot loses its outer spaces.
        telly->setItem(film);
        QCOMPARE(telly->view().title, QStringLiteral("Night Shift"));
        QCOMPARE(telly->view().facts, (QStringList{QStringLiteral("2011"), QStringLiteral("★ 6.4")}));
        QCOMPARE(telly->view().overview, QStringLiteral("A shift that never ends."));
        // With no backdrop to show, the view carries the item's icon as poster instead. The cast
        // row is hidden too, although the telly is tall enough for it.
        QVERIFY(!telly->view().backdrop);
        QCOMPARE(telly->view().poster, rig.cover(1));
        QCOMPARE(telly->view().band, QStringLiteral("FILM"));
        QVERIFY(!shown(child(telly, "cabinet-telly-cast")));

        // No item: the standby, no text.
        telly->setItem(std::nullopt);
        // Clearing the item must also hide the texts of the film before it. The pixel near the
        // corner then shows the plain dark standby colour.
        QVERIFY(!telly->view().item);
        QVERIFY(!shown(child(telly, "cabinet-telly-title")));
        const QImage shot = child(telly, "cabinet-telly-screen")->grab().toImage();
        QVERIFY(Screenshots::near(shot.pixelColor(20, 20), QColor::fromRgba(0xFF0B0C10), 8));
    }

    // The cyber skin's glow is faint and tight; the others' wide.
    void tellyGlow()
    {
        const BoxShadowSpec cyber = CabinetTelly::glow(CabinetSkin::byId(QStringLiteral("cyber")));
        // Alpha is the opacity times 255, rounded: 0.06 gives 15 and the 0.28 of walnut gives 71.
        QCOMPARE(cyber.color.alpha(), qRound(0.06 * 255));
        QCOMPARE(cyber.blur, 12.0);
        QCOMPARE(cyber.spread, 0.0);
        const CabinetSkin &walnut = CabinetSkin::byId(QStringLiteral("walnut"));
        const BoxShadowSpec wide = CabinetTelly::glow(walnut);
        QCOMPARE(wide.color.alpha(), qRound(0.28 * 255));
        QCOMPARE(wide.color.rgb(), QColor::fromRgba(walnut.glow).rgb());
        QCOMPARE(wide.blur, 40.0);
        QCOMPARE(wide.spread, 3.0);
    }

    // Only a title that stays for 400 ms is fetched whole; the same key again keeps the wait.
    void tellyWaitsForRest()
    {
        CabinetPanelRig rig;
        PanelHost host(rig);
        // The rig's timers stand still until advance is called, so the waits below are exact and
        // do not depend on the speed of the machine.
        CabinetTelly *telly = host.telly(CabinetSkin::byId(QStringLiteral("walnut")), QSize(600, 500));
        QList<MediaItem> items;
        for (int i = 0; i < 6; ++i)
            items << title(QString::number(i), QStringLiteral("Title %1").arg(i));
        for (const MediaItem &item : items) {
            telly->setItem(item);
            rig.page->timers.advance(150ms);
            CabinetPageRig::settle();
        }
        // Six titles at 150 ms each take 900 ms in all, far more than 400, yet none was fetched:
        // each new key starts the wait again.
        QVERIFY(rig.metadata->fulls.isEmpty());
        // The last title has already rested for 150 ms. 200 more make 350, still too short, and 60
        // after the repeated setItem make 410. Had the same key restarted the wait, only 60 ms
        // would have passed and nothing would be fetched.
        rig.page->timers.advance(200ms);
        telly->setItem(items.last()); // the same key: the wait goes on
        rig.page->timers.advance(60ms);
        CabinetPageRig::settle();
        QCOMPARE(rig.metadata->fulls, QStringList{items.last().key()});
    }

    // ---- Holographic panel -------------------------------------------------------------------

    void panelRules()
    {
        // Under an hour only minutes are written. From 60 on the hours are split off, and the
        // minutes stay even when they are 0: 125 is 2 × 60 + 5.
        QCOMPARE(CabinetPanelRules::runtime(45), QStringLiteral("45m"));
        QCOMPARE(CabinetPanelRules::runtime(59), QStringLiteral("59m"));
        QCOMPARE(CabinetPanelRules::runtime(60), QStringLiteral("1h 0m"));
        QCOMPARE(CabinetPanelRules::runtime(125), QStringLiteral("2h 5m"));
        // A name of one word comes back untouched, outer spaces included. With more words, split
        // at any run of spaces or tabs, the first is cut to its initial, the last is kept and
        // those between are dropped, so Tom Alder Vance becomes T. Vance.
        QCOMPARE(CabinetPanelRules::shortName(QStringLiteral("Mio")), QStringLiteral("Mio"));
        QCOMPARE(CabinetPanelRules::shortName(QStringLiteral(" Mio ")), QStringLiteral(" Mio "));
        QCOMPARE(CabinetPanelRules::shortName(QStringLiteral("Rhea Stone")), QStringLiteral("R. Stone"));
        QCOMPARE(CabinetPanelRules::shortName(QStringLiteral("  Tom  Alder\tVance ")), QStringLiteral("T. Vance"));
        QCOMPARE(CabinetPanelRules::star(7.26), QStringLiteral("★ 7.3"));
    }

    // The tabs follow the record: cast without trailer, trailer without cast, a new key resets.
    void panelTabs()
    {
        CabinetPanelRig rig;
        PanelHost host(rig);
        CabinetHoloPanel *panel = host.panel(QSize(520, 760));
        const MediaItem a = title(QStringLiteral("a"), QStringLiteral("Alpha"));
        const MediaItem b = title(QStringLiteral("b"), QStringLiteral("Beta"));
        // The second argument is the number of cast members and the third the trailer key. Alpha
        // has cast and no trailer; Beta has no cast and keeps the default trailer.
        rig.metadata->save(a, CabinetPanelRig::record(QStringLiteral("Alpha"), 5, std::nullopt));
        rig.metadata->save(b, CabinetPanelRig::record(QStringLiteral("Beta"), 0));
        panel->setItem(a);
        // Tabs have fixed numbers: 0 Details, 1 Cast, 2 Trailer. A missing one leaves a gap in the
        // list and the others are not renumbered, so host.tabs can be indexed by tab number.
        QCOMPARE(panel->view().tabs, (QList<int>{0, 1}));
        QVERIFY(panel->tabBarShown());
        QVERIFY(!shown(child(panel, "cabinet-holo-trailer")));
        QCOMPARE(host.tabs[1].widget(), child(panel, "cabinet-holo-tab-1"));
        QVERIFY(!host.tabs[2].present());
        // Focusing the Cast tab selects it.
        QVERIFY(host.tabs[1].focus());
        CabinetPageRig::settle();
        QCOMPARE(panel->shownTab(), 1);
        QVERIFY(shown(child(panel, "cabinet-holo-cast")));
        QVERIFY(!panel->findChildren<QWidget *>(QStringLiteral("cabinet-holo-person")).isEmpty());

        // A new key: back to Details; the Trailer tab keeps its number and node.
        panel->setItem(b);
        // A new key resets the chosen tab to Details. Without that, Beta would inherit the choice
        // of Cast, which it does not have.
        QCOMPARE(panel->tab(), 0);
        QCOMPARE(panel->view().tabs, (QList<int>{0, 2}));
        QCOMPARE(host.tabs[2].widget(), child(panel, "cabinet-holo-tab-2"));
        QVERIFY(!host.tabs[1].widget());
        QVERIFY(shown(child(panel, "cabinet-holo-trailer")));
        // A tap selects the Trailer tab, the second opens the trailer.
        panel->tapTab(2);
        QVERIFY(shown(child(panel, "cabinet-holo-trailer-card")));
        QVERIFY(rig.links->opened.isEmpty());
        panel->tapTab(2);
        QCOMPARE(rig.links->opened.size(), 1);

        // The same item gets a record without cast: Cast is no tab, Details shows.
        panel->setItem(a);
        panel->tapTab(1);
        QCOMPARE(panel->shownTab(), 1);
        // The record is replaced while Alpha is on show, with no further setItem: the panel has to
        // follow the metadata store by itself.
        rig.metadata->save(a, CabinetPanelRig::record(QStringLiteral("Alpha"), 0, std::nullopt));
        // tab is the user's choice and shownTab what can be displayed. The choice of Cast is kept
        // although the new record has none, and Details stands in for it.
        QCOMPARE(panel->tab(), 1);
        QCOMPARE(panel->shownTab(), 0);
        QVERIFY(!panel->tabBarShown()); // only Details left
        QVERIFY(shown(child(panel, "cabinet-telly-details")));

        // No metadata: Details alone, no Trailer button, the plain name.
        const MediaItem bare = title(QStringLiteral("c"), QStringLiteral("Gamma (2004)"), MediaKind::movie, std::nullopt, 0.0);
        panel->setItem(bare);
        QCOMPARE(panel->view().tabs, QList<int>{0});
        // The panel writes its title in capitals, and the year is cut from the name here as well.
        // With neither record nor plot, a fixed sentence takes the place of the overview.
        QCOMPARE(child<CabinetText>(panel, "cabinet-telly-title")->text(), QStringLiteral("GAMMA"));
        QCOMPARE(child<CabinetText>(panel, "cabinet-telly-details")->text(), QStringLiteral("No write-up for this one yet."));
        QVERIFY(!shown(child(panel, "cabinet-holo-trailer")));
    }

    // The tab bar needs more than C + 150u; the runtimes show on the card.
    void panelHeights()
    {
        CabinetPanelRig rig;
        PanelHost host(rig);
        const MediaItem a = title(QStringLiteral("a"), QStringLiteral("Alpha"));
        TmdbInfo info = CabinetPanelRig::record(QStringLiteral("Alpha"));
        info.runtimeMinutes = 60;
        rig.metadata->save(a, info);
        CabinetHoloPanel *panel = host.panel(QSize(520, 300));
        panel->setItem(a);
        // At 300 high the card takes 150, and 150 more are needed below it for the tab bar. The
        // sum must be exceeded: 300 is not enough and 301 is.
        QCOMPARE(panel->cardHeight(), 150.0);
        // Cast is chosen while there is no bar, so Details stays on show. The choice is remembered
        // all the same: one pixel more height brings the bar and Cast with it, without another
        // tap.
        panel->tapTab(1);
        QVERIFY(!panel->tabBarShown());
        QCOMPARE(panel->shownTab(), 0);
        panel->resize(520, 301);
        QVERIFY(panel->tabBarShown());
        QCOMPARE(panel->shownTab(), 1);
        QVERIFY(panel->view().facts.contains(QStringLiteral("1h 0m")));
        // On the card the facts begin with a genre in capitals, whereas the telly begins with the
        // year.
        QCOMPARE(panel->view().facts.first(), QStringLiteral("DRAMA"));
        panel->resize(520, 1000);
        QCOMPARE(panel->cardHeight(), 290.0);
        // The faces of the Details tab carry the short names.
        panel->tapTab(0);
        const QList<QWidget *> faces = panel->findChildren<QWidget *>(QStringLiteral("cabinet-holo-face"));
        QVERIFY(!faces.isEmpty());
        QCOMPARE(faces.first()->accessibleName(), QStringLiteral("R. Stone"));
        QVERIFY(faces.size() <= 6);
    }

    // A row under 290u: the Trailer button is an icon; My List follows the library at once.
    void panelActions()
    {
        CabinetPanelRig rig;
        PanelHost host(rig);
        const MediaItem a = title(QStringLiteral("a"), QStringLiteral("Alpha"));
        // The trailer key holds an ampersand, an equals sign and a space, the characters that
        // would damage an address put together without encoding.
        rig.metadata->save(a, CabinetPanelRig::record(QStringLiteral("Alpha"), 3, QStringLiteral("k&v=1 x")));
        CabinetHoloPanel *panel = host.panel(QSize(316, 700));
        panel->setItem(a);
        // The limit falls between 316 and 315 wide. The test makes the panel narrower while it
        // shows a title, so the switch must follow a resize and not just a new item.
        QVERIFY(panel->wideActions());
        panel->resize(315, 700);
        QVERIFY(!panel->wideActions());
        auto *trailer = child<FocusTile>(panel, "cabinet-holo-trailer");
        QVERIFY(trailer->width() <= 39);
        auto *list = child<FocusTile>(panel, "cabinet-holo-list");
        QCOMPARE(list->accessibleName(), QStringLiteral("My List"));
        // The list is changed in the library itself, behind the panel's back, and the label must
        // follow without setItem. Activating the tile then toggles the same entry off again, which
        // the library check confirms.
        rig.state().library().toggleMyList(a.key());
        QCOMPARE(list->accessibleName(), QStringLiteral("In My List"));
        list->activate();
        QCOMPARE(list->accessibleName(), QStringLiteral("My List"));
        QVERIFY(!rig.state().library().inMyList(a.key()));
        // The trailer's address keeps the key as the one value of v.
        trailer->activate();
        QCOMPARE(rig.links->opened.size(), 1);
        const QUrl url = rig.links->opened.first();
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("www.youtube.com"));
        QCOMPARE(url.path(), QStringLiteral("/watch"));
        const QUrlQuery query(url);
        // If the key went in unencoded, the ampersand would split the query into two items, v=k
        // and v=1 x, and the value read for v would be just k.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded), QStringLiteral("k&v=1 x"));
        QCOMPARE(CabinetPanelRules::trailerUrl(QStringLiteral("abc")).toString(), QStringLiteral("https://www.youtube.com/watch?v=abc"));
    }

    // Fast moves fetch nothing; the title that rests is fetched once, and its record arrives.
    void panelFetchesOnRest()
    {
        CabinetPanelRig rig;
        PanelHost host(rig);
        CabinetHoloPanel *panel = host.panel(QSize(520, 760));
        QList<MediaItem> items;
        for (int i = 0; i < 8; ++i)
            items << title(QString::number(i), QStringLiteral("Title %1").arg(i));
        // Prepares the answer to a full fetch for the last title only. It is not a saved record,
        // so the panel cannot show the name Rested before the fetch has happened.
        rig.metadata->fullRecords.insert(items.last().key(), CabinetPanelRig::record(QStringLiteral("Rested")));
        for (const MediaItem &item : items) {
            panel->setItem(item);
            rig.page->timers.advance(120ms);
            CabinetPageRig::settle();
        }
        QVERIFY(rig.metadata->fulls.isEmpty());
        // The last title has rested for 120 ms, and 300 more bring it to 420. One key in fulls
        // means the seven titles passed over were not fetched late either.
        rig.page->timers.advance(300ms);
        CabinetPageRig::settle();
        QCOMPARE(rig.metadata->fulls, QStringList{items.last().key()});
        QCOMPARE(panel->shownTitle(), QStringLiteral("Rested"));
        QCOMPARE(panel->view().tabs, (QList<int>{0, 1, 2}));
        // Clearing the item swaps the card for the standby plate and withdraws the action nodes,
        // so focus cannot go to a hidden button. The soundbar does not depend on an item and
        // stays.
        panel->setItem(std::nullopt);
        QVERIFY(shown(child(panel, "cabinet-holo-standby")));
        QVERIFY(!shown(child(panel, "cabinet-holo-card")));
        QVERIFY(!host.actions[0].present());
        QVERIFY(shown(panel->findChild<CabinetSoundbar *>()));
    }

    // ---- Opened case -------------------------------------------------------------------------

    void caseFacts()
    {
        CabinetPanelRig rig;
        PanelHost host(rig);
        const MediaItem film = title(QStringLiteral("f"), QStringLiteral("Paper Crown"), MediaKind::movie, std::nullopt, 7.26,
                                     QStringLiteral("The plot of the crown."));
        // The null pointer stands for no metadata. The name holds no year, so the rating is the
        // one fact left, and the write-up comes from the item's plot.
        CabinetCaseView v = CabinetCaseView::of(film, nullptr, std::nullopt);
        QCOMPARE(v.facts, QStringList{QStringLiteral("★ 7.3")});
        QCOMPARE(v.writeUp, QStringLiteral("The plot of the crown."));
        QVERIFY(!v.trailerKey);
        const MediaItem zero = title(QStringLiteral("z"), QStringLiteral("Zero"), MediaKind::movie, std::nullopt, 0.0);
        // A rating of 0.0 means not rated: it yields no fact, not a star with zero. With no plot
        // either, the write-up is empty.
        QVERIFY(CabinetCaseView::of(zero, nullptr, std::nullopt).facts.isEmpty());
        QCOMPARE(CabinetCaseView::of(zero, nullptr, std::nullopt).writeUp, QString());

        // A write-up of spaces falls back to the plot.
        TmdbInfo blank = CabinetPanelRig::record(QStringLiteral("Paper Crown"));
        blank.overview = QStringLiteral("   ");
        QCOMPARE(CabinetCaseView::of(film, &blank, std::nullopt).writeUp, QStringLiteral("The plot of the crown."));

        // A series with 3 seasons and a runtime of 45.
        const MediaItem series = title(QStringLiteral("s"), QStringLiteral("Westgate"), MediaKind::series);
        TmdbInfo info = CabinetPanelRig::record(QStringLiteral("Westgate"), 7);
        info.runtimeMinutes = 45;
        info.seasonCount = 3;
        rig.metadata->save(series, info);
        const CabinetSkin &walnut = CabinetSkin::byId(QStringLiteral("walnut"));
        auto *page = new CabinetOpenCase(series, walnut, false, QString());
        showPage(rig, page);
        rig.page->scope->show();
        CabinetPageRig::settle();
        QVERIFY(page->view().facts.contains(QStringLiteral("45 min")));
        QVERIFY(page->view().facts.contains(QStringLiteral("3 seasons")));
        // The first four facts are the year, the rating, the runtime and the seasons, so mid(4)
        // starts at the genres. Three genres are listed here, where the telly stops at two.
        QCOMPARE(page->view().facts.mid(4), (QStringList{QStringLiteral("Drama"), QStringLiteral("Mystery"), QStringLiteral("Crime")}));
        // Five separators mean six names, although the record has seven cast members.
        QCOMPARE(page->view().castLine.count(QStringLiteral(", ")), 5);
        QCOMPARE(child<CabinetText>(page, "cabinet-open-facts")->text(), page->view().facts.join(QStringLiteral("  ·  ")));
        auto buttons = page->findChildren<DetailButton *>();
        QStringList labels;
        // Buttons that do not apply may exist but be hidden, so only visible ones are collected.
        // isVisibleTo asks whether a button would show if the page did, and so does not depend on
        // the window. The expected list also fixes the order.
        for (DetailButton *b : buttons) {
            if (b->isVisibleTo(page))
                labels << b->label();
        }
        QCOMPARE(labels, (QStringList{QStringLiteral("Play"), QStringLiteral("Episodes"), QStringLiteral("Trailer"), QStringLiteral("My List"),
                                      QStringLiteral("Close")}));
        QVERIFY(child<DetailButton>(page, "cabinet-play")->hasFocus());
        CabinetPageRig::key(Qt::Key_Right);
        auto *next = qobject_cast<DetailButton *>(QApplication::focusWidget());
        QVERIFY(next);
        QCOMPARE(next->label(), QStringLiteral("Episodes"));
        CabinetPageRig::key(Qt::Key_Left);
        CabinetPageRig::key(Qt::Key_Left); // at the start, nothing moves
        QVERIFY(child<DetailButton>(page, "cabinet-play")->hasFocus());
        // The full details are asked for once, after the first frame.
        QTRY_COMPARE(rig.metadata->fulls, QStringList{series.key()});

        // My List twice: back to the plus.
        auto *list = child<DetailButton>(page, "cabinet-favourite");
        list->activate();
        QCOMPARE(list->label(), QStringLiteral("In My List"));
        QCOMPARE(list->icon(), QStringLiteral("check"));
        QTRY_VERIFY(!list->isPressed()); // the press flash of the first
        list->activate();
        QCOMPARE(list->label(), QStringLiteral("My List"));
        QCOMPARE(list->icon(), QStringLiteral("add"));
        // Back closes the page.
        CabinetPageRig::key(Qt::Key_Escape);
    }

    // 700 wide is wide, less is narrow; the lid runs once per wide build.
    void caseLayouts()
    {
        // The limit is tested on the exact width: 699.5 is not rounded up to 700.
        QVERIFY(CabinetOpenCase::wideAt(700));
        QVERIFY(!CabinetOpenCase::wideAt(699.5));
        CabinetPanelRig rig(QSize(1280, 720));
        // With this clock the lid moves only when advance is called, which lets the test look at
        // chosen moments of the 420 ms swing.
        ManualAnimationClock animations;
        MotionPreference motion(MotionPreference::Source::none);
        const MediaItem film = title(QStringLiteral("f"), QStringLiteral("Paper Crown"), MediaKind::movie, rig.cover(2));
        auto *page = new CabinetOpenCase(film, CabinetSkin::byId(QStringLiteral("modern")), false, QString());
        showPage(rig, page);
        rig.page->scope->resize(700, 600);
        rig.page->scope->show();
        KitTest::activate(rig.page->scope.get());
        CabinetPageRig::settle();
        QVERIFY(page->wide());
        // The page was first laid out at 1280 wide and then resized to 700. Both are wide, so the
        // resize must not start the lid a second time.
        QCOMPARE(page->lidRuns(), 1);
        QVERIFY(page->lid());
        QCOMPARE(page->lid()->duration(), 420);
        QVERIFY(page->disc()->spin());
        animations.advance(50ms); // early in the swing: a picture of it for a look
        (void)rig.page->scope->grab().save(Screenshots::dir() + QStringLiteral("/cabinet-open-lid-700x600.png"));
        // 50 + 160 = 210 ms is half of the 420. The value runs from 1 for closed to 0 for open, so
        // a linear swing would stand at 0.5 here and the ease-out is already below 0.2.
        animations.advance(160ms);
        const double half = page->lidValue();
        QVERIFY2(half > 0 && half < 0.2, qPrintable(QString::number(half))); // ease-out: mostly open by half time
        const int renders = page->leafRenders();
        // Brings the clock to 460 ms, past the end, where the value must be exactly 0. The render
        // count taken at half time may not have grown: drawing the leaf anew for each frame would
        // show here.
        animations.advance(250ms);
        QCOMPARE(page->lidValue(), 0.0);
        QCOMPARE(page->leafRenders(), renders); // the leaf is only turned
        // New metadata does not restart the lid; a narrow spell and a wide build again do.
        rig.metadata->save(film, CabinetPanelRig::record(QStringLiteral("Paper Crown")));
        QCOMPARE(page->lidRuns(), 1);
        // One pixel less turns the page into the narrow list. Its scroll area has the same object
        // name as the inside leaf of the wide layout, so a lookup has to give the type to tell
        // them apart.
        rig.page->scope->resize(699, 600);
        CabinetPageRig::settle();
        QVERIFY(!page->wide());
        QVERIFY(page->findChild<QScrollArea *>(QStringLiteral("cabinet-open-case")));
        // The arrows move along the buttons in the list too.
        child<DetailButton>(page, "cabinet-play")->setFocus();
        CabinetPageRig::key(Qt::Key_Right);
        auto *next = qobject_cast<DetailButton *>(QApplication::focusWidget());
        QVERIFY(next);
        // A film has no Episodes button, so Trailer follows Play directly. It is there because of
        // the record saved a few steps earlier.
        QCOMPARE(next->label(), QStringLiteral("Trailer"));
        rig.page->scope->resize(900, 600);
        CabinetPageRig::settle();
        QVERIFY(page->wide());
        QCOMPARE(page->lidRuns(), 2);

        // Calm: the leaf lies open from the start and the disc stands still.
        motion.set(true);
        auto *calm = new CabinetOpenCase(film, CabinetSkin::byId(QStringLiteral("modern")), false, QString());
        showPage(rig, calm);
        CabinetPageRig::settle();
        QVERIFY(!calm->lid());
        QCOMPARE(calm->lidValue(), 0.0);
        QCOMPARE(calm->lidRuns(), 0);
        QVERIFY(!calm->disc()->spin());
    }

    // The inside leaf keeps its painting under the disc and along the hinge: after a new wide
    // layout those pieces show the new leaf, as a page built afresh at that size does.
    void caseKeptPieces()
    {
        MotionPreference motion(MotionPreference::Source::none);
        motion.set(true);
        CabinetPanelRig rig(QSize(1280, 720));
        const MediaItem film = title(QStringLiteral("f"), QStringLiteral("Paper Crown"), MediaKind::movie, rig.cover(2));
        const CabinetSkin &skin = CabinetSkin::byId(QStringLiteral("walnut"));
        // Returns a picture of the inside leaf as it looks after partial repaints, or a null image
        // if the disc's cover does not arrive within 15 seconds. The leaf's position is mapped to
        // the page because the page is grabbed, with everything that overlaps the leaf.
        const auto inside = [](CabinetOpenCase *page) {
            QWidget *leaf = child(page, "cabinet-open-case");
            if (!QTest::qWaitFor([page] { return page->disc()->hasCover(); }, 15000))
                return QImage();
            // The settle finishes pending paints first, so the two repaints below, which run at
            // once and cover only their own areas, are the last to touch the pixels.
            CabinetPageRig::settle();
            // The disc's and the lid's own repaints, which paint the leaf from the kept pieces.
            page->disc()->repaint();
            child(page, "cabinet-open-front")->repaint(page->lidRect());
            return page->grab(QRect(leaf->mapTo(page, QPoint()), leaf->size())).toImage();
        };
        auto *moved = new CabinetOpenCase(film, skin, false, QString());
        showPage(rig, moved);
        // This first picture is needed even though its pixels are not compared: it makes the page
        // paint and fill its kept pieces at the old size. Without it, nothing stale could show up
        // later.
        const QImage before = inside(moved);
        QVERIFY(!before.isNull());
        // 705 wide is still above the limit of 700, so the page stays wide and only its measures
        // change. The size check further down makes sure that the leaf really did change.
        rig.page->scope->resize(705, 390);
        CabinetPageRig::settle();
        QVERIFY(moved->wide());
        const QImage after = inside(moved);
        QVERIFY(after.size() != before.size());

        // The reference: same film, skin and window size, but built after the resize, so it has no
        // pieces from an earlier layout.
        auto *fresh = new CabinetOpenCase(film, skin, false, QString());
        showPage(rig, fresh);
        const QImage expected = inside(fresh);
        QCOMPARE(after.size(), expected.size());
        // Where the pieces are: under the disc and under the front leaf (the buttons, whose focus
        // look may differ, left out).
        QWidget *leaf = child(fresh, "cabinet-open-case");
        QWidget *front = child(fresh, "cabinet-open-front");
        // Both areas must be in the leaf's coordinates, because the pictures begin at its corner.
        // The front leaf's box is shifted by the leaf's position and then cut to the leaf, which
        // also keeps the pixel reads inside the images.
        const QList<QRect> kept{fresh->disc()->geometry(), front->geometry().translated(-leaf->pos()) & leaf->rect()};
        const QRect buttons = child(fresh, "cabinet-play")->parentWidget()->geometry().adjusted(-12, -12, 12, 12);
        // Counts every pixel that differs, with no tolerance. A pixel lying in both areas counts
        // twice, which does no harm as the expected number is 0.
        int differing = 0;
        for (const QRect &box : kept) {
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x)
                    differing += !buttons.contains(x, y) && after.pixel(x, y) != expected.pixel(x, y);
            }
        }
        QCOMPARE(differing, 0);
    }

    // In right-to-left text the leaf swings about its left edge and the disc sits at the left.
    void caseHinge()
    {
        CabinetPanelRig rig(QSize(1280, 720));
        const MediaItem film = title(QStringLiteral("f"), QStringLiteral("Paper Crown"));
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            auto *page = new CabinetOpenCase(film, CabinetSkin::byId(QStringLiteral("walnut")), false, QString());
            // Set before the page is shown, so the first layout is already mirrored.
            page->setLayoutDirection(direction);
            showPage(rig, page);
            rig.page->scope->show();
            CabinetPageRig::settle();
            const bool rtl = direction == Qt::RightToLeft;
            auto *front = child(page, "cabinet-open-front");
            // The transform at value 1, the start of the swing; at 0 the leaf lies open. It is
            // checked by mapping points, so the test needs no running animation.
            const QTransform t = page->leafTransform(1);
            const QRectF leaf = page->leafBox();
            // The hinge stays; the free half of the leaf moves towards it.
            QCOMPARE(page->leafHinge().x(), rtl ? leaf.left() : leaf.right());
            // The hinge must map onto itself, within 0.01 for rounding. If it moved, the leaf
            // would slide off the case while turning.
            const QPointF hinge = t.map(page->leafHinge());
            QVERIFY(std::abs(hinge.x() - page->leafHinge().x()) < 0.01 && std::abs(hinge.y() - page->leafHinge().y()) < 0.01);
            const QPointF moved = t.map(leaf.center());
            QVERIFY2(rtl ? moved.x() < leaf.center().x() : moved.x() > leaf.center().x(), qPrintable(QString::number(moved.x())));
            // The front leaf stands at the start side, the disc at the end side of the inside leaf.
            const QPoint frontAt = front->mapTo(page, QPoint(front->width() / 2, 0));
            // The middles of both upper edges are mapped to the page before they are compared,
            // because the widgets' own positions may refer to different parents.
            const QPoint discAt = page->disc()->mapTo(page, QPoint(page->disc()->width() / 2, 0));
            QVERIFY(rtl ? frontAt.x() > page->width() / 2 : frontAt.x() < page->width() / 2);
            QVERIFY(rtl ? discAt.x() < frontAt.x() : discAt.x() > frontAt.x());
        }
    }

    void caseHolo()
    {
        CabinetPanelRig rig(QSize(1280, 720));
        const MediaItem film = title(QStringLiteral("f"), QStringLiteral("Paper Crown"));
        const CabinetHeldScenes held;
        // The first of three cases: holo mode with no scenes ready. The page then uses the
        // built-in city picture, the default accent, and a beam without a pad position.
        CabinetScenes::setReady({});
        auto *plain = new CabinetOpenCase(film, CabinetSkin::byId(QStringLiteral("space")), true, QString());
        showPage(rig, plain);
        rig.page->scope->show();
        CabinetPageRig::settle();
        QCOMPARE(plain->backdropAddress(), QStringLiteral("asset:cabinet/city-5k.webp"));
        QVERIFY(!plain->beam().pad);
        QCOMPARE(plain->accent(), kCabinetHoloAccent);

        CabinetScene scene;
        scene.key = QStringLiteral("dock");
        scene.name = QStringLiteral("Dock");
        scene.image = QStringLiteral("assets/cabinet/room-space.webp");
        scene.skin = QStringLiteral("space");
        scene.accent = 0xFFFF8A3D;
        scene.padX = 0.3;
        // The scene must be in the list before the page that asks for it by its key is built. From
        // then on picture, accent and pad come from the scene.
        CabinetScenes::setReady({scene});
        auto *room = new CabinetOpenCase(film, CabinetSkin::byId(QStringLiteral("space")), true, QStringLiteral("dock"));
        showPage(rig, room);
        CabinetPageRig::settle();
        QCOMPARE(room->backdropAddress(), scene.imageAddress());
        // Plate and pad are worked out from the page's real size, so the comparison comes after
        // showPage has settled the layout.
        QCOMPARE(room->backdropBox(), scene.plateOn(QSizeF(room->size())));
        QVERIFY(room->beam().pad);
        QCOMPARE(*room->beam().pad, scene.padOn(QSizeF(room->size())).centre);
        QCOMPARE(room->accent(), QRgb(0xFFFF8A3D));
        CabinetScenes::setReady({});

        // The third case has the same skin with holo switched off: the skin alone must not bring a
        // backdrop.
        auto *off = new CabinetOpenCase(film, CabinetSkin::byId(QStringLiteral("space")), false, QString());
        showPage(rig, off);
        CabinetPageRig::settle();
        QVERIFY(off->backdropAddress().isEmpty());
    }

    // The beam's light rises from the pad and fades out upwards.
    void beamPainter()
    {
        // The painter is tried without a pad. At x 200, the middle of the picture, the light is
        // stronger at y 250 than at y 60, and the lower left corner stays fully transparent, so
        // the beam does not fill the whole width at its foot.
        const OpenBeamPainter beam{0xFF3DF2FF, std::nullopt};
        const QImage image = painted(beam, QSizeF(400, 300));
        const QColor low = image.pixelColor(200, 250);
        const QColor high = image.pixelColor(200, 60);
        QVERIFY(low.alpha() > high.alpha());
        QCOMPARE(image.pixelColor(5, 290).alpha(), 0);
        // Equal values in a new painter need no repaint; a pad position where there was none does.
        QVERIFY(!beam.shouldRepaint(OpenBeamPainter{0xFF3DF2FF, std::nullopt}));
        QVERIFY(beam.shouldRepaint(OpenBeamPainter{0xFF3DF2FF, QPointF(1, 2)}));
    }
};

LURO_TEST(TestCabinetPanels)
#include "tst_cabinet_panels.moc"
