/*
 * Takes pictures of the overview, of one opened area and of the search dialog at two window sizes,
 * and checks a few pixels and counts in each. The states follow on from one another in a single
 * rig, so a later picture depends on the steps before it. The pixel checks look at colour
 * relations, such as a focused card against a resting one, and do not compare whole pictures with
 * stored ones.
 */
#include "settings_rig.h"

#include "keys_journey.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/settings/settings_search.h"

#include <QTest>

class TstSettingsShots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    // The overview, an area with advanced rows shown (their pill) and the search dialog.
    void screenshots()
    {
        QFETCH(QSize, window);
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        SettingsRig rig(window);
        rig.scope->setAttribute(Qt::WA_StyledBackground);
        rig.scope->setObjectName(QStringLiteral("shot-host"));
        rig.scope->setStyleSheet(QStringLiteral("QWidget#shot-host{background:%1;}").arg(N3::bg().name()));
        rig.open({}, everySampleSection());
        // The colour check below needs the first card to have focus in the picture, so the picture
        // waits for it.
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("Settings first tab")));

        QImage overview = KeysJourney::shoot(rig.scope.get(), QStringLiteral("settings_overview_") + size);
        FocusTile *first = rig.areas().areaCards().first();
        FocusTile *second = rig.areas().areaCards()[1];
        // The focused card's accent fill against a resting card's panel fill.
        const QColor lit = KeysJourney::pixelOf(overview, rig.scope.get(), first, QPoint(first->width() - 40, 8));
        const QColor resting = KeysJourney::pixelOf(overview, rig.scope.get(), second, QPoint(second->width() - 40, 8));
        QVERIFY2(!Screenshots::near(lit, resting, 4), qPrintable(lit.name() + u' ' + resting.name()));
        QVERIFY(Screenshots::near(KeysJourney::pixelOf(overview, rig.scope.get(), rig.scope.get(), QPoint(4, window.height() - 4)),
                                  N3::bg(), 10));

        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        // Display has no "All settings" row, so this index has to point at a card with advanced
        // rows; changing the order of the sample sections would break it.
        rig.areas().shownCards()[1]->allSettingsRow()->activate();
        rig.settle();
        SettingsListRow *advanced = rig.row(QStringLiteral("Play videos with"));
        QVERIFY(advanced && advanced->isVisible() && advanced->hasAdvancedPill());
        advanced->setFocus();
        rig.settle();
        QImage area = KeysJourney::shoot(rig.scope.get(), QStringLiteral("settings_area_") + size);
        // The value of the choice in the accent colour, at the row's trailing end.
        bool accentFound = false;
        const QPoint origin = advanced->mapTo(rig.scope.get(), QPoint(0, 0));
        const qreal dpr = area.devicePixelRatio();
        // Searches 140 columns, from 60 to 199 pixels before the row's right end, leaving out 4
        // pixels at top and bottom. It stops at the first match, since one pixel of the text is
        // enough.
        for (int x = advanced->width() - 60; x > advanced->width() - 200 && !accentFound; --x) {
            for (int y = 4; y < advanced->height() - 4 && !accentFound; ++y) {
                // Widget positions are in logical pixels and the picture is in device pixels. At a
                // ratio of 2 the point (10, 5) is read at (20, 10).
                const QPoint at = ((origin + QPoint(x, y)) * dpr);
                accentFound = Screenshots::near(area.pixelColor(at), N3::accent(), 40);
            }
        }
        QVERIFY(accentFound);

        rig.areas().find();
        rig.settle();
        auto *dialog = rig.scope->findChild<SettingsFindDialog *>(QStringLiteral("settings-find"));
        QVERIFY(dialog);
        dialog->setQuery(QStringLiteral("play"));
        rig.settle();
        QImage search = KeysJourney::shoot(rig.scope.get(), QStringLiteral("settings_search_") + size);
        // The scrim darkens the page behind the dialog.
        const QColor behind = KeysJourney::pixelOf(search, rig.scope.get(), rig.scope.get(), QPoint(4, window.height() - 4));
        QVERIFY(behind.lightness() <= N3::bg().lightness());
        // Thirteen is more than the twelve rows the dialog shows at most, so hits() counts the
        // matches before that limit.
        QCOMPARE(dialog->hits().size(), 13);
        QCOMPARE(rig.areas().areaCards().size(), 7);
        dialog->close(std::nullopt);
        rig.settle();
    }
};

LURO_TEST(TstSettingsShots)
#include "tst_settings_shots.moc"
