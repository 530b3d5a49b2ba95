/*
 * Builds a running state for the carry-on tests around a fake link and a small in-memory
 * film-and-series source. The constructor opens the profile stores, installs the shelf and then
 * loads both catalogues from it, in that order. The helpers make resume points and pack them into
 * device replies, using the same wire format and source id as the state under test.
 */
#include "carry_rig.h"

#include "services/settings/settings_store.h"
#include "state/carry_on.h"
#include "state/catalogues.h"
#include "state/sources.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>

QCoro::Task<QList<MediaItem>> Shelf::items(MediaKind kind)
{
    if (hold) {
        // The flag is read once, before the wait, so a release() emitted earlier is not
        // remembered; clearing hold does not wake a waiting call.
        auto freed = qCoro(this, &Shelf::released);
        co_await std::move(freed);
    }
    if (kind == MediaKind::movie)
        co_return QList<MediaItem>{MediaItem({.id = QStringLiteral("1"), .kind = MediaKind::movie, .name = QStringLiteral("Harbour Lights")}),
                                   MediaItem({.id = QStringLiteral("2"), .kind = MediaKind::movie, .name = QStringLiteral("Low Tide")})};
    if (kind == MediaKind::series)
        co_return QList<MediaItem>{MediaItem({.id = QStringLiteral("9"), .kind = MediaKind::series, .name = QStringLiteral("Coast Guard")})};
    co_return QList<MediaItem>();
}

CarryRig::CarryRig(bool loadCatalogues)
    : StateRig([](AppStateParts &parts) { parts.link = std::make_unique<FakeLink>(); })
{
    link = dynamic_cast<FakeLink *>(&state->link());
    awaitTask(state->openProfileStores());
    state->sources().setVodSource(shelf);
    if (!loadCatalogues)
        return;
    awaitTask(state->catalogues().ensureLoaded(MediaKind::movie));
    awaitTask(state->catalogues().ensureLoaded(MediaKind::series));
}

CarryRig::~CarryRig()
{
    // Runs before the members and the StateRig base are destroyed, while the state still exists.
    awaitTask(state->library().flush());
}

ResumeEntry CarryRig::point(const QString &key, qint64 positionMs, qint64 updatedMs, qint64 durationMs)
{
    ResumeEntry e;
    e.key = key;
    // Fields 1 to 2 name the series: "ep:series:9:4" gives "series:9". Other keys, catch-up ones
    // included, are their own item key.
    e.itemKey = key.startsWith(QLatin1String("ep:")) ? key.section(u':', 1, 2) : key;
    e.title = QStringLiteral("Title of ") + key;
    e.positionMs = positionMs;
    e.durationMs = durationMs;
    e.updatedMs = updatedMs;
    return e;
}

QString CarryRig::source() const
{
    return CarryOn::sourceOf(*state);
}

QString CarryRig::profileName() const
{
    return CarryOn::profileOf(*state);
}

QByteArray CarryRig::offering(const QList<ResumeEntry> &entries, QString from) const
{
    QJsonArray list;
    // Entries go in unfiltered and in the given order, so a test can offer what entriesFor() would
    // leave out.
    for (const ResumeEntry &e : entries)
        list.append(CarryOn::wireEntry(e));
    const QJsonObject reply{{QStringLiteral("ok"), true},
                            {QStringLiteral("why"), QString()},
                            {QStringLiteral("data"),
                             QJsonObject{{QStringLiteral("a"), from.isEmpty() ? source() : from}, {QStringLiteral("e"), list}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}
