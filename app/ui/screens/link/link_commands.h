#pragma once

#include "models/media.h"
#include "platform/cancel_token.h"
#include "services/link/link_types.h"
#include "ui/kit/navigation/player_page.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class ContentLibrary;
class Navigator;
class RemoteHands;

// How the command handler reaches this device beyond the state: the root page stack, the
// remote's hands, the PIN question and the player opener. Empty members take the program's
// own (the recording hands, askPin, Nav::openPlayer).
struct LinkCommandParts
{
    std::function<Navigator *()> navigator;
    std::shared_ptr<RemoteHands> hands;
    std::function<QCoro::Task<bool>(QWidget *context, QString label)> askPin;
    // Opens the player page; the handler does not wait for the player to close.
    std::function<void(QWidget *context, PlayerPage page)> openPlayer;
};

// The handler of every verified command a paired phone or tablet sends this device: the
// parent-alert registration first, then the readiness gate of the remote-content and parent
// commands, then the command's own row (keys, text, resume points, the status, playing an item,
// a favourite, a library find or a kids link). It never throws: every refusal is a reply with a
// reason code. Commands interleave at their waits; each notes the scope, Kids mode and whether
// it is a hand-off before its first wait and checks them again after.
//
// UI thread only.
class LinkCommands final
{
public:
    static constexpr qsizetype kMaxText = 200;
    static constexpr std::chrono::milliseconds kSettle{300};

    LinkCommands(AppState &app, LinkCommandParts parts);
    ~LinkCommands();
    LinkCommands(const LinkCommands &) = delete;
    LinkCommands &operator=(const LinkCommands &) = delete;

    QCoro::Task<LinkReply> play(LinkPeer peer, QJsonObject command);

    // This device's answerer of remote-content requests, made on first use.
    ContentLibrary &contentAccess();
    // Forgets every remote-content grant and the last favourites warm-up.
    void changed();
    const std::optional<qint64> &warmedAt() const { return m_warmedAtMs; }
    RemoteHands &hands() const { return *m_parts.hands; }

private:
    // What a play noted before its first wait.
    struct Noted
    {
        QString scope;
        bool kids = false;
        bool handoff = false;
    };

    QCoro::Task<LinkReply> run(LinkPeer peer, QJsonObject command);
    QCoro::Task<LinkReply> familyRegister(LinkPeer peer, QJsonObject command);
    QCoro::Task<LinkReply> key(QString name);
    LinkReply text(const QJsonObject &command);
    LinkReply status(const LinkPeer &peer);
    QCoro::Task<LinkReply> parent(LinkPeer peer, QJsonObject command, bool unlock);
    QCoro::Task<LinkReply> playItem(LinkPeer peer, QJsonObject command, bool handoff);
    QCoro::Task<LinkReply> playFavourite(LinkPeer peer, QJsonObject command, bool library);
    QCoro::Task<LinkReply> openKidsLink(QString key, QString profile, QString scope);
    // The playlist of an item for the command; none gives "not_found".
    QCoro::Task<std::optional<PlayerPage>> pageFor(MediaItem item, QString key, qint64 startMs, bool startOver,
                                                   bool handoff);

    bool ready() const;
    bool mounted() const;
    bool examples() const;
    QString profileId() const;
    QString accountId() const;
    bool kidsAllowed(const MediaItem &item);
    bool stillAllowed(const Noted &noted, const MediaItem &item);

    AppState &m_app;
    LinkCommandParts m_parts;
    std::unique_ptr<ContentLibrary> m_contentAccess;
    std::optional<qint64> m_warmedAtMs;
    CancelSource m_life;
};
