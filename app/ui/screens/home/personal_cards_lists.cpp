/*
 * Shows lists in a dialog and acts on the row the viewer picks. HomeListDialog::ask() opens the
 * dialog over the page and suspends until its answered signal brings a row index, or nullopt for
 * Close. openPersonalList() and openTeamMatches() build one row per entry in the same order, so
 * that index also selects the entry. Both wait through a dialog during which the page may go away,
 * so they check it again before acting. openRecordingsPage() pushes a page and needs no answer.
 */
#include "ui/screens/home/personal_cards_lists.h"

#include "i18n.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/navigation/page_host.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/pending_page.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <QCoro/QCoroSignal>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

int unitPx(double units)
{
    return int(std::round(Ui::u(units)));
}

// A row of the list: its lines painted one each, cut with an ellipsis at the row's width.
class ListRowButton final : public QPushButton
{
public:
    // The texts are never given to QPushButton, since paintEvent() draws them; the accessible name
    // is therefore set by hand. A row without detail is 44 units high, one with detail 58.
    ListRowButton(HomeListDialog::Row row, QWidget *parent) : QPushButton(parent), m_row(std::move(row))
    {
        setFocusPolicy(Qt::StrongFocus);
        setAutoDefault(true); // OK (Return or Enter) presses it, as outside a QDialog it would not
        setAccessibleName(m_row.line);
        setFixedHeight(unitPx(m_row.detail.isEmpty() ? 44 : 58));
        // Ignoring the width hint lets the list decide the row's width; a long title is then cut
        // instead of making the list wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    const HomeListDialog::Row &row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The focus alone lights the row, as the list is driven by keys or a remote; the lit row
        // gets a tinted fill and a thicker line.
        const bool lit = hasFocus();
        PanelDecoration{{{0, lit ? N3::withOpacity(N3::accent(), 0.22) : QColor(Qt::transparent)}},
                        {lit ? N3::accent() : N3::line(), lit ? 3.0 : 1.0},
                        Ui::u(12),
                        std::nullopt}
            .paint(p, QRectF(rect()).adjusted(1, 1, -1, -1));
        const double inset = Ui::u(14);
        const double width = this->width() - 2 * inset;
        const QFont lineFont = Layout::textFont(15, 700);
        const QFont detailFont = Layout::textFont(13);
        const QFontMetricsF lm(lineFont);
        const QFontMetricsF dm(detailFont);
        // Line and detail are centred together as one block. In a row 58 high, with a line of 20,
        // a detail of 17 and 2 between them, the block is 39, so the line starts at 9.5 and the
        // detail at 31.5.
        const double total = lm.height() + (m_row.detail.isEmpty() ? 0 : dm.height() + Ui::u(2));
        double y = (height() - total) / 2.0;
        p.setFont(lineFont);
        p.setPen(N3::text());
        p.drawText(QRectF(inset, y, width, lm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   lm.elidedText(m_row.line, Qt::ElideRight, width));
        if (m_row.detail.isEmpty())
            return;
        y += lm.height() + Ui::u(2);
        p.setFont(detailFont);
        p.setPen(N3::muted());
        p.drawText(QRectF(inset, y, width, dm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   dm.elidedText(m_row.detail, Qt::ElideRight, width));
    }

private:
    HomeListDialog::Row m_row;
};

} // namespace

// The rows, a scroll area of fixed size and the Close button are stacked in the overlay's panel.
// listSize is in units and sets the size of the scrolling part alone, so the title and Close come
// on top of it.
HomeListDialog::HomeListDialog(const QString &title, const QList<Row> &rows, QSizeF listSize, QWidget *parent)
    : OverlayBase(20, parent)
{
    QWidget *box = panel();
    centreInOverlay(this, box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(12);
    auto *titleLabel = new QLabel(Luro::tr(title), box);
    titleLabel->setObjectName(QStringLiteral("home-list-title"));
    titleLabel->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(unitPx(20)));
    column->addWidget(titleLabel);

    auto *list = new QWidget;
    auto *lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 4, 0, 4);
    lines->setSpacing(6);
    for (int i = 0; i < rows.size(); ++i) {
        auto *b = new ListRowButton(rows.at(i), list);
        b->setObjectName(QStringLiteral("home-list-row-%1").arg(i));
        // The row's index is captured by value and becomes the answer, so the rows must stay in
        // the caller's order.
        connect(b, &QPushButton::clicked, this, [this, i] { close(i); });
        lines->addWidget(b);
        m_rows << b;
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    lines->addStretch(1);
    QScrollArea *scroll = tvRowScroll(list, box);
    scroll->setObjectName(QStringLiteral("home-list-rows"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedSize(unitPx(listSize.width()), unitPx(listSize.height()));
    column->addWidget(scroll);

    m_close = new QPushButton(Luro::tr(QStringLiteral("Close")), box);
    m_close->setObjectName(QStringLiteral("home-list-close"));
    m_close->setFocusPolicy(Qt::StrongFocus);
    m_close->setAutoDefault(true);
    m_close->setStyleSheet(dialogButtonSheet(false));
    connect(m_close, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    column->addWidget(m_close, 0, Qt::AlignRight);
    // ask() passes this proxy to enter() as the widget to focus. An empty list has no row, so
    // Close takes that part.
    setFocusProxy(m_rows.isEmpty() ? m_close : m_rows.first());
}

// Every row and the Close button end here, so answered always comes through dismiss(); this signal
// is what resumes ask().
void HomeListDialog::close(std::optional<int> index)
{
    dismiss([&] { Q_EMIT answered(index); });
}

// The arguments are taken by value because the coroutine is suspended while the dialog is open. A
// null context gives nullopt, the same answer as Close, so callers need only one test.
QCoro::Task<std::optional<int>> HomeListDialog::ask(QWidget *context, QString name, QString title, QList<Row> rows,
                                                    QSizeF listSize)
{
    if (!context)
        co_return std::nullopt;
    Navigator *nav = Navigator::of(context);
    // Over a navigator the dialog covers its pages; without one it falls back to the context's
    // window.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<HomeListDialog> dialog = new HomeListDialog(title, rows, listSize, host);
    dialog->setObjectName(name);
    dialog->enter(context, dialog->focusProxy());
    // Awaiting a signal with one argument yields that argument, here the chosen index or nullopt.
    const auto answer = co_await qCoro(dialog.data(), &HomeListDialog::answered);
    co_return answer;
}

QCoro::Task<void> openPersonalList(QWidget *context, QList<MediaItem> items)
{
    // Held weakly because the widget can be deleted while the dialog is open; the raw pointer is
    // not used after the wait.
    QPointer<QWidget> self = context;
    // An empty list is answered with a short message instead of a dialog holding nothing but
    // Close. Without a page host it ends silently.
    if (items.isEmpty()) {
        if (PageHost *host = PageHost::of(context))
            host->showMessage(Luro::tr(QStringLiteral("Your list is empty")));
        co_return;
    }
    QList<HomeListDialog::Row> rows;
    for (const MediaItem &item : std::as_const(items))
        rows << HomeListDialog::Row{Luro::bidi(item.name()), {}};
    auto asking = HomeListDialog::ask(context, QStringLiteral("home-my-list"), QStringLiteral("My List"), rows,
                                      QSizeF(420, 360));
    const std::optional<int> chosen = co_await std::move(asking);
    // Nothing was chosen, the page has gone, or it is no longer in view: in each case opening a
    // title would come as a surprise.
    if (!chosen || !self || !self->isVisible())
        co_return;
    // The index fits because each item gave exactly one row and the task kept its own copy of the
    // list.
    Nav::openItem(self, items.at(*chosen), items);
}

// Has no message for an empty list; the My teams card leads here only when it has matches.
QCoro::Task<void> openTeamMatches(QWidget *context, QList<GuideHit> hits)
{
    QPointer<QWidget> self = context;
    // Read once, so all the rows are labelled against the same moment.
    const QDateTime now = AppScope::read(context).clock().now();
    QList<HomeListDialog::Row> rows;
    for (const GuideHit &hit : std::as_const(hits))
        rows << HomeListDialog::Row{Luro::bidi(hit.prog.title),
                                    Luro::bidi(hit.channel.name()) + QStringLiteral(" · ") + whenLabel(hit, now)};
    auto asking = HomeListDialog::ask(context, QStringLiteral("home-my-teams"), QStringLiteral("My teams"), rows,
                                      QSizeF(480, 360));
    const std::optional<int> chosen = co_await std::move(asking);
    if (!chosen || !self || !self->isVisible())
        co_return;
    // Waits for the action on the match as well, so the task lasts until that has finished.
    auto acting = actOnHit(self, hits.at(*chosen));
    co_await std::move(acting);
}

QCoro::Task<void> openRecordingsPage(QWidget *context)
{
    Navigator *nav = Navigator::of(context);
    // Checked before the page is created, so no page is made that nothing would show.
    if (!nav)
        co_return;
    auto *page = new PendingPage(QStringLiteral("recordings"), Luro::tr(QStringLiteral("Recordings")));
    auto pushing = nav->push(page, fadeRoute(QStringLiteral("RecordingsScreen")));
    co_await std::move(pushing);
}
