/*
 * Writes playlists to a temporary directory and compares reading them in pieces with parsing the
 * same bytes as one text. One test covers a large valid file, and the other the errors for
 * malformed, oversized, missing and unsuitable paths. That second test also drives
 * readLocalSourcePieces directly, with a callback that counts its calls.
 */
#include "support/test_registry.h"

#include "services/sources/m3u_provider.h"
#include "services/sources/source_errors.h"
#include "services/sources/source_loader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A local playlist read piece by piece (M3uProvider::parseLocalFile) gives what the whole text
// gives, and fails as the whole read fails.
namespace {

QString write(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    // A short write is fatal as well. The data is flushed when the QFile is destroyed on return,
    // so the file is complete before a test opens it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", name);
    return path;
}

// Many entries, several read pieces long, with non-ASCII names cut across pieces.
QByteArray largePlaylist()
{
    QByteArray out = "\xef\xbb\xbf#EXTM3U url-tvg=\"guide.xml\"\n";
    for (int i = 0; i < 12'000; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Every third entry gets an episode marker. For those i % 9 can only be 0, 3 or 6, so
        // entry 6 ends in S01E06 and entry 12 in S01E03.
        out += "#EXTINF:-1 tvg-id=\"c" + n + "\" tvg-logo=\"logos/" + n + ".png\" group-title=\"G" + QByteArray::number(i % 7)
            + "\",Cha\xc3\xaene \xe2\x80\x94 " + n + (i % 3 == 0 ? " S01E0" + QByteArray::number(i % 9) : QByteArray()) + "\n";
        out += i % 11 == 0 ? "lavfi://x\n" : "media/" + n + ".ts\n";
    }
    return out;
}

// Flattens items and episodes to one line each, so QCOMPARE checks order as well as content and
// reports the first line that differs. An unset optional and an empty string look the same here.
QStringList namesOf(const M3uPlaylist &p)
{
    QStringList names;
    for (const MediaItem &item : p.items)
        names << item.name() + u'|' + item.id() + u'|' + item.url().value_or(QString()) + u'|'
                + item.icon().value_or(QString()) + u'|' + item.categoryId().value_or(QString());
    for (const auto &[id, list] : p.episodes) {
        for (const Episode &e : list)
            names << id + u'|' + e.id + u'|' + e.title + u'|' + e.url.value_or(QString());
    }
    return names;
}

} // namespace

class TestM3uLocalFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void piecesGiveTheWholeParse()
    {
        QTemporaryDir dir;
        const QByteArray bytes = largePlaylist();
        // Keeps the test meaningful if the generator changes: at or below 786,432 bytes, too few
        // piece boundaries would be crossed.
        QVERIFY(bytes.size() > 3 * (1 << 18)); // several pieces
        const QString path = write(dir, "large.m3u", bytes);
        // Both parses get the same file address as base, so relative media, logo and guide paths
        // cannot cause a difference.
        const QUrl address = QUrl::fromLocalFile(path);
        const M3uPlaylist pieces = M3uProvider::parseLocalFile(path, address);
        const M3uPlaylist whole = parseM3u(QString::fromUtf8(bytes), address);
        QCOMPARE(namesOf(pieces), namesOf(whole));
        QCOMPARE(pieces.skipped, whole.skipped);
        QCOMPARE(pieces.xmltvUrl, whole.xmltvUrl);
    }

    void failuresAsTheWholeRead()
    {
        QTemporaryDir dir;
        QByteArray late = largePlaylist();
        // The text ends in "media/11999.ts" and a line feed, so this replaces the final 9. Nearly
        // all entries have been read by then, yet the call must throw and not return a partial
        // playlist.
        late[late.size() - 5] = '\xff'; // malformed only in the last piece
        const QString bad = write(dir, "late.m3u", late);
        QVERIFY_THROWS_EXCEPTION(SourceFileError, M3uProvider::parseLocalFile(bad, QUrl::fromLocalFile(bad)));

        // Not UTF-8 wins over the media-playlist error, as when the whole text is read first.
        const QString both = write(dir, "both.m3u8", "#EXTM3U\n#EXT-X-VERSION:3\n\xff\n");
        QVERIFY_THROWS_EXCEPTION(SourceFileError, M3uProvider::parseLocalFile(both, QUrl::fromLocalFile(both)));

        const QString path = write(dir, "cap.m3u", QByteArray(1000, 'a'));
        int calls = 0;
        // Captures the counter by reference, so calls add up over the reads below without a reset.
        const auto count = [&calls](QByteArrayView, bool) {
            ++calls;
            return true;
        };
        // SourceFileError is caught first so that it cannot pass for the LuroError expected below
        // it.
        try {
            readLocalSourcePieces(path, 999, count);
            QFAIL("no error over the cap");
        } catch (const SourceFileError &) {
            QFAIL("the wrong error");
        } catch (const LuroError &e) {
            QCOMPARE(e.message(), QStringLiteral("Playlist is larger than Luro can safely open."));
        }
        // The size limit is applied before any piece is handed over, so the callback has not run.
        QCOMPARE(calls, 0);
        // The limit is inclusive: 1000 bytes pass under a cap of 1000, while 999 was refused.
        readLocalSourcePieces(path, 1000, count);
        QCOMPARE(calls, 2); // the bytes, then the end
        QVERIFY_THROWS_EXCEPTION(SourceFileError,
                                 readLocalSourcePieces(dir.filePath(QStringLiteral("missing.m3u")), 1000, count));
        // A directory fails with the same error type as a missing file.
        QVERIFY_THROWS_EXCEPTION(SourceFileError, readLocalSourcePieces(dir.path(), 1000, count));
    }
};

LURO_TEST(TestM3uLocalFile)
#include "tst_m3u_local_file.moc"
