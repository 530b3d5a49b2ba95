/*
 * Runs a connection check as a coroutine and draws its progress and outcome from two fields,
 * m_checking and m_results. The constructor lays out the fixed widgets once; rebuild() then brings
 * the summary, spinner, cards and button into line with those fields. The first paint of the
 * content queues check(), which clears the old results, rebuilds, awaits runCheck() and rebuilds
 * again with what came back. A check that throws becomes a single problem result, so the page has
 * one way of showing success and failure.
 */
#include "ui/screens/settings/connection_health_screen.h"

#include "i18n.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/friendly_error.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double kContentWidth = 820;

// The problem state leaves the switch and shares the final return, so a value outside the three
// states also gets the error icon. With no default label, the compiler can still warn when a new
// state is added without a case.
Glyph glyphOf(ConnectionCheckState state)
{
    switch (state) {
    case ConnectionCheckState::good:
        return Glyph{QStringLiteral("check_circle")};
    case ConnectionCheckState::note:
        return Glyph{QStringLiteral("info")};
    case ConnectionCheckState::problem:
        break;
    }
    return Glyph{QStringLiteral("error")};
}

} // namespace

ConnectionResultCard::ConnectionResultCard(const ConnectionCheckResult &result, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("connection-result"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the card would have no surface or rounded corners.
    setAttribute(Qt::WA_StyledBackground);
    // The class name as selector keeps the background and radius off the labels inside the card.
    setStyleSheet(QStringLiteral("ConnectionResultCard{background:%1;border-radius:14px;}").arg(N3::surface().name()));
    auto *row = new QHBoxLayout(this);
    const int pad = qRound(Ui::u(16));
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(qRound(Ui::u(14)));
    const QString title = Luro::tr(result.title);
    auto *icon = new GlyphLabel(glyphOf(result.state), colourOf(result.state), Ui::u(28), this);
    icon->setAccessibleName(title);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(qRound(Ui::u(4)));
    texts->addWidget(SignInLook::text(title, 16, this, false, 700));
    texts->addWidget(SignInLook::text(Luro::tr(result.message), 15, this, true));
    if (result.advice)
        texts->addWidget(SignInLook::text(Luro::tr(*result.advice), 15, this, false, 700));
    row->addLayout(texts, 1);
}

// A good result uses the theme's accent; the other two states switch to a second pair of opaque
// ARGB colours while N3::colourSafe() is on.
QColor ConnectionResultCard::colourOf(ConnectionCheckState state)
{
    switch (state) {
    case ConnectionCheckState::good:
        return N3::accent();
    case ConnectionCheckState::note:
        return QColor::fromRgba(N3::colourSafe() ? 0xFF56B4E9 : 0xFFF5B83D);
    case ConnectionCheckState::problem:
        break;
    }
    return QColor::fromRgba(N3::colourSafe() ? 0xFFFF9F43 : 0xFFF87171);
}

// m_checking starts true, so the page opens with the spinner showing and "Check again" disabled
// although no check has begun yet. That keeps the button from starting a check ahead of the one
// queued by the first paint.
ConnectionHealthScreen::ConnectionHealthScreen(ConnectionChecker checker, std::optional<ProviderConfig> config,
                                               QWidget *parent)
    : QWidget(parent), m_checker(checker), m_config(std::move(config))
{
    setObjectName(QStringLiteral("connection-health"));
    TvFocusPolicy::markScope(this);
    auto *content = new PageBackdrop(false);
    m_content = content;
    // The filter sits on the content widget because that is the widget whose first paint
    // eventFilter() waits for.
    content->installEventFilter(this);
    QVBoxLayout *column = SignInLook::centredColumn(content, kContentWidth, 24, 16);

    auto *header = new QHBoxLayout;
    QPushButton *back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    back->setObjectName(QStringLiteral("health-back"));
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    m_back = back;
    header->addWidget(back);
    header->addWidget(SignInLook::text(Luro::tr(QStringLiteral("Something's wrong?")), 26, content, false, 700), 1);
    column->addLayout(header);

    m_summary = SignInLook::text(QString(), 16, content, true);
    m_summary->setObjectName(QStringLiteral("health-summary"));
    column->addWidget(m_summary);
    m_progress = new Spinner(40, content);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_cards = new QWidget(content);
    m_cardColumn = new QVBoxLayout(m_cards);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(qRound(Ui::u(12)));
    column->addWidget(m_cards);

    m_again = new PageButton(Luro::tr(QStringLiteral("Check again")), PageButton::Look::filled, content,
                             Glyph{QStringLiteral("refresh")});
    m_again->setObjectName(QStringLiteral("health-again"));
    connect(m_again, &QPushButton::clicked, this, [this] { check(); });
    column->addWidget(m_again, 0, Qt::AlignLeft);
    QLabel *note = SignInLook::text(Luro::tr(QStringLiteral("This check contacts your media source but never shows or "
                                                            "sends your details to Luro. It does not change your saved "
                                                            "accounts or profiles.")),
                                    13, content, true);
    column->addWidget(note);
    column->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = SignInLook::scrollArea(content, this);
    scroll->setFocusPolicy(Qt::NoFocus); // never a stop of the arrow keys, nor where a dialog leaves the focus
    page->addWidget(new TvGroup(scroll, this));
    // This must stay last: rebuild() uses the summary, spinner, card column and both buttons,
    // which have no value until the lines above have set them.
    rebuild();
}

// Problems outrank notes: two problems and one note give "Luro found 2 things to check." and the
// note goes unmentioned. An empty list counts as everything working, so rebuild() asks m_checking
// first and does not call this during a check.
QString ConnectionHealthScreen::summaryOf(const QList<ConnectionCheckResult> &results)
{
    const auto count = [&results](ConnectionCheckState state) {
        return std::count_if(results.cbegin(), results.cend(),
                             [state](const ConnectionCheckResult &r) { return r.state == state; });
    };
    const qint64 problems = count(ConnectionCheckState::problem);
    const qint64 notes = count(ConnectionCheckState::note);
    if (problems == 1)
        return Luro::tr(QStringLiteral("Luro found one thing to check."));
    if (problems > 1)
        return Luro::tr(QStringLiteral("Luro found {0} things to check."), {QString::number(problems)});
    if (notes == 0)
        return Luro::tr(QStringLiteral("Everything Luro checked is working."));
    if (notes == 1)
        return Luro::tr(QStringLiteral("Your connection works. There is one note below."));
    return Luro::tr(QStringLiteral("Your connection works. There are {0} notes below."), {QString::number(notes)});
}

// With no context, or a context outside a navigator, the task completes at once and no page is
// created.
QCoro::Task<void> ConnectionHealthScreen::open(QWidget *context, ConnectionChecker checker,
                                               std::optional<ProviderConfig> config)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    auto pushing = nav->push(new ConnectionHealthScreen(checker, std::move(config)),
                             fadeRoute(QStringLiteral("ConnectionHealthScreen")));
    co_await std::move(pushing);
}

bool ConnectionHealthScreen::eventFilter(QObject *watched, QEvent *event)
{
    // m_started lets one paint through, since later repaints would otherwise start further checks.
    // The zero timer puts check() off until the paint event has returned, because check() changes
    // and deletes widgets; bound to this page, it is dropped if the page is destroyed first. The
    // paint itself still goes on to the base class.
    if (watched == m_content && event->type() == QEvent::Paint && !m_started) {
        m_started = true;
        QTimer::singleShot(0, this, [this] { check(); });
    }
    return QWidget::eventFilter(watched, event);
}

void ConnectionHealthScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus starts on Back because "Check again" is disabled at the first show.
    focusWhenShown(this, m_back);
}

void ConnectionHealthScreen::keyPressEvent(QKeyEvent *event)
{
    if (!TvKeys::isBack(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepting the key stops Qt from passing it on to the parent widgets, which could act on the
    // same press again.
    event->accept();
    leave();
}

void ConnectionHealthScreen::leave()
{
    Navigator::popIfTop(this);
}

// Nothing awaits this task: the timer and the button start it and let it run. Runs do not overlap,
// because the rebuild() before the wait disables the button until the results are in.
QCoro::Task<void> ConnectionHealthScreen::check()
{
    QPointer<ConnectionHealthScreen> self(this);
    m_checking = true;
    m_results.clear();
    rebuild();
    QList<ConnectionCheckResult> found;
    try {
        auto run = runCheck(AppScope::read(this));
        // The page may be destroyed during this wait. The results therefore go into a local, and
        // no member is touched until the pointer has been tested below.
        found = co_await std::move(run);
    } catch (...) {
        // A description of a kind this version cannot open never reaches the checker.
        found = {ConnectionCheckResult{QStringLiteral("Media source"), friendlyError(std::current_exception()),
                                       std::nullopt, ConnectionCheckState::problem}};
    }
    if (!self)
        co_return;
    m_results = std::move(found);
    m_checking = false;
    rebuild();
}

// This is a plain function that hands back the task of the sources object, so an exception thrown
// while the task is being made reaches the try block in check() just as one thrown while awaiting
// it does.
QCoro::Task<QList<ConnectionCheckResult>> ConnectionHealthScreen::runCheck(AppState &state) const
{
    if (m_config)
        return state.sources().checkSource(*m_config, m_checker.limits());
    return state.sources().checkActive(m_checker.limits());
}

void ConnectionHealthScreen::rebuild()
{
    m_summary->setText(m_checking ? Luro::tr(QStringLiteral("Checking the route from Luro to your media source…"))
                                  : summaryOf(m_results));
    m_progress->setVisible(m_checking);
    // takeAt() only detaches the layout item, so the card and its item are deleted separately.
    // Without this, the cards of the last check would stay above the new ones.
    while (QLayoutItem *item = m_cardColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ConnectionCheckResult &result : std::as_const(m_results))
        m_cardColumn->addWidget(new ConnectionResultCard(result, m_cards));
    m_cards->setVisible(!m_checking);
    // Focus has to move before the button is disabled; Qt would otherwise take it from the
    // disabled button and pass it to whichever widget comes next.
    if (m_checking && m_again->hasFocus())
        m_back->setFocus(Qt::OtherFocusReason);
    m_again->setEnabled(!m_checking);
}
