/*
 * Exercises the cabinet scene catalogue from JSON text to stage geometry. Small JSON snippets go
 * through the static parse(), where one bad entry may be dropped, one bad member may fall back to
 * its default, or the whole text may be refused. Temporary files then drive load(), which turns a
 * refused text into a successful empty list and keeps its first outcome. Selection is tested on
 * hand-made scenes and geometry on default ones, so neither depends on a file. The last test reads
 * the real assets, so editing the scene list or its pictures can break it without any code change.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "platform/app_paths.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Takes the inside of the scenes array, so a caller can pass several entries separated by commas.
// An empty optional means the text as a whole was refused, which differs from a list with no
// entries.
std::optional<QList<CabinetScene>> parsed(const QByteArray &scenes)
{
    return CabinetSceneCatalogue::parse("{\"scenes\": [" + scenes + "]}");
}

// Sets just what selection looks at; the other members keep the defaults of CabinetScene. The name
// repeats the key, as parsing does for an entry without a name.
CabinetScene scene(const char *key, const char *skin)
{
    CabinetScene s;
    s.key = s.name = QString::fromLatin1(key);
    s.skin = QString::fromLatin1(skin);
    return s;
}

// The tolerance is absolute, in stage pixels for positions and radii. It absorbs rounding in
// expected values such as 454.24, and is also used for the plate's width to height ratio.
bool nearly(double a, double b)
{
    return std::abs(a - b) < 0.02;
}

} // namespace

// The scene catalogue: its load rules and grades of bad input, the pick and the stage geometry.
class TestCabinetScenes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults()
    {
        // Three grades of entry in one list: a bare number and an object without a file are each
        // skipped, and the third entry still loads. Its name is then taken from the key.
        const auto list = parsed("1, {\"key\": \"a\"}, {\"key\": \"b\", \"file\": \"b.webp\"}");
        QVERIFY(list);
        QCOMPARE(list->size(), 1);
        const CabinetScene &s = list->first();
        QCOMPARE(s.key, QStringLiteral("b"));
        QCOMPARE(s.name, QStringLiteral("b"));
        // The file name is stored with the assets/ folder in front, while imageAddress() gives the
        // same picture in the asset: form without that folder.
        QCOMPARE(s.image, QStringLiteral("assets/cabinet/b.webp"));
        QCOMPARE(s.imageAddress(), QStringLiteral("asset:cabinet/b.webp"));
        QCOMPARE(s.width, 1920.0);
        QCOMPARE(s.height, 1080.0);
        QCOMPARE(s.padX, 0.5);
        QCOMPARE(s.centreX, 0.5);
        QCOMPARE(s.padY, 0.84);
        QCOMPARE(s.padWidth, 0.34);
        QCOMPARE(s.padSquash, 0.3);
        QVERIFY(s.ownPad);
        QVERIFY(!s.emitterInPlate);
        QVERIFY(!s.plinth);
        QVERIFY(!s.skin);
        QVERIFY(!s.accent);
        QCOMPARE(s.projector, CabinetScene::Projector::pad);
    }

    // Members that take their default, and members that empty the whole catalogue.
    void members_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Accents are written as bare hex digits and stored as ARGB, compared here as lower-case
        // hex. The alpha is forced to ff: 805BD6C2 in the next row also gives ff5bd6c2.
        QTest::newRow("accent") << QByteArray("\"accent\": \"5BD6C2\"") << true << "accent" << "ff5bd6c2";
        QTest::newRow("accent alpha ignored") << QByteArray("\"accent\": \"805BD6C2\"") << true << "accent" << "ff5bd6c2";
        // The kind of mistake matters: a number in place of the text just leaves the accent unset,
        // but a text that is empty or starts with a hash makes parse() refuse every scene.
        QTest::newRow("accent number") << QByteArray("\"accent\": 123") << true << "accent" << "none";
        QTest::newRow("accent empty") << QByteArray("\"accent\": \"\"") << false << "" << "";
        QTest::newRow("accent hash") << QByteArray("\"accent\": \"#5BD6C2\"") << false << "" << "";
        // Null counts as absent, so the name falls back to the key. A number as name or skin is
        // refused outright, unlike a number as accent.
        QTest::newRow("name null") << QByteArray("\"name\": null") << true << "name" << "b";
        QTest::newRow("name number") << QByteArray("\"name\": 5") << false << "" << "";
        QTest::newRow("skin number") << QByteArray("\"skin\": 5") << false << "" << "";
        QTest::newRow("skin") << QByteArray("\"skin\": \"cyber\"") << true << "skin" << "cyber";
        // A number in quotes is not converted; the width keeps its default of 1920.
        QTest::newRow("quoted width") << QByteArray("\"width\": \"2000\"") << true << "width" << "1920";
        // centreX follows padX when it is not given itself, so 0.3 shows up in a member the entry
        // never names.
        QTest::newRow("padX alone") << QByteArray("\"padX\": 0.3") << true << "centreX" << "0.3";
        // Flags accept real JSON booleans only. With 0 or 1 the default stays, true for ownPad and
        // false for plinth, so 0 does not switch the pad off.
        QTest::newRow("ownPad 0") << QByteArray("\"ownPad\": 0") << true << "ownPad" << "true";
        QTest::newRow("ownPad false") << QByteArray("\"ownPad\": false") << true << "ownPad" << "false";
        QTest::newRow("plinth 1") << QByteArray("\"plinth\": 1") << true << "plinth" << "false";
        QTest::newRow("plinth true") << QByteArray("\"plinth\": true") << true << "plinth" << "true";
        QTest::newRow("emitter true") << QByteArray("\"emitterInPlate\": true") << true << "emitter" << "true";
        // Projector names are case-sensitive, and an unknown one falls back to pad instead of
        // failing the load.
        QTest::newRow("projector Bar") << QByteArray("\"projector\": \"Bar\"") << true << "projector" << "pad";
        QTest::newRow("projector bar") << QByteArray("\"projector\": \"bar\"") << true << "projector" << "bar";
        QTest::newRow("projector cube") << QByteArray("\"projector\": \"cube\"") << true << "projector" << "cube";
    }
    void members()
    {
        QFETCH(QByteArray, members);
        QFETCH(bool, loads);
        QFETCH(QString, field);
        QFETCH(QString, value);
        // Key and file are valid in every row, so the member under test alone decides the outcome.
        const auto list = parsed("{\"key\": \"b\", \"file\": \"b.webp\", " + members + "}");
        QCOMPARE(bool(list), loads);
        // A refused text leaves no list, so first() below must not be reached.
        if (!loads)
            return;
        const CabinetScene &s = list->first();
        const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
        QString got;
        if (field == QLatin1String("accent"))
            got = s.accent ? QString::number(*s.accent, 16) : QStringLiteral("none");
        else if (field == QLatin1String("name"))
            got = s.name;
        else if (field == QLatin1String("skin"))
            got = s.skin.value_or(QStringLiteral("none"));
        else if (field == QLatin1String("width"))
            got = QString::number(s.width);
        else if (field == QLatin1String("centreX"))
            got = QString::number(s.centreX);
        else if (field == QLatin1String("ownPad"))
            got = flag(s.ownPad);
        else if (field == QLatin1String("plinth"))
            got = flag(s.plinth);
        else if (field == QLatin1String("emitter"))
            got = flag(s.emitterInPlate);
        else if (field == QLatin1String("projector"))
            got = QStringList{"pad", "bar", "cube"}.at(int(s.projector));
        // A field name that no branch above knows leaves the text empty and fails here, so a new
        // row with a new field needs its own branch.
        QCOMPARE(got, value);
    }

    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not json") << QByteArray("{scenes: [");
        QTest::newRow("top level array") << QByteArray("[{\"key\": \"b\", \"file\": \"b.webp\"}]");
        QTest::newRow("no scenes") << QByteArray("{\"rooms\": []}");
        QTest::newRow("scenes not an array") << QByteArray("{\"scenes\": {}}");
    }
    // A broken file gives an empty catalogue, and it is read only once.
    void brokenFiles()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!CabinetSceneCatalogue::parse(text));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scenes.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closing writes out the buffered text; the catalogue opens the path on its own and could
        // otherwise find the file still empty.
        file.close();
        CabinetSceneCatalogue catalogue(path);
        QVERIFY(!catalogue.loaded());
        // parse() refuses this text, yet load() reports success with an empty list, so callers
        // need no error path for a broken file. loaded() turns true all the same, which is what
        // prevents a second read.
        const auto first = awaitTask(catalogue.load());
        QVERIFY(first.ok());
        QVERIFY(first.value->isEmpty());
        QVERIFY(catalogue.loaded());
        // A good file now is not read: the first outcome stays for the run.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"scenes\": [{\"key\": \"b\", \"file\": \"b.webp\"}]}");
        file.close();
        const auto second = awaitTask(catalogue.load());
        QVERIFY(second.ok());
        QVERIFY(second.value->isEmpty());
        QCOMPARE(catalogue.reads(), 1);
        QVERIFY(!catalogue.pick(QStringLiteral("walnut"), QString()));
    }

    void missingFileAndConcurrentLoads()
    {
        CabinetSceneCatalogue missing(QStringLiteral("/nonexistent/scenes.json"));
        // A path that does not exist ends like a broken file, with an empty list.
        QVERIFY(awaitTask(missing.load()).value->isEmpty());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scenes.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"scenes\": [{\"key\": \"a\", \"file\": \"a.webp\"}, {\"key\": \"b\", \"file\": \"b.webp\"}]}");
        file.close();
        CabinetSceneCatalogue catalogue(path);
        // Both tasks are made before either is awaited, so the second call comes while no result
        // is there yet. They must share one read and both receive the two scenes.
        auto one = catalogue.load();
        auto two = catalogue.load();
        const auto a = awaitTask(std::move(one));
        const auto b = awaitTask(std::move(two));
        QVERIFY2(a.ok() && b.ok(), qPrintable(a.errorMessage() + b.errorMessage()));
        QCOMPARE(a.value->size(), 2);
        QCOMPARE(b.value->size(), 2);
        QCOMPARE(catalogue.reads(), 1);
        QCOMPARE(catalogue.ready().size(), 2);
    }

    void pick()
    {
        CabinetSceneCatalogue catalogue(QStringLiteral("/nonexistent"));
        QVERIFY(!catalogue.pick(QStringLiteral("cyber"), QString()));
        QVERIFY(!catalogue.forSkin(QStringLiteral("cyber")));
        // Puts the list in place without touching a file. The order matters, since "first" in the
        // checks below means list order.
        catalogue.setReady({scene("a", "walnut"), scene("b", "cyber"), scene("c", "cyber")});
        // With no key given, the first scene of the skin wins: b stands before c.
        QCOMPARE(catalogue.pick(QStringLiteral("cyber"), QString())->key, QStringLiteral("b"));
        QCOMPARE(catalogue.pick(QStringLiteral("cyber"), QStringLiteral("c"))->key, QStringLiteral("c"));
        // A key that is no longer in the list is ignored, and the choice falls back to the first
        // scene of the skin.
        QCOMPARE(catalogue.pick(QStringLiteral("cyber"), QStringLiteral("gone"))->key, QStringLiteral("b"));
        // No scene has this skin, so the first of the whole list is used. pick() is therefore
        // empty only for an empty catalogue in these checks.
        QCOMPARE(catalogue.pick(QStringLiteral("space"), QString())->key, QStringLiteral("a"));
        QCOMPARE(catalogue.pick(QStringLiteral("space"), QStringLiteral("a"))->key, QStringLiteral("a"));
        QCOMPARE(catalogue.forSkin(QStringLiteral("walnut"))->key, QStringLiteral("a"));
    }

    void placement_data()
    {
        QTest::addColumn<double>("centreX");
        QTest::addColumn<QSizeF>("stage");
        QTest::addColumn<QRectF>("plate");
        QTest::addColumn<QPointF>("pad");
        QTest::addColumn<double>("radius");
        // The default 1920 by 1080 picture covers this stage at 1600 by 900. The pad belongs at
        // 82% of the stage height, 574, and at 84% of the plate, 756, so the top is 574 - 756 =
        // -182. The radius is half of 0.34 times the plate width: 272. The rectangles are given by
        // two corners, not by a corner and a size.
        QTest::newRow("1600x700") << 0.5 << QSizeF(1600, 700) << QRectF(QPointF(0, -182), QPointF(1600, 718))
                                  << QPointF(800, 574) << 272.0;
        // The same rule would put the top at 738 - 756 = -18 and end the plate at 882, short of
        // the stage's 900. The top is held at 0 instead, and the pad moves down with the plate to
        // 756.
        QTest::newRow("1000x900 clamped") << 0.5 << QSizeF(1000, 900) << QRectF(QPointF(-300, 0), QPointF(1300, 900))
                                          << QPointF(500, 756) << 272.0;
        // At 1600 wide the plate would start at 800 - 480 = 320 and leave a gap on the left. It
        // grows to 2672, so its left edge is 800 - 0.3 * 2672 = -1.6, and the pad radius grows
        // with it to 454.24.
        QTest::newRow("centreX 0.3 widened") << 0.3 << QSizeF(1600, 700)
                                             << QRectF(QPointF(-1.6, -688.52), QPointF(2670.4, 814.48)) << QPointF(800, 574)
                                             << 454.24;
        // So close to the picture's edge, no widening takes place: the plate stays 1600 wide and
        // starts at 800 - 48 = 752.
        QTest::newRow("centreX 0.03 not widened") << 0.03 << QSizeF(1600, 700)
                                                  << QRectF(QPointF(752, -182), QPointF(2352, 718)) << QPointF(800, 574)
                                                  << 272.0;
    }
    void placement()
    {
        QFETCH(double, centreX);
        QFETCH(QSizeF, stage);
        QFETCH(QRectF, plate);
        QFETCH(QPointF, pad);
        QFETCH(double, radius);
        CabinetScene s;
        // Both are set because only parsing lets centreX follow padX; a plain assignment to one
        // leaves the other at 0.5.
        s.padX = s.centreX = centreX;
        const QRectF got = s.plateOn(stage);
        QVERIFY2(nearly(got.left(), plate.left()) && nearly(got.top(), plate.top()) && nearly(got.right(), plate.right())
                     && nearly(got.bottom(), plate.bottom()),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.left()).arg(got.top()).arg(got.right()).arg(got.bottom())));
        // Widening or clamping must never stretch the picture.
        QVERIFY(nearly(got.width() / got.height(), 1920.0 / 1080.0));
        const CabinetScene::Pad p = s.padOn(stage);
        QVERIFY2(nearly(p.centre.x(), pad.x()) && nearly(p.centre.y(), pad.y()),
                 qPrintable(QStringLiteral("%1 %2").arg(p.centre.x()).arg(p.centre.y())));
        QVERIFY2(nearly(p.radius, radius), qPrintable(QString::number(p.radius)));
    }

    // The shipped catalogue has a room for every skin, each picture readable.
    void shippedCatalogue()
    {
        QFile file(AppPaths::asset(QStringLiteral("cabinet/scenes.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto list = CabinetSceneCatalogue::parse(file.readAll());
        QVERIFY(list);
        for (const auto &[id, name] : CabinetSkin::names()) {
            // Takes the first scene of each skin, so the accent and picture checks below do not
            // cover further scenes of the same skin.
            const auto found = std::find_if(list->begin(), list->end(), [&](const CabinetScene &s) { return s.skin == id; });
            QVERIFY2(found != list->end(), qPrintable(id));
            QVERIFY(found->accent);
            // asset() takes paths below the assets folder, as in the open above, so the stored
            // prefix is cut off first.
            const QImage picture(AppPaths::asset(found->image.mid(QStringLiteral("assets/").size())));
            QVERIFY2(!picture.isNull(), qPrintable(found->image));
            // The width and height in the JSON must be the picture's real pixel size, so replacing
            // a picture may mean editing both.
            QCOMPARE(picture.size(), QSize(int(found->width), int(found->height)));
        }
        // Loading a .webp through QImage needs Qt's WebP image plugin; without it the image is
        // null even when the file is there.
        QVERIFY(!QImage(AppPaths::asset(QStringLiteral("cabinet/cyber-wall.webp"))).isNull());

        const auto loaded = awaitTask(CabinetScenes::load());
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value->size(), list->size());
        QCOMPARE(CabinetScenes::ready().size(), list->size());
        // Pins the room the cyber skin gets when no key is given, so reordering or renaming scenes
        // in the JSON can fail here.
        QCOMPARE(CabinetScenes::pick(QStringLiteral("cyber"), QString())->key, QStringLiteral("cyber-alley"));
    }
};

// The test class is defined in a .cpp file, so its moc output has to be included at the end;
// without it the Q_OBJECT members have no definition and linking fails.
LURO_TEST(TestCabinetScenes)
#include "tst_cabinet_scenes.moc"
