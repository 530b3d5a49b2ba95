/*
 * Builds an app state for tests and fills it with a small, known library of channels, films and
 * series, some locked and some allowed for kids. The constructor does this in order: state,
 * profile stores, optional PIN, source, catalogues, then the locks and kids lists that refer to
 * ids in those catalogues. Afterwards a test uses the rig to compose requests, unwrap replies, and
 * change the kids mode, the profile or the reviewed videos. Asynchronous steps are awaited one by
 * one, so each has finished before the next begins.
 */
#include "content_rig.h"

#include "support/live_test_source.h"
#include "support/test_state.h"

#include "i18n.h"
#include "services/region.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/look_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/profile_store.h"
#include "fake_kids_content.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "state/viewers.h"

#include <QDir>

namespace {

MediaItem made(MediaKind kind, const QString &id, const QString &name, const QString &category)
{
    return MediaItem({.id = id, .kind = kind, .name = name, .categoryId = category});
}

} // namespace

ContentRig::ContentRig(bool withPin, const std::function<void(AppStateParts &)> &adjust)
{
    state = makeTestState(QDir::homePath() + QStringLiteral("/preferences.json"), secure, clock, timers,
                          [&adjust](AppStateParts &parts) {
                              parts.kidsContent = [](SettingsStore &settings) {
                                  return std::make_unique<FakeKidsContent>(settings);
                              };
                              // Runs after the fake kids content is installed, so a caller's
                              // adjustment can replace any part, that one included.
                              if (adjust)
                                  adjust(parts);
                          });
    awaitTask(state->openProfileStores());
    if (withPin)
        awaitTask(state->settings().grownUpsPin().setPin(QStringLiteral("1234")));

    auto source = std::make_shared<LiveTestSource>(QStringLiteral("content"));
    source->groups = {Category{QStringLiteral("news"), QStringLiteral("News"), MediaKind::live},
                      Category{QStringLiteral("kids"), QStringLiteral("Kids"), MediaKind::live},
                      Category{QStringLiteral("late"), QStringLiteral("Late"), MediaKind::live}};
    // Makes n0 to n59. With the long-named channel added below, the news group holds 61 channels
    // and the whole live list 64.
    for (int n = 0; n < 60; ++n)
        source->channels << made(MediaKind::live, QStringLiteral("n%1").arg(n), QStringLiteral("News %1").arg(n), QStringLiteral("news"));
    // Both k1 and k2 are in the kids group, but only k1 is put on the kids list later, so a test
    // can tell being in the group from being allowed. The last entry has a 200-character name for
    // checking long text.
    source->channels << made(MediaKind::live, QStringLiteral("k1"), QStringLiteral("Kids Tiny"), QStringLiteral("kids"))
                     << made(MediaKind::live, QStringLiteral("k2"), QStringLiteral("Kids Fun"), QStringLiteral("kids"))
                     << made(MediaKind::live, QStringLiteral("l1"), QStringLiteral("Late Show"), QStringLiteral("late"))
                     << made(MediaKind::live, QStringLiteral("long"), QString(200, QLatin1Char('a')), QStringLiteral("news"));
    awaitTask(state->sources().activate(source, false));
    state->sources().setVodSource(source);

    QList<Category> films{Category{QStringLiteral("mk"), QStringLiteral("Kids films"), MediaKind::movie},
                          Category{QStringLiteral("ma"), QStringLiteral("Films"), MediaKind::movie}};
    QList<MediaItem> filmItems{made(MediaKind::movie, QStringLiteral("1"), QStringLiteral("Cars"), QStringLiteral("mk")),
                               made(MediaKind::movie, QStringLiteral("2"), QStringLiteral("Cars 2"), QStringLiteral("mk")),
                               made(MediaKind::movie, QStringLiteral("3"), QStringLiteral("Heat"), QStringLiteral("ma")),
                               made(MediaKind::movie, QStringLiteral("4"), QStringLiteral("Alien"), QStringLiteral("ma"))};
    // One film per extra group, so c0 holds g0, "Film 0". Together with the named ones this gives
    // 112 film groups and 114 films.
    for (int c = 0; c < 110; ++c) {
        films << Category{QStringLiteral("c%1").arg(c), QStringLiteral("Group %1").arg(c), MediaKind::movie};
        filmItems << made(MediaKind::movie, QStringLiteral("g%1").arg(c), QStringLiteral("Film %1").arg(c), QStringLiteral("c%1").arg(c));
    }
    state->catalogues().applyCatalog(MediaKind::live, source->groups, source->channels);
    state->catalogues().applyCatalog(MediaKind::movie, films, filmItems);
    state->catalogues().applyCatalog(MediaKind::series, {Category{QStringLiteral("sk"), QStringLiteral("Kids shows"), MediaKind::series}},
                                     {made(MediaKind::series, QStringLiteral("9"), QStringLiteral("Bluey"), QStringLiteral("sk"))});
    // The locked group is stored as a bare id, while the kids entries below carry a kind prefix,
    // as in "live:k1" and "movie:mk". Changing an id above means changing it here too.
    awaitTask(state->settings().browse().setLockedGroups(TextSet{QStringLiteral("late")}));
    awaitTask(state->settings().kids().setKidChannels(TextSet{QStringLiteral("live:k1")}));
    awaitTask(state->settings().kids().setKidVodGroups(TextSet{QStringLiteral("movie:mk")}));
}

ContentRig::~ContentRig()
{
    // Pending saves are awaited while the state still exists; the timers are settled only after it
    // is gone.
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

FakeKidsContent &ContentRig::kids() const
{
    // A cast to a reference throws std::bad_cast if the constructor's adjustment installed some
    // other kids content, so use this only with the fake in place.
    return dynamic_cast<FakeKidsContent &>(state->kidsContent());
}

QString ContentRig::scope() const
{
    return state->catalogues().remoteContentScope();
}

// The "do" field is overwritten, but profile and account are filled in only when the caller left
// them out. A test can thus send a wrong or empty profile on purpose: passing "p9" keeps "p9".
// With no current profile or active account the value is an empty string.
QJsonObject ContentRig::request(const QString &what, QJsonObject fields) const
{
    const std::optional<Profile> profile = state->currentProfile();
    fields.insert(QStringLiteral("do"), what);
    if (!fields.contains(QStringLiteral("profile")))
        fields.insert(QStringLiteral("profile"), profile ? profile->id() : QString());
    if (!fields.contains(QStringLiteral("account")))
        fields.insert(QStringLiteral("account"), state->sources().activeAccountId().value_or(QString()));
    return fields;
}

// A task that fails or yields nothing becomes a refusal with the reason "failed", so tests can
// treat it like any other reply.
LinkReply ContentRig::reply(QCoro::Task<LinkReply> task)
{
    Awaited<LinkReply> done = awaitTask(std::move(task));
    if (!done.ok() || !done.value)
        return LinkReply::refused(QStringLiteral("failed"));
    return *done.value;
}

void ContentRig::setKidsMode(bool on)
{
    awaitTask(state->settings().kids().setKidsMode(on));
}

void ContentRig::switchProfile()
{
    Awaited<std::optional<Profile>> added = awaitTask(state->viewers().addProfile(2, true, QStringLiteral("Bo")));
    // Two layers are checked: the task must have finished with a value, and that value must hold a
    // profile. If either is missing, the current profile stays as it was.
    if (added.ok() && added.value && *added.value)
        awaitTask(state->viewers().pickProfile(**added.value));
}

// Supplies count videos for Bluey plus one for Peppa, so a count of 0 still leaves one video.
// Region and language are read once, at the time of the call; a later change of either setting
// doesn't alter the list.
void ContentRig::giveReviewedList(int count)
{
    const QString region = state->settings().looks().regionInfo().code;
    const QString language = state->settings().looks().language().value_or(I18n::current());
    QList<ReviewedKidsVideo> videos;
    // The number is padded to five digits, so 7 gives "bluey00007a". Ids stay unique and eleven
    // characters long up to 99999.
    for (int n = 0; n < count; ++n)
        videos << ReviewedKidsVideo{QStringLiteral("Bluey %1").arg(n), QStringLiteral("bluey%1a").arg(n, 5, 10, QLatin1Char('0')),
                                    region, language, QStringLiteral("Bluey"), QStringLiteral("3-5")};
    videos << ReviewedKidsVideo{QStringLiteral("Peppa 1"), QStringLiteral("peppa00001a"), region, language,
                                QStringLiteral("Peppa"), QStringLiteral("3-5")};
    kids().setReviewed(videos);
    // The keys repeat the show names used in the videos above; keep the two in step.
    kids().setShowChannels({{QStringLiteral("Bluey"), QStringLiteral("UCbluey0000000000000000a")},
                            {QStringLiteral("Peppa"), QStringLiteral("UCpeppa0000000000000000a")}});
}
