/*
 * Drives a real update service against a local site, from the check through the offer and the
 * download to the start of the installer. Each test builds its own UpdateRig, sets what the site
 * serves, and then runs a step and looks at the requests, the stored preferences, the download
 * folder and the launcher. Pauses and expiry run on a manual clock and manual timers, so hours
 * pass at once and limits are tested to the millisecond. Network replies take real time, which is
 * why those are awaited with the QTRY macros before the timers move. The order matters within a
 * test: an offer has to be accepted before it can be downloaded, and downloaded before it can be
 * installed.
 */
#include "update_rig.h"

#include "services/updates/update_trust.h"
#include "support/await.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Serves a signed manifest, runs a check and returns a copy of the offer. With no offer it returns
// an empty UpdateInfo, so the caller's own comparisons fail instead of this helper throwing.
UpdateInfo installable(UpdateRig &rig, qint64 sequence = 5)
{
    rig.serveManifest(rig.offerPayload(sequence));
    rig.check();
    return rig.service->offer().value_or(UpdateInfo{});
}

// WriteOnly truncates, so an existing file is replaced whole. The file is closed on return, so the
// bytes are on hand for whoever opens the path next.
QByteArray writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return bytes;
}

} // namespace

// The update service against a loopback TLS maker's site: checks, offers, downloads, installs.
class UpdateServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusedManifestsOfferNothing()
    {
        struct Case
        {
            const char *name;
            std::function<void(UpdateRig &)> serve;
            // Above 0, a manifest with this sequence is accepted first, so the case starts with an
            // offer that has to survive the refusal.
            qint64 storedSequence = 0; // a floor accepted before, with its digest
            bool answered = false;     // verified, but nothing newer in it
        };
        // The key id stays "test-key" whoever signs, so the key is found and only the signature
        // can be wrong.
        const auto signedBy = [](UpdateRig &rig, const TestSigner &signer, const QJsonObject &payload) {
            rig.serveBody(TestManifest::body(TestManifest::envelope(signer, QStringLiteral("test-key"), payload)));
        };
        const QList<Case> cases{
            {"wrong key", [&](UpdateRig &rig) { signedBy(rig, TestSigner(), rig.offerPayload(5)); }},
            {"tampered payload",
             [](UpdateRig &rig) {
                 QJsonObject envelope = TestManifest::envelope(rig.signer, QStringLiteral("test-key"), rig.offerPayload(5));
                 QJsonObject other = rig.offerPayload(5);
                 other.insert(QStringLiteral("windows_build"), 999);
                 // The envelope keeps the signature made for the first payload, while the payload
                 // inside now names build 999.
                 envelope.insert(QStringLiteral("payload"), base64Url(TestManifest::payloadBytes(other)));
                 rig.serveBody(TestManifest::body(envelope));
             }},
            {"lower sequence", [](UpdateRig &rig) { rig.serveManifest(rig.offerPayload(4)); }, 5},
            {"equal sequence, another digest",
             [](UpdateRig &rig) { rig.serveManifest(rig.offerPayload(5, 95)); }, 5},
            {"build 93", [](UpdateRig &rig) { rig.serveManifest(rig.offerPayload(6, 93)); }, 0, true},
            {"oversized manifest",
             [](UpdateRig &rig) {
                 QByteArray body = TestManifest::body(
                     TestManifest::envelope(rig.signer, QStringLiteral("test-key"), rig.offerPayload(5)));
                 // Pads to 131073 bytes, one more than 128 KiB. Trailing spaces are valid JSON
                 // whitespace, so the size is all that is wrong with this body.
                 body.append(QByteArray(131'073 - body.size(), ' '));
                 rig.serveBody(body);
             }},
            {"not a JSON object", [](UpdateRig &rig) { rig.serveBody("[1,2]"); }},
            {"trust state \"[]\"",
             [](UpdateRig &rig) {
                 // The stored state is valid JSON but not an object. The check has to refuse even
                 // a good manifest then, and not carry on as if no floor had been stored.
                 QVERIFY(awaitTask(rig.prefs->setString(UpdateTrust::kState, QStringLiteral("[]"))).ok());
                 rig.serveManifest(rig.offerPayload(5));
             }},
            {"status 500", [](UpdateRig &rig) { rig.serveManifest(rig.offerPayload(5)); rig.serveBody("{}", 500); }},
        };
        for (const Case &c : cases) {
            UpdateRig rig;
            if (c.storedSequence > 0) {
                installable(rig, c.storedSequence);
                QVERIFY2(rig.service->offer(), c.name);
            }
            // Taken after the stored floor is set up and before the case is served, so the offer
            // is compared with what stood just before the check.
            const std::optional<UpdateInfo> before = rig.service->offer();
            int notices = 0;
            // Connected after the floor's own check, so that one is not counted. An answered check
            // gives one notice even when it finds nothing newer; a refused one gives none.
            connect(rig.service.get(), &UpdateService::offerChanged, this, [&] { ++notices; });
            c.serve(rig);
            rig.check();
            QVERIFY2(rig.requestsFor("/version.json") >= 1, c.name);
            QVERIFY2(rig.service->lastCheckAnswered() == c.answered, c.name);
            QVERIFY2(rig.service->offer().has_value() == before.has_value(), c.name);
            QVERIFY2(notices == (c.answered ? 1 : 0), c.name);
            QCOMPARE(rig.requestsFor("/dl/LuroPlayer-Setup.exe"), 0);
        }
    }

    void unsignedManifestOffersTheDownloadPageOnly()
    {
        UpdateRig rig;
        QJsonObject payload = rig.offerPayload(5);
        // These fields belong to the signed form. The rest is sent bare, with no envelope around
        // it.
        for (const char *key : {"issuer", "audience", "sequence", "issued_at", "expires_at"})
            payload.remove(QLatin1String(key));
        rig.serveBody(TestManifest::body(payload));
        rig.check();
        QVERIFY(rig.service->lastCheckAnswered());
        const UpdateInfo offer = rig.service->offer().value();
        QCOMPARE(offer.build, 94);
        QVERIFY(!offer.canInstall(rig.clock));
        // The refusal comes before the network: no request for the installer follows. Nor does an
        // unsigned answer write a trust state, so it cannot set a floor.
        QVERIFY(!rig.download(offer));
        QCOMPARE(rig.requestsFor("/dl/LuroPlayer-Setup.exe"), 0);
        QVERIFY(!rig.prefs->containsKey(UpdateTrust::kState));
    }

    // Two checks at once send one request, with the product's user agent and no redirect; the
    // floor goes to the store and then the server time.
    void checksShareOneRequestAndStoreTheFloor()
    {
        UpdateRig rig;
        rig.serveManifest(rig.offerPayload(5));
        auto first = startTask(rig.service->check());
        // Started while the first check is still under way, so it has to join that one and not
        // send a request of its own.
        auto second = startTask(rig.service->check());
        QTRY_VERIFY(first->finished && second->finished);
        QCOMPARE(rig.requestsFor("/version.json"), 1);
        QCOMPARE(rig.server.requests().first().header("User-Agent"), QByteArray("LuroPlayer/93"));
        const UpdateInfo offer = rig.service->offer().value();
        QVERIFY(offer.canInstall(rig.clock));
        QCOMPARE(offer.version, QStringLiteral("1.0.76"));
        const QJsonObject state = QJsonDocument::fromJson(rig.prefs->getString(UpdateTrust::kState)->toUtf8()).object();
        QCOMPARE(state.value(QStringLiteral("sequence")).toInt(), 5);
        QCOMPARE(state.value(QStringLiteral("digest")).toString(), offer.manifest->digest());
        QCOMPARE(*rig.prefs->getInt(UpdateTrust::kServerTime), offer.manifest->issuedAt().toMSecsSinceEpoch());

        // Nothing newer keeps the earlier offer.
        rig.serveManifest(rig.offerPayload(6, 93));
        // Sequence 6 is accepted but names build 93, so build 94 stays on offer. This check comes
        // after the others have ended and sends a second request.
        rig.check();
        QCOMPARE(rig.requestsFor("/version.json"), 2);
        QCOMPARE(rig.service->offer()->build, 94);
    }

    // The timers: the first check 15 s after start, then every 12 hours from the start.
    void startClearsTheFolderAndArmsBothTimers()
    {
        UpdateRig rig;
        rig.serveManifest(rig.offerPayload(5));
        // The rig's constructor has already started a service. Its clearing has to be over before
        // the file is planted, or the folder's removal would say nothing about the second start.
        QTRY_VERIFY(!QFileInfo::exists(rig.service->downloadFolder()));
        QVERIFY(QDir().mkpath(rig.service->downloadFolder()));
        writeFile(rig.service->installerPath(), "left over");
        rig.startService();
        QTRY_VERIFY(!QFileInfo::exists(rig.service->downloadFolder()));

        rig.timers.advance(14'999ms);
        QCOMPARE(rig.requestsFor("/version.json"), 0);
        rig.timers.advance(1ms);
        QTRY_COMPARE(rig.requestsFor("/version.json"), 1);
        QTRY_VERIFY(rig.service->offer());
        // 15000 ms have passed by now, so this stops at 43199999 ms, one short of 12 hours.
        // Counted from the first check instead, the second would come 15 s later than the step
        // below expects.
        rig.timers.advance(43'200'000ms - 15'001ms);
        QCOMPARE(rig.requestsFor("/version.json"), 1);
        rig.timers.advance(1ms);
        QTRY_COMPARE(rig.requestsFor("/version.json"), 2);
        rig.service->dispose();
        rig.timers.advance(43'200'000ms);
        // A QTRY macro cannot wait for something that must not happen, so things are settled
        // before the count is taken.
        ManualTimers::settle();
        QCOMPARE(rig.requestsFor("/version.json"), 2);
    }

    // A server that drips the manifest cannot hold the check (and whoever waits on it) past the
    // whole-exchange cap: the check ends quietly and the next one is a new request.
    void drippedManifestEndsTheCheckQuietly()
    {
        SignedUpdateOptions tuned;
        // Starts from the program's own limits, so only the total time differs from them.
        tuned.checkLimits = updateCheckLimits();
        tuned.checkLimits.totalTimeout = 1500ms; // the program's 60 s, shortened
        UpdateRig rig(tuned);
        ScriptedHttpServer::Reply drip;
        drip.body = TestManifest::body(TestManifest::envelope(rig.signer, QStringLiteral("test-key"), rig.offerPayload(5)));
        // One byte every 50 ms lets about 30 bytes through in 1500 ms. Data keeps arriving all the
        // while, so a limit on silence alone would not end the exchange.
        drip.dripBytes = 1;
        drip.dripInterval = 50ms;
        rig.server.script("/version.json", drip);
        auto first = startTask(rig.service->check());
        auto joined = startTask(rig.service->check());
        QTRY_VERIFY_WITH_TIMEOUT(first->finished && joined->finished, 5000);
        // Running out of time is not an error for the caller: both tasks succeed, and only
        // lastCheckAnswered() tells that nothing came of it.
        QVERIFY(first->ok() && joined->ok());
        QVERIFY(!rig.service->offer());
        QVERIFY(!rig.service->lastCheckAnswered());
        const int asked = rig.requestsFor("/version.json");
        rig.serveManifest(rig.offerPayload(5));
        rig.check();
        // One request more than before shows that the ended check no longer holds later ones back.
        QCOMPARE(rig.requestsFor("/version.json"), asked + 1);
        QVERIFY(rig.service->lastCheckAnswered());
    }

    void laterQuietsTheBuildForTwentyHours()
    {
        UpdateRig rig;
        const UpdateInfo offer = installable(rig);
        QVERIFY(rig.service->shouldAnnounce(offer));
        QVERIFY(awaitTask(rig.service->later(offer)).ok());
        QCOMPARE(*rig.prefs->getInt(QStringLiteral("updLaterBuild")), 94);
        rig.clock.advance(19h + 59min);
        QVERIFY(!rig.service->shouldAnnounce(offer));
        // Exactly 20 hours after later() is still quiet; the next millisecond ends it.
        rig.clock.advance(1min);
        QVERIFY(!rig.service->shouldAnnounce(offer));
        rig.clock.advance(1ms);
        QVERIFY(rig.service->shouldAnnounce(offer));
        UpdateInfo newer = offer;
        newer.build = 95;
        // Goes back to 1 ms after later(), well inside the quiet time. Build 95 is announced all
        // the same, because the quiet belongs to build 94.
        rig.clock.advance(-20h);
        QVERIFY(rig.service->shouldAnnounce(newer));
        // Takes no build: after it, even the build that was never put off is no longer announced.
        rig.service->announced();
        QVERIFY(!rig.service->shouldAnnounce(newer));
    }

    void retriesAfterTwoAndFourSeconds()
    {
        UpdateRig rig;
        const UpdateInfo offer = installable(rig);
        int served = 0;
        rig.server.setResponder([&](const ScriptedHttpServer::Request &) {
            ++served;
            ScriptedHttpServer::Reply reply = rig.installerReply();
            // The first two replies are 503, which is worth another try, and the third is the real
            // installer.
            if (served < 3) {
                reply.status = 503;
                reply.body = "busy";
            }
            return reply;
        });
        // Started and not awaited, because the download stands still at each pause until the
        // timers are moved below.
        auto download = startTask(rig.service->download(offer, {}));
        QTRY_COMPARE(served, 1);
        // The pause has to be armed before time moves on, or the 1999 ms would pass without
        // counting towards it.
        QTRY_COMPARE(rig.timers.pending(), qsizetype(2)); // the 12-hour timer and the pause
        rig.timers.advance(1999ms);
        QCOMPARE(served, 1);
        rig.timers.advance(1ms);
        QTRY_COMPARE(served, 2);
        QTRY_COMPARE(rig.timers.pending(), qsizetype(2));
        // The second pause is twice the first: nothing at 3999 ms, the third request at 4000 ms.
        rig.timers.advance(3999ms);
        QCOMPARE(served, 2);
        rig.timers.advance(1ms);
        QTRY_VERIFY(download->finished);
        QCOMPARE(served, 3);
        QCOMPARE(*download->value, rig.service->installerPath());
        QCOMPARE(QFileInfo(rig.service->installerPath()).size(), UpdateRig::kInstallerSize);
    }

    // The installer is fetched over a client of its own (nothing of the check's connection is
    // left), trusting the site as the check does.
    void theInstallerTrustsTheSiteOnAClientOfItsOwn()
    {
        UpdateRig rig;
        const UpdateInfo offer = installable(rig);
        // Replaces the service and whatever connection the check had opened. The offer is a copy,
        // so it can be handed to the new service, which has not made a check.
        rig.startService();
        rig.serveInstaller();
        QCOMPARE(rig.download(offer), std::optional<QString>(rig.service->installerPath()));
    }

    // Downloads that must not leave a file: each ends with none after the tries it deserves.
    void refusedDownloadsLeaveNoFile()
    {
        struct Case
        {
            const char *name;
            std::function<void(UpdateRig &, ScriptedHttpServer::Reply &)> change;
            // The tries expected: 1 where the answer is final, 3 where the transfer itself went
            // wrong.
            int requests;
        };
        const QList<Case> cases{
            {"404", [](UpdateRig &, ScriptedHttpServer::Reply &r) { r.status = 404; }, 1},
            {"declared length 1000 for a signed 2000",
             [](UpdateRig &, ScriptedHttpServer::Reply &r) { r.declaredLength = 1000; }, 1},
            {"overlong body",
             [](UpdateRig &, ScriptedHttpServer::Reply &r) {
                 // Four bytes too many, sent in chunks so that no length gives it away beforehand;
                 // the excess shows only while the body is read.
                 r.body.append("more");
                 r.framing = ScriptedHttpServer::Framing::Chunked;
             },
             3},
            {"truncated body", [](UpdateRig &, ScriptedHttpServer::Reply &r) { r.resetAfter = 700; }, 3},
            {"lying length",
             [](UpdateRig &, ScriptedHttpServer::Reply &r) {
                 // Promises the full size, sends what is left after cutting 1000 bytes, and resets
                 // there.
                 r.body.chop(1000);
                 r.declaredLength = UpdateRig::kInstallerSize;
                 r.resetAfter = 1000;
             },
             3},
            {"short body without a length",
             [](UpdateRig &, ScriptedHttpServer::Reply &r) {
                 // The end of the connection is the end of the body here, so a missing byte looks
                 // like a normal finish and only the signed size shows it.
                 r.framing = ScriptedHttpServer::Framing::Close;
                 r.body.chop(1);
             },
             1},
            {"wrong digest", [](UpdateRig &, ScriptedHttpServer::Reply &r) { r.body[10] = '!'; }, 1},
        };
        for (const Case &c : cases) {
            UpdateRig rig;
            const UpdateInfo offer = installable(rig);
            QVERIFY2(offer.canInstall(rig.clock), c.name);
            ScriptedHttpServer::Reply reply = rig.installerReply();
            c.change(rig, reply);
            rig.serveInstaller(reply);
            auto download = startTask(rig.service->download(offer, {}));
            // Each round waits for the end or for an armed pause; 4 s is enough for both the 2 s
            // and the 4 s pause. Three rounds come to 12 s at most, which stays short of the 15 s
            // timer of the first check.
            for (int i = 0; i < 3 && !download->finished; ++i) {
                QTRY_VERIFY(download->finished || rig.timers.pending() == 2);
                rig.timers.advance(4s);
            }
            QTRY_VERIFY2(download->finished, c.name);
            // A refused download is a task that succeeds with an empty path, not one that fails.
            QVERIFY2(download->ok() && !*download->value, c.name);
            // Qt may send a request cut short by a reset once more on its own.
            const int asked = rig.requestsFor("/dl/LuroPlayer-Setup.exe");
            QVERIFY2(c.requests == 1 ? asked == 1 : asked >= c.requests,
                     qPrintable(QStringLiteral("%1: %2 requests").arg(QLatin1String(c.name)).arg(asked)));
            QVERIFY2(rig.folderEmpty(), c.name);
            QVERIFY2(rig.install(rig.service->installerPath()) == UpdateResult::failed, c.name);
            QVERIFY2(rig.launcher->launched.isEmpty() && rig.quitCodes.isEmpty(), c.name);
        }
    }

    // The stand-in installer is a script that writes its arguments to a file; the program ends
    // with 0 600 ms after starting it.
    void installStartsTheSwitchesInOrderThenQuits()
    {
        SignedUpdateOptions tuned;
        // A launcher given here is kept by the rig, so this test starts a real process where the
        // others only record the call.
        tuned.launcher = std::make_shared<ProcessInstallerLauncher>();
        UpdateRig rig(tuned);
        const QString argumentsFile = rig.support.filePath(QStringLiteral("arguments.txt"));
        rig.installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argumentsFile.toUtf8() + "'\n";
        // Fills up to the signed size with a line of '#', which the shell reads as a comment. This
        // has to come before installable(), because the manifest carries the digest of the
        // installer as it is at that moment.
        rig.installer.append(QByteArray(UpdateRig::kInstallerSize - rig.installer.size(), '#'));
        rig.serveInstaller();
        const UpdateInfo offer = installable(rig);
        std::vector<double> fractions;
        Awaited<std::optional<QString>> done =
            awaitTask(rig.service->download(offer, [&](double f) { fractions.push_back(f); }));
        const QString file = done.value->value();
        QVERIFY(!fractions.empty() && fractions.back() == 1.0);
        QCOMPARE(rig.install(file), UpdateResult::started);
        // Others may neither read nor run the file, and the group may not run it.
        QCOMPARE(QFileInfo(file).permissions() & (QFile::ExeGroup | QFile::ExeOther | QFile::ReadOther),
                 QFileDevice::Permissions());
        // The script is a process of its own and may write after install() has returned. A new
        // QFileInfo on each try keeps an old size from being reused.
        QTRY_VERIFY(QFileInfo(argumentsFile).size() > 0);
        QFile arguments(argumentsFile);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        QCOMPARE(arguments.readAll(), QByteArray("/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/AUTOUPDATE\n"));
        rig.timers.advance(599ms);
        QVERIFY(rig.quitCodes.isEmpty());
        rig.timers.advance(1ms);
        QCOMPARE(rig.quitCodes, QList<int>{0});
    }

    // Files that must not be started: placed by hand, changed on disk, no longer authorised, or
    // while a recording runs.
    void installRefusesWhatItCannotVouchFor()
    {
        UpdateRig rig;
        rig.serveInstaller();
        const UpdateInfo offer = installable(rig);
        const QString file = rig.download(offer).value();

        const QString byHand = QDir(rig.service->downloadFolder()).filePath(QStringLiteral("Copy.exe"));
        // The same bytes in the same folder under another name: a right digest is not enough, the
        // path has to be the one downloaded.
        QVERIFY(QFile::copy(file, byHand));
        QCOMPARE(rig.install(byHand), UpdateResult::failed);

        rig.recorderBusy = true;
        QCOMPARE(rig.install(file), UpdateResult::failed);
        rig.recorderBusy = false;

        QByteArray changed = rig.installer;
        // The first byte was 'A', so the size is unchanged and only the content tells.
        changed[0] = 'Z';
        writeFile(file, changed);
        QCOMPARE(rig.install(file), UpdateResult::failed);
        // The good bytes go back, so that the next refusal can only come from the newer manifest.
        writeFile(file, rig.installer);

        // Overtaken by a newer accepted manifest.
        rig.serveManifest(rig.offerPayload(6));
        rig.check();
        QCOMPARE(rig.install(file), UpdateResult::failed);
        QVERIFY(rig.launcher->launched.isEmpty());

        // The newer offer's own download: refused once expired, started within its window.
        const QString fresh = rig.download(*rig.service->offer()).value();
        // Expiry is judged when the install starts, not when the file was fetched. Going back 24
        // hours leaves the clock 1 hour after the manifest was issued, and the same file starts,
        // so the refusal had not thrown it away.
        rig.clock.advance(std::chrono::hours(25));
        QCOMPARE(rig.install(fresh), UpdateResult::failed);
        rig.clock.advance(-std::chrono::hours(24));
        QCOMPARE(rig.install(fresh), UpdateResult::started);
        QCOMPARE(rig.launcher->lastArguments, InstallerLauncher::switches());
    }
};

LURO_TEST(UpdateServiceTest)
#include "tst_update_service.moc"
