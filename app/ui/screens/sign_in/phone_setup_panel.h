#pragma once

#include "services/signin/local_setup_server.h"
#include "services/signin/phone_setup.h"

#include <QFrame>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class QVBoxLayout;
class Timers;

// What the panel reaches outside itself; empty members take the program's own (the event
// loop's timers, a client of its own, the phone set-up guide, and the relay and home address of
// the registered set-up network, none without one). Tests give manual timers, a loopback relay
// and their own home address.
struct PhoneSetupPanelPlatform
{
    Timers *timers = nullptr;
    HttpClient *http = nullptr;
    std::optional<QString> relayBase;
    LocalSetupPlatform local; // its homeAddress is also the one the panel watches
    std::function<void(QWidget *from)> openGuide;
};

// The card of the sign-in page by which a phone delivers the TV login: a QR code of the local
// set-up page (home Wi-Fi) or of a relay session, renewed before it runs out, following the
// device to another network, and what went wrong. Details from the local page go to
// onDetails, a login from the relay to onSentLogin; both answer whether the sign-in worked.
// UI thread only.
class PhoneSetupPanel final : public QFrame
{
    Q_OBJECT
public:
    using DetailsHandler = std::function<QCoro::Task<bool>(SetupCode)>;
    using SentLoginHandler = std::function<QCoro::Task<bool>(SentLogin)>;

    static constexpr std::chrono::milliseconds kLife{600'000};
    static constexpr std::chrono::milliseconds kRenewAfter{570'000};
    static constexpr std::chrono::milliseconds kEvery{3'000};
    static constexpr int kMaxRestarts = 6;

    PhoneSetupPanel(bool featured, bool offerHomeWifi, DetailsHandler onDetails, SentLoginHandler onSentLogin,
                    PhoneSetupPanelPlatform platform = {}, QWidget *parent = nullptr);
    ~PhoneSetupPanel() override;

    // What the card shows, for the page and for tests.
    const std::optional<QString> &localUrl() const { return m_localUrl; }
    const std::optional<PairSession> &session() const { return m_session; }
    bool starting() const { return m_starting; }
    bool gotDetails() const { return m_gotDetails; }
    bool loginFailed() const { return m_loginFailed; }
    bool relayUnreachable() const { return m_relayUnreachable; }
    int restarts() const { return m_restarts; }
    // The texts of the card's body, top to bottom.
    QStringList bodyTexts() const;

    // (Re)starts the card, home Wi-Fi first.
    QCoro::Task<void> start();
    // One relay poll.
    QCoro::Task<void> look();
    // One check of the home address.
    QCoro::Task<void> refreshIfAddressChanged();
    // What the local page hands over.
    QCoro::Task<bool> fromPhoneOverWifi(SetupCode code);

private:
    static QCoro::Task<void> every(QPointer<PhoneSetupPanel> self, quint64 generation, Timers &timers,
                                   quint64 PhoneSetupPanel::*counter, void (PhoneSetupPanel::*tick)());
    static QCoro::Task<void> after(QPointer<PhoneSetupPanel> self, quint64 generation, Timers &timers,
                                   std::chrono::milliseconds wait, quint64 PhoneSetupPanel::*counter,
                                   void (PhoneSetupPanel::*fire)());
    static QCoro::Task<void> delivered(QPointer<PhoneSetupPanel> self, SentLogin login);
    void startPolling();
    void stopPolling() { ++m_pollGeneration; }
    void startLocalTimers();
    void stopLocalTimers();
    void onRenew();
    void onRunEnded();
    void pollTick();
    void addressTick();
    void restart(bool fromZero = false);
    void chooseInternet(bool internet);
    LocalSetupWords words() const;
    Timers &timers() const;
    PhoneSetup &relay();
    QString relayHost() const;
    void redraw();
    QWidget *localBody();
    QWidget *relayErrorBody();
    QWidget *relayBody();
    QWidget *qrCode(const QString &text);
    void addText(QVBoxLayout *into, const QString &text, const QString &key = {}, bool warning = false);
    void addButton(QVBoxLayout *into, const QString &label, const QString &key, const QString &glyph,
                   std::function<void()> action);

    const bool m_featured;
    const bool m_offerHomeWifi;
    DetailsHandler m_onDetails;
    SentLoginHandler m_onSentLogin;
    PhoneSetupPanelPlatform m_platform;
    std::unique_ptr<PhoneSetup> m_setup;

    std::optional<PairSession> m_session;
    bool m_relayUnreachable = false;
    bool m_gotDetails = false;
    bool m_polling = false;
    bool m_starting = true;
    bool m_loginFailed = false;
    int m_restarts = 0;
    QPointer<LocalSetupServer> m_server;
    std::optional<QString> m_localUrl;
    bool m_checkingAddress = false;
    bool m_internetChosen = false;

    quint64 m_startGeneration = 0;
    quint64 m_pollGeneration = 0;
    quint64 m_renewGeneration = 0;
    quint64 m_addressGeneration = 0;

    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
};
