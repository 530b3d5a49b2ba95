/*
 * Answers catalogue requests from values a test sets beforehand. Requests with an outcome of their
 * own run play() first and return the set data only when it ends without throwing. Counters and
 * asked ids are updated before that, so failed and hanging requests are recorded too. Two helpers
 * at the end build live channels and groups to fill the lists.
 */
#include "fake_catalog_source.h"

#include "platform/http/http_client.h"

#include <QCoro/QCoroSignal>

QCoro::Task<void> FakeCatalogSource::play(Outcome outcome)
{
    switch (outcome) {
    case Outcome::answer:
        co_return;
    case Outcome::fail:
        throw LuroError(m_name + QStringLiteral(" failed"));
    case Outcome::timeout:
        throw HttpError(HttpError::Kind::HeadTimeout, QStringLiteral("The server did not answer in time"));
    case Outcome::hang:
        // Hanging steps all wait on the one gate, so a single release() ends them together. A
        // release() sent before this wait begins isn't remembered.
        co_await qCoro(&m_gate, &HoldGate::opened);
        throw LuroError(m_name + QStringLiteral(" was released"));
    }
}

// Tasks are named locals: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<std::optional<AccountInfo>> FakeCatalogSource::account()
{
    QCoro::Task<void> step = play(accountOutcome);
    co_await std::move(step);
    co_return accountInfo;
}

QCoro::Task<QList<Category>> FakeCatalogSource::categories(MediaKind kind)
{
    // Other kinds get an empty list at once, without being counted or meeting listOutcome.
    if (kind != MediaKind::live)
        co_return QList<Category>();
    ++liveListRequests;
    QCoro::Task<void> step = play(listOutcome);
    co_await std::move(step);
    co_return liveCategories;
}

QCoro::Task<QList<MediaItem>> FakeCatalogSource::items(MediaKind kind)
{
    if (kind != MediaKind::live)
        co_return QList<MediaItem>();
    ++liveListRequests;
    QCoro::Task<void> step = play(listOutcome);
    co_await std::move(step);
    co_return liveChannels;
}

QCoro::Task<void> FakeCatalogSource::refreshCatalog()
{
    ++refreshes;
    QCoro::Task<void> step = play(refreshOutcome);
    co_await std::move(step);
}

QString FakeCatalogSource::liveUrl(const MediaItem &channel) const
{
    askedIds.append(channel.id());
    // Unlike resolveLiveUrl(), which returns the bare address, this puts the id in the result:
    // channel 7 gives the address followed by ?id=7.
    return address + QStringLiteral("?id=") + channel.id();
}

QCoro::Task<QString> FakeCatalogSource::resolveLiveUrl(MediaItem channel)
{
    askedIds.append(channel.id());
    QCoro::Task<void> step = play(addressOutcome);
    co_await std::move(step);
    co_return address;
}

QCoro::Task<QList<EpgEntry>> FakeCatalogSource::shortEpg(MediaItem channel)
{
    askedIds.append(channel.id());
    QCoro::Task<void> step = play(guideOutcome);
    co_await std::move(step);
    // The round brackets ask for guideEntries copies of a default entry: 3 gives three entries, 0
    // an empty guide.
    co_return QList<EpgEntry>(guideEntries, EpgEntry{});
}

QCoro::Task<QList<EpgProgramme>> FakeCatalogSource::epg(MediaItem channel)
{
    askedIds.append(channel.id());
    // Answers without playing an outcome. The title carries the source's name, as in "fake
    // programme", so a test can tell which source replied.
    co_return QList<EpgProgramme>{EpgProgramme{.title = m_name + QStringLiteral(" programme")}};
}

MediaItem liveChannel(const QString &id, const QString &name, const std::optional<QString> &group)
{
    // Icon, stream address and guide id are derived from the id, so channels with different ids
    // differ in all three: id 7 has the guide id 7.tv.
    return MediaItem({.id = id, .kind = MediaKind::live, .name = name, .categoryId = group,
                      .icon = QStringLiteral("http://logos.example/") + id + QStringLiteral(".png"),
                      .containerExtension = QStringLiteral("ts"), .added = 1'700'000'000,
                      .url = QStringLiteral("http://streams.example/") + id, .epgChannelId = id + QStringLiteral(".tv"),
                      .hasCatchup = true, .catchupDays = 3});
}

Category liveGroup(const QString &id, const QString &name)
{
    return Category{.id = id, .name = name, .kind = MediaKind::live};
}
