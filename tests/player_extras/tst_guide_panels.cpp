/*
 * Tests the channel panel and the now/next banner that lie over the player, fed by a made-up
 * playlist and guide. GuideRig builds a page with the panel on it and records what the panel
 * reports; the panel tests send keys to the focused widget and then read the selection and the
 * scroll offset. The banner tests build the banner directly and read its lines, or move the rig's
 * timers by hand. The screenshot tests save an image and probe its pixels, so the guide must be
 * loaded and painted before the grab.
 */
#include "extras_rig.h"

#include "support/kit_test.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/guide/epg_service.h"
#include "ui/screens/player/extras/now_next_banner.h"
#include "ui/screens/player/extras/player_mini_guide.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Ids start at 1 while playlist rows start at 0, so row 0 is channel "1" and row 15 is channel
// "16". The guides in the tests are stored under these ids.
QList<MediaItem> channels(int count)
{
    QList<MediaItem> out;
    for (int i = 1; i <= count; ++i)
        out << liveChannel(QString::number(i), QStringLiteral("Channel %1").arg(i));
    return out;
}

QList<Playable> playlistOf(const QList<MediaItem> &list)
{
    QList<Playable> out;
    for (const MediaItem &c : list) {
        Playable p;
        p.key = c.key();
        p.title = c.name();
        p.isLive = true;
        out << p;
    }
    return out;
}

// A panel of `count` channels over a page, shown and holding the focus.
struct GuideRig
{
    KitTest::Environment env{FormFactor::desktop, QSizeF(1280, 720)};
    ExtrasRig rig;
    // Declared after env and rig, so it is destroyed before them and takes its child, the panel,
    // along while the rig still exists.
    QWidget page;
    QList<int> picks;
    int closes = 0;
    PlayerMiniGuide *guide = nullptr;

    GuideRig(int count, int current, QSize size = QSize(1280, 720), double scale = 1.0)
    {
        // Must come before the Ui::u() below and before the panel is built: 380 units are 380 px
        // at scale 1.0 but 570 px at 1.5.
        env.ui().pretend(FormFactor::desktop, scale, QSizeF(size));
        const QList<MediaItem> list = channels(count);
        const QDateTime now = rig.clock.now();
        // Channel 1 has a programme that began 10 minutes ago and another that starts as it ends,
        // 20 minutes from now. Channel 2 is halfway through a single programme. The other channels
        // have no guide.
        rig.source->guides.insert("1", {programme("Evening News", now.addSecs(-600), 30),
                                        programme("Weather", now.addSecs(1200), 10)});
        rig.source->guides.insert("2", {programme("Quiz Night", now.addSecs(-1800), 60)});
        rig.activate(list);
        page.resize(size);
        fillBackground(page, QColor("#2a3b4c"));
        guide = new PlayerMiniGuide(*rig, playlistOf(list), current, [this](int i) { picks << i; },
                                    [this] { ++closes; }, &page);
        guide->setGeometry(0, 0, qRound(Ui::u(380)), size.height());
        KitTest::activate(&page);
        guide->show();
        // The focus arrives through the event loop. key() sends to the focused widget, so without
        // this wait a key could go elsewhere.
        QTRY_VERIFY(guide->hasFocus());
    }

    // Builds the event by hand because QTest::keyClick() cannot set the auto-repeat flag that a
    // held key carries. No release is sent.
    void key(int k, bool repeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    int topRow() const { return qRound(guide->scrollOffset() / Ui::u(PlayerMiniGuide::kRowHeight)); }
};

} // namespace

class GuidePanelsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startRow_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("top");
        // The list opens with two rows above the playing one where there are that many: row 10
        // gives top 8, row 2 gives top 0, and row 0 has nothing above it.
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("2") << 2 << 0;
        QTest::newRow("10") << 10 << 8;
    }
    void startRow()
    {
        QFETCH(int, current);
        QFETCH(int, top);
        GuideRig g(30, current);
        // A row is 64 px high at scale 1.0. Less than one row of difference is allowed, so for top
        // 8 an offset between 448 and 576 passes.
        QVERIFY(std::abs(g.guide->scrollOffset() / 64.0 - top) < 1.0);
        QCOMPARE(g.guide->selected(), current);
    }

    // Up and Down stop at the ends; a held Down moves one row per repeat and keeps it in view;
    // OK picks the highlighted row, which may differ from the playing one.
    void keys()
    {
        GuideRig g(30, 0);
        g.key(Qt::Key_Up);
        QCOMPARE(g.guide->selected(), 0);
        for (int i = 0; i < 15; ++i)
            g.key(Qt::Key_Down, i > 0);
        QCOMPARE(g.guide->selected(), 15);
        // Sixteen rows end at 1024 px; that minus the viewport height is the smallest offset that
        // shows row 15 whole.
        const double h = 64;
        const double viewport = g.guide->findChild<QWidget *>("mini-guide-list")->height();
        QCOMPARE(g.guide->scrollOffset(), (15 + 1) * h - viewport); // at the bottom edge
        g.key(Qt::Key_Return);
        QCOMPARE(g.picks, QList<int>{15});
        // The rig's callback only notes the pick, and the panel does not change the playing row by
        // itself.
        QCOMPARE(g.guide->current(), 0);

        // The last row is 14 steps away from row 15, so the other 26 repeats must leave the
        // selection where it is.
        for (int i = 0; i < 40; ++i)
            g.key(Qt::Key_Down, true);
        QCOMPARE(g.guide->selected(), 29);
        const double end = g.guide->scrollOffset();
        g.key(Qt::Key_Down);
        QCOMPARE(g.guide->selected(), 29);
        QCOMPARE(g.guide->scrollOffset(), end);
        for (int i = 0; i < 29; ++i)
            g.key(Qt::Key_Up, true);
        QCOMPARE(g.guide->scrollOffset(), 0.0);

        // Keys the panel does not take go on to the page.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QVERIFY(!g.guide->guideKey(&right));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(!g.guide->guideKey(&escape));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QVERIFY(!g.guide->guideKey(&release));
    }

    // After Tab moved onto a row, Down takes the focus back and moves from the highlight.
    void tabThenDown()
    {
        GuideRig g(30, 5);
        QCOMPARE(g.topRow(), 3);
        // Row 3 is the first in view, so the first Tab lands there and the second on row 4. The
        // highlight stays on row 5.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(g.guide->focusedRow(), 4);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(g.picks, QList<int>{4}); // the focused row answers OK itself
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(g.guide->hasFocus());
        // Counted from the highlight at 5; counted from the focused row 4 it would be 5.
        QCOMPARE(g.guide->selected(), 6);
        QCOMPARE(g.guide->focusedRow(), -1);
    }

    void emptyPlaylist()
    {
        GuideRig g(0, 0);
        // Without rows the three keys still count as handled, so they do not go on to the page,
        // and OK has no row to report.
        for (int k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}) {
            QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
            QVERIFY(g.guide->guideKey(&e));
        }
        QVERIFY(g.picks.isEmpty());
    }

    // The panel at two sizes: the playing number stays accent-coloured while another row is
    // highlighted; the programme line shows what is on.
    void screenshot_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::newRow("720p") << QSize(1280, 720) << 1.0;
        QTest::newRow("1080p") << QSize(1920, 1080) << 1.5;
    }
    void screenshot()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        GuideRig g(12, 0, size, scale);
        g.key(Qt::Key_Down);
        g.key(Qt::Key_Down);
        // The guide loads in its own time. Once the programme is known, the 50 ms below leave the
        // panel time to repaint before the grab.
        QTRY_VERIFY(g.rig->epg().nowOn(liveChannel("1", "Channel 1"), g.rig.clock.now()).has_value());
        QTest::qWait(50);
        const QImage shot = g.page.grab().toImage();
        const QString file = QStringLiteral("player-mini-guide-%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(shot.save(Screenshots::dir() + "/" + file));
        QWidget *list = g.guide->findChild<QWidget *>("mini-guide-list");
        // The shot is of the page, so the list's corner is needed in page coordinates. They are
        // used as image pixels unchanged, which fits a device pixel ratio of 1.
        const QPoint listTop = list->mapTo(&g.page, QPoint(0, 0));
        const double h = Ui::u(64);
        // Somewhere in the first row's number box the accent colour shows.
        bool accent = false;
        for (int y = 0; y < int(h); ++y)
            for (int x = 0; x < int(Ui::u(40)); ++x)
                accent = accent || Screenshots::near(shot.pixelColor(listTop + QPoint(x, y)), N3::accent(), 40);
        QVERIFY(accent);
        // The highlighted third row is tinted, the second is not; the page shows beside the panel.
        const QColor second = shot.pixelColor(listTop + QPoint(list->width() - 4, int(h * 1.5)));
        // Same column as the probe before, one row lower: y is 96 and then 160 in the list at
        // scale 1.0. Two Downs from row 0 put the highlight here.
        const QColor third = shot.pixelColor(listTop + QPoint(list->width() - 4, int(h * 2.5)));
        QVERIFY(second != third);
        // The panel takes 380 of 1280 units, so a point 5 px from the right edge lies on the bare
        // page.
        QVERIFY(Screenshots::near(shot.pixelColor(size.width() - 5, size.height() / 2), QColor(0x2a, 0x3b, 0x4c), 6));
    }

    // The banner's lines from the listings; "No guide information" without a programme; the
    // next line only with a next programme; "PAUSED LIVE" only behind live.
    void banner()
    {
        KitTest::Environment env;
        ExtrasRig rig;
        // The expected texts put this clock at 20:10: ten minutes back is 20:00, twenty minutes
        // ahead is 20:30.
        const QDateTime now = rig.clock.now();
        rig.source->guides.insert("1", {programme("Evening News", now.addSecs(-600), 30),
                                        programme("Weather", now.addSecs(1200), 10)});
        rig.source->guides.insert("2", {programme("Quiz Night", now.addSecs(-1800), 60)});
        rig.activate(channels(3));
        NowNextBanner one(*rig, liveChannel("1", "Channel 1"), 1, false);
        QTRY_VERIFY(!one.nowLine().isEmpty());
        QCOMPARE(one.nowLine(), QStringLiteral("Now  20:00–20:30   Evening News"));
        QCOMPARE(one.nextLine(), QStringLiteral("Next  20:30   Weather"));
        NowNextBanner two(*rig, liveChannel("2", "Channel 2"), 2, false);
        QTRY_VERIFY(!two.nowLine().isEmpty());
        QCOMPARE(two.nextLine(), QString());
        NowNextBanner three(*rig, liveChannel("3", "Channel 3"), 3, false);
        // A line that must stay empty gives nothing to poll for, so a fixed wait leaves time for
        // one to turn up.
        QTest::qWait(50);
        QCOMPARE(three.nowLine(), QString());
    }

    void bannerFlash()
    {
        KitTest::Environment env;
        ExtrasRig rig;
        rig.activate(channels(1));
        QWidget page;
        auto *b = new NowNextBanner(*rig, liveChannel("1", "Channel 1"), 1, false, &page);
        page.show();
        b->flash(rig.timers);
        QVERIFY(b->isVisible());
        // The first flash would end at 6 s. The second, at 5 s, moves the end to 11 s, so the
        // banner is still there at 10 s and gone at 11 s.
        rig.timers.advance(5s);
        b->flash(rig.timers); // asked again: six seconds from now
        rig.timers.advance(5s);
        QVERIFY(b->isVisible());
        rig.timers.advance(1s);
        QVERIFY(!b->isVisible());
    }

    void bannerScreenshot_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("paused");
        QTest::newRow("720p paused") << QSize(1280, 720) << 1.0 << true;
        QTest::newRow("1080p live") << QSize(1920, 1080) << 1.5 << false;
    }
    void bannerScreenshot()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, paused);
        KitTest::Environment env;
        env.ui().pretend(FormFactor::desktop, scale, QSizeF(size));
        ExtrasRig rig;
        const QDateTime now = rig.clock.now();
        rig.source->guides.insert("1", {programme("Evening News", now.addSecs(-600), 30),
                                        programme("Weather", now.addSecs(1200), 10)});
        rig.activate(channels(1));
        QWidget page;
        page.resize(size);
        fillBackground(page, QColor("#3a5a3a"));
        auto *banner = new NowNextBanner(*rig, liveChannel("1", "Channel 1"), 1, paused, &page);
        // Asked for after pretend() has set the scale. The banner is centred and sits 32 units
        // above the bottom edge, which is 48 px at scale 1.5.
        const QSize hint = banner->sizeHint();
        banner->setGeometry((size.width() - hint.width()) / 2, size.height() - hint.height() - qRound(Ui::u(32)),
                            hint.width(), hint.height());
        page.show();
        QTRY_VERIFY(!banner->nowLine().isEmpty());
        QTest::qWait(30);
        const QImage shot = page.grab().toImage();
        const QString file = QStringLiteral("player-banner-%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(shot.save(Screenshots::dir() + "/" + file));
        // Grabbed alone, so that the colours are counted without the page around the banner.
        const QImage strip = banner->grab().toImage();
        int danger = 0, accent = 0;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x) {
                const QColor c = strip.pixelColor(x, y);
                danger += Screenshots::near(c, N3::danger(), 30) ? 1 : 0;
                accent += Screenshots::near(c, N3::accent(), 30) ? 1 : 0;
            }
        // Checks both ways: the paused banner needs more than 10 pixels near the danger colour,
        // the live one may have at most 10.
        QCOMPARE(danger > 10, paused);
        QVERIFY(accent > 50); // the number and the progress
        QVERIFY(Screenshots::near(shot.pixelColor(5, 5), QColor(0x3a, 0x5a, 0x3a), 6));
    }
};

LURO_TEST(GuidePanelsTest)
#include "tst_guide_panels.moc"
