#pragma once

#include "services/kids/kids_content.h"

#include <QHash>
#include <QStringList>

class SettingsStore;

// The Kids area's reads and the video site as the content library tests give them: the
// reviewed list and the show channel table are what it is given (none at first), a feed gives
// what it is given for its channel (else the problem offline), and the child's shows live in the
// real per-scope preferences. It writes the name of each call that changes something or goes out ("setShown",
// "name", "lookUp:<id>") into calls().
class FakeKidsContent final : public KidsContent
{
public:
    explicit FakeKidsContent(SettingsStore &settings) : m_settings(settings) {}

    void setReviewed(QList<ReviewedKidsVideo> videos) { m_reviewed = std::move(videos); }
    void setShowChannels(QHash<QString, QString> table) { m_channels = std::move(table); }
    void setFeed(const QString &channelId, YouTubeLinkResult result) { m_feeds.insert(channelId, std::move(result)); }
    const QStringList &calls() const { return m_calls; }

    QList<ReviewedKidsVideo> forLocale(const QString &region, const QString &language) const override;
    QList<ReviewedKidsVideo> allReviewed() const override { return m_reviewed; }
    std::optional<QString> showChannel(const QString &show) const override;
    QCoro::Task<bool> setShown(QString scope, QString show, bool on) override;
    QList<ReviewedKidsVideo> notYetGiven(const QString &scope, const QString &show, const QString &region,
                                         const QString &language) const override;
    QCoro::Task<void> name(QString scope, QString videoId, QString show) override;
    QHash<QString, QString> named(const QString &scope) const override;
    QString showOf(const QString &storedLink, const QHash<QString, QString> &filed) const override;
    bool youtubeOn(const QString &scope) const override;
    QCoro::Task<YouTubeLinkResult> lookUpChannelVideos(QString channelId) override;
    bool isYouTubeVideoId(const QString &value) const override;
    QString cleanYouTubeTitle(const QString &value) const override;
    std::optional<QString> youtubeVideoId(const QString &address) const override;
    std::pair<QString, QString> parseLink(const QString &stored) const override;

private:
    std::optional<ReviewedKidsVideo> reviewedById(const QString &videoId) const;
    QString videoIdOf(const QString &storedLink) const;

    SettingsStore &m_settings;
    QList<ReviewedKidsVideo> m_reviewed;
    QHash<QString, QString> m_channels;
    QHash<QString, YouTubeLinkResult> m_feeds;
    QStringList m_calls;
};
