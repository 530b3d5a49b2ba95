/*
 * Checks the signals of SettingsStore: a setter that changes a value is told through changed()
 * with its key, while one that changes nothing or is refused stays silent. Interface size,
 * language and theme have further signals of their own. The tests connect before they call a
 * setter, because a spy records just what is emitted after its creation.
 */
#include "settings_fixture.h"
#include "support/test_registry.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <functional>
#include <limits>

class TestSettingsNotices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyRealChangesAreTold()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QStringList keys;
        // Optional, so that a slot that never ran can be told from one that read false.
        std::optional<bool> seenInSlot;
        connect(&store, &SettingsStore::changed, this, [&](const QString &key) {
            keys << key;
            if (key == u"hwdec")
                seenInSlot = store.playback().hardwareDecoding();
        });

        // Decoding is on by default, so switching it off is a real change, and the same call
        // repeated below is not.
        QVERIFY(stored(store.playback().setHardwareDecoding(false)));
        QCOMPARE(seenInSlot, std::optional<bool>(false)); // the new value already reads back
        QVERIFY(stored(store.playback().setHardwareDecoding(false)));
        QVERIFY(stored(store.playback().setRecordFolder(std::nullopt))); // nothing to remove
        QVERIFY(!stored(store.playback().setAudioDelay(std::numeric_limits<double>::quiet_NaN()))); // refused
        QCOMPARE(keys, QStringList{"hwdec"});

        QVERIFY(stored(store.playback().setRecordFolder(QStringLiteral("/rec"))));
        QVERIFY(stored(store.playback().setRecordFolder(std::nullopt)));
        // Removing a folder that was set counts as a change, so the key is told twice, once for
        // setting and once for removing.
        QCOMPARE(keys, (QStringList{"hwdec", "recordFolder", "recordFolder"}));
    }

    void boundValuesHaveTheirOwnNotice()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QSignalSpy sizes(&store, &SettingsStore::interfaceSizeChanged);
        QSignalSpy languages(&store, &SettingsStore::languageChanged);
        QSignalSpy themes(&store, &SettingsStore::themeChanged);

        QVERIFY(stored(store.looks().setInterfaceSize(InterfaceSize::large)));
        QVERIFY(stored(store.looks().setLanguage(QStringLiteral("de"))));
        // Kids mode and the advanced switch are set to show that neither of them fires one of the
        // three signals.
        QVERIFY(stored(store.kids().setKidsMode(true)));
        QVERIFY(stored(store.looks().setShowAdvanced(true)));
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(sizes.at(0).at(0).value<InterfaceSize>(), InterfaceSize::large);
        QCOMPARE(languages.size(), 1);
        QCOMPARE(languages.at(0).at(0).toString(), QStringLiteral("de"));
        QCOMPARE(themes.size(), 0);

        // A QCoro task starts running when it is called. Wrapping each setter in a function delays
        // it until the loop has taken its count.
        const std::initializer_list<std::function<QCoro::Task<bool>()>> themeSetters{
            [&] { return store.looks().setPalette(QStringLiteral("luro_carbon")); },
            [&] { return store.looks().setHighlight(QStringLiteral("gold")); },
            [&] { return store.looks().setHighContrast(true); },
            [&] { return store.looks().setColourSafe(true); },
            [&] { return store.looks().setFlatMode(true); },
            [&] { return store.kids().setKidsTheme(QStringLiteral("kids_dinosaur")); },
        };
        for (const auto &set : themeSetters) {
            const qsizetype before = themes.size();
            QVERIFY(stored(set()));
            // Asks for at least one more signal, so a setter may announce the theme more than
            // once.
            QVERIFY(themes.size() > before);
        }
    }

    void nothingIsToldBeforeInit()
    {
        SettingsFixture f;
        SettingsStore unopened(std::make_shared<MemorySecureStore>(), f.clock());
        QSignalSpy changes(&unopened, &SettingsStore::changed);
        // The expected warning has to be named before the call that causes it. Qt Test fails the
        // test if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("used before init"));
        QVERIFY(!stored(unopened.looks().setLanguage(QStringLiteral("fr"))));
        QCOMPARE(changes.size(), 0);
    }
};
LURO_TEST(TestSettingsNotices)

#include "tst_settings_notices.moc"
