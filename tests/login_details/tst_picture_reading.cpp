#include "support/await.h"
#include "support/qr_pictures.h"
#include "support/test_registry.h"

#include "platform/bounded_picture.h"
#include "platform/ocr/text_recognizer.h"
#include "services/signin/login_details.h"
#include "services/signin/picture_reader.h"
#include "services/signin/qr_picture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

namespace {

const QString kCode = QStringLiteral("http://abc.test:8080/get.php?username=ann&password=pw123");

// A recogniser that counts its calls and answers with a fixed reply.
class CountingRecognizer final : public TextRecognizer
{
public:
    int calls = 0;
    std::optional<QJsonObject> reply;
    QCoro::Task<std::optional<QJsonObject>> recognise(QByteArray) override
    {
        ++calls;
        co_return reply;
    }
};

// A shell script as the recognition program, writing what it reads to <dir>/input.png.
ProcessTextRecognizer::Program script(const QTemporaryDir &dir, const QByteArray &body,
                                      std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const QString path = dir.filePath(QStringLiteral("recognise.sh"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the script");
    file.write("cat > \"$(dirname \"$0\")/input.png\"\n" + body);
    file.close();
    return {.path = QStringLiteral("/bin/sh"), .arguments = {path}, .output = ProcessTextRecognizer::Output::replyJson,
            .limit = limit, .maxSide = 1000};
}

std::optional<QJsonObject> recognise(ProcessTextRecognizer::Program program, const QByteArray &picture)
{
    ProcessTextRecognizer recognizer(std::move(program));
    Awaited<std::optional<QJsonObject>> got = awaitTask(recognizer.recognise(picture), 30000);
    if (!got.ok())
        qFatal("the recognition did not end");
    return *got.value;
}

PictureReading read(const QByteArray &bytes, std::shared_ptr<TextRecognizer> recognizer)
{
    Awaited<PictureReading> got = awaitTask(readPicture(bytes, std::move(recognizer)), 60000);
    if (!got.ok())
        qFatal("the reading did not end");
    return *got.value;
}

// A PNG that declares width x height but holds a single tiny data block.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&out](const char *type, const QByteArray &data) {
        QByteArray body = QByteArray(type, 4) + data;
        char length[4];
        qToBigEndian<quint32>(quint32(data.size()), length);
        char crc[4];
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc);
        out += QByteArray(length, 4) + body + QByteArray(crc, 4);
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 6;  // RGBA
    chunk("IHDR", header);
    chunk("IDAT", QByteArray::fromHex("789c030000000001"));
    chunk("IEND", {});
    return out;
}


} // namespace

class TestPictureReading : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replies()
    {
        const QJsonObject reply = QJsonDocument::fromJson("{\"text\": \"User ann\", \"lines\": [\n"
            "            {\"words\": [{\"text\": \"User\", \"box\": [1, 2, 3, 4]}, {\"text\": \"ann\", \"box\": [5, 6, 7]}, {\"text\": \"x\", \"box\": [1, 2, \"3\", 4]}]},\n"
            "            \"not a line\",\n"
            "            {\"words\": [{\"box\": [1, 2, 3, 4]}, {\"text\": \"pw\", \"box\": [10, 20.5, 30, 40]}]}]}").object();
        const auto [text, words] = PictureReader::fromReply(reply);
        QCOMPARE(text, QStringLiteral("User ann"));
        QCOMPARE(words.size(), 2);
        QCOMPARE(words[0].line, 0);
        QCOMPARE(words[1].line, 1); // the line that is no object does not count
        QCOMPARE(words[1].top, 20.5);
        QCOMPARE(ReadWord::fromJson(words[1].toJson(), 1)->text, QStringLiteral("pw"));
        QCOMPARE(words[1].toJson().toObject().value(QStringLiteral("line")).toInt(), 1);
        QVERIFY(PictureReader::fromReply(std::nullopt).second.isEmpty());
        QVERIFY(PictureReader::fromReply(QJsonObject{{QStringLiteral("text"), 3}}).first.isEmpty());
    }

    void sizeOrder()
    {
        QCOMPARE(QrPicture::trySizes(700), QList<int>({700, 600, 400}));
        QCOMPARE(QrPicture::trySizes(3000), QList<int>({1000, 600, 1600, 400, 2400}));
        // A picture without a code is tried at every size, never enlarged.
        QImage blank(3000, 1500, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QList<QSize> tried;
        QVERIFY(!readQrFromPicture(QrPictures::file(blank), [&tried](QSize s) { tried << s; }));
        QCOMPARE(tried, QList<QSize>({QSize(1000, 500), QSize(600, 300), QSize(1600, 800), QSize(400, 200),
                                      QSize(2400, 1200)}));
    }

    void codes()
    {
        // Light on dark is found by the inverted tries, at 700 and at 3,000 pixels, PNG and JPEG.
        QCOMPARE(readQrFromPicture(QrPictures::file(QrPictures::code(kCode, 700, true))), std::optional<QString>(kCode));
        QCOMPARE(readQrFromPicture(QrPictures::file(QrPictures::code(kCode, 3000, true), "JPG")),
                 std::optional<QString>(kCode));
        QCOMPARE(readQrFromPicture(QrPictures::file(QrPictures::code(kCode, 3000))), std::optional<QString>(kCode));
        // A code of spaces only does not count.
        QCOMPARE(readQrFromPicture(QrPictures::file(QrPictures::code(QStringLiteral("   "), 700))), std::nullopt);
        QVERIFY(!readQrFromPicture(QByteArray("not a picture")));
    }

    void byteBounds()
    {
        auto recognizer = std::make_shared<CountingRecognizer>();
        QVERIFY(read(QByteArray(), recognizer).codes.isEmpty());
        QByteArray file = QrPictures::file(QrPictures::code(kCode, 700));
        file.append(QByteArray(PictureReader::kMaxPictureBytes - file.size(), '\0'));
        QCOMPARE(read(file, recognizer).codes, QStringList{kCode});
        QCOMPARE(recognizer->calls, 1);
        file.append('\0');
        const PictureReading over = read(file, recognizer);
        QVERIFY(over.codes.isEmpty() && over.text.isEmpty() && over.words.isEmpty());
        QCOMPARE(recognizer->calls, 1); // nothing was started
    }

    // A small file may declare billions of pixels: it is not decoded at all.
    void declaredSizeBoundsTheDecode()
    {
        const QByteArray huge = pngDeclaring(60000, 60000);
        BoundedPicture picture(huge, true);
        QCOMPARE(picture.shownSize(), QSize(60000, 60000));
        QVERIFY(!picture.decodable());
        QVERIFY(picture.scaledTo(1000).isNull());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!readQrFromPicture(huge));
        QTemporaryDir dir;
        QVERIFY(!recognise(script(dir, "echo '{\"text\": \"x\", \"lines\": []}'\n"), huge));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("input.png")))); // never started
        QVERIFY(clock.elapsed() < 5000);
        // A JPEG decodes straight to the size tried.
        BoundedPicture jpeg(QrPictures::file(QrPictures::code(kCode, 3000), "JPG"), false);
        QVERIFY(jpeg.decodable());
        QCOMPARE(jpeg.scaledTo(400).size(), QSize(400, 400));
    }

    void recognitionPrograms()
    {
        QTemporaryDir dir;
        const QByteArray picture = QrPictures::file(QrPictures::code(kCode, 2000));
        // Noise before the JSON; the picture handed over is bounded and the boxes scaled back.
        const std::optional<QJsonObject> reply = recognise(
            script(dir, "echo 'loading engine'\necho '{\"text\": \"ann\", \"lines\": [{\"words\": "
                        "[{\"text\": \"ann\", \"box\": [10, 20, 110, 70]}, {\"text\": \"bad\", \"box\": [1, 2]}]}]}'\n"),
            picture);
        QVERIFY(reply);
        QCOMPARE(QImageReader(dir.filePath(QStringLiteral("input.png"))).size(), QSize(1000, 1000));
        const auto [text, words] = PictureReader::fromReply(reply);
        QCOMPARE(text, QStringLiteral("ann"));
        QCOMPARE(words.size(), 1);
        QCOMPARE(words[0].left, 20.0);
        QCOMPARE(words[0].bottom, 140.0);
        // No JSON, or a JSON list, gives none.
        QVERIFY(!recognise(script(dir, "echo nothing\n"), picture));
        QVERIFY(!recognise(script(dir, "echo 'x [1, 2]'\n"), picture));
        // No program: known at once, not when the time limit runs out.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!recognise({.path = QDir::temp().filePath(QStringLiteral("no-such-recogniser"))}, picture));
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }

    void programOutlivingItsLimitIsKilled()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!recognise(script(dir, "echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 30\n", std::chrono::milliseconds(3000)),
                           QrPictures::file(QrPictures::code(kCode, 300))));
        QVERIFY(clock.elapsed() < 15000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pid = file.readAll().trimmed();
        QVERIFY(!pid.isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
    }

    void noRecognitionStillReadsTheCode()
    {
        auto none = std::make_shared<ProcessTextRecognizer>(
            ProcessTextRecognizer::Program{.path = QDir::temp().filePath(QStringLiteral("no-such-recogniser"))});
        const PictureReading reading = read(QrPictures::file(QrPictures::code(kCode, 700)), none);
        QCOMPARE(reading.codes, QStringList{kCode});
        QVERIFY(reading.text.isEmpty() && reading.words.isEmpty());
    }

    void tesseractReadsAWelcomeLetter()
    {
        if (ProcessTextRecognizer::tesseract().path.isEmpty())
            QSKIP("tesseract is not installed");
        const QImage picture = QrPictures::letter({QStringLiteral("Welcome to your TV service!"),
                                       QStringLiteral("Server: http://abc.test:8080"), QStringLiteral("Username: ann"),
                                       QStringLiteral("Password: secret42")},
                                      QSize(1400, 500));
        const PictureReading reading = read(QrPictures::file(picture), std::make_shared<ProcessTextRecognizer>());
        QVERIFY2(!reading.words.isEmpty(), qPrintable(reading.text));
        for (const ReadWord &w : reading.words)
            QVERIFY(w.left >= 0 && w.right <= 1400 && w.top >= 0 && w.bottom <= 500 && w.left < w.right);
        const LoginDetails details = readLoginDetails(reading.text, reading.words);
        QCOMPARE(details.server, QStringLiteral("http://abc.test:8080"));
        QCOMPARE(details.username, QStringLiteral("ann"));
        QCOMPARE(details.password, QStringLiteral("secret42"));
    }

    void tesseractReadsAPanelTable()
    {
        if (ProcessTextRecognizer::tesseract().path.isEmpty())
            QSKIP("tesseract is not installed");
        QImage picture(1500, 420, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            QPainter p(&picture);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(40);
            p.setFont(font);
            p.setPen(Qt::black);
            const QList<int> columns{60, 460, 860, 1220};
            const QStringList header{QStringLiteral("Username"), QStringLiteral("Password"), QStringLiteral("Status"),
                                     QStringLiteral("Notes")};
            const QStringList values{QStringLiteral("bob42"), QStringLiteral("k7m2q9"), QStringLiteral("Active"),
                                     QStringLiteral("none")};
            for (int i = 0; i < 4; ++i) {
                p.drawText(columns[i], 120, header[i]);
                p.drawText(columns[i], 260, values[i]);
            }
        }
        const PictureReading reading = read(QrPictures::file(picture), std::make_shared<ProcessTextRecognizer>());
        const LoginDetails details = readLoginDetails(reading.text, reading.words);
        QCOMPARE(details.username, QStringLiteral("bob42"));
        QCOMPARE(details.password, QStringLiteral("k7m2q9"));
    }
};

LURO_TEST(TestPictureReading)
#include "tst_picture_reading.moc"
