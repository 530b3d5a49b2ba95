/*
 * Checks interface scaling and the region tables by value, without opening a window. The scale
 * tests drive a UiScale owner through resolve or pretend, then read the result back through the
 * static Ui functions, which answer for the newest living owner. On desktop the expected scale is
 * a factor chosen by window width times one for the interface size. The region tests read the
 * fixed region list and pass sample names through its lookups and word matching. Each _data
 * function supplies the rows that the test of the same name fetches.
 */
#include "settings/settings_fixture.h"
#include "support/test_registry.h"

#include "services/device.h"
#include "services/region.h"
#include "ui/kit/ui_scale.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

class TestUiScale : public QObject
{
    Q_OBJECT
    std::optional<UiScale> m_ui;

private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function and each data row, so a size or text
    // scale set by one row can't reach the next.
    void init() { m_ui.emplace(); }
    void cleanup() { m_ui.reset(); }

    // The width factor is 0.88 below 2400, 1.1 from 2400 and 1.45 from 3600, and the interface
    // size multiplies it. At 2560 large gives 1.1 × 1.14 = 1.254, and at 3840 extraLarge gives
    // 1.45 × 1.3 = 1.885.
    void desktopScale_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("scale");
        QTest::newRow("1920 standard") << 1920.0 << int(InterfaceSize::standard) << 0.88;
        QTest::newRow("2560 large") << 2560.0 << int(InterfaceSize::large) << 1.254;
        QTest::newRow("3840 extraLarge") << 3840.0 << int(InterfaceSize::extraLarge) << 1.885;
        QTest::newRow("exactly 2400") << 2400.0 << int(InterfaceSize::standard) << 1.1;
        QTest::newRow("2399") << 2399.0 << int(InterfaceSize::standard) << 0.88;
        QTest::newRow("exactly 3600") << 3600.0 << int(InterfaceSize::standard) << 1.45;
        // The expected scales have three decimals. A product such as 0.88 × 0.76 = 0.6688 would
        // fail against 0.669, because QCOMPARE on doubles tolerates only a relative error of about
        // 1e-12.
        QTest::newRow("verySmall small window") << 1280.0 << int(InterfaceSize::verySmall) << 0.669;
        QTest::newRow("compact") << 1280.0 << int(InterfaceSize::compact) << 0.774;
        QTest::newRow("width not a number") << std::numeric_limits<double>::quiet_NaN() << int(InterfaceSize::standard)
                                            << 0.88;
    }
    void desktopScale()
    {
        QFETCH(double, width);
        QFETCH(int, size);
        QFETCH(double, scale);
        m_ui->resolve(QSizeF(width, 900), InterfaceSize(size));
        QCOMPARE(Ui::form(), FormFactor::desktop);
        QCOMPARE(Ui::scale(), scale);
    }

    void classFactors_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("factor");
        // Ordered comparisons with NaN are false. Without a separate NaN check, desktop has to ask
        // whether the width reaches a step and fall through to 0.88, while tv has to ask whether
        // it is under 350 and fall through to 0.95. Turning either comparison round breaks these
        // rows.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("phone") << int(FormFactor::phone) << 400.0 << 0.8;
        QTest::newRow("tablet") << int(FormFactor::tablet) << 1280.0 << 1.0;
        QTest::newRow("desktop 3600") << int(FormFactor::desktop) << 3600.0 << 1.45;
        QTest::newRow("desktop 3599") << int(FormFactor::desktop) << 3599.0 << 1.1;
        QTest::newRow("desktop 2399") << int(FormFactor::desktop) << 2399.0 << 0.88;
        QTest::newRow("desktop no number") << int(FormFactor::desktop) << nan << 0.88;
        QTest::newRow("tv 350") << int(FormFactor::tv) << 350.0 << 0.95;
        QTest::newRow("tv 349") << int(FormFactor::tv) << 349.0 << 0.88;
        QTest::newRow("tv no number") << int(FormFactor::tv) << nan << 0.95;
    }
    void classFactors()
    {
        QFETCH(int, form);
        QFETCH(double, width);
        QFETCH(double, factor);
        // Form and width are passed in directly, so this checks the factor alone, without a
        // resolve and without the interface size.
        QCOMPARE(Ui::classFactor(FormFactor(form), width), factor);
    }

    void derivedLengths()
    {
        m_ui->resolve(QSizeF(3840, 2160), InterfaceSize::extraLarge);
        // At scale 1.885 the value 53.5 equals 100 × (1.885 − 1.35). The same sum gives 8 at 1.43,
        // which is above zero as checked below.
        QVERIFY(std::abs(Ui::bigTextRoom(100) - 53.5) < 1e-9);
        QCOMPARE(Ui::u(10), 18.85);
        QCOMPARE(16_u, 16 * 1.885);
        // The design width is the window width in unscaled units, the inverse of Ui::u: 3840 /
        // 1.885 is about 2037.
        QVERIFY(std::abs(Ui::designWidth() - 3840 / 1.885) < 1e-9);
        QCOMPARE(Ui::tvSafe(), QMarginsF());
        QCOMPARE(Ui::screen(), QSizeF(3840, 2160));

        m_ui->resolve(QSizeF(2560, 1440), InterfaceSize::extraLarge); // 1.43
        QVERIFY(Ui::bigTextRoom(100) > 0);
        m_ui->resolve(QSizeF(1920, 1080), InterfaceSize::extraLarge); // 1.144
        // At 1.144 the difference from 1.35 would be negative, so the room has to stop at zero.
        // QCOMPARE against 0.0 accepts nothing but zero.
        QCOMPARE(Ui::bigTextRoom(100), 0.0);
    }

    void focusStyleAndTextScale()
    {
        m_ui->resolve(QSizeF(1920, 1080), InterfaceSize::standard);
        m_ui->applyFocusStyle();
        QCOMPARE(Ui::focusHighlight(), FocusHighlight::automatic);
        QVERIFY(Ui::isDesktop() && !Ui::isTv() && !Ui::isPhone() && !Ui::isTablet());
        // The text scale is held between 1.0 and 2.0: 3.0 comes back as 2.0, and 0.5 as 1.0.
        m_ui->setTextScale(3.0);
        QCOMPARE(Ui::textScale(), 2.0);
        m_ui->setTextScale(0.5);
        QCOMPARE(Ui::textScale(), 1.0);
    }

    void storedSizeSeam()
    {
        QCOMPARE(interfaceSizeFromName(QStringLiteral("large")), InterfaceSize::large);
        // An unknown stored name falls back to standard instead of failing.
        QCOMPARE(interfaceSizeFromName(QStringLiteral("huge")), InterfaceSize::standard);
        QCOMPARE(interfaceSizeName(InterfaceSize::verySmall), QStringLiteral("verySmall"));
        // Without a size argument, resolve uses the stored interface size, and standard when no
        // settings are followed. Hence 0.88 here, and 0.88 × 1.3 = 1.144 once a store holding
        // extraLarge is followed.
        m_ui->resolve(QSizeF(1920, 1080));
        QCOMPARE(Ui::scale(), 0.88);
        SettingsFixture f;
        // The value is seeded before the store starts, so it is already there when the owner
        // begins to follow it.
        f.seed({{QStringLiteral("interfaceSize"), QStringLiteral("extraLarge")}});
        m_ui->followSettings(&f.start());
        m_ui->resolve(QSizeF(1920, 1080));
        QCOMPARE(Ui::scale(), 1.144);
    }

    void storedInterfaceSizeReachesTheScale()
    {
        SettingsFixture f;
        SettingsStore unopened(std::make_shared<MemorySecureStore>(), f.clock());
        m_ui->followSettings(&unopened);
        QCOMPARE(m_ui->storedInterfaceSize(), InterfaceSize::standard); // not ready: no read at all

        SettingsStore &store = f.start();
        m_ui->followSettings(&store);
        m_ui->resolve(QSizeF(1920, 1080));
        QCOMPARE(m_ui->storedInterfaceSize(), InterfaceSize::standard);
        // The spy is made after the first resolve, so it counts only what the setting change
        // causes.
        QSignalSpy changes(&*m_ui, &UiScale::changed);
        QVERIFY(stored(store.looks().setInterfaceSize(InterfaceSize::extraLarge)));
        QCOMPARE(m_ui->storedInterfaceSize(), InterfaceSize::extraLarge);
        QCOMPARE(f.prefs()->getString("interfaceSize"), std::optional<QString>("extraLarge"));
        // The owner resolves again at the last window size and tells its readers once.
        QCOMPARE(Ui::scale(), 1.144);
        QCOMPARE(changes.size(), 1);
        // Storing the value already held must not send a second change signal.
        QVERIFY(stored(store.looks().setInterfaceSize(InterfaceSize::extraLarge)));
        QCOMPARE(changes.size(), 1);
    }

    // Owners nest like a stack: the inner one answers while it lives, the outer one's values
    // return when it goes, and with no owner left the start values apply.
    void newestOwnerIsRead()
    {
        m_ui->pretend(FormFactor::tv, 2, QSizeF(1920, 1080));
        {
            UiScale inner;
            QCOMPARE(Ui::form(), FormFactor::tablet); // a new owner starts from the start values
            QCOMPARE(Ui::screen(), QSizeF(1280, 800));
            inner.pretend(FormFactor::phone, 0.8, QSizeF(400, 800));
            QVERIFY(Ui::isPhone() && Ui::isTouch());
        }
        QVERIFY(Ui::isTv());
        // The tv margins are 2.5% of each side: 48 of 1920 and 27 of 1080.
        QCOMPARE(Ui::tvSafe(), QMarginsF(48, 27, 48, 27));
        m_ui.reset();
        QCOMPARE(Ui::scale(), 1.0);
        QCOMPARE(Ui::form(), FormFactor::tablet);
    }

    void budget()
    {
        const PlayerBudget &b = Device::budget();
        // The figures fit 64 MiB shared between the streams and held between 16 and 32 MiB each.
        // One stream stops at 32 MiB, three get 67108864 / 3 = 22369621 rounded down, and nine
        // stay at 16 MiB.
        QCOMPARE(b.multiviewBytes(1), 33554432);
        QCOMPARE(b.multiviewBytes(2), 33554432);
        QCOMPARE(b.multiviewBytes(3), 22369621);
        QCOMPARE(b.multiviewBytes(4), 16777216);
        QCOMPARE(b.multiviewBytes(9), 16777216);
        QCOMPARE(b.imageCacheBytes, 62914560);
        QVERIFY(!Device::isTv());
        QCOMPARE(Ui::detect(), FormFactor::desktop);
    }
};
LURO_TEST(TestUiScale)

class TestRegion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void table()
    {
        const QList<Region> &all = Region::all();
        QCOMPARE(all.size(), 13);
        QCOMPARE(all.first().code, QStringLiteral("GB"));
        QCOMPARE(all.last().code, QStringLiteral("OTHER"));
        for (const Region &r : all) {
            QCOMPARE(r.interests.size(), 16);
            // An invalid QRegularExpression reports no match rather than an error, so a broken
            // pattern would otherwise go unnoticed.
            QVERIFY2(r.bigMatch.isValid(), qPrintable(r.code));
            QCOMPARE(r.interests.last(), QStringLiteral("News"));
        }
        QCOMPARE(Region::of(QStringLiteral("US")).interests.first(), QStringLiteral("NFL & US Sports"));
        QVERIFY(!Region::of(QStringLiteral("MX")).clock24);
        QVERIFY(Region::of(QStringLiteral("DE")).bigMatch.match(QStringLiteral("DFB-Pokal Final")).hasMatch());
        QVERIFY(Region::of(QStringLiteral("GB")).bigMatch.match(QStringLiteral("Live EPL: Spurs")).hasMatch());
        // "Sepla" contains the letters "epl", so the pattern must match whole words only.
        QVERIFY(!Region::of(QStringLiteral("GB")).bigMatch.match(QStringLiteral("Sepla news")).hasMatch());
    }

    void lookups()
    {
        // Region::of takes the exact upper-case code, while guess also accepts lower case. Neither
        // treats "UK" as a code for GB; unknown or empty input ends at OTHER.
        QCOMPARE(Region::of(QStringLiteral("gb")).code, QStringLiteral("OTHER"));
        QCOMPARE(Region::of(QStringLiteral("ZZ")).code, QStringLiteral("OTHER"));
        QCOMPARE(Region::guess(QStringLiteral("gb")).code, QStringLiteral("GB"));
        QCOMPARE(Region::guess(QStringLiteral("UK")).code, QStringLiteral("OTHER"));
        QCOMPARE(Region::guess(QString()).code, QStringLiteral("OTHER"));
    }

    void groupMatches_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("nearby");
        // Words match whole and in either case, whatever punctuation surrounds them, so UKRAINE,
        // UKTV and DUKE must not count as UK.
        QTest::newRow("UK: Sports") << "UK: Sports" << "GB" << true << false;
        QTest::newRow("[UK] Sports") << "[UK] Sports" << "GB" << true << false;
        QTest::newRow("|UK| Sports") << "|UK| Sports" << "GB" << true << false;
        QTest::newRow("## UK Sports") << "## UK Sports" << "GB" << true << false;
        QTest::newRow("Sports (UK)") << "Sports (UK)" << "GB" << true << false;
        QTest::newRow("lower case") << "uk - movies" << "GB" << true << false;
        QTest::newRow("UKRAINE") << "UKRAINE" << "GB" << false << false;
        QTest::newRow("Sports UKTV") << "Sports UKTV" << "GB" << false << false;
        QTest::newRow("DUKE") << "DUKE" << "GB" << false << false;
        QTest::newRow("US | Movies for Canada") << "US | Movies" << "CA" << false << true;
        QTest::newRow("US | Movies for US") << "US | Movies" << "US" << true << false;
        QTest::newRow("accented word") << "MÉXICO: Deportes" << "MX" << true << false;
        // An empty word list matches no group; it must not act as a wildcard.
        QTest::newRow("Italy nearby empty") << "CH Sport" << "IT" << false << false;
        QTest::newRow("OTHER matches nothing") << "UK: Sports" << "OTHER" << false << false;
    }
    void groupMatches()
    {
        QFETCH(QString, group);
        QFETCH(QString, region);
        QFETCH(bool, own);
        QFETCH(bool, nearby);
        const Region &r = Region::of(region);
        QCOMPARE(Region::groupMatches(group, r.ownWords), own);
        QCOMPARE(Region::groupMatches(group, r.nearbyWords), nearby);
    }
};
LURO_TEST(TestRegion)

#include "tst_ui_scale.moc"
