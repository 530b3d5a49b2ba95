/*
 * Builds the rows of the section that lets a device receive playback, and runs the coroutine flows
 * behind them. sendToTvSectionRows reads the stored settings and the link's peers, and gives the
 * rows actions that start those flows detached. A flow that changes a link setting goes through
 * storeForLink: the write comes first, then a stop if one is asked for, then the sync and the page
 * refresh. The page or the app state can go away while a flow waits, so the flows hold them in
 * QPointers and test those again after waiting.
 */
#include "ui/screens/settings/send_to_tv_section.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/link/luro_link.h"
#include "services/link/network_core.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/pending_page.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/link/link_host.h"
#include "ui/screens/settings/setting_writes.h"
#include "ui/screens/settings/settings_screen.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// ---- SendToTvLink ---------------------------------------------------------------------------------

namespace SendToTvLink {

bool receivesByDefault()
{
    return linkReceivesByDefault();
}

QString deviceName(const AppState &state)
{
    return state.settings().setup().linkName();
}

QCoro::Task<void> syncReceiving(AppState &state)
{
    auto syncing = syncLinkReceiving(state);
    co_await std::move(syncing);
}

QCoro::Task<void> stopReceiving(AppState &state)
{
    auto stopping = state.link().stopReceiving();
    co_await std::move(stopping);
}

bool canForget(const AppState &)
{
    return false;
}

QCoro::Task<void> forget(AppState &, QString)
{
    co_return;
}

} // namespace SendToTvLink

// ---- LinkNameDialog -------------------------------------------------------------------------------

LinkNameDialog::LinkNameDialog(const QString &name, QWidget *parent) : OverlayBase(20, parent), m_field(nullptr)
{
    setObjectName(QStringLiteral("link-name-dialog"));
    QWidget *box = panel();
    centreInOverlay(this, box);
    box->setMaximumWidth(qRound(Ui::u(520)));
    // The smaller of 420 units and 90% of the screen wins, so the box still fits a narrow screen:
    // if 420 units come to 420 pixels and the screen is 400 wide, the minimum is 360.
    box->setMinimumWidth(qMin(qRound(Ui::u(420)), qRound(Ui::screen().width() * 0.9)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(qRound(Ui::u(24)), qRound(Ui::u(22)), qRound(Ui::u(24)), qRound(Ui::u(18)));
    column->setSpacing(qRound(Ui::u(14)));
    auto *title = new QLabel(Luro::tr(QStringLiteral("This device's name")), box);
    title->setObjectName(QStringLiteral("link-name-title"));
    title->setFont(Layout::textFont(20, QFont::ExtraBold));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(N3::text().name()));
    column->addWidget(title);
    m_field = new TvTextField(box);
    m_field->setObjectName(QStringLiteral("link-name-field"));
    m_field->setText(name);
    m_field->setPlaceholderText(Luro::tr(QStringLiteral("Living room TV")));
    m_field->setTextInputAction(TvTextField::Action::done);
    m_field->setAutofocus(true);
    // Submitting from the keyboard takes the same path as Save, so both answer the text exactly as
    // typed; trimming is left to rename.
    m_field->setOnSubmitted([this](const QString &text) { close(text); });
    column->addWidget(m_field);

    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, qRound(Ui::u(4)), 0, 0);
    row->addStretch();
    auto *cancel = new QPushButton(Luro::tr(QStringLiteral("Cancel")), buttons);
    cancel->setObjectName(QStringLiteral("link-name-cancel"));
    cancel->setStyleSheet(dialogButtonSheet(false));
    // With auto-default on, a focused button is also pressed by Enter or Return. Qt turns this on
    // by itself only for buttons inside a QDialog; otherwise Space alone would work.
    cancel->setAutoDefault(true);
    // No value means "leave the name alone". An empty text is a different answer: rename stores
    // it.
    connect(cancel, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    row->addWidget(cancel);
    m_save = new QPushButton(Luro::tr(QStringLiteral("Save")), buttons);
    m_save->setObjectName(QStringLiteral("link-name-save"));
    m_save->setStyleSheet(dialogButtonSheet(true));
    m_save->setAutoDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { close(m_field->text()); });
    row->addWidget(m_save);
    column->addWidget(new TvGroup(buttons, box));
    returnFocusOnDismiss();
    // Focus given to the dialog itself lands in the text field.
    setFocusProxy(m_field);
}

// Lays the dialog over the navigator around the context, or over its window when there is none,
// and suspends until the answered signal brings the text. The context must not be null, since its
// window may be asked for; rename checks its screen before calling.
QCoro::Task<std::optional<QString>> LinkNameDialog::ask(QWidget *context, QString name)
{
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<LinkNameDialog> dialog = new LinkNameDialog(name, host);
    dialog->enter(context, dialog->field());
    const auto answer = co_await qCoro(dialog.data(), &LinkNameDialog::answered);
    co_return answer;
}

void LinkNameDialog::close(std::optional<QString> name)
{
    // The lambda borrows name by reference, so dismiss has to run it before close returns; a
    // callback kept for later would read a dead parameter.
    dismiss([&] { Q_EMIT answered(std::move(name)); });
}

// ---- LinkForgetRow --------------------------------------------------------------------------------

LinkForgetRow::LinkForgetRow(QWidget *parent) : QWidget(parent), m_row(new SettingsListRow(this))
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, qRound(Ui::u(12)), 0);
    line->setSpacing(qRound(Ui::u(8)));
    // The button takes the focus; the row only says what is forgotten.
    m_row->setFocusPolicy(Qt::NoFocus);
    m_row->setTrailing(SettingsListRow::Trailing::none);
    // The stretch of 1 gives the row all the width that the button, with stretch 0, leaves over.
    line->addWidget(m_row, 1);
    m_forget = new QPushButton(this);
    m_forget->setObjectName(QStringLiteral("forget"));
    m_forget->setStyleSheet(dialogButtonSheet(false));
    m_forget->setFocusPolicy(Qt::StrongFocus);
    m_forget->setAutoDefault(true);
    // The action is looked up at the moment of the click, so set() can replace it without
    // connecting again. Until set() has supplied one, a click does nothing.
    connect(m_forget, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run();
    });
    line->addWidget(m_forget, 0, Qt::AlignVCenter);
}

// Fills the row anew for each build of the section. The subtitle is translated here because
// SettingsListRow::setSubtitle shows its text as given, while setTitle does its own translating.
void LinkForgetRow::set(const QString &icon, const QString &title, const QString &subtitle, bool canForget,
                        std::function<void()> forget)
{
    m_row->setIcon(Glyph{icon, GlyphStyle::rounded});
    m_row->setTitle(title);
    m_row->setSubtitle(Luro::tr(subtitle));
    m_forget->setText(Luro::tr(QStringLiteral("Forget")));
    // Several of these rows can stand below each other with the same button text, so the spoken
    // name adds the title: "Forget Cabin" rather than "Forget".
    m_forget->setAccessibleName(Luro::tr(QStringLiteral("Forget")) + QLatin1Char(' ') + title);
    m_forget->setEnabled(canForget);
    m_run = std::move(forget);
}

// ---- The section ----------------------------------------------------------------------------------

namespace {

// Stores a setting of the link, brings its receiving side in line (stopped first when its name
// changed) and builds the page again while it is there.
QCoro::Task<void> storeForLink(QPointer<SettingsScreen> screen, QPointer<AppState> state, QCoro::Task<bool> write,
                               bool restart)
{
    // keepSetting throws when the value could not be stored. The flow then ends here: the link is
    // neither stopped nor synced and the page is not refreshed.
    auto storing = keepSetting(std::move(write));
    co_await std::move(storing);
    if (state && restart) {
        auto stopping = SendToTvLink::stopReceiving(*state);
        co_await std::move(stopping);
    }
    // The state is tested again because it can have gone during the stop as well as during the
    // write.
    if (!state)
        co_return;
    auto syncing = SendToTvLink::syncReceiving(*state);
    co_await std::move(syncing);
    // The refresh comes last, so the new rows are read after the write and the sync are through.
    // The screen is null when storeReceiving calls, as the switch row rebuilds the page itself.
    if (screen)
        screen->refresh();
}

} // namespace

namespace SendToTv {

// Several stored keys can share one network part, and they fold into one entry. With "Home",
// "Cabin" and "Home 5G" stored in that order, the first and third sharing a part, the result is
// "Home 5G" then "Cabin": the place of the first, the name of the last.
QList<std::pair<QString, QString>> homeNetworks(const AppState &state)
{
    QList<std::pair<QString, QString>> networks;
    for (const auto &[key, name] : state.settings().setup().linkHomesInOrder()) {
        const QString core = networkCore(key);
        auto known = std::find_if(networks.begin(), networks.end(), [&](const auto &network) { return network.first == core; });
        if (known != networks.end())
            known->second = name;
        else
            networks.append({core, name});
    }
    return networks;
}

QCoro::Task<void> rename(QPointer<SettingsScreen> screen)
{
    if (!screen)
        co_return;
    // Both the page and the state are held weakly, because the dialog can stay open for any length
    // of time.
    QPointer<AppState> state = &screen->state();
    auto asking = LinkNameDialog::ask(screen, SendToTvLink::deviceName(*state));
    const std::optional<QString> answer = co_await std::move(asking);
    // Cancelling ends the flow, and so does a page or state that went away while the dialog was
    // open; nothing is written then.
    if (!answer || !screen || !state)
        co_return;
    // Trimming comes before the length test, so surrounding spaces do not count: "  Den  " is
    // stored as "Den". The size is in UTF-16 units, where a character such as an emoji can take
    // two; 40 units pass and 41 end the flow without a message.
    const QString name = answer->trimmed();
    if (name.size() > kMaxNameLength)
        co_return;
    // The restart flag is set because a running receiver has to be stopped before it can come back
    // under the new name.
    auto storing = storeForLink(screen, state, state->settings().setup().setLinkName(name), true);
    co_await std::move(storing);
}

QCoro::Task<void> forgetHome(QPointer<SettingsScreen> screen, QString key)
{
    if (!screen)
        co_return;
    QPointer<AppState> state = &screen->state();
    // The rows pass a network part taken from homeNetworks instead of a raw key, so networkCore
    // must leave such a part unchanged for the comparison below to match.
    const QString core = networkCore(key);
    QList<std::pair<QString, QString>> homes = state->settings().setup().linkHomesInOrder();
    // Each key that folds into the same network part has to go; were one left behind, homeNetworks
    // would list the network again. The remaining entries keep their order.
    homes.removeIf([&](const auto &home) { return networkCore(home.first) == core; });
    auto storing = storeForLink(screen, state, state->settings().setup().setLinkHomes(std::move(homes)), false);
    co_await std::move(storing);
}

} // namespace SendToTv

namespace {

// Passes no screen, because the switch row that runs this rebuilds the page once the returned task
// is done; a refresh here would build it twice. No restart is needed, as the name stays the same.
QCoro::Task<void> storeReceiving(AppState &state, bool on)
{
    return storeForLink(nullptr, &state, state.settings().setup().setLinkReceive(on), false);
}

QCoro::Task<void> forgetPeer(QPointer<SettingsScreen> screen, QString id)
{
    if (!screen)
        co_return;
    auto forgetting = SendToTvLink::forget(screen->state(), std::move(id));
    co_await std::move(forgetting);
    if (screen)
        screen->refresh();
}

QCoro::Task<void> openPhoneRemote(QPointer<QWidget> from)
{
    // The phone remote is not in this build yet: its page says so.
    Navigator *nav = from ? Navigator::of(from) : nullptr;
    // Without a navigator around the widget, or with the widget already gone, there is nowhere to
    // push the page and the call ends quietly.
    if (!nav)
        co_return;
    auto pushing = nav->push(new PendingPage(QStringLiteral("RemoteScreen"), Luro::tr(QStringLiteral("Phone remote"))),
                             fadeRoute(QStringLiteral("RemoteScreen")));
    co_await std::move(pushing);
}

} // namespace

// Makes the rows in display order: receiving, the firewall hint, sharing progress, the remote on
// handhelds, the name, home networks and peers. It runs again on each build of the page, so the
// rows show what the settings hold at that time.
QList<QWidget *> sendToTvSectionRows(SettingsScreen &screen)
{
    using Trailing = SettingsListRow::Trailing;
    SettingsRowKit &kit = screen.rows();
    AppState &state = screen.state();
    SettingsStore &settings = state.settings();
    // The row actions capture this weak pointer, as a flow they start can outlast the page.
    const QPointer<SettingsScreen> self = &screen;
    const bool handheld = Ui::isPhone() || Ui::isTablet();
    QList<QWidget *> rows;

    rows << kit.switchRow(
        QStringLiteral("cast"), [&state](bool on) { return storeReceiving(state, on); },
        QStringLiteral("Let phones send to this device"), settings.setup().linkReceive(SendToTvLink::receivesByDefault()),
        QStringLiteral("Phones and tablets with Luro on your home network can play on this screen, after you allow each "
                       "one once."));
    rows << kit.plain(QStringLiteral("shield"), QStringLiteral("If Windows asks about Luro"),
                      QStringLiteral("Allow it on private networks, so phones at home can find this computer. Not on "
                                     "public networks."),
                      {}, Trailing::none);
    rows << kit.switchRow(
        QStringLiteral("devices"), [&settings](bool on) { return keepSetting(settings.playback().setCarryOn(on)); },
        QStringLiteral("Carry on on my other devices"), settings.playback().carryOn(),
        QStringLiteral("Your paired devices at home share where you got to in films and episodes"));
    if (handheld) {
        // The state is passed on to be notified, unlike for the switch above, so that listeners
        // outside this page learn of the change too.
        rows << kit.switchRow(
            QStringLiteral("settings_remote"),
            [&state](bool on) { return keepSetting(state.settings().setup().setPhoneRemoteEnabled(on), &state); },
            QStringLiteral("Phone remote"), settings.setup().phoneRemoteEnabled(),
            QStringLiteral("Show the remote in navigation. Turning it off keeps your pairings."));
        // Tests the stored value, so this row comes and goes when the page is rebuilt after the
        // switch above was written.
        if (settings.setup().phoneRemoteEnabled())
            rows << kit.plain(QStringLiteral("gamepad"), QStringLiteral("Open remote"),
                              QStringLiteral("Use this device as the remote and keyboard for a Luro TV"),
                              [self] { detach(openPhoneRemote(self.data()), QStringLiteral("Phone remote")); });
    }
    const QString name = SendToTvLink::deviceName(state);
    SettingsListRow *nameRow = kit.plain(QStringLiteral("badge"), QStringLiteral("This device's name"), {},
                                         [self] { detach(SendToTv::rename(self), QStringLiteral("Device name")); },
                                         Trailing::none);
    // Set after plain() and not through it, because plain() runs its subtitle through the
    // translation and a name the user typed has to appear as it is.
    nameRow->setSubtitle(name.isEmpty() ? Luro::tr(QStringLiteral("Shown to your other devices")) : name);
    rows << nameRow;

    const auto forgetRow = [&](const QString &kind, const QString &id) {
        // The kind is part of the key, so a network and a peer that happen to share an id still
        // ask for separate rows: "home|x" and "peer|x".
        auto *row = kit.reuse<LinkForgetRow>(kind + u'|' + id, [&screen] { return new LinkForgetRow(&screen); });
        row->setObjectName(QStringLiteral("settings-") + kind + u'-' + id);
        return row;
    };
    for (const auto &[core, home] : SendToTv::homeNetworks(state)) {
        LinkForgetRow *row = forgetRow(QStringLiteral("home"), core);
        // The action runs long after this loop, when the list that core refers into is gone, so it
        // captures a copy of its own.
        const QString key = core;
        row->set(QStringLiteral("home"), home, QStringLiteral("Home network"), true,
                 [self, key] { detach(SendToTv::forgetHome(self, key), QStringLiteral("Forget home network")); });
        rows << row;
    }
    const bool canForget = SendToTvLink::canForget(state);
    for (const LinkPeer &peer : state.link().peers()) {
        LinkForgetRow *row = forgetRow(QStringLiteral("peer"), peer.id);
        const QString id = peer.id;
        row->set(QStringLiteral("devices_other"), peer.name, QStringLiteral("Paired"), canForget,
                 [self, id] { detach(forgetPeer(self, id), QStringLiteral("Forget device")); });
        rows << row;
    }
    return rows;
}
