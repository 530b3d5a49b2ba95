#include "support/kit_test.h"
#include "support/test_registry.h"

#include "platform/app_paths.h"
#include "ui/kit/widgets/asset_picture.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/look_icon.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Whether a picture has a visible mark, not just a fill: its pixels are not all alike.
bool hasDetail(const QImage &img)
{
    const QRgb first = img.pixel(img.width() / 2, img.height() / 2);
    int differing = 0;
    for (int y = 0; y < img.height(); y += 7) {
        for (int x = 0; x < img.width(); x += 7)
            differing += img.pixel(x, y) != first;
    }
    return differing > 10;
}

} // namespace

// The pictures and the icon font the program ships among its assets.
class TestLookPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The icon font is read from the assets, whatever is installed, and draws ligatures as icons.
    void iconFontComesWithTheProgram()
    {
        const QString file = AppPaths::asset(QStringLiteral("fonts/MaterialIcons-Regular.ttf"));
        QVERIFY(QFile::exists(file));
        QVERIFY(QFile::exists(AppPaths::asset(QStringLiteral("fonts/MaterialIcons-LICENSE.txt"))));
        QVERIFY(IconGlyphs::loadShippedFont());
        QVERIFY(IconGlyphs::available());
        QFile font(file);
        QVERIFY(font.open(QIODevice::ReadOnly));
        const int id = QFontDatabase::addApplicationFontFromData(font.readAll());
        QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Material Icons")));
        // A ligature is one square glyph, far narrower than its name in letters.
        const QFontMetricsF metrics(IconGlyphs::font(48));
        QVERIFY2(metrics.horizontalAdvance(QStringLiteral("live_tv")) < 60,
                 qPrintable(QString::number(metrics.horizontalAdvance(QStringLiteral("live_tv")))));
        QFontDatabase::removeApplicationFont(id);
    }

    // Every glyph of the glass table has its picture, square and with a transparent corner.
    void everyGlassIconHasItsPicture()
    {
        const char *glyphs[] = {"home", "dashboard", "live_tv", "sports_soccer", "search", "movie", "tv",
                                "star_outline", "star", "child_care", "settings", "settings_remote", "grid_view",
                                "calendar_view_week", "history", "view_quilt", "fiber_manual_record"};
        QSet<QString> pictures;
        for (const char *name : glyphs) {
            const std::optional<QString> path = LookIcon::assetFor({QString::fromLatin1(name), GlyphStyle::rounded});
            QVERIFY2(path, name);
            pictures.insert(*path);
            const QImage &img = AssetPicture::of(*path);
            QVERIFY2(!img.isNull(), qPrintable(*path));
            QCOMPARE(img.width(), img.height());
            QVERIFY(img.width() >= 128);
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
            QVERIFY2(hasDetail(img), qPrintable(*path));
        }
        QCOMPARE(pictures.size(), 14);
    }

    void texturesAndBackdropsLoad_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QSize>("least");
        QTest::newRow("carbon") << QStringLiteral("textures/carbon.png") << QSize(16, 16);
        QTest::newRow("brushed") << QStringLiteral("textures/brushed.png") << QSize(256, 256);
        QTest::newRow("glass backdrop") << QStringLiteral("look/glass/backdrop.webp") << QSize(1920, 1080);
        QTest::newRow("cascade") << QStringLiteral("assets/cascade/cascade-master-background.png") << QSize(1280, 720);
    }

    void texturesAndBackdropsLoad()
    {
        QFETCH(QString, asset);
        QFETCH(QSize, least);
        const QImage &img = AssetPicture::of(asset);
        QVERIFY2(!img.isNull(), qPrintable(asset));
        QVERIFY(img.width() >= least.width() && img.height() >= least.height());
        QVERIFY(hasDetail(img));
    }
};

LURO_TEST(TestLookPictures)
#include "tst_look_pictures.moc"
