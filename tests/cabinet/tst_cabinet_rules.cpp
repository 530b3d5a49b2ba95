/*
 * Checks the cabinet's appearance and layout rules by comparing the functions' results with fixed
 * expected values. A slot with a partner ending in _data runs once for each row that partner adds,
 * and QFETCH reads the row's values by column name. Slots without a partner run once and set up
 * their own state. Several rules take no argument for the form factor, motion setting or language,
 * so those tests arrange that surrounding state before the call. QVERIFY and QCOMPARE leave the
 * slot on failure, so the order of checks and cleanup matters.
 */
#include "settings/settings_fixture.h"
#include "support/await.h"
#include "cabinet_test_kit.h"
#include "support/kit_test.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "platform/app_paths.h"
#include "platform/motion_preference.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "ui/kit/theme/n3.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_painters.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The skins, the four small rules and the case's colour and label tables.
class TestCabinetRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Lookup must give back shared objects, so the fallback is checked by address: an equal copy
    // of walnut would fail. The checks on single fields then pin values that set one skin apart
    // from another.
    void skinsById()
    {
        for (const char *other : {"", "Walnut", "gold", " walnut"})
            QCOMPARE(&CabinetSkin::byId(QString::fromLatin1(other)), &CabinetSkin::byId(QStringLiteral("walnut")));
        const CabinetSkin &space = CabinetSkin::byId(QStringLiteral("space"));
        QCOMPARE(space.id, QStringLiteral("space"));
        QVERIFY(space.stars);
        QVERIFY(!space.grain);
        QCOMPARE(space.slatGap, QRgb(0xFF04060C));
        const CabinetSkin &cyber = CabinetSkin::byId(QStringLiteral("cyber"));
        // These two relations tie one field to another within the same skin, so changing only one
        // side of the pair in the skin table breaks the test.
        QCOMPARE(cyber.backShade, cyber.unitBottom);
        QCOMPARE(CabinetSkin::byId(QStringLiteral("carbon")).back, CabinetSkin::byId(QStringLiteral("carbon")).unitBottom);
        QCOMPARE(CabinetSkin::byId(QStringLiteral("modern")).metal, QRgb(0xFFD8C5A5));
        QVERIFY(CabinetSkin::byId(QStringLiteral("walnut")).grain);

        // Pairs hold the id first and the display label second. The list comparison is ordered, so
        // moving a skin fails here just as renaming one does.
        const QList<QPair<QString, QString>> expected{{"walnut", "Walnut"},
                                                      {"modern", "Modern Living"},
                                                      {"cyber", "Cyberpunk"},
                                                      {"carbon", "Carbon"},
                                                      {"space", "Deep space"}};
        QCOMPARE(CabinetSkin::names(), expected);
    }

    // A stage variant is derived from a skin and an accent colour. It keeps the id and name of its
    // skin, takes the accent as its glow and drops the wood grain that plain walnut has.
    void stageVariant()
    {
        const CabinetSkin &walnut = CabinetSkin::byId(QStringLiteral("walnut"));
        const CabinetSkin &stage = walnut.stage(0xFF3DF2FF);
        QCOMPARE(stage.id, QStringLiteral("walnut"));
        QCOMPARE(stage.name, QStringLiteral("Walnut"));
        QCOMPARE(stage.glow, QRgb(0xFF3DF2FF));
        // The trim is 35 percent accent over a fixed grey. For red, 69 + (61 - 69) * 0.35 = 66.2,
        // which gives 0x42; for green, 76 + (242 - 76) * 0.35 = 134.1, which gives 0x86. The
        // literal on the next line also catches a change in N3::mix itself, which this line alone
        // would let through.
        QCOMPARE(stage.trim, N3::mix(QColor::fromRgba(0xFF454C59), QColor::fromRgba(0xFF3DF2FF), 0.35).rgba());
        QCOMPARE(stage.trim, qRgba(0x42, 0x86, 0x93, 0xFF));
        QVERIFY(!stage.grain && !stage.stars);
        QCOMPARE(stage.roomCentre, QRgb(0xFF141821));
        QCOMPARE(stage.roomMid, QRgb(0xFF0A0C11));
        QCOMPARE(stage.roomEdge, QRgb(0xFF050608));
        // One shared instance for each skin and accent.
        QCOMPARE(&walnut.stage(0xFF3DF2FF), &stage);
        // Both halves of the key count: another accent on the same skin, or the same accent on
        // another skin, must give a different object.
        QVERIFY(&walnut.stage(0xFF5BD6C2) != &stage);
        QVERIFY(&CabinetSkin::byId(QStringLiteral("cyber")).stage(0xFF3DF2FF) != &stage);
        QCOMPARE(CabinetSkin::byId(QStringLiteral("cyber")).stage(0xFF3DF2FF).id, QStringLiteral("cyber"));
    }

    // The rows sit close to the limits. 899 wide and 519 high are refused on desktop, and 900x900
    // shows that the proportions matter as well as the size. 1000x590 passes on desktop but not on
    // tablet, where 600 high is enough. The tv rows pass even in portrait or at 100x100, while the
    // phone row is refused.
    void fits_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("desktop 1280x720") << int(FormFactor::desktop) << QSizeF(1280, 720) << true;
        QTest::newRow("desktop 899 wide") << int(FormFactor::desktop) << QSizeF(899, 720) << false;
        QTest::newRow("desktop 519 high") << int(FormFactor::desktop) << QSizeF(1000, 519) << false;
        QTest::newRow("desktop square") << int(FormFactor::desktop) << QSizeF(900, 900) << false;
        QTest::newRow("desktop 1000x590") << int(FormFactor::desktop) << QSizeF(1000, 590) << true;
        QTest::newRow("tablet 1000x590") << int(FormFactor::tablet) << QSizeF(1000, 590) << false;
        QTest::newRow("tablet 1000x600") << int(FormFactor::tablet) << QSizeF(1000, 600) << true;
        QTest::newRow("tv portrait") << int(FormFactor::tv) << QSizeF(500, 900) << true;
        QTest::newRow("tv tiny") << int(FormFactor::tv) << QSizeF(100, 100) << true;
        QTest::newRow("phone landscape") << int(FormFactor::phone) << QSizeF(1000, 560) << false;
    }
    void fits()
    {
        QFETCH(int, form);
        QFETCH(QSizeF, size);
        QFETCH(bool, fits);
        KitTest::Environment env(FormFactor(form), size);
        // cabinetFits receives only the size, so the form factor has to be in force in the
        // environment before the call.
        env.ui().pretend(FormFactor(form), 1, size);
        QCOMPARE(cabinetFits(size), fits);
    }

    void allowedAndCalm()
    {
        SettingsFixture fixture;
        SettingsStore &settings = fixture.start();
        QVERIFY(cabinetAllowed(settings)); // fresh install
        // The result is optional, and value_or(false) makes a missing value fail here, before the
        // next check could blame cabinetAllowed.
        QVERIFY(awaitTask(settings.kids().setKidsMode(true)).value.value_or(false));
        QVERIFY(!cabinetAllowed(settings));

        KitTest::Environment env;
        MotionPreference motion(MotionPreference::Source::none);
        QVERIFY(!cabinetCalm());
        motion.set(true);
        QVERIFY(cabinetCalm());
        // Motion is switched back first, so that the flat theme alone has to make the cabinet
        // calm.
        motion.set(false);
        env.theme().setFlat(true);
        QVERIFY(cabinetCalm());
    }

    // Tags are matched without regard to case and as separate words: brackets and dots end a word,
    // but HD4K run together gives no tag. The higher quality wins wherever it stands, so "HD Film
    // 4K" gives 4K.
    void quality_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tag");
        QTest::newRow("lower case") << "Movie 4k" << "4K";
        QTest::newRow("2160p in brackets") << "Show (2160p)" << "4K";
        QTest::newRow("uhd") << "Nature UHD" << "4K";
        QTest::newRow("dotted 1080p") << "Film.1080p.mkv" << "HD";
        QTest::newRow("fhd") << "Film FHD" << "HD";
        QTest::newRow("720p") << "Film [720p]" << "HD";
        QTest::newRow("hdr is no tag") << "Film HDR" << "";
        QTest::newRow("sdr is no tag") << "SDR Film" << "";
        QTest::newRow("480P") << "Film 480P" << "SD";
        QTest::newRow("sd") << "Old SD" << "SD";
        QTest::newRow("run together") << "HD4K" << "";
        QTest::newRow("4K wins over HD") << "HD Film 4K" << "4K";
        QTest::newRow("empty") << "" << "";
    }
    void quality()
    {
        QFETCH(QString, title);
        QFETCH(QString, tag);
        QCOMPARE(cabinetQuality(title), tag);
    }

    // A series is settled by its kind before quality counts, so "Saga 4K" still gets the box set
    // band. For films the quality picks both label and colours, except that untagged and HD films
    // share their colours and differ only in the label.
    void caseColoursAndBands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("band");
        QTest::addColumn<uint>("bandColour");
        QTest::addColumn<uint>("bandText");
        QTest::addColumn<uint>("shell");
        QTest::addColumn<uint>("shell2");
        QTest::newRow("series with 4K") << "Saga 4K" << int(MediaKind::series) << "BOX SET" << 0xFF12151Bu << 0xFFFFFFFFu
                                        << 0xFF39404Du << 0xFF1F242Du;
        QTest::newRow("4K film") << "Example 2021 2160p" << int(MediaKind::movie) << "LURO 4K" << 0xFF0B0B0Du << 0xFFF5C451u
                                 << 0xFF15161Au << 0xFF050506u;
        QTest::newRow("untagged film") << "Plain Film" << int(MediaKind::movie) << "LURO" << 0xFF174AADu << 0xFFFFFFFFu
                                       << 0xFF1E56C4u << 0xFF123A8Cu;
        QTest::newRow("HD film") << "Film HD" << int(MediaKind::movie) << "LURO HD" << 0xFF174AADu << 0xFFFFFFFFu
                                 << 0xFF1E56C4u << 0xFF123A8Cu;
        QTest::newRow("SD film") << "Film SD" << int(MediaKind::movie) << "LURO SD" << 0xFF6B7482u << 0xFF0B0D12u
                                 << 0xFF8E97A6u << 0xFF5D6573u;
    }
    void caseColoursAndBands()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, band);
        QFETCH(uint, bandColour);
        QFETCH(uint, bandText);
        QFETCH(uint, shell);
        QFETCH(uint, shell2);
        const MediaItem item = cabinetItem(name, MediaKind(kind));
        QCOMPARE(CabinetCase::bandLabel(item), band);
        // The values are filled in by position, so this order must match the members of Colours.
        // QVERIFY reports only that the comparison was false, not which of the four colours
        // differs.
        const CabinetCase::Colours expected{bandColour, bandText, shell, shell2};
        QVERIFY(CabinetCase::colours(item) == expected);
    }

    // The band label is translated first and put into capitals afterwards: the table holds
    // "Sammelbox" and the label reads "SAMMELBOX".
    void translatedBoxSet()
    {
        QTemporaryDir assets;
        QVERIFY(QDir().mkpath(assets.path() + QStringLiteral("/i18n")));
        QFile table(assets.path() + QStringLiteral("/i18n/de.json"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("{\"Box set\": \"Sammelbox\"}");
        // Closing writes out the buffered text, so the loader finds the whole table on disk.
        table.close();
        const QString before = AppPaths::assetRoot();
        AppPaths::setAssetRoot(assets.path());
        I18n language;
        const bool loaded = awaitTask(language.load(QStringLiteral("de"))).ok();
        // The asset root is shared by the whole process. It is restored before the load is
        // checked, because a failing QVERIFY returns at once and would leave later tests pointing
        // at a temporary folder that has been deleted.
        AppPaths::setAssetRoot(before);
        QVERIFY(loaded);
        QCOMPARE(CabinetCase::bandLabel(cabinetItem(QStringLiteral("Saga"), MediaKind::series)), QStringLiteral("SAMMELBOX"));
    }

    // Ring colour and width are chosen per skin; carbon and space share both. Widths are written
    // as 3.0 and 4.0 because QTest requires each value to have exactly the type of its column.
    void caseRings_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<uint>("colour");
        QTest::addColumn<double>("width");
        QTest::newRow("walnut") << "walnut" << 0xFFE1BA79u << 3.5;
        QTest::newRow("modern") << "modern" << 0xFFDBC9A9u << 3.0;
        QTest::newRow("cyber") << "cyber" << 0xFFB178FFu << 4.0;
        QTest::newRow("carbon") << "carbon" << 0xFF5BD6C2u << 3.5;
        QTest::newRow("space") << "space" << 0xFF5BD6C2u << 3.5;
    }
    void caseRings()
    {
        QFETCH(QString, skin);
        QFETCH(uint, colour);
        QFETCH(double, width);
        QCOMPARE(CabinetCase::ringColour(CabinetSkin::byId(skin)), QRgb(colour));
        QCOMPARE(CabinetCase::ringWidth(CabinetSkin::byId(skin)), width);
        // The stage variant keeps the id, so the ring follows the chosen skin.
        QCOMPARE(CabinetCase::ringWidth(CabinetSkin::byId(skin).stage(0xFF3DF2FF)), width);
    }

    // The rows fit a foot of height minus 85 u, capped at 37 u and dropped to 0 when too little is
    // left. At u 1, 100 leaves 15, 122 leaves 37 and 400 stays at 37, while 98 would leave 13 and
    // gives 0. At u 2, 200 - 170 = 30, so the limits scale with u.
    void unitFoot_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("u");
        QTest::addColumn<double>("foot");
        QTest::newRow("98") << 98.0 << 1.0 << 0.0;
        QTest::newRow("100") << 100.0 << 1.0 << 15.0;
        QTest::newRow("122") << 122.0 << 1.0 << 37.0;
        QTest::newRow("400") << 400.0 << 1.0 << 37.0;
        QTest::newRow("0") << 0.0 << 1.0 << 0.0;
        QTest::newRow("200 at u 2") << 200.0 << 2.0 << 30.0;
    }
    void unitFoot()
    {
        QFETCH(double, height);
        QFETCH(double, u);
        QFETCH(double, foot);
        // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing at zero,
        // so the rows expecting 0 need an exact 0.
        QCOMPARE(cabinetUnitFoot(height, u), foot);
    }
};

// The moc include below has to stay after the class: Q_OBJECT in a .cpp needs its generated code
// in the same file, and QTest finds the slots through it.
LURO_TEST(TestCabinetRules)
#include "tst_cabinet_rules.moc"
