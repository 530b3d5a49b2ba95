/*
 * Runs the start of the signed catalogue against a scripted local server and compares what it
 * leaves behind: the requests sent, the time of the last check in the preferences, the envelope
 * file and the list in use. Each run has its own folder, server, clock and preferences, and a
 * stored file or check time must be in place before the start. The list in use is static state of
 * KidsDiscovery, so it is emptied before each run. Its sequence is read back from the video ids,
 * which carry it.
 */
#include "kids_list_rig.h"

#include "platform/clock.h"
#include "platform/prefs/preferences_store.h"
#include "services/kids/kids_discovery.h"
#include "services/kids/signed_kids_catalogue.h"
#include "support/await.h"
#include "support/fake_update_site.h"
#include "support/test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace KidsListRig;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kHourMs = 3'600'000;
constexpr qint64 kCap = 64 * 1024;

// The sequence of the list in use, read from its first video's id (listBody numbers the videos
// from sequence * 1000); 0 for none.
qint64 sequenceInUse()
{
    const KidsDiscoveryList remote = KidsDiscovery::remote();
    // For sequence 7 the first id is "vid00007000": cutting off "vid" leaves 7000, and 7000 / 1000
    // is 7.
    return remote.isEmpty() ? 0 : remote.first().id().mid(3).toLongLong() / 1000;
}

// Three videos numbered from sequence * 1000, so 7 gives 7000 to 7002. Up to sequence 99999 the
// numbers still fit the eight digits of an id.
QByteArray listOf(const TestSigner &signer, qint64 sequence, qint64 nowSeconds = kNowSeconds)
{
    return listBody(signer, sequence, 3, int(sequence * 1000), nowSeconds);
}

} // namespace

// Starting the catalogue against the maker's site on loopback: the stored list, the 12-hour
// throttle, the download's caps and what is kept.
class KidsCatalogueTest : public QObject
{
    Q_OBJECT
private:
    TestSigner m_signer;

    // Members are destroyed in reverse order, so this hold on the preferences is released before
    // the temporary folder removes itself.
    struct Run
    {
        QTemporaryDir dir;
        FakeUpdateSite site;
        ManualClock clock{QDateTime::fromSecsSinceEpoch(kNowSeconds, Qt::UTC)};
        std::shared_ptr<PreferencesStore> prefs;
        QString envelopePath;
    };

    // The folder is new, so a run begins with no envelope and no check time. The envelope's path
    // comes from SignedKidsCatalogue itself, so the tests write where it reads.
    std::unique_ptr<Run> rig() const
    {
        auto run = std::make_unique<Run>();
        auto opened = awaitTask(PreferencesStore::open(run->dir.filePath(QStringLiteral("preferences.json"))));
        run->prefs = *opened.value;
        run->envelopePath = SignedKidsCatalogue::envelopePathBeside(run->prefs->filePath());
        return run;
    }

    // The catalogue lives for this call alone; the tests then compare what it left in the
    // preferences, the file and KidsDiscovery. True means the task ended without an error, which
    // startCases expects for refused and broken downloads too.
    bool start(Run &run, TrustedKeys keys, HttpLimits limits = shortLimits()) const
    {
        SignedKidsCatalogueOptions options;
        options.origin = run.site.origin();
        options.authorities = run.site.service()->authorities();
        options.keys = std::move(keys);
        options.limits = limits;
        SignedKidsCatalogue catalogue(std::move(options));
        const Awaited<void> done = awaitTask(catalogue.start(KidsCatalogue::Host{run.prefs, &run.clock}));
        return done.ok();
    }
    TrustedKeys keys() const
    {
        TrustedKeys keys;
        keys.put(kKeyId, m_signer.publicKey());
        return keys;
    }
    // The idle limit of 1500 ms is far below the 30 s pause of the dripped reply, so that case
    // ends soon and by this limit. The cap is what the two oversize replies pass by one byte.
    static HttpLimits shortLimits()
    {
        HttpLimits limits = kidsListLimits();
        limits.maxBytes = kCap;
        limits.headTimeout = 10s;
        limits.idleTimeout = 1500ms;
        return limits;
    }
    // A failed QVERIFY leaves this helper and marks the test as failed. The file is closed, and so
    // flushed, as it goes out of scope, before the catalogue starts.
    static void storeFile(const Run &run, const QByteArray &bytes)
    {
        QFile file(run.envelopePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file reads as empty, which is how storedAfter says "none".
    static QByteArray storedFile(const Run &run)
    {
        QFile file(run.envelopePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init() { KidsDiscovery::setRemote({}); }
    // init() does not run after the last test, so the list is emptied once more for whatever runs
    // later in the same process.
    void cleanupTestCase() { KidsDiscovery::setRemote({}); }

    void startCases()
    {
        using Reply = ScriptedHttpServer::Reply;
        // Check times are in milliseconds, the times inside a payload in seconds.
        const qint64 now = kNowSeconds * 1000;
        struct Case
        {
            const char *name;
            QByteArray stored;                  // the envelope file before the start; empty: none
            std::optional<qint64> checked;      // "kidsCatalogueChecked" before
            std::function<Reply()> reply;       // what "/kids-videos.json" answers
            int requests;                       // requests the start sends
            std::optional<qint64> checkedAfter; // "kidsCatalogueChecked" after
            qint64 inUse;                       // the sequence of the list in use after
            QByteArray storedAfter;             // the envelope file after; empty: none
        };
        const QByteArray seven = listOf(m_signer, 7);
        const QByteArray six = listOf(m_signer, 6);
        // Same sequence and videos as seven but issued 10 s earlier, so the bytes differ and the
        // file shows which of the two was kept.
        const QByteArray sevenAgain = listBody(m_signer, 7, 3, 7000, kNowSeconds - 10);
        // Made for a moment 90000 s ago and valid for 86400 s from then, so it ran out 3600 s
        // before now.
        const QByteArray expired = listOf(m_signer, 5, kNowSeconds - 90'000);
        const auto body = [](QByteArray bytes, int status = 200) {
            return [=] {
                Reply reply;
                reply.status = status;
                reply.body = bytes;
                return reply;
            };
        };
        // 65537 blanks, one over the cap: once with the length announced, once in chunks, where
        // the excess shows only as the body arrives.
        const auto big = [&](ScriptedHttpServer::Framing framing, qint64 declared) {
            return [=] {
                Reply reply;
                reply.body = QByteArray(kCap + 1, ' ');
                reply.framing = framing;
                reply.declaredLength = declared;
                reply.dripBytes = 4096;
                return reply;
            };
        };
        // A complete answer counts as a check even when it is refused (404, 503, a redirect, bad
        // JSON, a bad signature), while an oversize or stalled one leaves no check time. The
        // throttle lies between 11 hours, no request, and 13 hours, one request; a check time in
        // the future does not hold the request back. An expired stored list is not used, yet its
        // file stays and the throttle still holds, whereas a stored text that is no object is
        // removed even when nothing is fetched in its place.
        const QList<Case> cases{
            {"first fetch", {}, std::nullopt, body(seven), 1, now, 7, seven},
            {"404 counts as a check", {}, std::nullopt, body("gone", 404), 1, now, 0, {}},
            {"503 counts as a check", seven, now - 13 * kHourMs, body("busy", 503), 1, now, 7, seven},
            {"announced oversize", {}, std::nullopt, big(ScriptedHttpServer::Framing::Length, kCap + 1), 1, std::nullopt, 0, {}},
            {"chunked oversize", {}, std::nullopt, big(ScriptedHttpServer::Framing::Chunked, -1), 1, std::nullopt, 0, {}},
            {"drip past the idle limit", {}, std::nullopt,
             [&] {
                 Reply reply;
                 reply.body = seven;
                 // Just over half, so the body takes two pieces with one pause between them: 1000
                 // bytes would go as 501 and 499.
                 reply.dripBytes = seven.size() / 2 + 1;
                 reply.dripInterval = 30s;
                 return reply;
             },
             1, std::nullopt, 0, {}},
            {"redirect not followed", {}, std::nullopt,
             [] { return Reply::redirect("/elsewhere.json"); }, 1, now, 0, {}},
            {"11 hours after the last check", seven, now - 11 * kHourMs, body(six), 0, now - 11 * kHourMs, 7, seven},
            {"13 hours after the last check", {}, now - 13 * kHourMs, body(seven), 1, now, 7, seven},
            {"last check in the future", {}, now + kHourMs, body(seven), 1, now, 7, seven},
            {"expired stored list", expired, now - kHourMs, body(seven), 0, now - kHourMs, 0, expired},
            {"older list refused", seven, std::nullopt, body(six), 1, now, 7, seven},
            {"same sequence stored again", seven, std::nullopt, body(sevenAgain), 1, now, 7, sevenAgain},
            {"not JSON counts, keeps the list", seven, std::nullopt, body("{\"schema\":"), 1, now, 7, seven},
            {"bad signature keeps the list", seven, std::nullopt, body(listOf(TestSigner(), 8)), 1, now, 7, seven},
            {"stored text no object: removed, fetched", "[\"damaged\"]", now - 13 * kHourMs, body(seven), 1, now, 7, seven},
            {"stored text no object, checked lately", "[\"damaged\"]", now - kHourMs, body(seven), 0, now - kHourMs, 0, {}},
        };
        for (const Case &c : cases) {
            // init() runs once for the whole table, so each case empties the list itself;
            // otherwise sequence 7 from one case could pass for the result of the next.
            KidsDiscovery::setRemote({});
            std::unique_ptr<Run> run = rig();
            if (!c.stored.isEmpty())
                storeFile(*run, c.stored);
            if (c.checked)
                QVERIFY(awaitTask(run->prefs->setInt(SignedKidsCatalogue::checkedKey(), *c.checked)).ok());
            run->site.server.script("/kids-videos.json", c.reply());
            // A good list waits at the redirect's target, so following it would show as a second
            // request and as sequence 7 in use.
            run->site.server.script("/elsewhere.json", body(seven)());
            QVERIFY2(start(*run, keys()), c.name);
            QVERIFY2(run->site.server.requests().size() == c.requests, c.name);
            // Both sides may be without a value: a download that does not count has to leave the
            // key absent.
            QVERIFY2(run->prefs->getInt(SignedKidsCatalogue::checkedKey()) == c.checkedAfter, c.name);
            QVERIFY2(sequenceInUse() == c.inUse, c.name);
            QVERIFY2(storedFile(*run) == c.storedAfter, c.name);
            // The envelope stays out of the preferences file.
            QVERIFY2(run->prefs->keys().size() <= 1, c.name);
            if (c.requests) {
                const auto &request = run->site.server.requests().first();
                QCOMPARE(request.method, QByteArray("GET"));
                QCOMPARE(request.path, QByteArray("/kids-videos.json"));
            }
        }
    }

    // With no keys to check against, even a well signed stored list stays out of use, no request
    // is sent and no check time is written.
    void withoutKeysNothingHappens()
    {
        std::unique_ptr<Run> run = rig();
        storeFile(*run, listOf(m_signer, 7));
        run->site.server.script("/kids-videos.json", ScriptedHttpServer::Reply{});
        QVERIFY(start(*run, TrustedKeys()));
        QCOMPARE(run->site.server.requests().size(), 0);
        QCOMPARE(sequenceInUse(), 0);
        QVERIFY(!run->prefs->containsKey(SignedKidsCatalogue::checkedKey()));
    }

    // Unlike a 404, a refused connection writes no check time, so the throttle does not hold back
    // the next start. The stored list is put to use all the same.
    void noAnswerLeavesTheCheckForNextTime()
    {
        std::unique_ptr<Run> run = rig();
        storeFile(*run, listOf(m_signer, 7));
        // A port that refuses: its server is gone before the start.
        QUrl refused = run->site.origin();
        {
            ScriptedHttpServer spare;
            refused.setPort(spare.port());
        }
        SignedKidsCatalogueOptions options;
        options.origin = refused;
        options.keys = keys();
        options.limits = shortLimits();
        SignedKidsCatalogue catalogue(std::move(options));
        QVERIFY(awaitTask(catalogue.start(KidsCatalogue::Host{run->prefs, &run->clock})).ok());
        QVERIFY(!run->prefs->containsKey(SignedKidsCatalogue::checkedKey()));
        QCOMPARE(sequenceInUse(), 7);
    }
};

LURO_TEST(KidsCatalogueTest)
#include "tst_kids_catalogue.moc"
