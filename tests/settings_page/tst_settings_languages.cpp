/*
 * Loads each shipped table in turn, opens the settings page under it and checks the words, the
 * side the title stands on and whether the labels fit. The language is shared state read through
 * static I18n calls, so it is loaded before the page is built and English is loaded again once the
 * page is gone. The first half looks at the overview; the second opens one area and repeats the
 * fit check there.
 */
#include "settings_rig.h"

#include "keys_journey.h"
#include "support/await.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "support/text_fit.h"

#include "i18n.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QLabel>
#include <QTest>

// The settings page in the shipped German and Arabic tables: translated at 1280×720, laid out
// right to left in Arabic, and no one-line text cut shorter than it is.
class TstSettingsLanguages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overview_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << QStringLiteral("de");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    void overview()
    {
        QFETCH(QString, code);
        I18n language;
        QVERIFY(awaitTask(language.load(code)).ok());
        QCOMPARE(I18n::current(), code);
        // A table that loaded with only a few entries would leave much of the page in English, so
        // its size is checked before the page is opened.
        QVERIFY(I18n::table().size() > 1000);
        {
            // The inner block ends the rig's life before the language goes back to English, so no
            // page built under this table is alive during that change.
            SettingsRig rig(QSizeF(1280, 720));
            // As the root view sets it for the language.
            const bool rtl = code == QLatin1String("ar");
            rig.scope->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            rig.scope->setAttribute(Qt::WA_StyledBackground);
            rig.scope->setObjectName(QStringLiteral("shot-host"));
            rig.scope->setStyleSheet(QStringLiteral("QWidget#shot-host{background:%1;}").arg(N3::bg().name()));
            rig.open({}, everySampleSection());
            rig.settle();
            const QImage shot = KeysJourney::shoot(rig.scope.get(), QStringLiteral("settings_overview_%1_1280x720").arg(code));
            // The point lies 4 pixels in from the left and 4 above the bottom of the 720 high
            // page, where the background set above should show.
            QVERIFY(Screenshots::near(KeysJourney::pixelOf(shot, rig.scope.get(), rig.scope.get(), QPoint(4, 716)), N3::bg(), 10));

            // The page's title and line read in the language.
            QStringList shown;
            for (QLabel *label : rig.scope->findChildren<QLabel *>()) {
                if (label->isVisibleTo(rig.scope.get()))
                    shown << label->text();
            }
            for (const QString &english : {QStringLiteral("Settings"), QStringLiteral("Choose what you want to change")}) {
                QVERIFY2(shown.contains(I18n::table().value(english)), qPrintable(shown.join(u" | ")));
                QVERIFY(!shown.contains(english));
            }
            // The title stands at the reading start: the right edge in Arabic.
            for (QLabel *label : rig.scope->findChildren<QLabel *>()) {
                if (label->isVisibleTo(rig.scope.get()) && label->text() == I18n::table().value(QStringLiteral("Settings"))) {
                    // The label's own rect starts at zero, so its centre is mapped to page
                    // coordinates first; 640 is half of the 1280 wide page.
                    const int centre = label->mapTo(rig.scope.get(), label->rect().center()).x();
                    QVERIFY2(rtl ? centre > 640 : centre < 640, qPrintable(QString::number(centre)));
                }
            }

            const QStringList tooLong = TextFit::cutLabels(rig.scope.get());
            QVERIFY2(tooLong.isEmpty(), qPrintable(tooLong.join(u"\n")));

            QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
            rig.settle();
            KeysJourney::shoot(rig.scope.get(), QStringLiteral("settings_area_%1_1280x720").arg(code));
            const QStringList areaCut = TextFit::cutLabels(rig.scope.get());
            QVERIFY2(areaCut.isEmpty(), qPrintable(areaCut.join(u"\n")));
        }
        QVERIFY(awaitTask(language.load(QStringLiteral("en"))).ok());
    }
};

LURO_TEST(TstSettingsLanguages)
#include "tst_settings_languages.moc"
