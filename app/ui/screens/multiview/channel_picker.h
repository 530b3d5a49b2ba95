#pragma once

#include "models/media.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class AppState;
class TvTextField;
class VirtualList;

// The channel list a multiview tile is filled from: a search field and one row per channel
// (a star on the favourites). It closes with the chosen channel, or with none on Back or a
// click outside. UI thread only.
class ChannelPicker final : public OverlayBase
{
    Q_OBJECT
public:
    ChannelPicker(QList<MediaItem> favourites, QList<MediaItem> channels, QWidget *parent = nullptr);

    // Shows the picker over the context's page stack over the state's channels as they are now.
    static QCoro::Task<std::optional<MediaItem>> ask(QWidget *context, AppState &state);

    // An empty query: the favourites, then every other channel; else the channels whose name holds
    // the query, ignoring case. Both in their order.
    static QList<MediaItem> matching(const QList<MediaItem> &favourites, const QList<MediaItem> &channels,
                                     const QString &query);

    const QList<MediaItem> &shown() const { return m_shown; }
    VirtualList *list() const { return m_list; }
    TvTextField *search() const { return m_search; }
    void setQuery(const QString &text);
    void close(std::optional<MediaItem> channel);

Q_SIGNALS:
    void answered(std::optional<MediaItem> channel);

protected:
    void cancel() override { close(std::nullopt); }

private:
    QList<MediaItem> m_favourites;
    QList<MediaItem> m_channels;
    QSet<QString> m_favouriteKeys;
    QString m_query;
    QList<MediaItem> m_shown;
    TvTextField *m_search;
    VirtualList *m_list;
};
