/*
 * Runs the connection checker against sources that answer, fail, hang or refuse, and compares the
 * rows a user would read. The check helper runs the checker to its end, and described turns the
 * rows into text, so one string comparison covers title, message, state and the presence of
 * advice. A table drives a fake source through one failure at a time; later tests use the real
 * Xtream, Stalker and media server providers against local fake servers. The expected lists also
 * fix where the check stops: without an account answer or channels, no playback or guide row
 * follows.
 */
#include "support/await.h"
#include "support/fake_media_server.h"
#include "support/fake_stalker_server.h"
#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "fake_catalog_source.h"

#include "services/metadata/tmdb_client.h"
#include "services/sources/connection_check.h"
#include "services/sources/empty_provider.h"
#include "services/sources/media_server_provider.h"
#include "services/sources/provider_config.h"
#include "services/sources/stalker_provider.h"
#include "services/sources/xtream_provider.h"

#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;
using Outcome = FakeCatalogSource::Outcome;

// Lets Outcome be a test table column. The macro has to stand outside any namespace, hence its
// place above the anonymous one.
Q_DECLARE_METATYPE(FakeCatalogSource::Outcome)

namespace {

// The movie-database client's credential test, answered as told.
class ArtworkProbe final : public TmdbClient
{
public:
    // The answer is fixed at construction, so a test decides beforehand whether the artwork row is
    // good or a note.
    explicit ArtworkProbe(bool answers) : TmdbClient(QStringLiteral("key")), m_answers(answers) {}
    QCoro::Task<QList<TmdbInfo>> list(MediaKind, QString) override { co_return QList<TmdbInfo>(); }
    QCoro::Task<Season> season(qint64, int) override { co_return Season(); }
    QCoro::Task<bool> testCredential() override { co_return m_answers; }

private:
    bool m_answers;
};

// Limits of 100 ms per stage keep the hanging rows quick. Tests that expect full answers from a
// local server pass a default ConnectionChecker instead, since a real request may need longer than
// this.
const ConnectionChecker kShortChecker({.account = 100ms, .channels = 100ms, .sample = 100ms});

// With no default case a compiler can warn when a state is added. A value outside the enum yields
// an empty name, which shows up as a mismatch in the compared text.
QString stateName(ConnectionCheckState state)
{
    switch (state) {
    case ConnectionCheckState::good:
        return QStringLiteral("good");
    case ConnectionCheckState::note:
        return QStringLiteral("note");
    case ConnectionCheckState::problem:
        return QStringLiteral("problem");
    }
    return {};
}

// "Title: message [state]" per row; good rows carry no advice, the others do.
QStringList described(const QList<ConnectionCheckResult> &rows)
{
    QStringList out;
    for (const ConnectionCheckResult &row : rows) {
        // True when exactly one of "good" and "has advice" holds. A good row without advice gives
        // true != false and passes; a good row with advice gives true != true, so the text ends in
        // "advice wrong".
        const bool adviceAsExpected = (row.state == ConnectionCheckState::good) != row.advice.has_value();
        out << row.title + QStringLiteral(": ") + row.message + QStringLiteral(" [") + stateName(row.state)
                + (adviceAsExpected ? QStringLiteral("]") : QStringLiteral(", advice wrong]"));
    }
    return out;
}

// Runs the whole check and returns its rows. A null source is allowed and is itself a case under
// test; a null artwork client leaves out the artwork row.
QList<ConnectionCheckResult> check(const std::shared_ptr<CatalogProvider> &source, TmdbClient *artwork = nullptr,
                                   const ConnectionChecker &checker = kShortChecker)
{
    const auto run = awaitTask(checker.run(source, artwork));
    // Trouble with a source is expected as a row, not as an error of the run, so a failed run
    // stops the test program at once instead of handing back a missing value.
    if (!run.ok())
        qFatal("the check failed: %s", qPrintable(run.errorMessage()));
    return *run.value;
}

// The rows of a healthy source, shared by several tests. They hold the exact wording, so a changed
// message in the checker has to be changed here too.
const QString kAnswered = QStringLiteral("Media source: Your media source answered and your access is active. [good]");
const QString kTwoChannels = QStringLiteral("Channels: Luro received 2 live channels. [good]");
const QString kRoute = QStringLiteral("Playback route: The source supplied a fresh playback address. [good]");
const QString kGuide = QStringLiteral("Programme guide: Programme information is arriving normally. [good]");

} // namespace

class TestConnectionCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row changes one thing from "all well". Values must follow the column order below, and
    // the column names must match the QFETCH names in oneRowPerFailure.
    void oneRowPerFailure_data()
    {
        QTest::addColumn<Outcome>("account");
        QTest::addColumn<Outcome>("lists");
        QTest::addColumn<int>("channels");
        QTest::addColumn<Outcome>("route");
        QTest::addColumn<QString>("address");
        QTest::addColumn<Outcome>("guide");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QStringList>("rows");
        const Outcome ok = Outcome::answer;
        const QString address = QStringLiteral("http://fake.example/live/1.ts");

        QTest::newRow("all well") << ok << ok << 2 << ok << address << ok << 1
                                  << QStringList{kAnswered, kTwoChannels, kRoute, kGuide};
        QTest::newRow("one channel") << ok << ok << 1 << ok << address << ok << 1
                                     << QStringList{kAnswered, "Channels: Luro received 1 live channel. [good]", kRoute, kGuide};
        // A call that never answers is cut off by the checker's limit, while a timed out request
        // reports its own failure. Both must read the same to the user, and the check ends there
        // with a single row.
        const QStringList slowAccount{"Media source: The media source took too long to answer. [problem]"};
        QTest::newRow("account past its limit") << Outcome::hang << ok << 2 << ok << address << ok << 1 << slowAccount;
        QTest::newRow("account request timed out") << Outcome::timeout << ok << 2 << ok << address << ok << 1 << slowAccount;
        QTest::newRow("account fails") << Outcome::fail << ok << 2 << ok << address << ok << 1
                                       << QStringList{"Media source: Luro couldn't reach the saved media source. [problem]"};
        QTest::newRow("channels past their limit")
            << ok << Outcome::hang << 2 << ok << address << ok << 1
            << QStringList{kAnswered, "Channels: The channel list took too long to arrive. [problem]"};
        QTest::newRow("channels fail") << ok << Outcome::fail << 2 << ok << address << ok << 1
                                       << QStringList{kAnswered, "Channels: Luro couldn't download the channel list. [problem]"};
        // With zero channels there is no sample to try, so neither the playback row nor the guide
        // row appears, although the fake would answer both.
        QTest::newRow("no channels") << ok << ok << 0 << ok << address << ok << 1
                                     << QStringList{kAnswered, "Channels: The source answered, but it returned no live channels. [problem]"};
        // An address arrives but has no scheme, so it counts as unusable. The guide row still
        // follows: a playback problem does not end the check.
        QTest::newRow("address without scheme")
            << ok << ok << 2 << ok << "/live/1.ts" << ok << 1
            << QStringList{kAnswered, kTwoChannels, "Playback route: The source did not supply a usable playback address. [problem]", kGuide};
        QTest::newRow("address past its limit")
            << ok << ok << 2 << Outcome::hang << address << ok << 1
            << QStringList{kAnswered, kTwoChannels, "Playback route: The playback address took too long to arrive. [problem]", kGuide};
        QTest::newRow("address fails")
            << ok << ok << 2 << Outcome::fail << address << ok << 1
            << QStringList{kAnswered, kTwoChannels, "Playback route: Luro couldn't prepare the sample channel. [problem]", kGuide};
        // A guide that fails and one that hangs share this note, while an empty guide has wording
        // of its own. All three are notes rather than problems, because the channels themselves
        // work.
        const QString guideMissing = QStringLiteral("Programme guide: Channels work, but programme information did not arrive. [note]");
        QTest::newRow("guide empty")
            << ok << ok << 2 << ok << address << ok << 0
            << QStringList{kAnswered, kTwoChannels, kRoute, "Programme guide: The sample channel has no programme information. [note]"};
        QTest::newRow("guide fails") << ok << ok << 2 << ok << address << Outcome::fail << 1
                                     << QStringList{kAnswered, kTwoChannels, kRoute, guideMissing};
        QTest::newRow("guide past its limit") << ok << ok << 2 << ok << address << Outcome::hang << 1
                                              << QStringList{kAnswered, kTwoChannels, kRoute, guideMissing};
    }
    // Sets up the fake completely before the check starts, then compares all rows at once, so an
    // extra, missing or misplaced row fails as well.
    void oneRowPerFailure()
    {
        QFETCH(Outcome, account);
        QFETCH(Outcome, lists);
        QFETCH(int, channels);
        QFETCH(Outcome, route);
        QFETCH(QString, address);
        QFETCH(Outcome, guide);
        QFETCH(int, entries);
        QFETCH(QStringList, rows);
        auto source = std::make_shared<FakeCatalogSource>();
        source->accountOutcome = account;
        source->listOutcome = lists;
        // Ids start at 10 while names start at 0, so the first channel is id "10" named "Channel
        // 0". That keeps an id from being mistaken for a position in the check of askedIds below.
        for (int i = 0; i < channels; ++i)
            source->liveChannels.append(liveChannel(QString::number(i + 10), QStringLiteral("Channel %1").arg(i)));
        source->addressOutcome = route;
        source->address = address;
        source->guideOutcome = guide;
        source->guideEntries = entries;
        QCOMPARE(described(check(source)), rows);
        // The sample is the first channel.
        for (const QString &id : source->askedIds)
            QCOMPARE(id, QStringLiteral("10"));
        source->release();
    }

    // A missing source ends after one row. The empty source does answer, but without account
    // information, so its first row says nothing about active access; its lack of channels is a
    // problem, yet the artwork row is still added.
    void noSourceAndTheEmptySource()
    {
        QCOMPARE(described(check(nullptr)),
                 QStringList{"Media source: No media source has been added on this device. [problem]"});
        ArtworkProbe artwork(true);
        QCOMPARE(described(check(std::make_shared<EmptyProvider>(), &artwork)),
                 (QStringList{"Media source: Your media source answered. [good]",
                              "Channels: The source answered, but it returned no live channels. [problem]",
                              "Pictures and information: Extra pictures and programme information are available. [good]"}));
    }

    // Artwork is optional: a silent service costs a note, not a problem, and the row comes last,
    // after the four rows of the source.
    void artworkRow_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("row");
        QTest::newRow("answers") << true << "Pictures and information: Extra pictures and programme information are available. [good]";
        QTest::newRow("silent") << false << "Pictures and information: The optional artwork service is not answering. [note]";
    }
    void artworkRow()
    {
        QFETCH(bool, answers);
        QFETCH(QString, row);
        auto source = std::make_shared<FakeCatalogSource>();
        source->liveChannels = {liveChannel("1", "One"), liveChannel("2", "Two")};
        ArtworkProbe artwork(answers);
        QCOMPARE(described(check(source, &artwork)), (QStringList{kAnswered, kTwoChannels, kRoute, kGuide, row}));
    }

    // A refused login gets a row titled "Sign-in details" in place of "Media source", and nothing
    // after it. This separates wrong credentials from a server that cannot be reached.
    void refusedXtreamLoginIsOneRow()
    {
        FakeXtreamServer panel;
        panel.setMode(FakeXtreamServer::Mode::RefusedLogin);
        auto source = std::make_shared<XtreamProvider>(
            XtreamCredentials{.server = panel.server(), .username = panel.username(), .password = panel.password()});
        QCOMPARE(described(check(source, nullptr, ConnectionChecker())),
                 QStringList{"Sign-in details: The media source refused the saved sign-in details. [problem]"});
    }

    // The panel waits 1 s and the account limit is 100 ms, so the limit is passed by a wide margin
    // and the result does not hang on exact timing.
    void slowXtreamPanelPassesTheAccountLimit()
    {
        FakeXtreamServer panel;
        panel.setMode(FakeXtreamServer::Mode::Slow);
        panel.setSlowDelay(1s);
        auto source = std::make_shared<XtreamProvider>(
            XtreamCredentials{.server = panel.server(), .username = panel.username(), .password = panel.password()});
        QCOMPARE(described(check(source)), QStringList{"Media source: The media source took too long to answer. [problem]"});
    }

    // The portal text selects a fault that portalRows sets on the fake server; text that matches
    // none of them leaves the server answering normally.
    void portalRows_data()
    {
        QTest::addColumn<QString>("portal");
        QTest::addColumn<QStringList>("rows");
        const QStringList refused{"Portal and device ID: The portal did not accept this device ID. [problem]"};
        QTest::newRow("answers") << "" << QStringList{kAnswered, "Channels: Luro received 6 live channels. [good]", kRoute, kGuide};
        // A handshake without a token and a profile without an id both mean that the portal does
        // not know the device, so they share one row. A 500 status says nothing about the device
        // and is reported as a source that cannot be reached.
        QTest::newRow("no token for this device") << "no token" << refused;
        QTest::newRow("a profile without an id") << "no profile id" << refused;
        QTest::newRow("handshake refused by status")
            << "handshake 500" << QStringList{"Media source: Luro couldn't reach the saved media source. [problem]"};
    }
    void portalRows()
    {
        QFETCH(QString, portal);
        QFETCH(QStringList, rows);
        FakeStalkerServer server;
        server.setHandshakeWithoutToken(portal == u"no token");
        // The reply is valid JSON with a status but no id, so the handshake passes and the refusal
        // has to be found one step later, in the profile.
        if (portal == u"no profile id")
            server.setReply(QStringLiteral("stb"), QStringLiteral("get_profile"), R"({"status":1})");
        if (portal == u"handshake 500")
            server.setHandshakeStatus(500);
        // Created after the faults are set, so the provider's first request already meets them.
        auto source = std::make_shared<StalkerProvider>(
            ProviderConfig::stalker(QStringLiteral("02:00:00:00:00:01"), server.address()));
        QCOMPARE(described(check(source, nullptr, ConnectionChecker())), rows);
    }

    // A media server offers no live channels here, so an active account is followed by a channel
    // problem and no sample rows. The artwork row appears all the same, as it does not depend on
    // channels.
    void mediaServerHasNoChannels()
    {
        FakeMediaServer server;
        // JellyfinProvider serves both server kinds; the configuration selects the Emby form.
        auto source = std::make_shared<JellyfinProvider>(ProviderConfig::mediaServer(
            ProviderKind::emby, server.address(), server.token(), server.username(), server.userId()));
        ArtworkProbe artwork(false);
        QCOMPARE(described(check(source, &artwork, ConnectionChecker())),
                 (QStringList{"Media source: Your media source answered and your access is active. [good]",
                              "Channels: The source answered, but it returned no live channels. [problem]",
                              "Pictures and information: The optional artwork service is not answering. [note]"}));
    }
};

LURO_TEST(TestConnectionCheck)
#include "tst_connection_check.moc"
