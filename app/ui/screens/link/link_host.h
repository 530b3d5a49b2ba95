#pragma once

#include "platform/cancel_token.h"
#include "services/link/link_types.h"
#include "ui/screens/link/link_commands.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class AppState;
class Navigator;
class PairApprovalDialog;

// Whether this device receives by default: a TV, or a desktop.
bool linkReceivesByDefault();
// The name this device shows to others: the "linkName" preference, else the host name, else
// "Luro".
QCoro::Task<QString> linkDeviceName(AppState &app);
// Loads the link under this device's name and starts or stops receiving as the "linkReceive"
// preference says (off while the examples are the main source); nothing before the settings
// are read.
QCoro::Task<void> syncLinkReceiving(AppState &app);

// The receiving side of the device link, wrapped once around every page: it keeps receiving in
// step with the settings (at start, every 30 s, on return to the foreground and when the
// profile, account, Kids mode, examples or household lock change), asks the person here about
// each pairing, carries out the verified commands of paired devices and forgets every
// remote-content grant when those values change. It shows its content unchanged and must be
// made under an AppScope.
//
// UI thread only.
class LinkHost final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kResync{30'000};

    explicit LinkHost(QWidget *content, QWidget *parent = nullptr, LinkCommandParts parts = {});
    ~LinkHost() override;

    QWidget *content() const { return m_content; }
    LinkCommands &commands() { return *m_commands; }
    bool started() const { return m_started; }
    // The pairing dialog shown now, or null.
    PairApprovalDialog *approval() const;
    // How often the watched values changed (each change clears the grants and resyncs).
    int changes() const { return m_changes; }

    // The hooks the link calls.
    void askAllow(std::shared_ptr<LinkPairRequest> request);
    QCoro::Task<LinkReply> play(LinkPeer peer, QJsonObject command);

private:
    Navigator *navigator() const;
    void startAfterSettingsReady();
    // Receiving in step, then the resume points of paired devices pulled without waiting.
    QCoro::Task<void> startNow();
    QCoro::Task<void> resyncEvery(CancelToken alive);
    void foreground(Qt::ApplicationState state);
    void changed();

    QWidget *m_content;
    AppState &m_app;
    std::unique_ptr<LinkCommands> m_commands;
    bool m_started = false;
    std::optional<QString> m_lastState;
    Qt::ApplicationState m_appState;
    QPointer<PairApprovalDialog> m_approval;
    int m_changes = 0;
    CancelSource m_life;
};
