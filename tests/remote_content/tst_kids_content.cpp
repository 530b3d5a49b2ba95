/*
 * Checks the reads and writes of the Kids area on top of real settings: which reviewed videos a
 * locale gets, which of them a child does not have yet, and which show a stored pick belongs to.
 * The test installs a small reviewed list and stores two picks, one from that list and one own
 * link, then asks ReviewedKidsContent about both. The installed list is shared by the whole
 * program, so it is cleared after each test.
 */
#include "content_rig.h"

#include "support/await.h"
#include "support/test_registry.h"

#include "services/kids/kids_discovery.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/reviewed_kids_content.h"

#include <QTest>

namespace {

const QString kScope = QStringLiteral("p1|a1");

// Pads the number to four digits, so videoId(7) is "kidsvid0007". That makes eleven characters,
// the length of a YouTube video id, which the link parsing below relies on.
QString videoId(int n)
{
    return QStringLiteral("kidsvid%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Depends only on its arguments, so a second call with the same ones gives an equal entry. The
// test uses this to compare stored forms.
KidsDiscoveryEntry reviewed(int n, const QString &show, const QString &region = QStringLiteral("GB"))
{
    return KidsDiscoveryEntry(QStringLiteral("%1 %2").arg(show).arg(n), videoId(n), region, QStringLiteral("en"),
                              QStringLiteral("2026-11-02"), show, QStringLiteral("3\u20137"));
}

// A parent's own link in its stored form: a prefix, the address, a bar and the title.
QString ownLink(int n)
{
    return QStringLiteral("link:https://youtu.be/%1|Our video").arg(videoId(n));
}

} // namespace

// The content library's reads of the Kids area in the program: the signed list's videos and the
// child's shows over the settings, not the tests' stand-in.
class TestKidsContent : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { KidsDiscovery::setRemote({}); }

    void readsTheReviewedListAndTheShows()
    {
        ContentRig rig(false);
        KidsDiscovery::setRemote({reviewed(1, QStringLiteral("Bluey")), reviewed(2, QStringLiteral("Bluey")),
                                  reviewed(3, QStringLiteral("Octonauts")), reviewed(4, QStringLiteral("Bluey"), QStringLiteral("US"))});
        SettingsStore &settings = rig.state->settings();
        // `value_or(false)` makes a task without a value fail the check just like one that answers
        // false.
        QVERIFY(awaitTask(settings.kids().setKidsPlaylistPicks(kScope, {reviewed(1, QStringLiteral("Bluey")).stored(), ownLink(7)}))
                    .value.value_or(false));
        ReviewedKidsContent content(settings);

        const QList<ReviewedKidsVideo> gb = content.forLocale(QStringLiteral("GB"), QStringLiteral("en"));
        // Four entries are installed, but the fourth is for US, so GB gets three. `allReviewed`
        // below ignores the region and counts all four.
        QCOMPARE(gb.size(), 3);
        QCOMPARE(gb.first().videoId, videoId(1));
        QCOMPARE(gb.first().show, QStringLiteral("Bluey"));
        QCOMPARE(gb.first().stored(), reviewed(1, QStringLiteral("Bluey")).stored());
        QCOMPARE(content.allReviewed().size(), 4);
        QStringList left;
        for (const ReviewedKidsVideo &video :
             content.notYetGiven(kScope, QStringLiteral("Bluey"), QStringLiteral("GB"), QStringLiteral("en")))
            left << video.videoId;
        // Of the three Bluey entries, 1 is already picked and 4 is for another region, which
        // leaves 2.
        QCOMPARE(left, QStringList{videoId(2)});

        // A reviewed pick finds its show in the list, so the name map can be empty. An own link is
        // not in the list and takes its show from the map, by video id.
        QCOMPARE(content.showOf(reviewed(3, QStringLiteral("Octonauts")).stored(), {}), QStringLiteral("Octonauts"));
        QCOMPARE(content.showOf(ownLink(7), {{videoId(7), QStringLiteral("Ours")}}), QStringLiteral("Ours"));
        QVERIFY(content.youtubeOn(kScope)); // an own link, never chosen
        QVERIFY(!content.showChannel(QStringLiteral("Bluey")));
        QCOMPARE(content.parseLink(ownLink(7)),
                 std::make_pair(QStringLiteral("https://youtu.be/") + videoId(7), QStringLiteral("Our video")));
        QCOMPARE(content.youtubeVideoId(QStringLiteral("https://youtu.be/") + videoId(7)), std::optional<QString>(videoId(7)));
        const Awaited<YouTubeLinkResult> feed = awaitTask(content.lookUpChannelVideos(QStringLiteral("UC1")));
        // The failed lookup comes back as a normal value that carries the problem, so the task
        // itself still counts as ok.
        QVERIFY(feed.ok() && feed.value->problem == YouTubeLinkProblem::offline);

        QVERIFY(awaitTask(content.setShown(kScope, QStringLiteral("Bluey"), false)).value.value_or(false));
        // A show that nobody has answers false. The default is true here, so that a task without a
        // value fails the check instead of passing as a refusal.
        QVERIFY(!awaitTask(content.setShown(kScope, QStringLiteral("Nobody"), false)).value.value_or(true));
    }
};

LURO_TEST(TestKidsContent)
#include "tst_kids_content.moc"
