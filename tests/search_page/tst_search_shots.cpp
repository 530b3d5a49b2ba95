/*
 * Saves pictures of the search page at two window sizes: the recent channels before typing, the
 * results for "news", and those results scrolled down. Along the way it samples a few pixels and
 * compares them with theme colours within a tolerance, instead of matching whole images.
 */
#include "search_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/storage/library_store.h"
#include "state/catalogues.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/tv_text_field.h"

#include <QTest>

class TstSearchShots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        SearchRig rig(window);
        rig.signIn();
        const QList<MediaItem> all = rig.state->catalogues().itemsOf(MediaKind::live);
        // Marks the channels one second apart from 08:57:00, so the last in the list is the most
        // recent and its row is sure to be among those shown. The clock then returns to 09:07
        // before the page opens.
        for (qsizetype i = 0; i < all.size(); ++i) {
            rig.clock.set(SearchRig::startTime().addSecs(-600 + i));
            rig.state->library().markChannelWatched(all[i].key());
        }
        rig.clock.set(SearchRig::startTime());
        // The shell's backdrop, which the page shows through.
        rig.host->setAttribute(Qt::WA_StyledBackground);
        // The name lets the style rule match this one widget, so the background does not spread to
        // its children.
        rig.host->setObjectName(QStringLiteral("shot-host"));
        rig.host->setStyleSheet(QStringLiteral("QWidget#shot-host{background:%1;}").arg(N3::bg().name()));
        rig.open(false);

        const QImage recent = rig.shot(QStringLiteral("search_recent_") + size);
        // Equal sizes also mean that a point mapped into the scope can be used directly as a pixel
        // position in the image.
        QCOMPARE(recent.size(), window);
        QWidget *row = rig.screen->findChild<QWidget *>(QStringLiteral("search-recent-") + all.last().key());
        QVERIFY(row);
        // A recent row's surface, right of its texts, and the field's own fill.
        const QPoint inRow = row->mapTo(rig.scope.get(), QPoint(row->width() - 12, row->height() / 2));
        QVERIFY(Screenshots::near(recent.pixelColor(inRow), N3::surface(), 24) || Screenshots::near(recent.pixelColor(inRow), N3::surface2(), 24));
        QWidget *editor = rig.screen->field()->editor();
        const QPoint inField = editor->mapTo(rig.scope.get(), QPoint(editor->width() - 8, editor->height() / 2));
        QVERIFY(Screenshots::near(recent.pixelColor(inField), N3::surface2(), 24));

        rig.type(QStringLiteral("news"));
        rig.settle();
        const QImage found = rig.shot(QStringLiteral("search_results_") + size);
        // Besides the check, shown() scrolls to the bottom and back, which gets every section
        // built before the channel row is looked up.
        QVERIFY(rig.shown().contains(QStringLiteral("title:Programmes")));
        QWidget *channel = rig.screen->findChild<QWidget *>(QStringLiteral("search-channel-") + rig.channel("News Two").key());
        QVERIFY(channel && channel->isVisible());
        const QPoint inChannel = channel->mapTo(rig.scope.get(), QPoint(channel->width() - 12, channel->height() / 2));
        // The row may lie below the window's edge, where the image has no pixel to read.
        if (inChannel.y() < window.height())
            QVERIFY(Screenshots::near(found.pixelColor(inChannel), N3::surface(), 24));

        // The sections below the fold, scrolled into view by the keys.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        rig.settle();
        rig.shot(QStringLiteral("search_results_scrolled_") + size);
    }
};

LURO_TEST(TstSearchShots)
#include "tst_search_shots.moc"
