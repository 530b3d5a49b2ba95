/*
 * Checks the poster card, the continue card, the title tile and the row that holds cards. Poster
 * tests save metadata before or after the card is built, to see both the first drawing and the
 * later update. The continue card is fed with resume entries made from a position and a duration.
 * The row tests count how often the row calls its builder while the focus moves along it, since a
 * long row must not build all its cards.
 */
#include "films_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/metadata/metadata_service.h"
#include "services/storage/library_store.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/card_rules.h"
#include "ui/screens/films/continue_card.h"
#include "ui/screens/films/media_row.h"
#include "ui/screens/films/poster_card.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A card of the item under the rig's scope, shown.
PosterCard *posterOf(DetailRig &rig, const MediaItem &item, QWidget *&holder)
{
    // The host owns the holder and the holder owns the card, so the caller deletes neither. The
    // holder is passed back for a test that needs the parent itself.
    holder = new QWidget(rig.host);
    holder->resize(rig.host->size());
    auto *card = new PosterCard({.item = item, .width = 120, .onTap = [] {}}, holder);
    holder->show();
    rig.scope->show();
    rig.settle();
    return card;
}

// Times are in milliseconds. Key and item key are the same here, as for a film; only the subtitle
// makes the entry look like an episode.
ResumeEntry resumeAt(qint64 positionMs, qint64 durationMs, std::optional<QString> subtitle = std::nullopt)
{
    ResumeEntry entry;
    entry.key = QStringLiteral("movie:1");
    entry.itemKey = entry.key;
    entry.title = QStringLiteral("A film");
    entry.subtitle = std::move(subtitle);
    entry.positionMs = positionMs;
    entry.durationMs = durationMs;
    return entry;
}

} // namespace

class TestCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The badge starts at 7.5 and has one decimal. A metadata rating wins even when it is the
    // lower one: 7.49 gives no badge although the item's own 9.0 would. The own rating counts only
    // without metadata, and an upcoming title has no badge even at 8.
    void badge_data()
    {
        QTest::addColumn<std::optional<double>>("metadata");
        QTest::addColumn<std::optional<double>>("own");
        QTest::addColumn<bool>("upcoming");
        QTest::addColumn<std::optional<QString>>("shown");
        QTest::newRow("metadata 7.5") << std::optional<double>(7.5) << std::optional<double>(5.0) << false
                                      << std::optional<QString>(QStringLiteral("7.5"));
        QTest::newRow("metadata 7.49 over a high own rating")
            << std::optional<double>(7.49) << std::optional<double>(9.0) << false << std::optional<QString>();
        QTest::newRow("item rating 9") << std::optional<double>() << std::optional<double>(9.0) << false
                                       << std::optional<QString>(QStringLiteral("9.0"));
        QTest::newRow("upcoming 8") << std::optional<double>() << std::optional<double>(8.0) << true << std::optional<QString>();
        QTest::newRow("no rating") << std::optional<double>() << std::optional<double>() << false << std::optional<QString>();
    }
    void badge()
    {
        QFETCH(std::optional<double>, metadata);
        QFETCH(std::optional<double>, own);
        QFETCH(bool, upcoming);
        QFETCH(std::optional<QString>, shown);
        DetailRig rig(false);
        const MediaItem item({.id = QStringLiteral("7"), .name = QStringLiteral("Heat"), .rating = own, .upcoming = upcoming});
        // Saved before the card is built, so the badge is right from the first drawing.
        if (metadata)
            rig.state->metadata().save(item, TmdbInfo{.id = 9, .title = QStringLiteral("Heat"), .rating = metadata});
        QWidget *holder = nullptr;
        PosterCard *card = posterOf(rig, item, holder);
        QCOMPARE(card->badge(), shown);
    }

    // A metadata answer that arrives later redraws the card with the poster and the badge.
    void metadataLater()
    {
        DetailRig rig(true);
        const MediaItem item = film(QStringLiteral("3"), QStringLiteral("Alien"));
        QWidget *holder = nullptr;
        PosterCard *card = posterOf(rig, item, holder);
        QCOMPARE(card->badge(), std::nullopt);
        // The card is already on screen and has to notice the save by itself. Badge and address
        // are compared without a wait, so they must change within this call; only the picture
        // comes later over the loopback host.
        rig.state->metadata().save(item, TmdbInfo{.id = 348, .title = QStringLiteral("Alien"),
                                                  .posterPath = QStringLiteral("/alien.jpg"), .rating = 8.1});
        QCOMPARE(card->badge(), std::optional<QString>(QStringLiteral("8.1")));
        QCOMPARE(card->image()->url(), rig.tmdb.imageBase().toString() + QStringLiteral("/w342/alien.jpg"));
        QTRY_VERIFY(card->image()->hasPicture());
    }

    // The rig has no key and the film no icon, so there is no picture to ask for. The card must
    // then show the tile with the cleaned title, and not send a request with an empty address.
    void noAddressShowsTheTitleTile()
    {
        DetailRig rig(false);
        QWidget *holder = nullptr;
        PosterCard *card = posterOf(rig, film(QStringLiteral("4"), QStringLiteral("UK: Arrival (2016)")), holder);
        rig.settle();
        QVERIFY(card->image()->url().isEmpty());
        QVERIFY(!card->image()->hasPicture());
        auto *tile = rig.scope->findChild<TitleTile *>();
        QVERIFY(tile);
        QCOMPARE(tile->shownTitle(), QStringLiteral("Arrival"));
        QVERIFY(rig.tmdb.imageRequests().isEmpty());
        // The generated tile paints the title's gradient at once.
        QVERIFY(tile->isVisible());
        const QImage shot = tile->grab().toImage();
        // The pixel lies just inside the top left corner, where the gradient starts. The tolerance
        // of 24 allows for the small way it has gone by then.
        QVERIFY(Screenshots::near(shot.pixelColor(2, 2), CardRules::titleTileColours(QStringLiteral("Arrival")).first, 24));
    }

    // Two spellings of one film must look alike: prefix, year and quality mark are cut off first,
    // and the colours come from what is left, "Dune". The hue is an angle, from 0 up to but not
    // including 360.
    void sameTitleSameGradient()
    {
        const QString a = TitleTile(QStringLiteral("UK: Dune (2021)")).shownTitle();
        const QString b = TitleTile(QStringLiteral("[EN] Dune 4K")).shownTitle();
        QCOMPARE(a, b);
        QCOMPARE(CardRules::titleTileColours(a), CardRules::titleTileColours(b));
        QVERIFY(CardRules::titleHue(a) >= 0 && CardRules::titleHue(a) < 360);
        QVERIFY(CardRules::titleTileColours(a) != CardRules::titleTileColours(QStringLiteral("Arrival")));
    }

    // Minutes are rounded down: 90 less 41.5 leaves 48.5 and shows 48, and the last half minute
    // shows 0. A position past the end is held at 0 minutes and full progress. Without a duration
    // there is no time to show and the progress is 0, which avoids a division by zero. Of an
    // episode's subtitle only the part before the dot is kept.
    void minutesLeft_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<std::optional<QString>>("subtitle");
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("progress");
        const qint64 min = 60'000;
        QTest::newRow("41:30 of 90") << 41 * min + 30'000 << 90 * min << std::optional<QString>() << "48 min left"
                                     << (41.5 / 90);
        QTest::newRow("89:30 of 90") << 89 * min + 30'000 << 90 * min << std::optional<QString>() << "0 min left" << (89.5 / 90);
        QTest::newRow("episode") << 41 * min + 30'000 << 90 * min << std::optional<QString>(QStringLiteral("S01E02 · Pilot"))
                                 << "S01E02 · 48 min left" << (41.5 / 90);
        QTest::newRow("past the end") << 131 * min << 90 * min << std::optional<QString>() << "0 min left" << 1.0;
        QTest::newRow("no duration") << 41 * min << qint64(0) << std::optional<QString>() << "" << 0.0;
        QTest::newRow("no duration, episode") << 41 * min << qint64(0) << std::optional<QString>(QStringLiteral("S02E01"))
                                              << "S02E01" << 0.0;
    }
    void minutesLeft()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(std::optional<QString>, subtitle);
        QFETCH(QString, line);
        QFETCH(double, progress);
        // The card needs only the kit here, no page. It is declared after the kit and so destroyed
        // before it.
        KitTest::Environment kit;
        ContinueCard card(resumeAt(position, duration, subtitle), 200, [] {});
        QCOMPARE(card.lineText(), line);
        QCOMPARE(card.titleText(), QStringLiteral("A film"));
        // Progress is a quotient of doubles, so it is compared with a small tolerance and not for
        // equality.
        QVERIFY(qAbs(card.entry().progress() - progress) < 1e-9);
    }

    void continueCardOpensAndBrightens()
    {
        DetailRig rig(false);
        int taps = 0;
        auto *card = new ContinueCard(resumeAt(1000, 90'000), 240, [&taps] { ++taps; }, rig.host);
        rig.scope->show();
        card->show();
        card->adjustSize();
        KitTest::activate(rig.scope.get());
        // Read before the tile gets the focus, so this is the resting value.
        QCOMPARE(card->playOpacity(), 0.75);
        card->tile()->setFocus();
        rig.settle();
        // The opacity moves to its end over time, so the check is repeated until it gets there.
        QTRY_COMPARE(card->playOpacity(), 1.0);
        QTest::keyClick(card->tile(), Qt::Key_Return);
        QCOMPARE(taps, 1);
        // The picture is 16:9: a width of 240 gives a height of 240 * 9 / 16 = 135.
        QTRY_COMPARE(card->tile()->height(), qRound(240.0 * 9 / 16));
    }

    void rowBuildsOnlyCardsNearView()
    {
        DetailRig rig(false, QSize(1280, 720));
        // Counts each call of the builder, so a card that is let go and built again counts twice.
        int made = 0;
        auto *row = new MediaRow({.title = QStringLiteral("Many"),
                                  .count = 500,
                                  .height = 200,
                                  .itemWidth = 120,
                                  .itemBuilder = [&made](int n, QWidget *parent) -> QWidget * {
                                      ++made;
                                      auto *tile = new FocusTile(parent);
                                      tile->setObjectName(QStringLiteral("card-%1").arg(n));
                                      tile->setFixedSize(120, 180);
                                      return tile;
                                  }},
                                 rig.host);
        row->resize(1280, 260);
        rig.scope->show();
        row->show();
        KitTest::activate(rig.scope.get());
        rig.settle();
        // About ten cards of 120 fit into 1280. The limits leave room for the gaps and for some
        // cards built ahead, but are far from the 500 of the whole row.
        QVERIFY(row->builtCards().size() > 8);
        QVERIFY(row->builtCards().size() < 20);
        QVERIFY(!row->seeAllButton());
        // Without a See all button the title may take nearly the whole width.
        QCOMPARE(row->findChild<QWidget *>(QStringLiteral("row-title"))->width() > 1000, true);

        // Right along the row builds the next cards and lets the far ones go.
        row->cardAt(0)->setFocus();
        // The focus moves with each press, so the key goes to whichever card holds it now. Thirty
        // presses from card 0 end on card 30, which works only if the next card is built before
        // the focus needs it.
        for (int n = 0; n < 30; ++n)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        rig.settle();
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("card-30"));
        QVERIFY(row->offset() > 0);
        // A card that is far out of view is gone and cardAt() gives null, so a card pointer must
        // not be kept while the row scrolls.
        QVERIFY(!row->cardAt(0));
        QVERIFY(row->builtCards().size() < 25);
        // Thirty-one cards had the focus. A total below 60 leaves room for those built ahead, but
        // not for building the visible ones again at each step.
        QVERIFY(made < 60);
    }

    // The button depends on the callback alone: it is there even with no cards. With a count of 0
    // the null from the builder is of no matter.
    void rowWithSeeAll()
    {
        DetailRig rig(false);
        int seen = 0;
        auto *row = new MediaRow({.title = QStringLiteral("Films"), .count = 0, .height = 100, .itemWidth = 100,
                                  .itemBuilder = [](int, QWidget *) -> QWidget * { return nullptr; },
                                  .onSeeAll = [&seen] { ++seen; }},
                                 rig.host);
        QVERIFY(row->seeAllButton());
        // Called directly, so the row needs neither to be shown nor to have the focus.
        row->seeAllButton()->activate();
        QCOMPARE(seen, 1);
    }
};
LURO_TEST(TestCards)

#include "tst_cards.moc"
