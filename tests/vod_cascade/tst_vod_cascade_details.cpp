/*
 * Checks the details pane of the cascade page and the drawing of a single title row, both without
 * the page around them. VodPaneCase sets up a kit environment of a given window height, shows a
 * pane of a given size in it and hands over a content. The tests then read back the arrangement
 * the pane chose, its texts and buttons, or the region it painted. Contents mostly start as
 * vodMaxSeries() with a field or two changed, and those changes are what the test is about. Window
 * height and pane size are separate inputs.
 */
#include "support/kit_test.h"
#include "support/test_registry.h"

#include "ui/kit/cascade/cascade_style.h"
#include "ui/screens/films/vod_cascade_details.h"
#include "ui/screens/films/vod_cascade_faces.h"

#include <QPaintEvent>
#include <QTest>

namespace {

MediaItem vodDetailsSeries()
{
    return MediaItem({.id = QStringLiteral("7"), .kind = MediaKind::series, .name = QStringLiteral("Harbour Lights"),
                      .plot = QStringLiteral("A town by the sea keeps its secrets through a long winter of storms.")});
}

// Index 9 is the tenth episode of season 1 and index 10 starts season 2 at episode 1 again, so
// there are ten and eight, 18 in all. That is more than the six tiles of the strip, which lets a
// test see the list cut off.
QList<Episode> vodEighteenEpisodes()
{
    QList<Episode> out;
    for (int i = 0; i < 18; ++i)
        out << Episode{QString::number(i), i < 10 ? 1 : 2, i < 10 ? i + 1 : i - 9};
    return out;
}

// A pane of that size on a window of that height, showing the series in a look.
struct VodPaneCase
{
    // Declared before the pane, so the environment is there when the widget is constructed and
    // goes only after it.
    KitTest::Environment kit;
    VodDetailsPane pane{{}};

    // The pane has its final size and is shown before the content comes, so setContent() meets the
    // size under test.
    VodPaneCase(int windowHeight, QSize paneSize, VodDetailsContent content)
        : kit(FormFactor::desktop, QSizeF(1920, windowHeight))
    {
        pane.resize(paneSize);
        pane.show();
        pane.setContent(std::move(content));
    }
};

// The metadata leaves the season count unset, so the "2 seasons" and "18 episodes" a test expects
// are counted from the episode list. A director without a cast gives the shortest credits line,
// and no picture is set.
VodDetailsContent vodMaxSeries()
{
    auto info = std::make_shared<TmdbInfo>();
    info->kind = MediaKind::series;
    info->title = QStringLiteral("Harbour Lights");
    info->director = QStringLiteral("Mara Quinn");
    info->overview = QStringLiteral("A town by the sea keeps its secrets.");
    VodDetailsContent content;
    content.item = vodDetailsSeries();
    content.info = info;
    content.episodes = vodEighteenEpisodes();
    content.presentation = QStringLiteral("max");
    return content;
}

} // namespace

// There are no fields: each test builds the pane or row it needs, and the order of the slots does
// not matter.
class TestVodCascadeDetails : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void maxLookOnATallWindow()
    {
        VodPaneCase c(1080, QSize(900, 900), vodMaxSeries());
        const VodDetailsPane::Arrangement &a = c.pane.arrangement();
        QVERIFY(a.information);
        QCOMPARE(c.pane.information(), QStringList({QStringLiteral("2 seasons"), QStringLiteral("18 episodes")}));
        QVERIFY(a.credits);
        QCOMPARE(c.pane.creditsText(), QStringLiteral("Director: Mara Quinn"));
        // Six of the 18 episodes get a tile, and the labels below show that they are the first six
        // of season 1.
        QCOMPARE(a.episodeTiles, 6);
        QCOMPARE(c.pane.episodeLabels(), QStringList({"E1", "E2", "E3", "E4", "E5", "E6"}));
        QVERIFY(a.plotLines >= 1 && a.plotLines <= 3);
        QCOMPARE(c.pane.primary()->label(), QStringLiteral("View show"));
        QCOMPARE(c.pane.listButton()->label(), QStringLiteral("Add to My List"));
    }

    // The same content as above on a lower window and in a shorter pane. The information panel and
    // the credits give way, while the strip keeps its six tiles.
    void maxLookOnA700Window()
    {
        VodPaneCase c(700, QSize(900, 600), vodMaxSeries());
        const VodDetailsPane::Arrangement &a = c.pane.arrangement();
        QVERIFY(!a.information);
        QVERIFY(!a.credits);
        QCOMPARE(a.episodeTiles, 6);
    }

    // The director and the episodes are still in the content, so the missing panel and credits
    // follow from the presentation alone.
    void standardLookShowsNeitherPanelNorCredits()
    {
        VodDetailsContent content = vodMaxSeries();
        content.presentation = QStringLiteral("standard");
        VodPaneCase c(1080, QSize(900, 900), content);
        QVERIFY(!c.pane.arrangement().information);
        QVERIFY(!c.pane.arrangement().credits);
        // Episodes not loaded for this title: no strip.
        content.episodes.reset();
        c.pane.setContent(content);
        QCOMPARE(c.pane.arrangement().episodeTiles, 0);
    }

    // The next title without a picture draws its words again but not the picture box; the hero
    // look, which writes over its picture, draws the whole pane.
    void aMoveRedrawsTheWordsNotTheSamePicture()
    {
        VodDetailsContent content = vodMaxSeries();
        content.presentation = QStringLiteral("standard");
        // Metadata would stay the same from title to title. Without it the words come from the
        // item, which is what each move replaces.
        content.info = nullptr;
        VodPaneCase c(1080, QSize(900, 900), content);
        // Lets the first paint happen before the filter is installed, so that it is not counted as
        // part of a move.
        QTest::qWait(0);
        // Adds up the regions of the paint events the pane itself receives. A filter sees only the
        // object it is installed on, so the paint events of child widgets do not count. Returning
        // false lets the pane go on to handle the event.
        struct Painted : QObject
        {
            QRegion region;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    region += static_cast<QPaintEvent *>(e)->region();
                return false;
            }
        } painted;
        c.pane.installEventFilter(&painted);
        // The geometry of a direct child is in the pane's coordinates, the same as the recorded
        // regions, so the two can be compared.
        const QRect picture = c.pane.findChild<QWidget *>(QStringLiteral("vod-details-picture"))->geometry();
        // Moves the pane to another title and returns what was painted for it. The captured
        // content carries over between calls, so only the item, the picture and the hero flag
        // differ from one move to the next.
        const auto next = [&](const QString &name, std::optional<QString> pictureUrl, bool hero) {
            painted.region = QRegion();
            content.item = MediaItem({.id = name, .kind = MediaKind::series, .name = name});
            content.picture = std::move(pictureUrl);
            content.hero = hero;
            c.pane.setContent(content);
            // Posted events go out first, so that updates asked for in a deferred step are also
            // waiting when the repaint comes.
            QCoreApplication::sendPostedEvents();
            c.pane.repaint(QRegion()); // flush what was asked
            QTest::qWait(0);
            return painted.region;
        };
        // Taken before the move, because the old words have to be wiped as well as the new ones
        // drawn: the area that may be painted is the union of both.
        const QRegion before = c.pane.wordsRegion();
        QRegion region = next(QStringLiteral("Second Title"), std::nullopt, false);
        QVERIFY(!region.isEmpty());
        QVERIFY(!region.contains(picture.center()));
        // The words of both titles are drawn again, and nothing around them but what lies under
        // the buttons and episode tiles, which draw themselves when they change.
        QVERIFY((c.pane.wordsRegion() - region).isEmpty());
        // The visible direct children other than the picture. They are gathered once here and used
        // again for the last move between heroes.
        QRegion pieces;
        for (QWidget *w : c.pane.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w->isVisible() && w->objectName() != QLatin1String("vod-details-picture"))
                pieces += w->geometry();
        }
        // The opposite direction of the check above: that one finds words left undrawn, this one
        // finds anything painted beyond the old words, the new words and the children.
        QVERIFY((region - (before + c.pane.wordsRegion() + pieces)).isEmpty());
        region = next(QStringLiteral("Third Title"), std::nullopt, true);
        QVERIFY(region.contains(picture.center()));
        // From hero to hero over the same picture: the words again, the picture only under them.
        const QRegion heroWords = c.pane.wordsRegion();
        region = next(QStringLiteral("Fourth Title"), std::nullopt, true);
        QVERIFY(!region.isEmpty());
        QVERIFY((region - (heroWords + c.pane.wordsRegion() + pieces)).isEmpty());
    }

    // Compares by pixels, since grab() renders the row into an image. Each step changes one thing,
    // the title, the lit state, the selection or the size, and going back to unlit must give the
    // second image again, not a stale lit one.
    void aTitleRowDrawsWhatItShowsNow()
    {
        KitTest::Environment kit(FormFactor::desktop, QSizeF(1920, 1080));
        VodTitleFace face;
        face.resize(420, 110);
        face.show();
        // The selection fills two neighbouring flags of the look, so both change together in this
        // test.
        const auto look = [](const QString &title, bool selected) {
            return VodTitleLook{MediaItem({.id = title, .kind = MediaKind::movie, .name = title}), title, QStringLiteral("2019"),
                                selected, selected, false, false};
        };
        face.set(look(QStringLiteral("First Title"), false));
        const QImage first = face.grab().toImage();
        // The same row again comes from what was kept; another title, another look or another
        // size is drawn afresh.
        QCOMPARE(face.grab().toImage(), first);
        face.set(look(QStringLiteral("Second Title"), false));
        const QImage second = face.grab().toImage();
        QVERIFY(second != first);
        face.setLit(true);
        QVERIFY(face.grab().toImage() != second);
        face.setLit(false);
        QCOMPARE(face.grab().toImage(), second);
        face.set(look(QStringLiteral("Second Title"), true));
        QVERIFY(face.grab().toImage() != second);
        face.resize(300, 110);
        // A pixmap's size is in device pixels, so this comparison holds at a device pixel ratio of
        // 1.
        QCOMPARE(face.grab().size(), QSize(300, 110));
    }

    // At scale 1 a line is 1.4 * 13.5 = 18.9 high, so one line needs 27.9 with the 9 above it and
    // three need 65.7. The count stops at three however tall the pane is.
    void plotLinesFollowTheSpace()
    {
        VodDetailsContent content = vodMaxSeries();
        content.presentation = QStringLiteral("standard");
        // Without episodes no strip takes part of the height.
        content.episodes.reset();
        // A short pane leaves less than 9 plus one line for the plot: none shown.
        VodPaneCase low(1080, QSize(600, 330), content);
        QCOMPARE(low.pane.arrangement().plotLines, 0);
        VodPaneCase tall(1080, QSize(600, 1400), content);
        QCOMPARE(tall.pane.arrangement().plotLines, 3);
    }

    // At 140 high the name drops from 31 to 22 and the facts go. The plot is missing at 240 and
    // there at 300. The last row has height enough for everything but is only 240 wide, which puts
    // the buttons on top of each other.
    void heroByItsHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("nameSize");
        QTest::addColumn<bool>("facts");
        QTest::addColumn<bool>("plot");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("240 high") << 240 << 900 << qreal(31) << true << false << false;
        QTest::newRow("140 high") << 140 << 900 << qreal(22) << false << false << false;
        QTest::newRow("300 high") << 300 << 900 << qreal(31) << true << true << false;
        QTest::newRow("narrow") << 400 << 240 << qreal(31) << true << true << true;
    }
    void heroByItsHeight()
    {
        QFETCH(int, height);
        QFETCH(int, width);
        QFETCH(qreal, nameSize);
        QFETCH(bool, facts);
        QFETCH(bool, plot);
        QFETCH(bool, stacked);
        VodDetailsContent content = vodMaxSeries();
        content.presentation = QStringLiteral("shelf");
        content.hero = true;
        VodPaneCase c(1080, QSize(width, height), content);
        const VodDetailsPane::Arrangement &a = c.pane.arrangement();
        QCOMPARE(a.nameSize, nameSize);
        QCOMPARE(a.facts, facts);
        // Only whether a plot is shown is fixed here, not how many lines it gets.
        QCOMPARE(a.plotLines > 0, plot);
        QCOMPARE(a.stacked, stacked);
        if (stacked) {
            QCOMPARE(c.pane.primary()->width(), c.pane.listButton()->width());
            QVERIFY(c.pane.primary()->geometry().bottom() < c.pane.listButton()->geometry().top());
        } else {
            QCOMPARE(c.pane.primary()->y(), c.pane.listButton()->y());
        }
    }

    // The item has no year field, only the "(1984)" in its name. The hero reads the year from
    // there, while the ordinary details go by the fields and so show no facts.
    void heroFactsTakeTheYearFromTheName()
    {
        VodDetailsContent content;
        content.item = MediaItem({.id = QStringLiteral("1"), .kind = MediaKind::movie, .name = QStringLiteral("Dunes (1984)")});
        content.hero = true;
        VodPaneCase hero(1080, QSize(900, 300), content);
        QCOMPARE(hero.pane.factsText(), QStringLiteral("1984"));
        content.hero = false;
        VodPaneCase details(1080, QSize(900, 800), content);
        QCOMPARE(details.pane.factsText(), QString());
        QCOMPARE(details.pane.primary()->label(), QStringLiteral("View movie"));
        content.inMyList = true;
        details.pane.setContent(content);
        QCOMPARE(details.pane.listButton()->label(), QStringLiteral("In My List"));
    }

    void withoutATitle()
    {
        VodPaneCase c(1080, QSize(600, 600), VodDetailsContent{});
        QVERIFY(c.pane.findChild<QWidget *>(QStringLiteral("vod-choose-title")));
        // isVisibleTo() asks whether the button would show if the pane did, so the answer does not
        // depend on the pane being on screen.
        QVERIFY(!c.pane.primary()->isVisibleTo(&c.pane));
    }
};

LURO_TEST(TestVodCascadeDetails)
#include "tst_vod_cascade_details.moc"
