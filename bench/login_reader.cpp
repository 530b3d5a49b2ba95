// luro-bench-login-reader: the login-details reader on pasted and recognised text and the QR
// reader on a large photo, one core. One JSON line:
//   text_p50_ms, text_worst_ms  readLoginDetails over 500 welcome texts of many shapes and over
//                               hostile texts of 8,192 characters (runs of blanks, dots, labels);
//                               the worst of all of them
//   table_2000_words_ms         readLoginDetails over a provider panel's table of 2,000 words
//   qr_none_48mp_ms             readQrFromPicture over a JPEG photo of 8,000 x 6,000 pixels
//                               without a code (every size tried)
//   peak_mb                     peak resident memory of the process
// Aims: every text under 20 ms, the table under 50 ms, the photo under 2 s, peak under 300 MB.

#include "services/signin/login_details.h"
#include "services/signin/qr_picture.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QStringList welcomeTexts()
{
    const QStringList shapes{
        QStringLiteral("Dear %1,\nThank you for your order!\n\nServer: http://tv%2.abc.test:8080\nUsername: %1\n"
                       "Password: pw%2x\n\nEnjoy watching."),
        QStringLiteral("Your login details:\nURL = http:// tv%2 abc test 8080\nUser -> %1\nPass - pw%2x\nExpires: 2027-01-01"),
        QStringLiteral("**Username:** %1 **Password:** pw%2x\nPortal URL:\nhttps://portal%2.abc.test\nPort: 2095"),
        QStringLiteral("http://tv%2.abc.test:8080\n%1\npw%2x"),
        QStringLiteral("Hi! Your username is %1. Your password is pw%2x.\nhttp://tv%2.abc.test:8080/get.php?username=%1&"
                       "password=pw%2x&type=m3u_plus"),
        QStringLiteral("Host name\ntv%2.abc.test\nUser ID\n%1\nPassward:\npw%2x\nStatus Active"),
        QStringLiteral("server tv%2.abc.test\nuser %1\npass pw%2x\nEmail address: %1@mail.abc.test"),
    };
    QStringList out;
    for (int i = 0; i < 500; ++i)
        out << shapes[i % shapes.size()].arg(QStringLiteral("user%1").arg(i)).arg(i);
    return out;
}

QStringList hostileTexts()
{
    const auto fill = [](const QString &piece) {
        QString out;
        while (out.size() < 8192)
            out += piece;
        out.truncate(8192);
        return out;
    };
    return {fill(QStringLiteral(" ")) + QStringLiteral("x"), fill(QStringLiteral(".")), fill(QStringLiteral(". ")),
            fill(QStringLiteral("Server: ")), fill(QStringLiteral("Username Password ")), fill(QStringLiteral("http:// a ")),
            fill(QStringLiteral("user pass word ")), fill(QStringLiteral("a ")), fill(QStringLiteral("Server: http://a.")),
            fill(QStringLiteral("(i) • ")), fill(QStringLiteral("Email address: ")), fill(QStringLiteral("htps;// ")),
            fill(QStringLiteral("user\n")), fill(QStringLiteral("Password:\n"))};
}

// A panel's table: a header row and 399 rows of five cells.
QList<ReadWord> tableWords()
{
    QList<ReadWord> out;
    const QStringList header{QStringLiteral("Username"), QStringLiteral("Password"), QStringLiteral("Status"),
                             QStringLiteral("Expiry"), QStringLiteral("Connections")};
    int line = 0;
    for (int row = 0; row < 400; ++row) {
        for (int col = 0; col < 5; ++col) {
            const QString text = row == 0 ? header[col] : QStringLiteral("v%1x%2").arg(row).arg(col);
            const double left = 40 + col * 260;
            const double top = 30 + row * 34 + col * 0.4; // a slight slope
            out.append(ReadWord{text, left, top, left + 9.0 * double(text.size()), top + 20, line});
        }
        ++line;
    }
    return out;
}

// Written by a child run of this program (--make-photo FILE), so that its 190 MB picture is not
// in this process's peak.
QByteArray photo(const QString &path)
{
    QImage image(8000, 6000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int shade = 90 + (x * 60 / image.width()) + (y * 50 / image.height()) + int(random.bounded(24));
            row[x] = qRgb(shade, shade - 20, shade - 40);
        }
    }
    image.save(path, "JPG", 85);
    return {};
}

double timedMs(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == u"--make-photo") {
        photo(arguments[2]);
        return 0;
    }
    QTemporaryDir dir;
    const QString photoPath = dir.filePath(QStringLiteral("photo.jpg"));
    if (QProcess::execute(app.applicationFilePath(), {QStringLiteral("--make-photo"), photoPath}) != 0)
        return 1;
    QFile photoFile(photoPath);
    if (!photoFile.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray picture = photoFile.readAll();
    std::vector<double> times;
    int found = 0;
    for (const QString &text : welcomeTexts())
        times.push_back(timedMs([&] { found += readLoginDetails(text).allFound() ? 1 : 0; }));
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double p50 = sorted[sorted.size() / 2];
    const QStringList hostile = hostileTexts();
    for (const QString &text : hostile)
        times.push_back(timedMs([&] { (void)readLoginDetails(text); }));
    for (qsizetype i = 0; i < hostile.size(); ++i)
        std::fprintf(stderr, "hostile %lld (%s...): %.1f ms\n", static_cast<long long>(i),
                     qPrintable(hostile[i].left(12).replace(u'\n', u'/')), times[size_t(500 + i)]);
    const double worst = *std::max_element(times.begin(), times.end());
    const QList<ReadWord> words = tableWords();
    LoginDetails table;
    const double tableMs = timedMs([&] { table = readLoginDetails(QString(), words); });
    std::optional<QString> code;
    const double qrMs = timedMs([&] { code = readQrFromPicture(picture); });
    std::fprintf(stderr, "welcome texts read whole: %d of 500; table user %s; photo %lld bytes, code %s\n", found,
                 qPrintable(table.username), static_cast<long long>(picture.size()), code ? "found" : "none");
    const QJsonObject line{{QStringLiteral("text_p50_ms"), p50},
                           {QStringLiteral("text_worst_ms"), worst},
                           {QStringLiteral("table_2000_words_ms"), tableMs},
                           {QStringLiteral("qr_none_48mp_ms"), qrMs},
                           {QStringLiteral("peak_mb"), peakMegabytes()}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return 0;
}
