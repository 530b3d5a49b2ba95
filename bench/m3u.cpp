// luro-bench-m3u FILE: reads and parses a playlist file as the playlist source reads a local
// playlist (M3uProvider::parseLocalFile: piece by piece, strict UTF-8) and prints one JSON line
// of figures. With --digest it also prints on stderr the SHA-256 of every field of the parse
// (categories, entries, episodes, guide address, entries left out), to show a change of the
// parser gives the very same playlist.
// luro-bench-m3u --generate N FILE writes a synthetic playlist of N entries to try it on.

#include "services/sources/m3u_provider.h"
#include "support/m3u_description.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

namespace {

// About 230 bytes an entry: seven in ten channels, two films, one series episode.
int generate(qint64 count, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    QByteArray out = "#EXTM3U url-tvg=\"http://guide.example.com/epg/full-guide.xml.gz\"\n";
    static const char *const kCountries[] = {"UK", "US", "DE", "FR", "ES", "IT", "NL", "PL"};
    static const char *const kGenres[] = {"News", "Sports", "Entertainment", "Kids", "Music", "Documentary"};
    // The last digit of i picks the kind of entry, while country and genre follow a cycle of 48.
    // Entry 17 is a film: country 17 % 8 = 1 (US), genre 17 / 8 % 6 = 2 (Entertainment), year 1970
    // + 17 = 1987, so its group is "US | Movies Entertainment".
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        const char *country = kCountries[i % 8];
        const char *genre = kGenres[(i / 8) % 6];
        switch (i % 10) {
        case 7:
        case 8:
            out += "#EXTINF:-1 tvg-id=\"\" tvg-name=\"Film Title Number " + n + " (" + QByteArray::number(1970 + i % 50)
                + ")\" tvg-logo=\"http://img.example.com/posters/w300/" + n + ".jpg\" group-title=\"" + country
                + " | Movies " + genre + "\",Film Title Number " + n + " (" + QByteArray::number(1970 + i % 50) + ")\n";
            out += "http://provider.example.com:8080/movie/someuser/somepass/" + n + ".mkv\n";
            break;
        case 9:
            // A show spans 400 entries, and a run of 40 holds four episodes of one season,
            // numbered 10 to 13. Entry 49 becomes "Show Name 0 S02E10": 49 / 400 = 0, 1 + 49 / 40
            // % 9 = 2, 10 + 49 / 10 % 4 = 10. The season stays within 1 to 9, which the fixed "S0"
            // in front relies on.
            out += "#EXTINF:-1 tvg-id=\"\" tvg-name=\"Show Name " + QByteArray::number(i / 400) + " S0"
                + QByteArray::number(1 + i / 40 % 9) + "E" + QByteArray::number(10 + i / 10 % 4)
                + "\" tvg-logo=\"http://img.example.com/shows/w300/" + QByteArray::number(i / 400)
                + ".jpg\" group-title=\"" + country + " | Series\",Show Name " + QByteArray::number(i / 400) + " S0"
                + QByteArray::number(1 + i / 40 % 9) + "E" + QByteArray::number(10 + i / 10 % 4) + "\n";
            out += "http://provider.example.com:8080/series/someuser/somepass/" + n + ".mp4\n";
            break;
        default:
            // Remainders 0 to 6 come here. Entry 12 gets the tvg-id "channel12.es", catchup-days 0
            // (12 % 3) and the group "ES | Sports".
            out += "#EXTINF:-1 tvg-id=\"channel" + n + "." + QByteArray(country).toLower() + "\" tvg-name=\"" + country
                + ": Channel " + n + " HD\" tvg-logo=\"http://logos.example.com/picons/" + n
                + ".png\" catchup-days=\"" + QByteArray::number(i % 3) + "\" group-title=\"" + country + " | " + genre
                + "\"," + country + ": Channel " + n + " HD\n";
            out += "http://provider.example.com:8080/live/someuser/somepass/" + n + ".ts\n";
            break;
        }
        // Written out whenever the buffer passes 1 MiB, so memory stays bounded however large the
        // count; the write after the loop takes what is left.
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
    return 0;
}

long peakRssKiB()
{
    // ru_maxrss is the highest value so far, in KiB on Linux, and it never falls. The two readings
    // in main() therefore show how far the peak grew, not the memory in use at that moment.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--generate"))
        return generate(args[2].toLongLong(), args[3]);
    const bool digest = args.size() == 3 && args[1] == QLatin1String("--digest");
    if (args.size() != 2 && !digest) {
        std::fprintf(stderr, "usage: luro-bench-m3u [--digest] FILE | luro-bench-m3u --generate N FILE\n");
        return 2;
    }
    const QString path = args.last();

    const long startRss = peakRssKiB(); // the libraries loaded, nothing read yet
    QElapsedTimer timer;
    timer.start();
    // QUrl::fromLocalFile() makes a full file URL only from an absolute path, so a relative
    // argument is resolved against the working directory first.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    M3uPlaylist playlist;
    try {
        playlist = M3uProvider::parseLocalFile(absolute, QUrl::fromLocalFile(absolute));
    } catch (const LuroError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    // Taken before the counting below, so the figure covers the read and the parse but not the
    // loops over the result.
    const double seconds = timer.nsecsElapsed() / 1e9;

    int live = 0, films = 0, series = 0;
    for (const MediaItem &item : playlist.items) {
        if (item.kind() == MediaKind::live)
            ++live;
        else if (item.kind() == MediaKind::movie)
            ++films;
        else
            ++series;
    }
    qint64 episodes = 0;
    for (const auto &entry : playlist.episodes)
        episodes += entry.second.size();

    QJsonObject figures;
    // Series are left out of the sum because their episodes are counted instead: 700 channels, 200
    // films and 5 series with 100 episodes between them give 1,000 entries.
    figures.insert(QStringLiteral("entries"), qint64(live + films) + episodes);
    figures.insert(QStringLiteral("live"), live);
    figures.insert(QStringLiteral("films"), films);
    figures.insert(QStringLiteral("series"), series);
    figures.insert(QStringLiteral("skipped"), playlist.skipped);
    figures.insert(QStringLiteral("seconds"), std::round(seconds * 1e4) / 1e4);
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    // The peak is read before the digest is made, so the text built for the digest does not raise
    // the printed figure.
    std::fprintf(stderr, "peak RSS %.1f MiB (%.1f MiB before the read)\n", peakRssKiB() / 1024.0, startRss / 1024.0);
    if (digest) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Each line goes into the hash as it arrives, so the description is not collected here
        // first. The order of the lines counts as well as their text.
        M3uDescription::describe(playlist, [&hash](const QString &line) { hash.addData(line.toUtf8()); });
        std::fprintf(stderr, "digest %s\n", hash.result().toHex().constData());
    }
    return 0;
}
