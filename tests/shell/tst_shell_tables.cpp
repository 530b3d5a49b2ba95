/*
 * Checks the shell's navigation rules as plain functions: a _data slot supplies rows to the slot
 * of the same name, which calls a rule and compares its answer with the row. Slots without rows
 * check tables or geometry directly. The class has no fields, so the slots can run in any order.
 * The live desktop list from liveList serves the icon and rail tests, whose fixed indexes depend
 * on its order.
 */
#include "support/test_registry.h"

#include "ui/kit/widgets/camera_cutout.h"
#include "ui/kit/widgets/guide_time_offer.h"
#include "ui/kit/widgets/look_icon.h"
#include "ui/screens/shell/back_rules.h"
#include "ui/screens/shell/destinations.h"
#include "ui/screens/shell/rail_layout.h"
#include "ui/screens/shell/shell.h"

#include <QTest>

namespace {

QStringList labels(const QList<Destination> &dests)
{
    QStringList out;
    for (const Destination &d : dests)
        out << QString(d.label).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// barList yields positions in dests rather than entries. The text then goes through barLabel,
// since a bar may shorten it: "Live TV" reads "Live" on a phone.
QStringList barLabels(const QList<Destination> &dests, FormFactor form)
{
    QStringList out;
    for (int i : barList(dests, form))
        out << barLabel(dests[i].label, form);
    return out;
}

QList<Destination> liveList()
{
    return shellDestinations(FormFactor::desktop, QStringLiteral("live"), false, true);
}

} // namespace

// The pure rules of the shell: destination lists, bars, Back, the rail's size search and the
// camera step, the start entry, the glass icon table and the guide offer's wording.
class ShellTables : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The bar leaves Settings out in each row and has Remote only where the remote flag is set.
    // The rail treats that flag differently: the tablet row has it off and still lists Remote,
    // while the TV and desktop rows have it on and list none.
    void destinations_data()
    {
        // A cell must have the type of its column, or QTest stops with an assertion. String
        // literals are the exception, as they are stored as QString.
        QTest::addColumn<FormFactor>("form");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QStringList>("rail");
        QTest::addColumn<QStringList>("bar");
        const QStringList phone{"Home", "Live TV", "Movies", "Series", "Search", "Remote", "Settings"};
        QTest::newRow("tv live") << FormFactor::tv << "live" << true
                                 << QStringList{"Home", "Live TV", "Sport", "Search", "Movies & Shows", "Favourites", "Kids", "Settings"}
                                 << QStringList{"Home", "Live TV", "Sport", "Search", "Movies"};
        QTest::newRow("desktop film mode") << FormFactor::desktop << "vod" << true
                                           << QStringList{"Home", "Movies", "Series", "Search", "Live TV", "Settings"}
                                           << QStringList{"Home", "Movies", "Series", "Search", "Live TV"};
        QTest::newRow("phone, mode ignored") << FormFactor::phone << "vod" << true << phone
                                             << QStringList{"Home", "Live", "Movies", "Series", "Search", "Remote"};
        QTest::newRow("tablet without remote") << FormFactor::tablet << "live" << false << phone
                                               << QStringList{"Home", "Live", "Movies", "Series", "Search"};
    }
    void destinations()
    {
        QFETCH(FormFactor, form);
        QFETCH(QString, mode);
        QFETCH(bool, remote);
        QFETCH(QStringList, rail);
        QFETCH(QStringList, bar);
        const QList<Destination> dests = shellDestinations(form, mode, false, remote);
        QCOMPARE(labels(dests), rail);
        QCOMPARE(barLabels(dests, form), bar);
        // last() needs a list that is not empty. The comparison with rail above returns on a
        // mismatch, and no row expects an empty rail.
        QVERIFY(dests.last().pinned);
        for (const Destination &d : dests)
            QVERIFY(d.hasPage() != d.hasAction());
        // With the third argument true the list is empty, whatever the form, mode and remote flag
        // of the row.
        QVERIFY(shellDestinations(form, mode, true, remote).isEmpty());
    }

    // The looks are checked by position, so a change in the order of entries can fail here too.
    // Selection shows in two ways: Favourites swaps star_outline for star and keeps its style,
    // while Live TV goes from outlined to rounded.
    void destinationLooks()
    {
        const QList<Destination> live = liveList();
        QCOMPARE(live[0].icon.name, QStringLiteral("dashboard"));
        QCOMPARE(live[3].icon, (Glyph{"search", GlyphStyle::rounded}));
        QVERIFY(live[4].standOut);
        QCOMPARE(live[5].icon, (Glyph{"star_outline", GlyphStyle::rounded}));
        QCOMPARE(live[5].selectedIcon, (Glyph{"star", GlyphStyle::rounded}));
        QCOMPARE(live[1].icon.style, GlyphStyle::outlined);
        QCOMPARE(live[1].selectedIcon.style, GlyphStyle::rounded);
        const QList<Destination> films = shellDestinations(FormFactor::tv, "vod", false, true);
        QCOMPARE(films[0].icon.name, QStringLiteral("home"));
        QVERIFY(films[4].standOut);
        QCOMPARE(films[4].action, DestAction::switchToLive);
    }

    // Index 0 is Home. There the film home outranks an armed exit: with both set, Back goes to
    // live mode, and only the plain Home leaves the program on the second press. The Sport row is
    // armed as well, but away from Home that still means going Home first.
    void back_data()
    {
        QTest::addColumn<bool>("armed");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("filmHome");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("pageTakesIt");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("asked");
        const int exit = int(BackStep::exitProgram), handled = int(BackStep::handled), home = int(BackStep::goHome),
                  toLive = int(BackStep::toLiveMode), arm = int(BackStep::armExit);
        QTest::newRow("second Back at Home") << true << 0 << false << "Home" << false << exit << "";
        QTest::newRow("armed at the film home") << true << 0 << true << "Home" << false << toLive << "";
        QTest::newRow("first Back at Home") << false << 0 << false << "Home" << false << arm << "";
        QTest::newRow("film home") << false << 0 << true << "Home" << false << toLive << "";
        QTest::newRow("settings area open") << false << 7 << false << "Settings" << true << handled << "settings";
        QTest::newRow("settings, nothing open") << false << 7 << false << "Settings" << false << home << "settings";
        QTest::newRow("live group open") << false << 1 << false << "Live TV" << true << handled << "live";
        QTest::newRow("live, no group") << false << 1 << false << "Live TV" << false << home << "live";
        // The label, not the index, picks the hook: index 1 asks the live hook for "Live TV" and
        // the cascade hook for "Movies".
        QTest::newRow("film cascade") << false << 1 << false << "Movies" << true << handled << "movie";
        QTest::newRow("series cascade") << false << 2 << false << "Series" << true << handled << "series";
        QTest::newRow("armed away from Home") << true << 2 << false << "Sport" << false << home << "";
    }
    void back()
    {
        QFETCH(bool, armed);
        QFETCH(int, index);
        QFETCH(bool, filmHome);
        QFETCH(QString, label);
        QFETCH(bool, pageTakesIt);
        QFETCH(int, step);
        QFETCH(QString, asked);
        // The hooks log their name and give back the row's answer. The log proves that Back asks
        // just the page in view, and just once, or no page at all where asked is empty.
        QStringList calls;
        BackHooks hooks;
        hooks.settingsBack = [&] { calls << "settings"; return pageTakesIt; };
        hooks.liveGroupOpen = [&] { calls << "live"; return pageTakesIt; };
        hooks.cascadeBack = [&](MediaKind k) { calls << (k == MediaKind::movie ? "movie" : "series"); return pageTakesIt; };
        QCOMPARE(int(decideBack({armed, index, filmHome, label}, hooks)), step);
        QCOMPARE(calls, asked.isEmpty() ? QStringList() : QStringList{asked});
    }

    // top counts the entries above the pinned Settings: 7 when all stay, 5 in a tight rail. In the
    // camera row the search stops at 41 because its pitch of 47 gives 334 + 6 × 47 = 616 of the
    // 620, while a pitch of 48 gives 622. At scale 1.5 the cap grows too: 50 × 1.5 = 75.
    void railSize_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<std::optional<QRectF>>("cutout");
        QTest::addColumn<bool>("small");
        QTest::addColumn<bool>("tight");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("top");
        // The empty hole is given its full type, as a bare std::nullopt would not match the
        // column.
        const std::optional<QRectF> none;
        // avail = 692 - 44 - 28 - 8 = 612; 612 / 8 - 6 = 70.5, capped at 50.
        QTest::newRow("720 high") << 692.0 << 1.0 << none << false << false << 50.0 << 7;
        QTest::newRow("1080 high at scale 1.5") << 1052.0 << 1.5 << none << false << false << 75.0 << 7;
        // Below 500: no word mark; avail 416 gives 46, which fits with the 10 above Settings.
        QTest::newRow("small screen") << 452.0 << 1.0 << none << true << false << 46.0 << 7;
        // The hole takes 312 from avail (tight: 300 / 8 - 6 < 34) and its step needs room: 44
        // shrinks by 1 until 334 + 5 × 47 + 47 fits the 620 there is.
        QTest::newRow("camera shrinks the buttons")
            << 692.0 << 1.0 << std::optional<QRectF>(QRectF(0, 100, 30, 300)) << false << true << 41.0 << 5;
        // Nothing fits: the search ends at 26 and the column scrolls.
        QTest::newRow("short window") << 180.0 << 1.0 << none << true << true << 26.0 << 5;
    }
    void railSize()
    {
        QFETCH(double, height);
        QFETCH(double, scale);
        QFETCH(std::optional<QRectF>, cutout);
        QFETCH(bool, small);
        QFETCH(bool, tight);
        QFETCH(double, size);
        QFETCH(int, top);
        const RailLayout l = railLayout(liveList(), {height, height + 28 * scale, 0, scale, cutout});
        QCOMPARE(l.small, small);
        QCOMPARE(l.tight, tight);
        QCOMPARE(l.size, size);
        QCOMPARE(int(l.top.size()), top);
        QCOMPARE(l.pinned, QList<int>{7});
        QCOMPARE(l.edge, (small ? 6 : 14) * scale);
        QCOMPARE(l.wordmark, small ? 0 : 44 * scale);
        QCOMPARE(l.pitch, l.size + 6 * scale);
        if (tight)
            QVERIFY(!l.top.contains(5) && !l.top.contains(6)); // Favourites and Kids
    }

    // A slot is a button's index with a gap of 0, or -1 with the distance to move down. The gap
    // brings the next button to 6 below the hole: a hole that ends at 200 gives 206, so the button
    // due at 156 moves by 50 and the one after it starts at 262 instead of 212.
    void cameraStep_data()
    {
        QTest::addColumn<std::optional<QRectF>>("cutout");
        QTest::addColumn<double>("startY");
        QTest::addColumn<QList<RailSlot>>("expected");
        const QList<RailSlot> plain{{0, 0}, {1, 0}, {2, 0}};
        QTest::newRow("no cutout") << std::optional<QRectF>() << 100.0 << plain;
        QTest::newRow("cutout above every button") << std::optional<QRectF>(QRectF(0, 0, 30, 40)) << 100.0 << plain;
        // Buttons at 100, 156, 212; a hole 170..200 meets the second (156 < 206 and 212 > 164).
        QTest::newRow("hole at the second button")
            << std::optional<QRectF>(QRectF(0, 170, 30, 30)) << 100.0
            << QList<RailSlot>{{0, 0}, {-1, 206 - 156}, {1, 0}, {2, 0}};
        // Within 6 of the first button's top counts.
        QTest::newRow("hole just above the first")
            << std::optional<QRectF>(QRectF(0, 60, 30, 36)) << 100.0
            << QList<RailSlot>{{-1, 2}, {0, 0}, {1, 0}, {2, 0}};
        QTest::newRow("hole below every button") << std::optional<QRectF>(QRectF(0, 400, 30, 30)) << 100.0 << plain;
    }
    void cameraStep()
    {
        QFETCH(std::optional<QRectF>, cutout);
        QFETCH(double, startY);
        QFETCH(QList<RailSlot>, expected);
        QCOMPARE(stepAroundCamera({0, 1, 2}, cutout, startY, 56), expected);
    }

    // A hole still counts as touching the left edge at 1, but not at 2. Size rules out two more:
    // 432 is 60 % of the 720 height and 320 a quarter of the 1280 width, and a feature of exactly
    // that size is already refused.
    void cameraCutout_data()
    {
        QTest::addColumn<QList<DisplayFeature>>("features");
        QTest::addColumn<std::optional<QRectF>>("found");
        const QRectF hole(0, 300, 40, 80);
        QTest::newRow("none") << QList<DisplayFeature>{} << std::optional<QRectF>();
        QTest::newRow("camera at the left edge") << QList<DisplayFeature>{{hole, true}} << std::optional<QRectF>(hole);
        QTest::newRow("edge within 1") << QList<DisplayFeature>{{hole.translated(1, 0), true}}
                                       << std::optional<QRectF>(hole.translated(1, 0));
        QTest::newRow("not at the edge") << QList<DisplayFeature>{{hole.translated(2, 0), true}} << std::optional<QRectF>();
        QTest::newRow("60 % of the height") << QList<DisplayFeature>{{QRectF(0, 0, 40, 432), true}} << std::optional<QRectF>();
        QTest::newRow("a quarter wide") << QList<DisplayFeature>{{QRectF(0, 0, 320, 40), true}} << std::optional<QRectF>();
        // The false flag marks a feature that is no camera. It is passed over even though it
        // touches the edge, and the search goes on to the next one.
        QTest::newRow("a fold, then the camera")
            << QList<DisplayFeature>{{QRectF(0, 0, 10, 20), false}, {hole, true}} << std::optional<QRectF>(hole);
    }
    void cameraCutout()
    {
        QFETCH(QList<DisplayFeature>, features);
        QFETCH(std::optional<QRectF>, found);
        QCOMPARE(leftCameraCutout(features, QSizeF(1280, 720)), found);
    }

    void railWithCamera()
    {
        // The hole takes its room from the search, and the column steps around it.
        const QRectF hole(0, 150, 30, 40);
        const RailLayout l = railLayout(liveList(), {692, 720, 0, 1, hole});
        // One slot more than there are buttons leaves room for a single gap and shows that no
        // button was lost to the camera.
        QCOMPARE(int(l.steps.size()), int(l.top.size()) + 1);
        // y follows the top of the next button. With the hole at 150 to 190, the gap must end at
        // 196, and a button must either start at 196 or lower, or end by 144 with its spacing
        // included.
        double y = l.firstTop;
        for (const RailSlot &s : l.steps) {
            if (s.isGap()) {
                y += s.gap;
                QCOMPARE(y, hole.bottom() + 6);
                continue;
            }
            QVERIFY(y >= hole.bottom() + 6 || y + l.pitch <= hole.top() - 6);
            y += l.pitch;
        }
        QCOMPARE(railFloatingWidth(0, 1.5), 156.0);
    }

    // The startup choice counts only in live mode outside Kids mode. Otherwise, and when it is
    // empty, the entry is home.
    void startEntries_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<QString>("startup");
        QTest::addColumn<StartEntry>("entry");
        QTest::newRow("home") << "live" << false << "home" << StartEntry::home;
        QTest::newRow("unset") << "live" << false << "" << StartEntry::home;
        QTest::newRow("live") << "live" << false << "live" << StartEntry::live;
        QTest::newRow("last") << "live" << false << "last" << StartEntry::last;
        QTest::newRow("film mode ignores it") << "vod" << false << "live" << StartEntry::home;
        QTest::newRow("Kids mode ignores it") << "live" << true << "last" << StartEntry::home;
    }
    void startEntries()
    {
        QFETCH(QString, mode);
        QFETCH(bool, kids);
        QFETCH(QString, startup);
        QFETCH(StartEntry, entry);
        QCOMPARE(startEntry(mode, kids, startup), entry);
    }

    void glassIcons()
    {
        // 18 names in two styles make 36 pairs. 26 of them have a picture, and those share 14
        // pictures; the outlined dashboard, for one, uses the home picture. A new or dropped
        // mapping for one of these names changes the first total and perhaps the second, so the
        // numbers must move with the table.
        int mapped = 0;
        QSet<QString> pictures;
        for (const char *name : {"home", "dashboard", "live_tv", "sports_soccer", "search", "movie", "tv", "star_outline",
                                 "star", "child_care", "settings", "settings_remote", "grid_view", "calendar_view_week",
                                 "history", "view_quilt", "fiber_manual_record", "mic"}) {
            for (GlyphStyle style : {GlyphStyle::outlined, GlyphStyle::rounded}) {
                if (const auto picture = glassIconFor({name, style})) {
                    ++mapped;
                    pictures.insert(*picture);
                }
            }
        }
        QCOMPARE(mapped, 26);
        QCOMPARE(pictures.size(), 14);
        QVERIFY(!glassIconFor({"search", GlyphStyle::outlined}));
        QVERIFY(!LookIcon::assetFor({"mic", GlyphStyle::rounded}));
        QCOMPARE(LookIcon::assetFor({"dashboard", GlyphStyle::outlined}), QStringLiteral("assets/look/glass/home.webp"));
        QCOMPARE(moveFor("live_tv"), IconMove::wiggle);
        QCOMPARE(moveFor("sport"), IconMove::turn);
        QCOMPARE(moveFor("recordings"), IconMove::twinkle);
        QCOMPARE(moveFor("tv_guide"), IconMove::bob);
        // Every move starts and ends at rest.
        for (IconMove m : {IconMove::bob, IconMove::wiggle, IconMove::turn, IconMove::twinkle}) {
            const IconPose start = iconPose(m, 0, 40);
            QVERIFY(start.transform.isIdentity());
            QCOMPARE(start.opacity, 1.0);
        }
        // The turn overshoots a sixth of a turn before it settles there.
        const QPointF right = iconPose(IconMove::turn, 0.7, 40).transform.map(QPointF(40, 20)) - QPointF(20, 20);
        // (40, 20) is the middle of the right side, whose angle about the centre is 0 at rest, so
        // its angle now is the turn itself. M_PI / 3 is 60 degrees.
        QVERIFY(std::atan2(right.y(), right.x()) > M_PI / 3);
        // y grows downwards, so halfway through a bob the centre has risen by more than 3.9 from
        // its rest at 20.
        QVERIFY(iconPose(IconMove::bob, 0.5, 40).transform.map(QPointF(20, 20)).y() < 20 - 3.9);
    }

    void offerText_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("part");
        QTest::newRow("one hour") << 60 << "are 1 hour apart";
        QTest::newRow("minus two hours") << -120 << "are 2 hours apart";
        QTest::newRow("three hours") << 180 << "by 3 hours?";
    }
    void offerText()
    {
        QFETCH(int, minutes);
        QFETCH(QString, part);
        QVERIFY2(guideTimeOfferText(minutes).contains(part), qPrintable(guideTimeOfferText(minutes)));
        // The sign of the offset must not reach the text. This also bars a hyphen inside a word of
        // the wording.
        QVERIFY(!guideTimeOfferText(minutes).contains(QLatin1Char('-')));
    }
};

LURO_TEST(ShellTables)
#include "tst_shell_tables.moc"
