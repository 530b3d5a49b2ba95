/*
 * Drives the home, live and film view pickers through their real dialogs and checks both the rows
 * offered and the settings a choice writes. A test sets up the settings and sources, opens the
 * home, starts a picker task, clicks a row or presses Escape, then awaits the task and reads the
 * settings back. The helpers in the anonymous namespace carry out that round trip, while the tests
 * of the film options and view rules call the underlying functions without a dialog. The list of
 * ready cabinet scenes outlives a single test, so it is emptied after each one.
 */
#include "home_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/home/view_picker.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

CabinetScene room(const char *key, const char *name, const char *skin)
{
    CabinetScene scene;
    scene.key = QString::fromLatin1(key);
    scene.name = QString::fromLatin1(name);
    scene.skin = QString::fromLatin1(skin);
    return scene;
}

// A copy of what the dialog showed, kept as plain strings so it can be compared after the dialog
// has closed. An empty marked or focused means that no row had that state.
struct Dialog
{
    QStringList keys;
    QString marked;
    QString focused;
};

// Gives the event loop up to 20 rounds to bring the dialog up and returns null if it never
// appears. A dismissed dialog can still be a child of the scope for a while, so it is passed over
// rather than taken for the new one.
ChoiceDialog *openDialog(HomeRig &rig)
{
    for (int i = 0; i < 20; ++i) {
        if (auto *d = rig.live.scope->findChild<ChoiceDialog *>(QStringLiteral("choice-dialog")); d && !d->isDismissed())
            return d;
        rig.settle();
    }
    return nullptr;
}

Dialog read(ChoiceDialog *dialog)
{
    Dialog out;
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        // The row's key is its object name without the first seven characters. The rows come in
        // child order, so comparing the key list also checks the order in which they were added.
        const QString key = b->objectName().mid(7);
        out.keys << key;
        if (b->property("selected").toBool())
            out.marked = key;
        if (b->hasFocus())
            out.focused = key;
    }
    return out;
}

// Opens a picker, reads its dialog, chooses the key (none: Back) and hands back the answer.
template<typename Pick>
std::optional<QString> choose(HomeRig &rig, Pick pick, const std::optional<QString> &key, Dialog *seen = nullptr)
{
    // The picker has to start running at this call, since its dialog is looked for before the task
    // is awaited. The task stays in this local while the dialog is used and is moved out only at
    // the end.
    auto picking = pick(rig.home);
    ChoiceDialog *dialog = openDialog(rig);
    // The QtTest check macros return without a value, so they do not fit a function with a result.
    // Failures come back as texts such as "no dialog", which match no expected key and show up in
    // the caller's comparison.
    if (!dialog)
        return QStringLiteral("no dialog");
    // The snapshot has to be taken before the click, which ends the dialog.
    if (seen)
        *seen = read(dialog);
    if (key) {
        QPushButton *row = dialog->row(*key);
        if (!row)
            return QStringLiteral("no row");
        row->click();
    } else {
        // Escape goes to whichever widget has the focus, so this path relies on the open dialog
        // having taken it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    Awaited<std::optional<QString>> answer = awaitTask(std::move(picking));
    rig.settle();
    // There are two layers here: ok() tells whether the task finished properly, and the value
    // inside is itself optional. Back therefore gives an empty optional, which stays distinct from
    // "failed".
    return answer.ok() ? *answer.value : QStringLiteral("failed");
}

// These wrappers give the pickers one shape, a widget in and a task out, so that choose() can take
// any of them; the film one also fixes the media kind.
auto home = [](QWidget *w) { return pickHomeView(w); };
auto liveTv = [](QWidget *w) { return pickLiveView(w); };
auto films = [](QWidget *w) { return pickVodView(w, MediaKind::movie); };

} // namespace

// The view pickers: what each offers and marks, and what a choice writes.
class ViewPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after each test function and each data row, so scenes made ready by one row
    // cannot add hologram rows to the next.
    void cleanup() { CabinetScenes::setReady({}); }

    void homePicker_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("marked");
        QTest::newRow("nothing stored: pathway") << "" << "pathway";
        QTest::newRow("grid") << "grid" << "grid";
        QTest::newRow("unknown: no row marked") << "tiles?" << "";
    }
    void homePicker()
    {
        QFETCH(QString, stored);
        QFETCH(QString, marked);
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        // An empty value skips the write, so that row tests the default layout rather than a
        // stored empty text.
        if (!stored.isEmpty())
            QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout(stored)));
        rig.open();
        // The spy is made after the home has opened, so it counts only the notices that come from
        // the choice itself.
        QSignalSpy notified(&rig.state(), &AppState::changed);
        Dialog seen;
        QCOMPARE(choose(rig, home, QStringLiteral("split"), &seen), std::optional<QString>(QStringLiteral("split")));
        QCOMPARE(seen.keys, QStringList({"grid", "hero", "classic", "split", "basic", "pathway"}));
        QCOMPARE(seen.marked, marked);
        // With an unknown stored layout no row is marked, and the test leaves open where the focus
        // lands.
        if (!marked.isEmpty())
            QCOMPARE(seen.focused, marked);
        QCOMPARE(rig.state().settings().browse().dashboardLayout(), QStringLiteral("split"));
        QVERIFY(notified.count() >= 1);
        // The choice must also reach the open home, not just the settings: its surface is now the
        // split one.
        QCOMPARE(rig.home->surface()->objectName(), QStringLiteral("cascade-home-split"));
        // Back writes nothing.
        QCOMPARE(choose(rig, home, std::nullopt), std::optional<QString>());
        QCOMPARE(rig.state().settings().browse().dashboardLayout(), QStringLiteral("split"));
    }

    void livePicker_data()
    {
        QTest::addColumn<bool>("cascade");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("columns");
        QTest::addColumn<QString>("marked");
        // The cascade flag wins over the saved view: "big" is stored, yet "cascade" is the marked
        // row.
        QTest::newRow("Zodovad") << true << "big" << "grid" << 1280 << false << "cascade";
        QTest::newRow("a saved look") << false << "cards" << "grid" << 1280 << false << "cards";
        QTest::newRow("Columns in the basic home") << false << "columns" << "basic" << 1280 << true << "columns";
        // A saved view that is not offered falls back to "list" for the mark. The row below gets
        // the same result from the basic layout at a width of 699.
        QTest::newRow("Columns not offered: Now and Next") << false << "columns" << "grid" << 1280 << false << "list";
        QTest::newRow("basic but narrow") << false << "columns" << "basic" << 699 << false << "list";
    }
    void livePicker()
    {
        QFETCH(bool, cascade);
        QFETCH(QString, saved);
        QFETCH(QString, layout);
        QFETCH(int, width);
        QFETCH(bool, columns);
        QFETCH(QString, marked);
        HomeRig rig(QSizeF(width, 720));
        rig.live.activate(sampleGroups(), sampleChannels());
        BrowsePreferences &browse = rig.state().settings().browse();
        QVERIFY(rig.ok(browse.setLiveCascade(cascade)) && rig.ok(browse.setLiveView(saved)) && rig.ok(browse.setDashboardLayout(layout)));
        rig.open();
        Dialog seen;
        QCOMPARE(choose(rig, liveTv, QStringLiteral("cascade"), &seen), std::optional<QString>(QStringLiteral("cascade")));
        // The expected list is built in the dialog's order, so "columns" has to go in before
        // "guide" and not at the end.
        QStringList keys{"cascade", "big", "list", "cards", "showcase"};
        if (columns)
            keys << "columns";
        keys << "guide";
        QCOMPARE(seen.keys, keys);
        QCOMPARE(seen.marked, marked);
        // Zodovad sets only "liveCascade"; any other view sets it off and stores the view.
        QVERIFY(browse.liveCascade());
        // The saved view survives the switch to cascade, so "big" or "cards" is still there once
        // the flag goes off.
        QCOMPARE(browse.liveView(), saved);
        QCOMPARE(choose(rig, liveTv, QStringLiteral("guide")), std::optional<QString>(QStringLiteral("guide")));
        QVERIFY(!browse.liveCascade());
        QCOMPARE(browse.liveView(), QStringLiteral("guide"));
    }

    // "See examples" comes first while nothing is added; it starts them and asks again without it.
    void seeExamples()
    {
        HomeRig rig;
        // An empty activation gives the state in which nothing has been added, which the examples
        // row depends on.
        QVERIFY(awaitTask(rig.state().sources().activateEmpty()).ok());
        rig.open();
        QVERIFY(rig.state().catalogues().nothingAddedYet());
        // One task spans both dialogs, so it is awaited only after the second choice. That is why
        // choose(), which handles a single dialog, is not used here.
        auto picking = pickLiveView(rig.home);
        ChoiceDialog *first = openDialog(rig);
        QVERIFY(first);
        QCOMPARE(read(first).keys.first(), QStringLiteral("examples:on"));
        first->row(QStringLiteral("examples:on"))->click();
        ChoiceDialog *again = nullptr;
        // Starting the examples may take longer than one search, so the search itself is repeated
        // up to 50 times. The first dialog is not found again once it is dismissed.
        for (int i = 0; i < 50 && !(again = openDialog(rig)); ++i)
            rig.settle();
        QVERIFY(again);
        QVERIFY(!rig.state().catalogues().nothingAddedYet());
        QVERIFY(!read(again).keys.contains(QStringLiteral("examples:on")));
        again->row(QStringLiteral("big"))->click();
        Awaited<std::optional<QString>> answer = awaitTask(std::move(picking));
        QVERIFY(answer.ok());
        // The caller gets only the final view; "examples:on" is never handed back as an answer.
        QCOMPARE(*answer.value, std::optional<QString>(QStringLiteral("big")));
        QCOMPARE(rig.state().settings().browse().liveView(), QStringLiteral("big"));
    }

    void vodOptions()
    {
        QStringList keys;
        // The first flag adds the examples row at the top and the second adds the cabinet rows, as
        // the calls below show.
        for (const ChoiceOption &o : vodViewOptions(false, true))
            keys << o.key;
        QCOMPARE(keys, QStringList({"style:shelves", "style:shelves:modern", "style:shelves:cyber", "style:flip",
                                    "style:holo", "view:cascade", "look:cards", "look:shelf", "look:max", "view:grid",
                                    "view:list", "view:shelves"}));
        // Two ready scenes replace the single "style:holo" row with one row for each room. The
        // second has an empty name, to check that its label falls back to the key.
        CabinetScenes::setReady({room("loft", "Loft", "walnut"), room("neon", "", "cyber")});
        const QList<ChoiceOption> rooms = vodViewOptions(true, true);
        QCOMPARE(rooms[0].key, QStringLiteral("examples:on"));
        // Index 5 follows from the order: the examples row is 0, the three shelves rows and flip
        // are 1 to 4, then the rooms start.
        QCOMPARE(rooms[5].key, QStringLiteral("style:holo:loft"));
        QCOMPARE(rooms[5].label, QStringLiteral("Hologram: Loft"));
        QCOMPARE(rooms[6].label, QStringLiteral("Hologram: neon"));
        QVERIFY(std::none_of(rooms.begin(), rooms.end(), [](const ChoiceOption &o) { return o.key == "style:holo"; }));
        // No cabinet rows in Kids mode.
        QCOMPARE(vodViewOptions(false, false).first().key, QStringLiteral("view:cascade"));
        // Of the twelve rows listed first, the five "style:" ones drop out, which leaves seven.
        QCOMPARE(vodViewOptions(false, false).size(), 7);
    }

    // A film view choice → the settings written → the view in force and the marked row.
    void vodChoices_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("view");   // vodViewOf afterwards
        QTest::addColumn<QString>("marked"); // the option marked afterwards
        QTest::addColumn<QString>("written"); // presentation, browse view, style, skin, room
        QTest::newRow("look") << "look:shelf" << "cascade" << "look:shelf" << "shelf cascade shelves carbon -";
        QTest::newRow("view after a look resets it") << "view:grid" << "grid" << "view:grid" << "standard grid shelves carbon -";
        // Choosing the plain shelves row writes the walnut skin over the carbon one set
        // beforehand, and the presentation goes from "max" back to "standard".
        QTest::newRow("Cabinet: walnut again") << "style:shelves" << "cabinet" << "style:shelves"
                                               << "standard cabinet shelves walnut -";
        QTest::newRow("Cabinet · Cyberpunk") << "style:shelves:cyber" << "cabinet" << "style:shelves:cyber"
                                              << "standard cabinet shelves cyber -";
        QTest::newRow("Flip through keeps the skin") << "style:flip" << "cabinet" << "style:flip"
                                                      << "standard cabinet flip carbon -";
        // The room is stored but the skin is not taken from it: the neon scene has the cyber skin,
        // and carbon stays.
        QTest::newRow("a hologram room") << "style:holo:neon" << "cabinet" << "style:holo:neon"
                                         << "standard cabinet holo carbon neon";
    }
    void vodChoices()
    {
        QFETCH(QString, key);
        QFETCH(QString, view);
        QFETCH(QString, marked);
        QFETCH(QString, written);
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        CabinetScenes::setReady({room("loft", "Loft", "walnut"), room("neon", "Neon", "cyber")});
        BrowsePreferences &browse = rig.state().settings().browse();
        // Both starting values differ from what the choices write, so a reset to "standard" or a
        // kept "carbon" can be told apart from a default.
        QVERIFY(rig.ok(browse.setCascadePresentation("movie", "max")) && rig.ok(browse.setCabinetSkin("carbon")));
        rig.open();
        Dialog seen;
        QCOMPARE(choose(rig, films, key, &seen), std::optional<QString>(key));
        // Setting the presentation alone is enough to put films in the cascade view, since the
        // default would mark a cabinet row.
        QCOMPARE(seen.marked, QStringLiteral("look:max"));
        // The dash stands in for an empty room, so the joined text still ends in a visible fifth
        // field.
        const QString room = browse.cabinetRoom().isEmpty() ? QStringLiteral("-") : browse.cabinetRoom();
        QCOMPARE(QStringList({browse.cascadePresentation("movie"), browse.movieBrowseView(), browse.cabinetStyle(),
                              browse.cabinetSkin(), room})
                     .join(' '),
                 written);
        QCOMPARE(vodViewOf(rig.state().settings(), MediaKind::movie), view);
        QCOMPARE(vodChoice(rig.state().settings(), MediaKind::movie), marked);
        QCOMPARE(browse.seriesBrowseView(), QStringLiteral("cabinet")); // the other kind untouched
    }

    void vodViewRules()
    {
        HomeRig rig;
        SettingsStore &settings = rig.state().settings();
        QCOMPARE(vodViewOf(settings, MediaKind::movie), QStringLiteral("cabinet"));
        QCOMPARE(vodChoice(settings, MediaKind::movie), QStringLiteral("style:shelves"));
        QVERIFY(rig.ok(settings.browse().setCabinetStyle("holo")));
        QCOMPARE(vodChoice(settings, MediaKind::movie), QStringLiteral("style:holo")); // fewer than two scenes
        CabinetScenes::setReady({room("loft", "Loft", "walnut"), room("neon", "Neon", "cyber")});
        QCOMPARE(vodChoice(settings, MediaKind::movie), QStringLiteral("style:holo:loft")); // the skin's first
        QVERIFY(rig.ok(settings.kids().setKidsMode(true)));
        // Kids mode overrides the cabinet view, and the marked row follows the view in force
        // rather than the cabinet style.
        QCOMPARE(vodViewOf(settings, MediaKind::movie), QStringLiteral("cascade"));
        QCOMPARE(vodChoice(settings, MediaKind::movie), QStringLiteral("view:cascade"));
        QVERIFY(rig.ok(settings.kids().setKidsMode(false)) && rig.ok(settings.browse().setSeriesBrowseView("carousel")));
        // A series view of "carousel" comes out as the cascade.
        QCOMPARE(vodViewOf(settings, MediaKind::series), QStringLiteral("cascade"));
    }

    // The View button and an open picker, drawn at both window sizes.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        HomeRig rig{QSizeF(window)};
        rig.live.activate(sampleGroups(), sampleChannels());
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        rig.open();
        // The header owns the button, so it is not deleted here. Its callback does nothing,
        // because the picker is opened directly below.
        auto *button = new ViewButton([] {}, false, rig.home->header());
        button->setGeometry(QRect(QPoint(0, 0), button->sizeHint()));
        button->show();
        auto picking = pickHomeView(rig.home);
        ChoiceDialog *dialog = openDialog(rig);
        QVERIFY(dialog);
        QTest::qWait(300);
        rig.settle();
        const QImage shot = rig.live.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/home-picker-%1.png").arg(QTest::currentDataTag())));
        const qreal dpr = shot.devicePixelRatio();
        // Widget positions are in logical pixels and the grabbed image is in device pixels, so
        // points are scaled: at a ratio of 2, x = 10 reads column 20.
        auto at = [&](QWidget *w, QPoint p) {
            const QPoint in = w->mapTo(rig.live.scope.get(), p);
            return shot.pixelColor(qRound(in.x() * dpr), qRound(in.y() * dpr));
        };
        // The marked row is tinted with the accent and has the focus ring; the others are not.
        QPushButton *marked = dialog->row(QStringLiteral("grid"));
        QPushButton *other = dialog->row(QStringLiteral("basic"));
        QVERIFY(marked->hasFocus());
        // The ring is the theme's focus-ring width, one pixel at the least: its outer edge.
        QVERIFY2(Screenshots::near(at(marked, QPoint(0, marked->height() / 2)), N3::accent(), 60),
                 qPrintable(at(marked, QPoint(0, marked->height() / 2)).name()));
        QVERIFY(!Screenshots::near(at(other, QPoint(0, other->height() / 2)), N3::accent(), 60));
        // The sample lies 8 pixels in from the right edge at mid height, inside the ring, so it
        // compares the row fills. The marked row has to be greener than the plain one.
        QVERIFY(at(marked, QPoint(marked->width() - 8, marked->height() / 2)).green()
                > at(other, QPoint(other->width() - 8, other->height() / 2)).green());
        // The picker is closed and its task awaited before the rig goes out of scope, so nothing
        // is left waiting on the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(awaitTask(std::move(picking)).ok());
        QCOMPARE(button->objectName(), QStringLiteral("view-button"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Choose view"));
        QVERIFY(button->sizeHint().width() >= 48 && button->sizeHint().height() == 40);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after the class
// for the Q_OBJECT code to be built.
LURO_TEST(ViewPickerTest)
#include "tst_view_picker.moc"
