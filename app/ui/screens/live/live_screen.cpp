/*
 * Turns the live catalogue's load state, the saved settings and the pending request into the one
 * pane on show. The hub is refresh(): it picks one of four stacked panes and, for the body, asks
 * choose() for a key and a maker, so that showBody() builds a view only when the key has changed.
 * Requests, header buttons and the picker do not swap views themselves; they change the request
 * fields or a saved setting and then call refresh(). Setup that needs the AppScope, and moves of
 * the focus into a view, are put off to a later event-loop turn.
 */
#include "ui/screens/live/live_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "ui/screens/settings/settings_screen.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/live/live_views.h"
#include "ui/screens/live/shared/live_overlay.h"
#include "ui/screens/shell/live_request.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Cut from a load error by showFailed(), which measures it with qstrlen, so the text can change
// here alone.
const char *const kFailedPrefix = "Exception: ";

// The icon of the failed pane. Its size and colour are asked for on each call and not stored, so a
// later layout or repaint uses the scale and theme then in force.
class CloudOff final : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {qRound(Ui::u(56)), qRound(Ui::u(56))}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        IconGlyphs::paint(p, QRectF(rect()), Glyph{QStringLiteral("cloud_off"), GlyphStyle::rounded}, N3::muted());
    }
};

// Spells the flag out for the view keys: a change of home layout turns g3-false into g3-true,
// which makes showBody() build the guide again.
QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Members are initialised in the order the class declares them, so m_body must stay declared
// before m_bodyColumn, whose layout is built on it. The panes start without a parent and get one
// when they are added to m_stack.
LiveScreen::LiveScreen(ShellServices &services, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_services(services), m_onBack(std::move(onBack)), m_stack(new QStackedLayout(this)),
      m_notSignedIn(new QLabel), m_spinner(new Spinner), m_failed(new QWidget), m_failedText(new QLabel),
      m_retry(new QPushButton), m_changeLogin(new QPushButton), m_body(new QWidget),
      m_bodyColumn(new QVBoxLayout(m_body))
{
    setObjectName(QStringLiteral("live-screen"));
    // A page bounds the arrow keys' search: with the focus on the page itself, as the shell's
    // page switch leaves it, the first arrow key finds a control inside.
    TvFocusPolicy::markScope(this);
    m_notSignedIn->setObjectName(QStringLiteral("live-not-signed-in"));
    m_notSignedIn->setAlignment(Qt::AlignCenter);
    m_spinner->setObjectName(QStringLiteral("live-loading"));

    m_failed->setObjectName(QStringLiteral("live-failed"));
    auto *failedColumn = new QVBoxLayout(m_failed);
    failedColumn->addStretch();
    auto *icon = new CloudOff;
    failedColumn->addWidget(icon, 0, Qt::AlignHCenter);
    m_failedText->setObjectName(QStringLiteral("live-failed-text"));
    m_failedText->setAlignment(Qt::AlignCenter);
    m_failedText->setWordWrap(true);
    failedColumn->addWidget(m_failedText);
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->addStretch();
    m_retry->setObjectName(QStringLiteral("live-retry"));
    m_changeLogin->setObjectName(QStringLiteral("live-change-login"));
    for (QPushButton *b : {m_retry, m_changeLogin}) {
        b->setFocusPolicy(Qt::StrongFocus);
        buttonRow->addWidget(b);
    }
    buttonRow->addStretch();
    failedColumn->addWidget(new TvGroup(buttons));
    failedColumn->addStretch();
    // A failed catalogue is not idle, so askLoad() would not start it again; this button is the
    // way back from a failure. The extra argument sets this call apart from the ordinary loads.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (AppState *st = state())
            detach(st->catalogues().ensureLoaded(MediaKind::live, true), QStringLiteral("Loading the channels again"));
    });
    connect(m_changeLogin, &QPushButton::clicked, this, [this] {
        if (AppState *st = state())
            detach(st->accounts().logout(), QStringLiteral("Changing the Live TV login"));
    });

    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(0);
    for (QWidget *w : {static_cast<QWidget *>(m_notSignedIn), m_spinner, m_failed, m_body})
        m_stack->addWidget(w);

    connect(&liveRequest(), &LiveRequestNotifier::changed, this, &LiveScreen::onRequest);
    // After the first frame: a request that waited for the page, then the catalogue.
    QTimer::singleShot(0, this, [this] {
        // Must come before onRequest(), which leaves a request where it is until this is set.
        m_started = true;
        onRequest();
        if (AppState *st = state())
            detach(st->catalogues().ensureLoaded(MediaKind::live), QStringLiteral("Loading the channels"));
        // Needed when no request was waiting. When onRequest() has just built a view, the key is
        // unchanged and this second pass keeps it.
        refresh();
    });
}

LiveScreen::~LiveScreen() = default;

// Looks the AppState up on first use, since the page may not be under its AppScope while it is
// being constructed. The QPointer empties if the state is destroyed, and the next call then
// searches again; callers must be ready for null.
AppState *LiveScreen::state()
{
    if (!m_state) {
        m_state = AppScope::tryOf(this);
        if (!m_state)
            return nullptr;
    }
    return m_state.data();
}

void LiveScreen::onRequest()
{
    if (!m_started)
        return;
    const LiveRequestPtr request = liveRequest().value();
    if (!request)
        return;
    // Taken off the notifier before it is acted on, so one request is handled once; the local
    // pointer keeps its fields readable below.
    liveRequest().clear();
    LiveListView::setGroupOpen(false);
    // "saved" leaves m_view empty, which makes choose() fall back to the stored view. Any other
    // name overrides the stored one until the guide is opened or a view is picked.
    m_view = request->view == QLatin1String("saved") ? std::nullopt : std::optional<QString>(request->view);
    m_guide = request->view == QLatin1String("guide");
    m_group = request->group;
    // Gives the next key a new number, so asking twice for the same view still rebuilds it:
    // l3-columns-true is followed by l4-columns-true.
    ++m_epoch;
    refresh();
}

// Starts a load from outside refresh(), on the next turn. m_loadAsked folds repeated refreshes
// into one queued call, and the state is tested again when it runs, because another caller may
// have started the load by then.
void LiveScreen::askLoad()
{
    if (m_loadAsked)
        return;
    m_loadAsked = true;
    QPointer<LiveScreen> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_loadAsked = false;
        if (AppState *st = self->state(); st && st->catalogues().stateOf(MediaKind::live) == LoadState::idle)
            detach(st->catalogues().ensureLoaded(MediaKind::live), QStringLiteral("Loading the channels"));
    });
}

void LiveScreen::refresh()
{
    AppState *st = state();
    if (!st)
        return;
    // Tested before the load state: without a live source there is nothing to load, so neither the
    // spinner nor askLoad() applies.
    if (!st->sources().live()) {
        m_notSignedIn->setText(Luro::tr(QStringLiteral("Not signed in")));
        m_notSignedIn->setStyleSheet(
            QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(16))));
        m_stack->setCurrentWidget(m_notSignedIn);
        return;
    }
    const LoadState load = st->catalogues().stateOf(MediaKind::live);
    if (load == LoadState::idle)
        askLoad();
    const BrowsePreferences &browse = st->settings().browse();
    // The cascade setting outranks the basic layout, so while it is on the page has no header and
    // each key that carries the flag ends in false.
    const bool basic = browse.dashboardLayout() == QLatin1String("basic") && !browse.liveCascade();
    switch (load) {
    case LoadState::loaded: showBody(basic); break;
    case LoadState::failed: showFailed(); break;
    // Only the pane changes here. A channel view built earlier stays alive behind the spinner and
    // is shown again after the load if its key still matches.
    case LoadState::idle:
    case LoadState::loading: m_stack->setCurrentWidget(m_spinner); break;
    }
}

void LiveScreen::showFailed()
{
    AppState *st = state();
    QString message = st->catalogues().errorOf(MediaKind::live).value_or(QString());
    // "Exception: timed out" is shown as "timed out". A message that is nothing but the prefix
    // ends up empty and gets the general text below.
    const int prefix = message.indexOf(QLatin1String(kFailedPrefix));
    if (prefix >= 0)
        message.remove(prefix, int(qstrlen(kFailedPrefix)));
    if (message.isEmpty())
        message = Luro::tr(QStringLiteral("Failed to load"));
    m_failedText->setText(message);
    m_failedText->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::text().name()).arg(qRound(Ui::u(16))));
    m_retry->setText(Luro::tr(QStringLiteral("Try again")));
    m_retry->setStyleSheet(liveButtonSheet(true));
    m_changeLogin->setText(Luro::tr(QStringLiteral("Change Live TV login")));
    m_changeLogin->setStyleSheet(liveButtonSheet(false));
    m_changeLogin->setVisible(!st->accounts().showingExamples());
    // Focus goes to the retry button only when the pane first appears; otherwise a refresh would
    // pull it away from a user who has moved on to the login button.
    const bool wasShown = m_stack->currentWidget() == m_failed;
    m_stack->setCurrentWidget(m_failed);
    if (!wasShown)
        m_retry->setFocus(Qt::OtherFocusReason);
}

// Picks the view in order of precedence: cascade, guide, Columns, then a simple look. Nothing is
// built here, so it can run on every refresh; the maker holds copies of what it needs and is
// dropped if the key is unchanged.
LiveScreen::Choice LiveScreen::choose(bool basic)
{
    const BrowsePreferences &browse = state()->settings().browse();
    const bool cascade = browse.liveCascade();
    QString v = m_view.value_or(browse.liveView());
    // The group is left out of the keys because it changes only in onRequest(), which raises the
    // epoch as well.
    const QString epoch = QString::number(m_epoch);
    QPointer<LiveScreen> self = this;
    LiveViewActions actions;
    actions.openGuide = [self] { if (self) self->openGuide(); };
    actions.pickView = [self] { if (self) self->pickView(); };
    actions.back = m_onBack;
    ShellServices *services = &m_services;
    const std::optional<QString> group = m_group;

    // m_guide is what lets the guide show over the cascade without switching that setting off.
    // This key needs no layout flag, as basic is always false here.
    if (cascade && !m_guide)
        return {QStringLiteral("cascade") + epoch,
                [=](QWidget *parent) { return LiveViews::cascade(parent, *services, group, actions); }};
    if (m_guide || v == QLatin1String("guide"))
        return {QStringLiteral("g") + epoch + QLatin1Char('-') + flag(basic),
                [=](QWidget *parent) { return LiveViews::guide(parent, *services, actions.pickView, basic); }};
    // When the page is too narrow for Columns, the name falls through to the simple looks below,
    // and the setting itself stays as saved.
    if (basic && v == QLatin1String("columns") && !liveColumnsTooNarrow())
        return {QStringLiteral("l") + epoch + QLatin1Char('-') + v + QLatin1Char('-') + flag(basic),
                [=](QWidget *parent) { return LiveViews::columns(parent, *services, group, true); }};
    // A request for "list" stands for the saved view here, so with "cards" saved it is "cards"
    // that goes to LiveSimpleLook.
    if (v == QLatin1String("list"))
        v = browse.liveView();
    const QString look = LiveSimpleLook::of(v);
    return {QStringLiteral("s") + epoch + QLatin1Char('-') + look + QLatin1Char('-') + flag(basic),
            [=](QWidget *parent) { return LiveViews::simple(parent, *services, look, actions, group, basic); }};
}

// Brings the header and the channel view in line with the choice. The header lives outside the
// view and survives a change of view; it goes only when the basic layout does.
void LiveScreen::showBody(bool basic)
{
    m_stack->setCurrentWidget(m_body);
    if (basic && !m_header) {
        m_header = makeHeader();
        m_bodyColumn->insertWidget(0, m_header);
    } else if (!basic && m_header) {
        delete m_header;
        m_header = nullptr;
    }
    const Choice choice = choose(basic);
    // An unchanged key keeps the widget, and with it its scroll position and focus. The second
    // test covers a view that was destroyed elsewhere, which leaves the QPointer null but the key
    // set.
    if (choice.key == m_viewKey && m_channelView)
        return;
    if (m_channelView)
        delete m_channelView.data();
    m_viewKey = choice.key;
    m_channelView = choice.make(m_body);
    m_bodyColumn->addWidget(m_channelView, 1);
    m_channelView->show();
    // A new view (a request, a pick) takes the focus, the old one's going with it.
    focusViewLater(false);
}

void LiveScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back to the page must not take the focus from a header button that already has it,
    // hence the wider test.
    focusViewLater(true);
}

void LiveScreen::focusViewLater(bool anywhereOnPage)
{
    // After the views' own first focus, which they give on the turn they are shown.
    QPointer<LiveScreen> self = this;
    QTimer::singleShot(0, this, [self, anywhereOnPage] {
        if (!self || !self->m_channelView || !self->isVisible() || !self->m_channelView->isVisible())
            return;
        // Another page may have been pushed on top before this turn came; its focus is left alone.
        if (const Navigator *nav = Navigator::of(self); nav && !nav->isTop(self))
            return;
        QWidget *view = self->m_channelView;
        QWidget *focus = QApplication::focusWidget();
        // isAncestorOf() is false for the widget itself, so focus resting on the bare page or the
        // bare view does not count as settled and is moved on.
        if (focus && (anywhereOnPage ? focus != self && self->isAncestorOf(focus) : view->isAncestorOf(focus)))
            return;
        // Qt remembers the last focused descendant even while the view is inactive. It may since
        // have been hidden or disabled, so it is checked before use.
        QWidget *last = view->focusWidget();
        if (last && last != view && TvFocusPolicy::canTakeFocus(last))
            last->setFocus(Qt::OtherFocusReason);
        else
            view->setFocus(Qt::OtherFocusReason);
    });
}

QWidget *LiveScreen::makeHeader()
{
    auto *header = new QWidget(m_body);
    header->setObjectName(QStringLiteral("live-basic-header"));
    auto *row = new QHBoxLayout(header);
    const int gutter = qRound(Ui::u(24));
    row->setContentsMargins(gutter, qRound(Ui::u(12)) + qRound(Ui::tvSafe().top()), gutter, qRound(Ui::u(4)));
    row->setSpacing(qRound(Ui::u(10)));
    // Decided once, when the header is built. The limit grows with the scale: 600 pixels at scale
    // 1, 900 at 1.5.
    const bool narrow = Ui::screen().width() < 600 * Ui::scale();

    QPointer<LiveScreen> self = this;
    auto *back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    back->setObjectName(QStringLiteral("live-header-back"));
    connect(back, &QPushButton::clicked, this, [self] {
        if (self && self->m_onBack)
            self->m_onBack();
    });
    row->addWidget(back);

    auto *title = new QLabel(Luro::tr(QStringLiteral("Live TV")));
    title->setObjectName(QStringLiteral("live-header-title"));
    title->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:900;").arg(N3::text().name()).arg(qRound(Ui::u(28))));
    title->setMinimumWidth(0);
    // Ignoring the title's own width lets it shrink before the buttons do, while the stretch gives
    // it all the spare room.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);

    QPushButton *guide = nullptr;
    if (narrow) {
        guide = makeIconButton(QStringLiteral("grid_view"), QStringLiteral("TV Guide"), N3::accent());
    } else {
        guide = new QPushButton(Luro::tr(QStringLiteral("TV Guide")));
        guide->setStyleSheet(liveButtonSheet(false));
        guide->setFocusPolicy(Qt::StrongFocus);
    }
    guide->setObjectName(QStringLiteral("live-header-guide"));
    connect(guide, &QPushButton::clicked, this, [self] {
        if (self)
            self->openGuide();
    });
    row->addWidget(guide);

    row->addWidget(new ViewButton([self] {
        if (self)
            self->pickView();
    }, narrow));

    auto *settings = makeIconButton(QStringLiteral("settings"), QStringLiteral("Settings"), N3::text());
    settings->setObjectName(QStringLiteral("live-header-settings"));
    connect(settings, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        detach(pushSettingsPage(self), QStringLiteral("Settings"));
    });
    row->addWidget(settings);
    return new TvGroup(header, m_body);
}

void LiveScreen::openGuide()
{
    detach(openGuideSteps(), QStringLiteral("Opening the guide"));
}

QCoro::Task<void> LiveScreen::openGuideSteps()
{
    QPointer<LiveScreen> self = this;
    AppState *st = state();
    if (!st)
        co_return;
    // With the cascade on, the guide is a passing state of this page: nothing is saved, and
    // picking a view or a new request ends it.
    if (st->settings().browse().liveCascade()) {
        LiveListView::setGroupOpen(false);
        m_view.reset();
        m_guide = true;
        refresh();
        co_return;
    }
    auto saving = st->settings().browse().setLiveView(QStringLiteral("guide"));
    co_await std::move(saving);
    LiveListView::setGroupOpen(false);
    if (!self)
        co_return;
    // A view left over from a request would win over the "guide" just saved. The page may have
    // gone during the save, so it is reached through self from here on.
    self->m_view.reset();
    self->refresh();
}

void LiveScreen::pickView()
{
    detach(pickViewSteps(), QStringLiteral("Choosing the channel view"));
}

QCoro::Task<void> LiveScreen::pickViewSteps()
{
    QPointer<LiveScreen> self = this;
    auto asking = pickLiveView(this);
    const std::optional<QString> chosen = co_await std::move(asking);
    // Closing the picker without a choice leaves the view as it was.
    if (!chosen || !self)
        co_return;
    LiveListView::setGroupOpen(false);
    self->m_view.reset();
    // Without this, picking the cascade from a guide opened over it would show the guide again.
    // The epoch stays, so picking the view already shown keeps it, and m_group still goes to the
    // new one.
    self->m_guide = false;
    self->refresh();
}
