#include "support/test_registry.h"

#include "platform/media/media_address.h"

#include <QTest>

class TestMediaAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
        QTest::newRow("line break") << "http://a.b/x\nav://lavfi:x" << false << false;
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
};
LURO_TEST(TestMediaAddress)

#include "tst_media_address.moc"
