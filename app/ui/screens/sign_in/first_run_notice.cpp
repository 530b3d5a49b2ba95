/*
 * Builds a window-filling page with one centred column: wordmark, heading, a panel of fixed points
 * and a single button. The constructor lays everything out once, and painting only fills the
 * background behind it. A press of the button starts a detached coroutine that works on its own
 * copy of the accept action.
 */
#include "ui/screens/sign_in/first_run_notice.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct Point
{
    const char *icon;
    const char *text;
};

// The texts are passed to Luro::tr as they stand and read with fromLatin1, one character per byte,
// so they have to stay plain ASCII; a typographic quote in UTF-8 would come out as several wrong
// characters.
constexpr Point kPoints[] = {
    {"playlist_play", "This app is a player. It does not include, sell or provide any channels, films or TV shows."},
    {"key", "To use it, connect your own media server on your home network, or a TV service you subscribe to and are "
            "entitled to use."},
    {"gavel", "You are responsible for the content you add and for making sure you have the right to watch it where you "
              "live."},
    {"lock", "Your logins stay on this device. Nothing you watch is sent to us."},
};

} // namespace

FirstRunNotice::FirstRunNotice(Accept onAccept, QWidget *parent)
    : QWidget(parent), m_onAccept(std::move(onAccept)),
      m_accept(new PageButton(Luro::tr(QStringLiteral("I understand, continue")), PageButton::Look::filled))
{
    setObjectName(QStringLiteral("first-run-notice"));
    TvFocusPolicy::markScope(this);
    auto *content = new PageBackdrop(false);
    auto *outer = new QHBoxLayout(content);
    const int margin = qRound(Ui::u(24));
    outer->setContentsMargins(margin, margin, margin, margin);
    auto *column = new QWidget(content);
    // The column alone has a stretch factor, so it takes the width first; once it reaches this
    // maximum, the stretches on both sides share the rest and keep it centred.
    column->setMaximumWidth(qRound(Ui::u(520)));
    outer->addStretch();
    outer->addWidget(column, 1);
    outer->addStretch();

    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(qRound(Ui::u(18)));
    lines->addStretch();
    lines->addWidget(new Wordmark(Ui::u(40), column), 0, Qt::AlignHCenter);
    QLabel *heading = SignInLook::text(Luro::tr(QStringLiteral("Before you start")), 30, column, false, 900);
    heading->setObjectName(QStringLiteral("notice-heading"));
    heading->setAlignment(Qt::AlignCenter);
    lines->addWidget(heading);

    auto *panel = new SurfacePanel(Ui::u(14), column);
    panel->setObjectName(QStringLiteral("notice-points"));
    auto *points = new QVBoxLayout(panel);
    const int inner = qRound(Ui::u(18));
    points->setContentsMargins(inner, inner, inner, inner);
    points->setSpacing(qRound(Ui::u(14)));
    for (const Point &point : kPoints) {
        auto *row = new QHBoxLayout;
        row->setSpacing(qRound(Ui::u(14)));
        // Top alignment keeps the icon beside the first line when the text wraps; the text's
        // stretch factor gives it the remaining width.
        row->addWidget(new GlyphLabel(Glyph{QString::fromLatin1(point.icon)}, N3::accent(), Ui::u(24), panel), 0,
                       Qt::AlignTop);
        row->addWidget(SignInLook::text(Luro::tr(QString::fromLatin1(point.text)), 15, panel), 1);
        points->addLayout(row);
    }
    lines->addWidget(panel);

    // The button was made in the initialiser list, before the column existed, so it gets its
    // parent only here.
    m_accept->setParent(column);
    m_accept->setObjectName(QStringLiteral("notice-accept"));
    lines->addWidget(m_accept);
    lines->addStretch();
    connect(m_accept, &QPushButton::clicked, this,
            [this] { detach(runAccept(m_onAccept), QStringLiteral("first-run notice")); });
    // Focus given to the notice itself goes on to the button.
    setFocusProxy(m_accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TvGroup(SignInLook::scrollArea(content, this), this));
}

// The zero timer sets the focus once control is back in the event loop, after the show has been
// handled. With the button as context object, the call is dropped if the button is destroyed
// first.
void FirstRunNotice::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The button has the first focus, so OK accepts at once.
    QTimer::singleShot(0, m_accept, [button = m_accept] { button->setFocus(Qt::OtherFocusReason); });
}

void FirstRunNotice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), N3::bg());
}

// Static and by value, so the coroutine frame owns the action and uses no member of the notice.
// The copy must last until the wait ends, because a coroutine lambda reads its captures from the
// function object. An empty action finishes at once.
QCoro::Task<void> FirstRunNotice::runAccept(Accept onAccept)
{
    // The action is kept here: the root view may replace the notice while it runs.
    if (onAccept) {
        auto run = onAccept();
        co_await std::move(run);
    }
}
