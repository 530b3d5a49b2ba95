/*
 * Pins down two functions for media addresses with tables of cases. mayOpenMediaAddress decides
 * from the text of an address and its origin whether it may be opened, and redactMediaText masks
 * user names, passwords and tokens in text such as log lines. Each table is filled by a _data
 * method, which Qt Test pairs with the slot of the same name and runs row by row.
 */
#include "support/test_registry.h"

#include "platform/media_address.h"

#include <QTest>

class TestMediaAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The two flags are the expected answers for one address from each origin. Network schemes on
    // the list pass for both, file addresses and plain paths for local alone, and the other rows
    // for neither.
    void schemeRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("local");
        QTest::newRow("http") << "http://example.com/live.m3u8" << true << true;
        QTest::newRow("HTTPS upper case") << "HTTPS://example.com/a.ts" << true << true;
        for (const char *s : {"rtmp", "rtmps", "rtmpe", "rtmpt", "rtsp", "rtsps", "rtp", "udp", "srt", "mms", "mmsh",
                              "mmst"})
            QTest::newRow(s) << QString::fromLatin1(s) + "://10.0.0.1:1234/x" << true << true;
        QTest::newRow("file url") << "file:///home/me/Recordings/a.ts" << false << true;
        QTest::newRow("plain path") << "/home/me/Recordings/a.ts" << false << true;
        QTest::newRow("windows path") << "C:\\Users\\me\\a.ts" << false << true;
        QTest::newRow("stdin") << "-" << false << false;
        QTest::newRow("lavfi") << "av://lavfi:movie=/etc/passwd" << false << false;
        QTest::newRow("lavfi scheme") << "lavfi://anullsrc" << false << false;
        QTest::newRow("edl") << "edl://%10%/etc/passwd" << false << false;
        QTest::newRow("fd") << "fd://0" << false << false;
        QTest::newRow("memory") << "memory://#EXTM3U" << false << false;
        QTest::newRow("concat") << "concat:a|b" << false << true; // no "://": a local file of that name
        QTest::newRow("ffmpeg concat") << "concat://a.ts|b.ts" << false << false;
        QTest::newRow("ytdl") << "ytdl://x" << false << false;
        QTest::newRow("mf") << "mf://*.jpg" << false << false;
        QTest::newRow("data") << "data://text/plain,x" << false << false;
        QTest::newRow("tcp") << "tcp://1.2.3.4:80" << false << false;
        QTest::newRow("odd prefix") << "x/http://a.b/c" << false << false;
        QTest::newRow("empty scheme") << "://a.b" << false << false;
        QTest::newRow("empty") << "" << false << false;
        // The start alone would pass as http; the line break has to refuse the whole text.
        QTest::newRow("line break") << "http://a.b/x\nav://lavfi:x" << false << false;
        // The nul is appended as a QChar because a C string would end at it, leaving a plain http
        // address to test.
        QTest::newRow("nul") << QString("http://a.b/x") + QChar(0) << false << false;
    }
    void schemeRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, remote);
        QFETCH(bool, local);
        QCOMPARE(mayOpenMediaAddress(address, MediaOrigin::remote), remote);
        QCOMPARE(mayOpenMediaAddress(address, MediaOrigin::local), local);
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("redacted");
        QTest::newRow("xtream live") << "Opening http://tv.example:8080/live/alice/s3cret/1234.ts"
                                     << "Opening http://tv.example:8080/live/***/***/1234.ts";
        QTest::newRow("xtream segment quoted") << "hls: Opening 'http://h/movie/alice/s3cret/9.mkv' for reading"
                                               << "hls: Opening 'http://h/movie/***/***/9.mkv' for reading";
        // The @ in p@ss comes after the host's slash, so it marks no user info: h stays and the
        // segment is masked as a password.
        QTest::newRow("series upper case") << "http://h/SERIES/al%20ice/p@ss/1.mp4"
                                           << "http://h/SERIES/***/***/1.mp4";
        QTest::newRow("timeshift") << "http://h/timeshift/alice/s3cret/120/2024-05-01:20-00/7.ts"
                                   << "http://h/timeshift/***/***/120/2024-05-01:20-00/7.ts";
        QTest::newRow("xtream short live form") << "Opening http://panel.example:8080/alice/s3cret/12345"
                                                << "Opening http://panel.example:8080/***/***/12345";
        QTest::newRow("xtream short form with extension") << "'https://p/alice/s3cret/77.ts' failed"
                                                          << "'https://p/***/***/77.ts' failed";
        // Same shape as the short form above, but there the last part is a number, 12345 or 77.ts.
        // Here it is index.m3u8, so the folders stay readable.
        QTest::newRow("two plain folders stay") << "http://cdn.example/hls/stream/index.m3u8"
                                                << "http://cdn.example/hls/stream/index.m3u8";
        QTest::newRow("user info") << "Failed to open rtsp://bob:pw@10.0.0.2:554/cam."
                                   << "Failed to open rtsp://***@10.0.0.2:554/cam.";
        QTest::newRow("user info without password") << "http://bob@h/x" << "http://***@h/x";
        QTest::newRow("query secrets")
            << "http://h/player_api.php?username=alice&password=s3cret&action=get_live_streams"
            << "http://h/player_api.php?username=***&password=***&action=get_live_streams";
        // TOKEN matches like token and keeps its spelling; a value ends at &, # or a space. The
        // second address has no host and is masked all the same.
        QTest::newRow("token and key") << "GET /a.m3u8?TOKEN=abc.def&api_key=k1#x and /b?x=1&token=z"
                                       << "GET /a.m3u8?TOKEN=***&api_key=***#x and /b?x=1&token=***";
        QTest::newRow("two addresses") << "http://a:b@h/live/u/p/1.ts -> http://c:d@h2/y"
                                       << "http://***@h/live/***/***/1.ts -> http://***@h2/y";
        // Only one part follows live, so there is no user name and password to mask.
        QTest::newRow("nothing secret") << "http://cdn.example/live/index.m3u8?bitrate=3000"
                                        << "http://cdn.example/live/index.m3u8?bitrate=3000";
        QTest::newRow("email in text is no address") << "mail me at bob@example.com" << "mail me at bob@example.com";
        QTest::newRow("no address") << "VO: [libmpv] 160x120 yuv420p" << "VO: [libmpv] 160x120 yuv420p";
    }
    void redaction()
    {
        QFETCH(QString, text);
        QFETCH(QString, redacted);
        QCOMPARE(redactMediaText(text), redacted);
    }
};
LURO_TEST(TestMediaAddress)

#include "tst_media_address.moc"
