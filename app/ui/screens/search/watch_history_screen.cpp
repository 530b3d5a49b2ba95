/*
 * Lists what the profile has watched, one painted row for each entry with a hide button at its
 * right. refresh() takes the entries from Viewers, gives the list its full height from their count
 * and has grow() build the first rows. Scrolling and focus changes then go through growIfNear(),
 * which builds more. m_rows holds the rows of the first entries of m_entries without gaps, so an
 * index means the same entry in both and also gives the row's place. A hide button only tells
 * Viewers; the list changes when libraryChanged brings refresh() round again.
 */
#include "ui/screens/search/watch_history_screen.h"

#include "i18n.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/row_text.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One entry: its icon, title and the line under it; the hide button is its only child that
// takes the focus.
class HistoryRow final : public QWidget
{
public:
    // The "live:" prefix of the key picks the icon. The second line joins the subtitle and the
    // viewing time, as in "News · 5/3/2024  09:07", and is the time alone when the subtitle is
    // missing or empty.
    HistoryRow(const WatchHistoryEntry &entry, QWidget *parent)
        : QWidget(parent), m_live(entry.key.startsWith(QLatin1String("live:"))), m_title(entry.title),
          m_line(entry.subtitle && !entry.subtitle->isEmpty()
                     ? *entry.subtitle + QStringLiteral(" \u00b7 ") + historyTime(entry.updatedMs)
                     : historyTime(entry.updatedMs))
    {
        setFocusPolicy(Qt::NoFocus);
        // The texts are painted and not held in labels, so a screen reader gets them from here.
        setAccessibleName(m_title);
        setAccessibleDescription(m_line);
        setProperty("glyph", glyph());
    }

    QString glyph() const { return m_live ? QStringLiteral("live_tv") : QStringLiteral("play_circle"); }
    const QString &line() const { return m_line; }

protected:
    // The icon takes 26 units, the text starts at 42 and 64 units stay free at the right for the
    // hide button: a row 400 units wide leaves 294 for the text.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = Ui::u(26);
        IconGlyphs::paint(p, QRectF(0, (height() - side) / 2, side, side), Glyph{glyph()}, N3::accent());
        const qreal x = side + Ui::u(16);
        const qreal w = width() - x - Ui::u(64);
        RowText::paint(p, x, w, height(), m_title, m_line);
    }

private:
    const bool m_live;
    const QString m_title;
    const QString m_line;
};

} // namespace

// Hour, minute and year are padded with zeros, day and month are not.
QString historyTime(qint64 updatedMs)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(updatedMs).toLocalTime();
    const QDate day = at.date();
    return QStringLiteral("%1/%2/%3  %4:%5")
        .arg(day.day())
        .arg(day.month())
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(at.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(at.time().minute(), 2, 10, QLatin1Char('0'));
}

WatchHistoryScreen::WatchHistoryScreen(QWidget *parent)
    : QWidget(parent), m_scroll(new QScrollArea), m_list(new QWidget), m_empty(new QLabel)
{
    setObjectName(QStringLiteral("watch-history"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("WatchHistoryScreen{background:%1;}").arg(N3::bg().name()));
    TvFocusPolicy::markScope(this);
    // Set before any row is made: a row's top is its index times the sum of these two, and
    // refresh() and growIfNear() divide by that sum.
    m_rowHeight = qRound(Ui::u(64));
    m_rowGap = qRound(Ui::u(4));

    auto *column = new QVBoxLayout(this);
    const QMarginsF safe = Ui::tvSafe();
    column->setContentsMargins(qRound(safe.left()), qRound(safe.top()), qRound(safe.right()), qRound(safe.bottom()));
    column->setSpacing(0);

    auto *bar = new QWidget;
    m_bar = bar;
    // Lets eventFilter() see the Down key that the back arrow passes up.
    bar->installEventFilter(this);
    bar->setObjectName(QStringLiteral("watch-history-bar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(qRound(Ui::u(8)), qRound(Ui::u(8)), qRound(Ui::u(16)), qRound(Ui::u(8)));
    barRow->setSpacing(qRound(Ui::u(8)));
    m_back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    m_back->setObjectName(QStringLiteral("watch-history-back"));
    connect(m_back, &QPushButton::clicked, this, [this] { leave(); });
    barRow->addWidget(m_back);
    auto *title = new QLabel(Luro::tr(QStringLiteral("Watch history")));
    title->setObjectName(QStringLiteral("watch-history-title"));
    title->setFont(Layout::textFont(22, 700));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(N3::text().name()));
    barRow->addWidget(title, 1);
    column->addWidget(new TvGroup(bar));

    m_empty->setObjectName(QStringLiteral("watch-history-empty"));
    m_empty->setText(Luro::tr(QStringLiteral("Nothing watched on this profile yet.")));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Layout::textFont(16, 500));
    m_empty->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
    // This label and the scroll area's group have the same stretch, but refresh() shows only one
    // of them at a time, so the one shown fills the page under the bar.
    column->addWidget(m_empty, 1);

    m_scroll->setObjectName(QStringLiteral("watch-history-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list's width follows the viewport, while its height stays what refresh() fixes.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->installEventFilter(new TvFocusPolicy(m_scroll));
    m_list->setObjectName(QStringLiteral("watch-history-list"));
    m_scroll->setWidget(m_list);
    // Must come after setWidget(), which turns the background filling of its widget on.
    m_list->setAutoFillBackground(false);
    m_list->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { growIfNear(); });
    column->addWidget(new TvGroup(m_scroll), 1);

    // The signal is for the whole application, so a focus outside the list is passed over.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_list->isAncestorOf(now))
            growIfNear();
    });
    // After the first frame, when the page lies under the state's scope.
    QTimer::singleShot(0, this, [this] {
        if (AppState *st = AppScope::tryOf(this)) {
            connect(&st->viewers(), &Viewers::libraryChanged, this, &WatchHistoryScreen::refresh);
            refresh();
        }
    });
}

// Defined here because the header only declares WatchHistoryEntry, and destroying m_entries needs
// the whole type.
WatchHistoryScreen::~WatchHistoryScreen() = default;

QWidget *WatchHistoryScreen::backButton() const
{
    return m_back;
}

void WatchHistoryScreen::refresh()
{
    AppState *st = AppScope::tryOf(this);
    if (!st)
        return;
    // The focused row's place is kept: the focus goes to the row now there.
    int focusedRow = -1;
    // The focus is on a hide button, whose parent is its row.
    if (QWidget *focus = QApplication::focusWidget(); focus && m_list->isAncestorOf(focus))
        focusedRow = m_rows.indexOf(focus->parentWidget());
    // The button with the focus is about to be deleted; the list holds the focus meanwhile, so
    // that Qt does not pass it to some other widget.
    if (focusedRow >= 0)
        m_list->setFocus(Qt::OtherFocusReason);
    qDeleteAll(m_rows);
    m_rows.clear();
    m_entries = st->viewers().watchHistory();
    const bool empty = m_entries.isEmpty();
    m_empty->setVisible(empty);
    m_scroll->parentWidget()->setVisible(!empty);
    // Counts the rows not built yet too, so the scroll range is right from the start: 100 entries
    // with rows of 64 and gaps of 4 give 100 * 68 + 16 = 6816.
    m_list->setFixedHeight(int(m_entries.size()) * (m_rowHeight + m_rowGap) + qRound(Ui::u(16)));
    // Builds two views of rows, taking a view as at least 480 high in case it has not been laid
    // out yet, and in any case as far as the row that had the focus. A view of 700 gives 1400 / 68
    // + 1 = 21 rows, but a focus on row 30 asks for 31.
    grow(std::max(focusedRow + 1, 2 * std::max(m_scroll->viewport()->height(), 480) / (m_rowHeight + m_rowGap) + 1));
    if (focusedRow >= 0) {
        // After the last of five entries is hidden, min(4, 3) puts the focus on the new last row.
        // With no rows left this is -1 and the back arrow takes it.
        const int row = std::min(focusedRow, int(m_rows.size()) - 1);
        if (row >= 0)
            m_rows[row]->findChild<QPushButton *>()->setFocus(Qt::OtherFocusReason);
        else
            m_back->setFocus(Qt::OtherFocusReason);
    }
}

// Makes the rows from the first one missing up to upTo, which is cut to the number of entries.
// Asking for fewer than are built does nothing.
void WatchHistoryScreen::grow(int upTo)
{
    const int end = std::min(upTo, int(m_entries.size()));
    const int across = qRound(Ui::u(16));
    for (int i = int(m_rows.size()); i < end; ++i) {
        QWidget *row = makeRow(i);
        row->setGeometry(across, i * (m_rowHeight + m_rowGap), m_list->width() - 2 * across, m_rowHeight);
        // A child added to a parent already on screen stays hidden until it is shown.
        row->show();
        m_rows << row;
    }
}

void WatchHistoryScreen::growIfNear()
{
    if (m_rows.size() >= m_entries.size())
        return;
    const int view = m_scroll->viewport()->height();
    // One view beyond the bottom edge: scrolled to 1000 with a view of 700 the reach is 2400,
    // which asks for 2400 / 68 + 1 = 36 rows.
    int reach = m_scroll->verticalScrollBar()->value() + 2 * view;
    // The focus can be further down than the view, so rows are also wanted one view below the
    // focused button.
    if (QWidget *focus = QApplication::focusWidget(); focus && m_list->isAncestorOf(focus))
        reach = std::max(reach, focus->mapTo(m_list, QPoint(0, focus->height())).y() + view);
    grow(reach / (m_rowHeight + m_rowGap) + 1);
}

// The index must lie within m_entries. The row is a child of m_list, and refresh() deletes it.
QWidget *WatchHistoryScreen::makeRow(int index)
{
    const WatchHistoryEntry &entry = m_entries[index];
    auto *row = new HistoryRow(entry, m_list);
    row->setObjectName(QStringLiteral("watch-history-row-") + entry.key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // Pushes the button to the right, into the space paintEvent() leaves free of text.
    line->addStretch(1);
    QPushButton *hide = makeIconButton(QStringLiteral("visibility_off"), QStringLiteral("Hide from history"), N3::text());
    hide->setObjectName(QStringLiteral("watch-history-hide-") + entry.key);
    // The entry lies in m_entries, which refresh() replaces, so the button keeps a copy of the
    // key.
    const QString key = entry.key;
    connect(hide, &QPushButton::clicked, this, [this, key] {
        if (AppState *st = AppScope::tryOf(this))
            st->viewers().hideFromHistory(key);
    });
    line->addWidget(hide, 0, Qt::AlignVCenter);
    return row;
}

bool WatchHistoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The back arrow sits at the left, the hide buttons at the right: Up from the first of them
    // and Down from the arrow join the two.
    // Buttons hand their arrow keys on to their parents, where this filter sees them.
    if (event->type() == QEvent::KeyPress && (watched == m_list || watched == m_bar)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        QWidget *focus = QApplication::focusWidget();
        // Null on an empty list, and then neither of the two key rules applies.
        QPushButton *first = m_rows.isEmpty() ? nullptr : m_rows.first()->findChild<QPushButton *>();
        if (key == Qt::Key_Up && first && focus == first) {
            m_back->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (key == Qt::Key_Down && first && focus == m_back) {
            first->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // No layout places the rows, so a new width has to be handed to those already built; their
    // tops stay as grow() set them.
    if (watched == m_list && event->type() == QEvent::Resize) {
        const int across = qRound(Ui::u(16));
        for (QWidget *row : std::as_const(m_rows))
            row->setGeometry(across, row->y(), m_list->width() - 2 * across, m_rowHeight);
    }
    return QWidget::eventFilter(watched, event);
}

void WatchHistoryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The target is chosen a turn later, since the first refresh() also waits for a queued turn.
    QPointer<WatchHistoryScreen> self = this;
    // The first hide button once the rows are there, else the back arrow.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QWidget *target = self->m_rows.isEmpty() ? static_cast<QWidget *>(self->m_back)
                                                 : self->m_rows.first()->findChild<QPushButton *>();
        focusWhenShown(self, target);
    });
}

void WatchHistoryScreen::keyPressEvent(QKeyEvent *event)
{
    if (!TvKeys::isBack(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Keeps the key from going on to the parent widgets.
    event->accept();
    leave();
}

void WatchHistoryScreen::leave()
{
    Navigator::popIfTop(this);
}

// Completes when the page has been popped, or at once, with no page made, when the context has no
// navigator.
QCoro::Task<void> openWatchHistory(QWidget *context)
{
    Navigator *nav = Navigator::of(context);
    if (!nav)
        co_return;
    auto pushing = nav->push(new WatchHistoryScreen, fadeRoute(QStringLiteral("WatchHistoryScreen")));
    co_await std::move(pushing);
}
