/*
 * Plays the script that a test sets on the source. categories() and items() both pass through
 * step(), which counts the request, waits while held and then throws or returns; only then is the
 * list read, so lists changed during a hold are the ones answered.
 */
#include "scripted_source.h"

#include "platform/http/http_client.h"
#include "services/sources/xtream_auth_exception.h"

#include <QCoro/QCoroSignal>

QCoro::Task<void> ScriptedSource::step()
{
    ++listRequests;
    if (hold) {
        // One release() wakes all requests waiting here; a request made later waits again while
        // `hold` is still set.
        co_await qCoro(&m_gate, &ScriptGate::opened);
    }
    // categories() and items() are asked together: one failure counts for the pair.
    if (failures > 0) {
        // Without a hold, `failures` at 1 fails requests 1 and 2: the odd one leaves the count,
        // the even one takes it to 0.
        if (listRequests % 2 == 0)
            --failures;
        switch (failure) {
        case Failure::plain:
            throw LuroError(QStringLiteral("The list failed"));
        case Failure::refusedLogin:
            throw XtreamAuthException();
        case Failure::timeout:
            throw HttpError(HttpError::Kind::TotalTimeout, QStringLiteral("Too slow"));
        case Failure::unreachable:
            throw HttpError(HttpError::Kind::Network, QStringLiteral("Host not found"));
        }
    }
}

QCoro::Task<std::optional<AccountInfo>> ScriptedSource::account()
{
    co_return AccountInfo{.status = QStringLiteral("Active")};
}

QCoro::Task<QList<Category>> ScriptedSource::categories(MediaKind kind)
{
    auto wait = step();
    co_await std::move(wait);
    co_return categoryLists.value(kind);
}

QCoro::Task<QList<MediaItem>> ScriptedSource::items(MediaKind kind)
{
    auto wait = step();
    co_await std::move(wait);
    co_return itemLists.value(kind);
}

QCoro::Task<void> ScriptedSource::refreshCatalog()
{
    ++refreshes;
    if (failRefresh)
        throw LuroError(QStringLiteral("The refresh failed"));
    co_return;
}

MediaItem testItem(MediaKind kind, const QString &id, const QString &name, const std::optional<QString> &category)
{
    return MediaItem({.id = id, .kind = kind, .name = name, .categoryId = category});
}
