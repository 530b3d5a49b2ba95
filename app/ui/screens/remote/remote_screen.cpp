/*
 * Runs the phone's remote page for one paired TV, turning taps and typing into commands and
 * showing the status the TV reports. Commands leave through send or request over one RemoteChain,
 * and a new status enters through setStatus, which redraws by refresh and then tells listeners.
 * Coroutines that touch the page after a wait hold a QPointer and test it first, since the page
 * can go away meanwhile. closePage is the one end of it all: it stops polling and typing, closes
 * the chain and locks parent approval.
 */
#include "ui/screens/remote/remote_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/haptics.h"
#include "platform/timers.h"
#include "services/link/family_services.h"
#include "services/link/luro_link.h"
#include "services/settings/look_preferences.h"
#include "services/settings/settings_store.h"
#include "services/settings/setup_preferences.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/asset_picture.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/link/playlist_browser.h"
#include "ui/screens/kids/kids_world_surface.h"
#include "ui/screens/link/tv_link.h"
#include "ui/screens/remote/remote_chain.h"
#include "ui/screens/remote/remote_controls.h"
#include "ui/screens/remote/remote_extras.h"
#include "ui/screens/remote/remote_sheets.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds one command; "do" goes in last and so wins over a field of that name. command("key",
// {{"k", "up"}}) gives {"do": "key", "k": "up"}.
QJsonObject command(const QString &what, QJsonObject fields = {})
{
    fields.insert(QStringLiteral("do"), what);
    return fields;
}

// Pushes without waiting for the page's result, which is thrown away.
void detachPush(Navigator *pages, QWidget *page)
{
    detach(DetachDetail::withoutValue(pages->push(page)), QStringLiteral("Phone remote"));
}

} // namespace

QCoro::Task<void> openRemote(QWidget *context)
{
    // The picker can stay open longer than the widget that asked for it, so the widget is held
    // weakly and tested after the wait.
    const QPointer<QWidget> view(context);
    AppState &app = AppScope::read(context);
    if (!app.settings().setup().phoneRemoteEnabled())
        co_return;
    // Taken before the wait, so that the end of the app can be noticed afterwards without touching
    // the app reference.
    const CancelToken alive = app.life();
    auto picking = TvLink::pickTv(context, true);
    const std::optional<LinkDevice> device = co_await std::move(picking);
    if (!device || !view || alive.cancelled())
        co_return;
    // Looked up only now, as the widget may have left its navigator while the picker was open.
    Navigator *pages = Navigator::of(view);
    if (!pages)
        co_return;
    auto pushing = pages->push(new RemoteScreen(app, *device, false));
    co_await std::move(pushing);
}

// The parameter has been moved from by the time the chain is made, which is why the chain gets
// m_device. build has to come before refresh, which returns at once without controls; refresh then
// fills the page from the empty status, so it is complete before the first reply.
RemoteScreen::RemoteScreen(AppState &app, LinkDevice device, bool openParents, QWidget *parent)
    : QWidget(parent), m_app(app), m_device(std::move(device)), m_openParents(openParents),
      m_chain(std::make_unique<RemoteChain>(app.link(), m_device)), m_haptics(std::make_shared<Haptics>())
{
    setObjectName(QStringLiteral("remote-screen"));
    setFocusPolicy(Qt::NoFocus);
    TvFocusPolicy::markScope(this);
    FocusTile::markHost(this);
    installEventFilter(new TvFocusPolicy(this));
    build();
    refresh();
    // The loop runs on the life token, which closePage cancels.
    detach(pollEvery(m_life.token()), QStringLiteral("Remote status"));
}

RemoteScreen::~RemoteScreen()
{
    // Does nothing if the page was closed earlier, so closing first and deleting later is fine.
    closePage();
}

void RemoteScreen::setHaptics(std::shared_ptr<Haptics> haptics)
{
    // Null brings the default back, so m_haptics can be used without a check.
    m_haptics = haptics ? std::move(haptics) : std::make_shared<Haptics>();
}

// ---- The status --------------------------------------------------------------------------------

std::optional<KidsSkin> RemoteScreen::skin(const QJsonObject &status)
{
    // Only a real JSON true counts; a missing value, null or 1 means no Kids mode.
    if (status.value(QStringLiteral("kids")) != QJsonValue(true))
        return std::nullopt;
    return KidsSkin::of(status.value(QStringLiteral("kidsTheme")).toString());
}

bool RemoteScreen::offline() const
{
    return m_status.value(QStringLiteral("offline")) == QJsonValue(true);
}

bool RemoteScreen::queueActive() const
{
    // An empty array counts as no queue. This decides both the playlist button and where the
    // "subtitles" key goes.
    const QJsonValue queue = m_status.value(QStringLiteral("queue"));
    return queue.isArray() && !queue.toArray().isEmpty();
}

void RemoteScreen::setStatus(QJsonObject status)
{
    // The signal comes last, so that listeners find the new status stored and the page already
    // redrawn.
    m_status = std::move(status);
    refresh();
    Q_EMIT statusChanged();
}

// ---- The chain ---------------------------------------------------------------------------------

QCoro::Task<LinkReply> RemoteScreen::request(QJsonObject command)
{
    auto requesting = m_chain->request(std::move(command));
    co_return co_await std::move(requesting);
}

// The tap feedback comes at once, before the TV has answered; a failure shows later in the reason
// line.
void RemoteScreen::send(QJsonObject command)
{
    m_haptics->selectionClick();
    detach(sendNow(std::move(command)), QStringLiteral("Phone remote"));
}

QCoro::Task<void> RemoteScreen::sendNow(QJsonObject command)
{
    const QPointer<RemoteScreen> self(this);
    auto requesting = request(std::move(command));
    const LinkReply reply = co_await std::move(requesting);
    // The page may have been deleted or closed during the request, and the reply is then dropped.
    if (!self || m_closed)
        co_return;
    // This refusal is shown as a hint in the snack bar, and the reason line is cleared instead of
    // filled.
    if (reply.why == QLatin1String("youtube_captions")) {
        setReason(std::nullopt);
        SnackBar::show(this, Luro::tr("Use CC in the YouTube video."));
        co_return;
    }
    // A successful reply has no reason, so the next command that works clears an older error.
    // Comparing first spares listeners a signal when nothing changed.
    const std::optional<QString> reason =
        reply.ok ? std::nullopt : std::optional<QString>(TvLink::linkWhy(reply.why, m_device.name));
    if (reason != m_reason)
        setReason(reason);
}

QCoro::Task<void> RemoteScreen::refreshStatus()
{
    // One query at a time: a call made while another is running returns at once, without waiting
    // for that one. A caller awaiting it then goes on with the status already held.
    if (m_refreshing || m_closed)
        co_return;
    m_refreshing = true;
    const QPointer<RemoteScreen> self(this);
    auto asking = request(command(QStringLiteral("remote-status")));
    const LinkReply reply = co_await std::move(asking);
    if (!self)
        co_return;
    // Reset before the closed test, so that no way out on a living page leaves the flag set and
    // blocks later refreshes.
    m_refreshing = false;
    if (m_closed)
        co_return;
    // The reply replaces the whole status, so anything added locally is gone. An accepted reply
    // without data counts as offline too.
    setStatus(reply.ok && !reply.data.isEmpty() ? reply.data : QJsonObject{{QStringLiteral("offline"), true}});
}

// Sleeps first, then asks. The query is detached, so a slow TV does not hold up the rhythm, and
// m_refreshing drops the queries that would overlap.
QCoro::Task<void> RemoteScreen::pollEvery(CancelToken alive)
{
    Timers &timers = m_app.timers();
    const QPointer<RemoteScreen> self(this);
    while (!alive.cancelled()) {
        auto sleeping = timers.sleepUnless(kPoll, alive);
        co_await std::move(sleeping);
        if (alive.cancelled() || !self)
            co_return;
        detach(refreshStatus(), QStringLiteral("Remote status"));
    }
}

void RemoteScreen::setReason(std::optional<QString> reason)
{
    m_reason = std::move(reason);
    if (m_reasonLabel) {
        m_reasonLabel->setText(m_reason.value_or(QString()));
        // Hidden rather than merely emptied, so the label takes no room in the column.
        m_reasonLabel->setVisible(m_reason.has_value());
    }
    Q_EMIT reasonChanged();
}

// ---- Keys and text -----------------------------------------------------------------------------

void RemoteScreen::key(const QString &name)
{
    // While a queue is active this key is not sent as it is: a sheet asks for on or off, and the
    // answer goes out as "subtitles_on" or "subtitles_off".
    if (name == QLatin1String("subtitles") && queueActive()) {
        chooseYoutubeCaptions();
        return;
    }
    send(command(QStringLiteral("key"), {{QStringLiteral("k"), name}}));
}

void RemoteScreen::keyboard()
{
    // A second press while the sheet is up is ignored, so there is one keyboard sheet at a time.
    if (m_keyboard && m_keyboard->isShowing())
        return;
    const QPointer<RemoteScreen> self(this);
    RemoteKeyboardSheet::Hooks hooks;
    hooks.onTyped = [self](const QString &text) {
        if (self)
            self->typed(text);
    };
    hooks.onSubmit = [self] {
        if (self)
            self->submitText();
    };
    hooks.onClear = [self] {
        if (self)
            self->clearText();
    };
    // Starts with the text held by the page, so closing and reopening the sheet keeps what was
    // typed.
    m_keyboard = new RemoteKeyboardSheet(m_text, std::move(hooks));
    m_keyboard->present(this, m_keyboard->field());
}

void RemoteScreen::typed(const QString &text)
{
    // Each change cuts the text to the limit and cancels the wait of the one before. Typing "c",
    // "a", "t" faster than kTyping therefore sends one command with "cat", not three.
    m_text = text.left(kMaxText);
    m_typing.restart();
    detach(typingDue(m_typing.token()), QStringLiteral("Remote typing"));
}

QCoro::Task<void> RemoteScreen::typingDue(CancelToken timer)
{
    const QPointer<RemoteScreen> self(this);
    auto sleeping = m_app.timers().sleepUnless(kTyping, timer);
    co_await std::move(sleeping);
    if (timer.cancelled() || !self || m_closed)
        co_return;
    // Sends the whole text rather than the last change; the receiving side replaces the content of
    // its box with it.
    send(command(QStringLiteral("text"), {{QStringLiteral("t"), m_text}}));
}

void RemoteScreen::stopTyping()
{
    // A restart with no new wait behind it just cancels the pending one.
    m_typing.restart();
}

void RemoteScreen::submitText()
{
    // The pending send is dropped first, or the same text could arrive again after the submit. The
    // command carries the full text, so keystrokes still waiting are not lost.
    stopTyping();
    send(command(QStringLiteral("text"), {{QStringLiteral("t"), m_text}, {QStringLiteral("submit"), true}}));
}

void RemoteScreen::clearText()
{
    // Without this a send still waiting would follow the clearing with a second, needless command.
    stopTyping();
    m_text.clear();
    send(command(QStringLiteral("text"), {{QStringLiteral("t"), QString()}}));
}

void RemoteScreen::chooseYoutubeCaptions()
{
    const qreal units = look() ? 250 : 160;
    // The sheet's height as a share of the page: 160 units that come to 160 pixels on a page 800
    // high give 0.2. Before the page has a height, 0.3 is used.
    const qreal share = height() > 0 ? Ui::u(units) / height() : 0.3;
    auto *sheet = new RemoteCaptionsSheet(share, look());
    const QPointer<RemoteScreen> self(this);
    const QPointer<RemoteCaptionsSheet> chooser(sheet);
    // The choice has three states: unset when the sheet was closed without an answer, which sends
    // nothing, and otherwise true for on or false for off.
    connect(sheet, &BottomSheet::closed, this, [self, chooser] {
        if (!self || !chooser || !chooser->choice())
            return;
        self->send(command(QStringLiteral("key"),
                           {{QStringLiteral("k"), *chooser->choice() ? QStringLiteral("subtitles_on") : QStringLiteral("subtitles_off")}}));
    });
    sheet->present(this, sheet->offRow());
}

// Refreshes first so that the list is as current as possible, and shows nothing if the TV reports
// no titles.
QCoro::Task<void> RemoteScreen::showQueue()
{
    const QPointer<RemoteScreen> self(this);
    auto refreshing = refreshStatus();
    co_await std::move(refreshing);
    if (!self || m_closed)
        co_return;
    PlaylistBrowserInputs inputs;
    const QJsonArray queue = m_status.value(QStringLiteral("queue")).toArray();
    const QJsonArray details = m_status.value(QStringLiteral("queueDetails")).toArray();
    for (const QJsonValue &title : queue) {
        if (title.isString())
            inputs.titles << title.toString();
    }
    if (inputs.titles.isEmpty())
        co_return;
    for (qsizetype i = 0; i < inputs.titles.size(); ++i) {
        // Fewer details than titles is allowed: with 5 titles and 3 details the last two get an
        // empty source and age, so the three lists stay equally long.
        const QJsonObject detail = i < details.size() ? details.at(i).toObject() : QJsonObject();
        // Going through QVariant turns a number into text as well, so an age of 7 becomes "7".
        inputs.creators << detail.value(QStringLiteral("source")).toVariant().toString();
        inputs.ages << detail.value(QStringLiteral("age")).toVariant().toString();
    }
    const QJsonValue index = m_status.value(QStringLiteral("queueIndex"));
    // Only a whole number is taken: 2 stays 2, while 2.5, a text or a missing value gives -1.
    inputs.queueIndex = index.isDouble() && index.toDouble() == std::floor(index.toDouble()) ? index.toInt() : -1;
    if (const std::optional<KidsSkin> kids = look())
        inputs.surround = [skin = *kids](QWidget *content) { return new KidsWorldSurface(skin, content); };
    inputs.title = QStringLiteral("Playlist");
    inputs.actionLabel = QStringLiteral("Play");
    // Kept as they stood when this list was read and sent along with the chosen position, even if
    // a later status names another profile.
    const QString profile = m_status.value(QStringLiteral("profile")).toString();
    const QString account = m_status.value(QStringLiteral("account")).toString();
    // A lambda coroutine reads its captures from the function object, not from its own frame, so
    // onAction has to stay alive until the task it returned has ended.
    inputs.onAction = [self, profile, account](int position) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto selecting = self->request(command(QStringLiteral("remote-queue-select"), {{QStringLiteral("index"), position},
                                                                                        {QStringLiteral("profile"), profile},
                                                                                        {QStringLiteral("account"), account}}));
        const LinkReply reply = co_await std::move(selecting);
        if (!self || self->m_closed)
            co_return false;
        if (reply.ok) {
            // Detached, so the browser gets its answer without waiting for another round trip.
            detach(self->refreshStatus(), QStringLiteral("Remote status"));
            co_return true;
        }
        SnackBar::show(self, TvLink::linkWhy(reply.why, self->m_device.name));
        co_return false;
    };
    auto showing = PlaylistBrowser::show(this, std::move(inputs));
    co_await std::move(showing);
}

// ---- Devices, search and the extras ------------------------------------------------------------

void RemoteScreen::devices()
{
    detach(devicesNow(), QStringLiteral("Remote devices"));
}

QCoro::Task<void> RemoteScreen::devicesNow()
{
    FamilyRemote &family = m_app.familyRemote();
    // The sheet opens without waiting for this refresh of the family's devices.
    detach(family.refresh(), QStringLiteral("Family devices"));
    const QPointer<RemoteScreen> self(this);
    auto *sheet = new RemoteDevicesSheet(family, m_device.id);
    const QPointer<RemoteDevicesSheet> chooser(sheet);
    auto waiting = BottomSheet::presentAndWait(sheet, this, sheet->firstFocus());
    co_await std::move(waiting);
    if (!self || m_closed || !chooser || !chooser->chosen())
        co_return;
    // Copied out of the sheet, so that nothing below depends on it still existing.
    const LinkDevice chosen = *chooser->chosen();
    // Text still waiting to be sent was meant for the current TV and must not go out once another
    // choice is made.
    stopTyping();
    // Picking the TV this page already controls opens its parent sheet instead of a new page.
    if (chosen.id == m_device.id) {
        showExtras(true);
        co_return;
    }
    Navigator *pages = Navigator::of(this);
    if (!pages)
        co_return;
    const bool request = family.statuses()
                             .value(chosen.id)
                             .value(QStringLiteral("parent"))
                             .toObject()
                             .contains(QStringLiteral("request"));
    // The pop may destroy this page, so whatever the new one needs is in locals by now and no
    // member is touched afterwards.
    AppState &app = m_app;
    // Replaced, not stacked: this page goes first.
    Navigator::popIfTop(this);
    detachPush(pages, new RemoteScreen(app, chosen, request));
}

QCoro::Task<void> RemoteScreen::searchAvailable()
{
    const QPointer<RemoteScreen> self(this);
    auto refreshing = refreshStatus();
    co_await std::move(refreshing);
    if (!self || m_closed)
        co_return;
    // Judged on the status just refreshed, since a browser opened without a connection could not
    // send its requests.
    if (offline()) {
        SnackBar::show(this, Luro::tr("Reconnect to the receiving device to search."));
        co_return;
    }
    const QString label = m_status.value(QStringLiteral("profileName")).toString() + QStringLiteral(" · ") + m_device.name;
    RemoteExtras::openBrowser(*this, m_status.value(QStringLiteral("profile")).toString(),
                              m_status.value(QStringLiteral("account")).toString(), label,
                              m_status.value(QStringLiteral("kids")) == QJsonValue(true));
}

void RemoteScreen::showExtras(bool parents)
{
    // The signal goes out before the sheet is asked for.
    Q_EMIT extrasAsked(parents);
    RemoteExtras::showExtras(*this, parents);
}

void RemoteScreen::addContent()
{
    RemoteExtras::addContent(*this);
}

void RemoteScreen::toggleMore()
{
    m_moreControls = !m_moreControls;
    refresh();
}

void RemoteScreen::setEasy(bool on)
{
    const QPointer<RemoteScreen> self(this);
    // Page, settings and value are parameters rather than captures because a coroutine copies its
    // parameters into its frame, while the captures would die with the lambda when setEasy
    // returns. The settings go by reference, as they belong to the app and not to the page.
    auto write = [](QPointer<RemoteScreen> page, SettingsStore &settings, bool value) -> QCoro::Task<void> {
        auto writing = settings.looks().setEasyRemote(value);
        co_await std::move(writing);
        if (!page)
            co_return;
        // Done after the write, because refresh reads the setting back; the extra controls start
        // folded after a switch of layout.
        page->m_moreControls = false;
        page->refresh();
    };
    detach(write(self, m_app.settings(), on), QStringLiteral("Easy remote"));
}

// ---- Life --------------------------------------------------------------------------------------

void RemoteScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing sets the focus and starts the work; coming back from another page
    // leaves both alone.
    if (m_firstShown)
        return;
    m_firstShown = true;
    if (m_controls)
        focusWhenShown(this, m_controls->button(QStringLiteral("OK")));
    // A zero timer runs once control returns to the event loop. With the page as its context it is
    // dropped if the page is deleted first.
    QTimer::singleShot(0, this, &RemoteScreen::firstFrame);
}

void RemoteScreen::firstFrame()
{
    // The page can be closed between its first showing and this call.
    if (m_closed)
        return;
    m_app.familyRemote().remember(m_device);
    // Started before the parent sheet, which opens at once while a refresh is on its way.
    detach(refreshStatus(), QStringLiteral("Remote status"));
    if (m_openParents)
        showExtras(true);
}

void RemoteScreen::closePage()
{
    if (m_closed)
        return;
    // Set first, so that a coroutine resumed by the steps below sees the page as closed and stops.
    m_closed = true;
    m_chain->close();
    m_life.cancel();
    LuroLink &link = m_app.link();
    // Goes straight through the link, as the chain has just been closed. Leaving the page thus
    // always asks the TV to lock parent approval, even if it was not unlocked.
    detach(DetachDetail::withoutValue(link.send(m_device, command(QStringLiteral("parent-lock")), false)),
           QStringLiteral("Remote lock"));
    // Ends the pending typing and forgets the text, so neither outlives the page.
    m_typing.cancel();
    m_text.clear();
    if (m_keyboard)
        m_keyboard->cancelFromOutside();
    // Comes after the lock command has been handed to the link.
    link.closeRemote();
}

void RemoteScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}

// ---- Layout ------------------------------------------------------------------------------------

void RemoteScreen::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("remote-app-bar"));
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, N3::bg());
    bar->setPalette(barPalette);
    auto *barRow = new QHBoxLayout(bar);
    const int gutter = qRound(Ui::u(12));
    barRow->setContentsMargins(gutter, qRound(Ui::u(6)), gutter, qRound(Ui::u(6)));
    barRow->setSpacing(qRound(Ui::u(4)));
    m_title = new QLabel(Luro::tr("Remote: {0}", {m_device.name}), bar);
    m_title->setObjectName(QStringLiteral("remote-title"));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, N3::text());
    m_title->setPalette(titlePalette);
    m_title->setMinimumWidth(0);
    // With its width ignored, a long device name cannot widen the page; resizeEvent shrinks the
    // font instead.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barRow->addWidget(m_title, 1);
    const QPointer<RemoteScreen> self(this);
    // Captures by reference and is therefore only for use inside build; the actions themselves
    // hold the page weakly.
    auto addButton = [&](const QString &key, const QString &glyph, const QString &tip, std::function<void()> action) {
        QPushButton *button = makeIconButton(glyph, tip, N3::text());
        button->setObjectName(key);
        button->setParent(bar);
        connect(button, &QPushButton::clicked, this, std::move(action));
        barRow->addWidget(button);
        return button;
    };
    m_playlistButton = addButton(QStringLiteral("remote-playlist"), QStringLiteral("queue_music"), QStringLiteral("Playlist"),
                                 [self] {
                                     if (self)
                                         detach(self->showQueue(), QStringLiteral("Remote playlist"));
                                 });
    addButton(QStringLiteral("remote-search"), QStringLiteral("mic"), QStringLiteral("Search / voice"), [self] {
        if (self)
            detach(self->searchAvailable(), QStringLiteral("Remote search"));
    });
    addButton(QStringLiteral("remote-devices"), QStringLiteral("devices"), QStringLiteral("Devices & requests"), [self] {
        if (self)
            self->devices();
    });
    addButton(QStringLiteral("remote-favourites"), QStringLiteral("star_outline"), QStringLiteral("Favourites"), [self] {
        if (self)
            self->showExtras(false);
    });
    addButton(QStringLiteral("remote-parents"), QStringLiteral("family_restroom"), QStringLiteral("Parent controls"), [self] {
        if (self)
            self->showExtras(true);
    });
    column->addWidget(bar);

    m_reasonLabel = new QLabel(this);
    m_reasonLabel->setObjectName(QStringLiteral("remote-reason"));
    m_reasonLabel->setWordWrap(true);
    m_reasonLabel->setContentsMargins(gutter, qRound(Ui::u(6)), gutter, 0);
    m_reasonLabel->hide();
    column->addWidget(m_reasonLabel);

    m_area = new QWidget(this);
    // This area has no layout: placeBlock positions its three children by hand.
    m_area->setObjectName(QStringLiteral("remote-area"));
    column->addWidget(m_area, 1);

    // Left empty on purpose: the missing onKey tells refresh that the controls have not been set
    // up, so its first run passes the real inputs.
    RemoteControlsInputs inputs;
    m_controls = new RemoteControls(inputs, m_area);
    m_shortcuts = new RemoteShortcuts(
        [self] {
            if (self)
                self->addContent();
        },
        false,
        [self](bool on) {
            if (self)
                self->setEasy(on);
        },
        std::nullopt, m_area);
    m_block = new QWidget(m_area);
    m_block->setObjectName(QStringLiteral("remote-favourites-block"));
    auto *blockColumn = new QVBoxLayout(m_block);
    blockColumn->setContentsMargins(gutter, 0, gutter, 0);
    m_favTitle = new QLabel(m_block);
    m_favTitle->setObjectName(QStringLiteral("remote-favourites-title"));
    QFont bold = m_favTitle->font();
    bold.setBold(true);
    bold.setPixelSize(qRound(Ui::u(16)));
    m_favTitle->setFont(bold);
    m_favLine = new QLabel(m_block);
    m_favLine->setObjectName(QStringLiteral("remote-favourites-line"));
    // Takes whatever width there is; refresh shortens the text to fit.
    m_favLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    blockColumn->addWidget(m_favTitle);
    blockColumn->addWidget(m_favLine);
    m_strip = RemoteExtras::favouritesStrip(*this);
    m_strip->setParent(m_block);
    blockColumn->addWidget(m_strip, 1);
}

bool RemoteScreen::showsFavourites() const
{
    if (!m_area)
        return false;
    const qreal unit = Ui::u(1);
    const QSize area = m_area->size();
    // The height is compared in scaled units: 1200 pixels at 1.5 pixels per unit count as 800. The
    // area must also be taller than wide, and the easy remote never shows the favourites.
    return area.height() / unit >= kPortraitHeight && area.height() > area.width()
           && !m_app.settings().looks().easyRemote();
}

// Brings every part of the page in line with the status, the settings and m_moreControls. It may
// run at any time after build, and runs on each status, so the steps below avoid needless
// rebuilding.
void RemoteScreen::refresh()
{
    if (!m_controls)
        return;
    const std::optional<KidsSkin> kids = look();
    const bool easy = m_app.settings().looks().easyRemote();
    m_playlistButton->setVisible(queueActive());
    QPalette reasonPalette = m_reasonLabel->palette();
    reasonPalette.setColor(QPalette::WindowText, N3::danger());
    m_reasonLabel->setPalette(reasonPalette);

    const QPointer<RemoteScreen> self(this);
    RemoteControlsInputs inputs;
    inputs.onKey = [self](const QString &name) {
        if (self)
            self->key(name);
    };
    inputs.onKeyboard = [self] {
        if (self)
            self->keyboard();
    };
    inputs.easy = easy;
    inputs.moreControls = m_moreControls;
    inputs.queueActive = queueActive();
    inputs.skin = kids;
    inputs.onToggleMore = [self] {
        if (self)
            self->toggleMore();
    };
    // Callbacks cannot be compared, so only the values are; callbacks kept from earlier do the
    // same work, as they lead to this same page. Without this test each poll would set up the
    // controls again.
    const RemoteControlsInputs &was = m_controls->inputs();
    if (!was.onKey || was.easy != inputs.easy || was.moreControls != inputs.moreControls
        || was.queueActive != inputs.queueActive || was.skin != inputs.skin)
        m_controls->setInputs(std::move(inputs));
    m_shortcuts->setState(easy, kids);

    const QString favourites = m_status.value(QStringLiteral("favouritesTitle")).toString();
    m_favTitle->setText(Luro::tr(favourites.isEmpty() ? QStringLiteral("Favourites") : favourites));
    const QJsonValue profileName = m_status.value(QStringLiteral("profileName"));
    m_favLine->setVisible(profileName.isString());
    if (profileName.isString()) {
        const QString line = profileName.toString() + QStringLiteral(" · ") + m_device.name;
        // Shortened from the full line each time, so a wider label regains the lost text. The
        // minimum of 40 covers a label that has no real width yet.
        m_favLine->setText(QFontMetrics(m_favLine->font()).elidedText(line, Qt::ElideRight, std::max(40, m_favLine->width())));
    }
    // Set on the block and inherited by its labels, so the text stays readable on the colours of a
    // Kids scene.
    QPalette text = m_block->palette();
    text.setColor(QPalette::WindowText, kids ? QColor::fromRgba(kids->sceneText) : N3::text());
    m_block->setPalette(text);
    RemoteExtras::refreshStrip(*this, m_strip);
    // Needed here as well as on resize, since switching the easy remote changes whether the
    // favourites have a place.
    placeBlock();
    update();
}

void RemoteScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The title shrinks to fit its one line.
    QFont font = m_title->font();
    // Starts again from 20 units at every resize, so the title grows back when there is room, then
    // loses one pixel at a time. A title 300 wide at 20 pixels in a space of 240 ends near 16;
    // below 10 it does not go.
    font.setBold(true);
    int px = qRound(Ui::u(20));
    font.setPixelSize(px);
    while (px > 10 && QFontMetrics(font).horizontalAdvance(m_title->text()) > m_title->width()) {
        font.setPixelSize(--px);
    }
    m_title->setFont(font);
    placeBlock();
}

// Divides the area from top to bottom into controls, shortcuts and, if there is room, favourites.
// If the block came to 250 pixels and the shortcuts to 52, an area 800 high would give the
// controls 0 to 550, the shortcuts 550 to 602 and the favourites 602 to 800.
void RemoteScreen::placeBlock()
{
    if (!m_area)
        return;
    const QRect area = m_area->rect();
    const int shortcutsHeight = qRound(Ui::u(52));
    if (showsFavourites()) {
        const int block = qRound(Ui::u(kBlockHeight));
        m_controls->setGeometry(0, 0, area.width(), area.height() - block);
        m_shortcuts->setGeometry(0, area.height() - block, area.width(), shortcutsHeight);
        m_block->setGeometry(0, area.height() - block + shortcutsHeight, area.width(), block - shortcutsHeight);
        m_block->show();
    } else {
        // Without the favourites the controls take all the height above the shortcuts.
        m_controls->setGeometry(0, 0, area.width(), area.height() - shortcutsHeight);
        m_shortcuts->setGeometry(0, area.height() - shortcutsHeight, area.width(), shortcutsHeight);
        m_block->hide();
    }
}

void RemoteScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const std::optional<KidsSkin> kids = look();
    // Outside Kids mode the page has one fixed glow, centred a little above the middle.
    if (!kids) {
        QRadialGradient glow(QPointF(width() / 2.0, height() * 0.38), std::max(width(), height()) * 0.75);
        glow.setColorAt(0, QColor(0xFF123A44));
        glow.setColorAt(0.55, QColor(0xFF0B1F2A));
        glow.setColorAt(1, QColor(0xFF060B12));
        p.fillRect(rect(), glow);
        return;
    }
    // Fills the page first, so it has a backdrop even when the picture is missing, and a base for
    // the faint picture when it is there.
    p.fillRect(rect(), QColor::fromRgba(kids->background));
    const QImage &scene = AssetPicture::of(kids->scene);
    if (scene.isNull())
        return;
    // Scales the picture until it covers the page and centres it, so the overhang is cut evenly. A
    // 1000 by 1000 picture on a 400 by 800 page becomes 800 by 800 and is drawn from x = -200, y =
    // 0.
    const QSizeF covered = QSizeF(scene.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    p.setOpacity(0.28);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered), scene);
}

RemoteKeyboardSheet *RemoteScreen::keyboardSheet() const
{
    return m_keyboard;
}
