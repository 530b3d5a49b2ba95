#include "host_rig.h"

#include "support/await.h"
#include "support/fake_link.h"
#include "support/fake_services.h"

#include "services/link/family_services.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/link/link_host.h"
#include "ui/screens/link/remote_hands.h"

#include <QLabel>
#include <QTest>
#include <QUdpSocket>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The uptime clock is kept as a bare pointer, so it must outlive the link built on this platform.
LinkPlatform loopback(const Clock *clock, Timers *timers, const MonotonicClock *uptime, const QString &address)
{
    LinkPlatform platform = quietLinkPlatform(clock, timers);
    platform.uptime = uptime;
    platform.bindAddress = QHostAddress(address);
    return platform;
}

QWidget *firstPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("firstPage"));
    // A child widget does not paint its palette's window colour by itself; without this the
    // background set below would not show.
    page->setAutoFillBackground(true);
    QPalette colours = page->palette();
    colours.setColor(QPalette::Window, N3::bg());
    page->setPalette(colours);
    auto *column = new QVBoxLayout(page);
    auto *title = new QLabel(QStringLiteral("Home"), page);
    title->setStyleSheet(QStringLiteral("color:%1;font-size:28px;font-weight:700;").arg(N3::text().name()));
    column->addWidget(title);
    column->addStretch(1);
    return page;
}

} // namespace

PeerSide::PeerSide(ManualClock &clock, ManualTimers &timers, ManualMonotonicClock &uptime, const QString &name,
                   quint16 discoveryPort)
{
    settings = std::make_unique<SettingsStore>(secure, clock, dir.filePath(QStringLiteral("preferences.json")));
    awaitTask(settings->init());
    LinkPlatform platform = loopback(&clock, &timers, &uptime, QStringLiteral("127.0.0.2"));
    platform.discoveryPort = discoveryPort;
    link = std::make_unique<LuroLink>(settings.get(), platform);
    // Set before receiving starts, so that no request comes in unnoted. The callback holds `this`,
    // so the peer must stay at one address.
    link->onPairRequest = [this](std::shared_ptr<LinkPairRequest> request) { requests << request; };
    awaitTask(link->load(name));
    awaitTask(link->startReceiving());
}

PeerSide::~PeerSide()
{
    // Left to member order, `requests` would be destroyed before the link whose callback appends
    // to it. Settling afterwards runs what is still queued while the settings exist.
    link.reset();
    ManualTimers::settle();
}

LinkDevice PeerSide::device() const
{
    return LinkDevice{link->id(), link->name(), QStringLiteral("127.0.0.2"), link->httpPort()};
}

HostRig::HostRig(QSize size) : kit(FormFactor::desktop, QSizeF(size))
{
    // Takes the uptime one second past kStartWindowMs before a link exists, so neither side starts
    // with an uptime inside that window.
    uptime.advance(std::chrono::milliseconds(LuroLink::kStartWindowMs + 1000));
    linkSettings = std::make_unique<SettingsStore>(linkSecure, Clock::system(), linkDir.filePath(QStringLiteral("link.json")));
    awaitTask(linkSettings->init());
    {
        // Binding to port 0 has the system pick a free port; leaving the block closes the socket,
        // so the peer can bind that number later.
        QUdpSocket probe;
        probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        m_peerDiscovery = probe.localPort();
    }
    // The callback reads linkSettings and m_peerDiscovery, so both have to be set by now.
    content = std::make_unique<ContentRig>(true, [this](AppStateParts &parts) {
        LinkPlatform platform = loopback(parts.clock, parts.timers, &uptime, QStringLiteral("127.0.0.3"));
        platform.discoveryTargets = QList<QPair<QHostAddress, quint16>>{{QHostAddress(QStringLiteral("127.0.0.2")), m_peerDiscovery}};
        parts.link = std::make_unique<LuroLink>(linkSettings.get(), platform);
        parts.familyPush = [](LuroLink &) { return std::make_unique<FakeFamilyPush>(); };
    });
    kit.ui().resolve(QSizeF(size));

    hands = std::make_shared<RecordingRemoteHands>();
    hands->browser = [this](const QUrl &url) {
        browsed << url.toString();
        return browserOpens;
    };
    LinkCommandParts parts;
    parts.hands = hands;
    // Reads pinAnswer when asked, so a test sets the answer before it runs the command.
    parts.askPin = [this](QWidget *, QString label) -> QCoro::Task<bool> {
        pinLabels << label;
        co_return pinAnswer;
    };
    parts.openPlayer = [this](QWidget *, PlayerPage page) { opened << page; };

    scope = new AppScope(state());
    pages = new Navigator;
    pages->setRoot(firstPage());
    host = new LinkHost(pages, scope, std::move(parts));
    scope->layout()->addWidget(new TvGroup(host, scope));
    scope->resize(size);
    KitTest::activate(scope);
    ManualTimers::settle();
}

HostRig::~HostRig()
{
    // The widgets and the peer go before the content, whose state, clock and timers they use.
    delete scope;
    m_peer.reset();
    ManualTimers::settle();
    content.reset();
}

QJsonObject HostRig::request(const QString &what, QJsonObject fields) const
{
    return content->request(what, std::move(fields));
}

bool HostRig::drive(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    // The condition is tried before time moves, so one that already holds costs no timer step. A
    // limit of 5 s gives tries at 0, 100 and so on to 5000 ms, and a last one after the final
    // step.
    for (std::chrono::milliseconds moved{0}; moved <= limit; moved += 100ms) {
        ManualTimers::settle();
        if (done())
            return true;
        timers().advance(100ms);
    }
    return done();
}

LinkReply HostRig::run(const QJsonObject &command)
{
    const LinkPeer peer{QStringLiteral("phone1"), QStringLiteral("Ann's phone"), QByteArray(32, 'k')};
    const auto out = startTask(host->play(peer, command));
    // A task that did not end in time, one that failed and one without a value all become the
    // refusal "failed"; the value is read after these checks alone.
    if (!drive([&out] { return out->finished; }) || !out->ok() || !out->value)
        return LinkReply::refused(QStringLiteral("failed"));
    return *out->value;
}

LinkReply HostRig::run(const QString &what, QJsonObject fields)
{
    // Replaces a "do" already among the fields.
    fields.insert(QStringLiteral("do"), what);
    return run(fields);
}

PeerSide &HostRig::peer()
{
    if (!m_peer)
        m_peer = std::make_unique<PeerSide>(content->clock, content->timers, uptime, QStringLiteral("Bedroom TV"),
                                            m_peerDiscovery);
    return *m_peer;
}

LinkDevice HostRig::tvDevice() const
{
    const LuroLink &link = state().link();
    return LinkDevice{link.id(), link.name(), QStringLiteral("127.0.0.3"), link.httpPort()};
}

void HostRig::setLocked(bool locked)
{
    awaitTask(state().settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), locked));
    // Told after the preference is stored, so listeners that read it again find the new value.
    state().notifyListeners();
}

void HostRig::setKids(bool on)
{
    content->setKidsMode(on);
    state().notifyListeners();
}
