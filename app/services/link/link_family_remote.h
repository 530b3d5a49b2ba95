#pragma once

#include "platform/cancel_token.h"
#include "services/link/family_relay.h"
#include "services/link/family_routes.h"
#include "services/link/family_services.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

class LuroLink;
class SecureStore;
class Timers;

// The parent-phone side of parent alerts over the link: it finds the paired devices, asks each
// for its "remote-status" in phone-remote mode, keeps the latest status per device and notes
// the parent request open on each. It also owns this phone's relay routes (secure entry
// "family_parent_routes", link id to {"route", "manage", ...}) and revokes them through the
// relay when alerts go off or a device is no longer paired. While enabled, every change of the
// link and a 30-second timer start a pass. UI thread only.
class LinkFamilyRemote final : public FamilyRemote
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshEvery{30'000};

    LinkFamilyRemote(LuroLink &link, SecureStore &store, Timers &timers, FamilyRelay relay = FamilyRelay(),
                     QObject *parent = nullptr);
    ~LinkFamilyRemote() override;

    QList<LinkDevice> devices() const override { return m_devices; }
    QHash<QString, QJsonObject> statuses() const override { return m_statuses; }
    QHash<QString, QString> openRequests() const override { return m_openRequests; }
    bool enabled() const override { return m_enabled; }

    QCoro::Task<void> refresh() override;
    void remember(const LinkDevice &device) override;
    QCoro::Task<bool> setEnabled(bool on) override;
    QCoro::Task<void> restore() override;
    QCoro::Task<void> openNotification() override;
    void dispose() override;

private:
    QCoro::Task<void> pass();
    // Polls one device that is still paired; false when disposal ended the pass.
    QCoro::Task<bool> poll(LinkDevice device);
    // Drops a device that is no longer paired, revoking its route when one is loaded.
    void drop(const QString &id);
    QCoro::Task<void> every(CancelToken timer);
    void revoke(const QJsonObject &record);
    void putDevice(const LinkDevice &device);

    LuroLink &m_link;
    Timers &m_timers;
    const FamilyRelay m_relay;
    FamilyRouteTable m_routes;
    QList<LinkDevice> m_devices;
    QHash<QString, QJsonObject> m_statuses;
    QHash<QString, QString> m_openRequests;
    bool m_enabled = false;
    bool m_busy = false;
    bool m_disposed = false;
    CancelSource m_timer;
    CancelSource m_life;
};
