#include "help_rig.h"

#include "keys_journey.h"
#include "support/fake_xtream_server.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/settings/connection_health_screen.h"
#include "ui/screens/settings/guide_screens.h"
#include "ui/screens/settings/language_ask_screen.h"
#include "ui/screens/settings/region_screen.h"
#include "ui/screens/settings/remote_guide.h"

#include <QPushButton>
#include <QTest>

using namespace KeysJourney;

namespace {

// Whether some pixel of the widget's box in the shot is near the colour.
bool colourInside(const QImage &shot, QWidget *window, const QWidget *widget, const QColor &colour, int tolerance)
{
    const QPoint origin = widget->mapTo(window, QPoint(0, 0));
    const qreal dpr = shot.devicePixelRatio();
    for (int y = 0; y < widget->height(); ++y) {
        for (int x = 0; x < widget->width(); ++x) {
            if (Screenshots::near(shot.pixelColor((origin + QPoint(x, y)) * dpr), colour, tolerance))
                return true;
        }
    }
    return false;
}

} // namespace

// The pictures of the help pages, the key guide, the region screen, the language question and
// the connection page.
class HelpShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    void pictures()
    {
        QFETCH(QSize, window);
        const QString size = QStringLiteral("_%1x%2").arg(window.width()).arg(window.height());
        TestTables tables;
        HelpRig rig(window);

        // "Help & guides": the focused first card has the accent border, the next the line colour.
        auto *list = rig.pushed(new GuidesScreen);
        QTRY_VERIFY(list->cards().first()->hasFocus());
        QImage shot = shoot(rig.scope.get(), QStringLiteral("help_guides") + size);
        QCOMPARE(shot.size(), window * shot.devicePixelRatio());
        GuideCard *first = list->cards()[0];
        GuideCard *second = list->cards()[1];
        // The left edge of each card, a few pixels wide.
        const auto edgeOf = [&](GuideCard *card) {
            QWidget strip(card);
            strip.setGeometry(0, card->height() / 2 - 2, qRound(Ui::u(3)), 4);
            return colourInside(shot, rig.scope.get(), &strip, N3::accent(), 16);
        };
        QVERIFY(edgeOf(first));
        QVERIFY(!edgeOf(second));
        rig.nav->popToFirst();

        // A section page: the numbered circles in the accent colour.
        auto *section = rig.pushed(new GuideScreen(u"update"_qs, 0));
        QTRY_VERIFY(section->cards().first()->hasFocus());
        shot = shoot(rig.scope.get(), QStringLiteral("help_section") + size);
        QWidget *circle = section->findChild<QWidget *>(u"guide-step-number"_qs);
        QVERIFY(Screenshots::near(pixelOf(shot, rig.scope.get(), circle, QPoint(qRound(Ui::u(5)), circle->height() / 2)),
                                  N3::accent(), 30));
        rig.nav->popToFirst();

        // The key guide: the OK disc of the drawing and the filled "Got it".
        auto shown = startTask(showRemoteGuide(rig.root));
        RemoteGuideDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = rig.nav->findChild<RemoteGuideDialog *>()));
        QTRY_VERIFY(focusIn(u"remote-got-it"_qs));
        shot = shoot(rig.scope.get(), QStringLiteral("help_remote_guide") + size);
        auto *picture = dialog->findChild<RemotePicture *>();
        const QPoint disc(picture->width() / 2 - qRound(Ui::u(12)), qRound(Ui::u(18 + 42)));
        QVERIFY(Screenshots::near(pixelOf(shot, rig.scope.get(), picture, disc), N3::accent(), 30));
        press(Qt::Key_Return);
        QTRY_VERIFY(shown->finished);

        // The region screen in English and in Arabic: the selected card tinted, the others not.
        for (const QString &language : {u"en"_qs, u"ar"_qs}) {
            rig.language(language);
            auto *region = rig.pushed(new RegionScreen(u"GB"_qs, language, [](QString, QString) -> QCoro::Task<void> {
                co_return;
            }));
            QTRY_VERIFY(focusIn(u"country-GB"_qs));
            shot = shoot(rig.scope.get(), QStringLiteral("region_") + language + size);
            CountryCard *gb = region->card(u"GB"_qs);
            CountryCard *us = region->card(u"US"_qs);
            const QPoint fill(gb->width() / 2 + qRound(Ui::u(20)), gb->height() - qRound(Ui::u(8)));
            const QColor selected = pixelOf(shot, rig.scope.get(), gb, fill);
            QVERIFY(Screenshots::near(pixelOf(shot, rig.scope.get(), us, fill), N3::surface(), 6));
            QVERIFY2(!Screenshots::near(selected, N3::surface(), 6), qPrintable(selected.name()));
            QCOMPARE(gb->x() > us->x(), language == u"ar");
            rig.nav->popToFirst();
        }
        rig.language(u"en"_qs);

        // The language question: the filled first button.
        auto *ask = qobject_cast<LanguageAskScreen *>(rig.push(new LanguageAskScreen(*rig.state)));
        QTRY_VERIFY(focusIn(u"keepLanguage"_qs));
        shot = shoot(rig.scope.get(), QStringLiteral("language_question") + size);
        QPushButton *keep = ask->deviceButton();
        QVERIFY(Screenshots::near(pixelOf(shot, rig.scope.get(), keep, QPoint(keep->width() / 2, 6)), N3::accent(), 40));
        rig.nav->popToFirst();

        // The connection page's results for the active source: each card's icon in its colour.
        FakeXtreamServer panel;
        panel.setReply(u"get_short_epg"_qs, R"({"epg_listings":[]})");
        rig.signIn(panel);
        auto *health = rig.pushed(new ConnectionHealthScreen(ConnectionChecker(ConnectionChecker::Limits{
            std::chrono::milliseconds(4000), std::chrono::milliseconds(4000), std::chrono::milliseconds(4000)})));
        QTRY_VERIFY_WITH_TIMEOUT(!health->checking(), 10000);
        shot = shoot(rig.scope.get(), QStringLiteral("connection_health") + size);
        const QList<ConnectionResultCard *> cards = health->findChildren<ConnectionResultCard *>();
        QCOMPARE(cards.size(), health->results().size());
        for (int i = 0; i < cards.size(); ++i)
            QVERIFY(colourInside(shot, rig.scope.get(), cards[i],
                                 ConnectionResultCard::colourOf(health->results()[i].state), 4));
    }
};
LURO_TEST(HelpShots)

#include "tst_help_shots.moc"
