/*
 * Draws a channel list panel and turns keys, clicks and the wheel into moves and picks. The panel
 * owns the playlist, the playing entry and a highlight; the inner list widget, a friend, reads
 * them straight from it and adds a scroll offset and a Tab-focused row of its own. Keys go through
 * guideKey(), which scrolls the list no more than the highlight needs, while Tab goes through
 * focusNextPrevChild(). Picks and the close button only run the callbacks given at construction,
 * so the panel neither switches channels nor closes itself.
 */
#include "ui/screens/player/extras/player_mini_guide.h"

#include "i18n.h"
#include "platform/clock.h"
#include "services/guide/epg_service.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_keys.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// The rows of the panel, painted in one widget: only the rows in view (and one beyond) are
// drawn, and only their channels are watched. Tab moves a row focus through it.
class MiniGuideList final : public QWidget
{
public:
    explicit MiniGuideList(PlayerMiniGuide *guide) : QWidget(guide), m_guide(guide)
    {
        setFocusPolicy(Qt::TabFocus);
        setObjectName(QStringLiteral("mini-guide-list"));
    }

    // Row i spans i * rowHeight() to (i + 1) * rowHeight() before scrolling. Painting, hit tests
    // and the panel's key scrolling all rest on this, so rows must stay equally high.
    double rowHeight() const { return Ui::u(PlayerMiniGuide::kRowHeight); }
    // Zero while all rows fit. With rows 64 high, 20 entries in a list 640 high give 1280 - 640 =
    // 640.
    double maxOffset() const { return std::max(0.0, m_guide->m_playlist.size() * rowHeight() - height()); }
    // Clamped on reading as well as on writing, because the height that limits it changes with the
    // layout. Read the offset through here and not from m_offset, which may lie out of range.
    double offset() const { return std::clamp(m_offset, 0.0, maxOffset()); }
    void jumpTo(double offset)
    {
        m_offset = std::clamp(offset, 0.0, maxOffset());
        update();
    }
    // Stores without clamping, for the time before the layout has given the list its height;
    // jumpTo() would clamp against a height that is not final.
    void setRawOffset(double offset) { m_offset = offset; }

    // A playlist index, -1 until Tab first enters the list. It keeps its value when the focus
    // leaves, so readers must check hasFocus() too.
    int focusedRow = -1;

    int rowAt(double y) const
    {
        // Rounds down, so a point just above the rows gives -1 and not row 0. With rows 64 high
        // and offset 128, y = 70 gives 198 / 64 = 3.09, row 3.
        const int i = int(std::floor((y + offset()) / rowHeight()));
        return i >= 0 && i < m_guide->m_playlist.size() ? i : -1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double h = rowHeight();
        const double top = offset();
        // With rows 64 high, offset 100 and a height of 640, first is 1 and last is ceil(740 / 64)
        // = 12. An empty playlist makes last -1, so the loop does not run.
        const int first = std::max(0, int(std::floor(top / h)));
        const int last = std::min<int>(m_guide->m_playlist.size() - 1, int(std::ceil((top + height()) / h)));
        QFont numberFont = font();
        numberFont.setPixelSize(qRound(Ui::u(16)));
        numberFont.setWeight(QFont::ExtraBold);
        QFont titleFont = font();
        titleFont.setPixelSize(qRound(Ui::u(15)));
        titleFont.setWeight(QFont::Bold);
        QFont nowFont = font();
        nowFont.setPixelSize(qRound(Ui::u(12)));
        // The number at the row's start and the texts after it: mirrored right to left.
        const bool rtl = isRightToLeft();
        // Mirrors a box within the width: in a list 300 wide, 56 to 288 becomes 12 to 244. The
        // painter's layout direction, set next, flips left and right alignment as well, so box and
        // text turn together.
        const auto at = [&](const QRectF &r) { return rtl ? QRectF(width() - r.right(), r.top(), r.width(), r.height()) : r; };
        p.setLayoutDirection(layoutDirection());
        for (int i = first; i <= last; ++i) {
            const QRectF row(0, i * h - top, width(), h);
            if (i == m_guide->m_selected)
                p.fillRect(row, N3::withOpacity(N3::accent(), 0.12));
            if (hasFocus() && i == focusedRow)
                p.fillRect(row, QColor(255, 255, 255, qRound(0.14 * 255)));
            const Playable &entry = m_guide->m_playlist.at(i);
            p.setFont(numberFont);
            p.setPen(i == m_guide->m_current ? N3::accent() : N3::muted());
            p.drawText(at(QRectF(row.left(), row.top(), Ui::u(40), h)), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(i + 1));
            const double x = Ui::u(56);
            const double w = row.width() - x - Ui::u(12);
            // An entry the catalogues do not know has no programme to look up: its title is
            // centred over the whole row and the rest is skipped, which also keeps *channel from
            // being read when empty.
            const std::optional<MediaItem> channel = m_guide->m_state.catalogues().byKey(entry.key);
            p.setFont(titleFont);
            p.setPen(N3::text());
            const QString title = QFontMetrics(titleFont).elidedText(Luro::bidi(entry.title), Qt::ElideRight, int(w));
            if (!channel) {
                p.drawText(at(QRectF(x, row.top(), w, h)), Qt::AlignLeft | Qt::AlignVCenter, title);
                continue;
            }
            // In a row 64 high the title's box runs from 10 to 36 and the programme's from 32 to
            // 54. Both texts are centred in their boxes, so the small overlap does not show as
            // such.
            p.drawText(at(QRectF(x, row.top() + Ui::u(10), w, h / 2 - Ui::u(6))), Qt::AlignLeft | Qt::AlignVCenter, title);
            watch(*channel);
            const std::optional<EpgProgramme> now = m_guide->m_state.epg().nowOn(*channel, m_guide->m_state.clock().now());
            p.setFont(nowFont);
            p.setPen(N3::muted());
            const QString line = now ? Luro::tr(now->title) : QStringLiteral(" ");
            p.drawText(at(QRectF(x, row.top() + h / 2, w, h / 2 - Ui::u(10))), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(nowFont).elidedText(line, Qt::ElideRight, int(w)));
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // A press below the last row gives -1 and is dropped. A pick by mouse leaves the highlight
        // where it was.
        const int i = rowAt(event->position().y());
        if (i >= 0 && m_guide->m_onPick)
            m_guide->m_onPick(i);
    }

    void wheelEvent(QWheelEvent *event) override
    {
        // One wheel notch is 120 units and moves one row; finer devices move by fractions of a
        // row. Starting from the clamped offset() means that turning on past an end builds up
        // nothing to turn back.
        jumpTo(offset() - event->angleDelta().y() / 120.0 * rowHeight());
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        // The focused row's tint depends on hasFocus(), so it has to be painted away.
        update();
    }

private:
    // Follows the channel's programme list from the first time its row is drawn.
    void watch(const MediaItem &channel)
    {
        const QString key = channel.key();
        // Painting calls this again and again, and two entries may share a channel; the key check
        // keeps it at one connection per channel.
        if (m_watched.contains(key))
            return;
        ListingNotifier *notifier = m_guide->m_state.epg().watch(channel);
        m_watched.insert(key, notifier);
        // A change only asks for a repaint, and the repaint looks the programme up again. With the
        // list as receiver, the connection ends with it.
        connect(notifier, &ListingNotifier::changed, this, qOverload<>(&QWidget::update));
    }

    PlayerMiniGuide *m_guide;
    double m_offset = 0;
    QHash<QString, QPointer<ListingNotifier>> m_watched;
};

namespace {

class HeaderIcon final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        IconGlyphs::paint(p, QRectF(rect()), Glyph{QStringLiteral("live_tv")}, N3::accent());
    }
};

} // namespace

// The highlight starts on the playing entry. m_current is set only here, so showing another entry
// as playing takes a new panel.
PlayerMiniGuide::PlayerMiniGuide(AppState &state, QList<Playable> playlist, int current,
                                 std::function<void(int)> onPick, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_state(state), m_playlist(std::move(playlist)), m_current(current), m_selected(current),
      m_onPick(std::move(onPick)), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("player-mini-guide"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    const int pad = qRound(Ui::u(16));
    // No side margins here, so the divider and the rows reach both edges; the header brings its
    // own.
    column->setContentsMargins(0, pad, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(pad, 0, pad, qRound(Ui::u(10)));
    header->setSpacing(qRound(Ui::u(10)));
    auto *icon = new HeaderIcon(this);
    icon->setFixedSize(qRound(Ui::u(24)), qRound(Ui::u(24)));
    header->addWidget(icon);
    auto *title = new QLabel(Luro::tr(QStringLiteral("Channels")), this);
    title->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(18))));
    header->addWidget(title);
    header->addStretch();
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("mini-guide-clock"));
    m_clock->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(14))));
    header->addWidget(m_clock);
    auto *close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("mini-guide-close"));
    // Clicking the button must not take the keyboard focus from the panel or the list.
    close->setFocusPolicy(Qt::NoFocus);
    close->setFlat(true);
    close->setStyleSheet(QStringLiteral("QPushButton{color:%1;font-size:%2px;border:none;background:transparent;}")
                             .arg(N3::text().name())
                             .arg(qRound(Ui::u(18))));
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    header->addWidget(close);
    column->addLayout(header);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(N3::line().name()));
    column->addWidget(divider);
    m_list = new MiniGuideList(this);
    // Leaves two rows above the playing one: entry 10 starts at row 8, entries 0 and 1 at row 0.
    // Near the end offset() pulls the value back once the height is known.
    m_list->setRawOffset(std::clamp(current - 2, 0, 1'048'576) * Ui::u(kRowHeight));
    column->addWidget(m_list, 1);
    // The clock text is refreshed here and on each Up or Down that moves through guideKey(); no
    // timer drives it.
    updateClock();
}

PlayerMiniGuide::~PlayerMiniGuide() = default;

double PlayerMiniGuide::scrollOffset() const
{
    return m_list->offset();
}

int PlayerMiniGuide::focusedRow() const
{
    return m_list->hasFocus() ? m_list->focusedRow : -1;
}

void PlayerMiniGuide::updateClock()
{
    m_clock->setText(Luro::ltrText(hhmm(m_state.clock().now())));
}

void PlayerMiniGuide::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After the first frame the panel takes the keys.
    QPointer<PlayerMiniGuide> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->setFocus(Qt::OtherFocusReason);
    });
}

void PlayerMiniGuide::wheelEvent(QWheelEvent *event)
{
    // The wheel over the panel is the panel's: it never reaches the page's volume.
    event->accept();
}

// Qt hands a child's Tab up to its parent, so this also runs while the list has the focus.
// Returning true in each case says the move was dealt with and keeps Tab inside the panel.
bool PlayerMiniGuide::focusNextPrevChild(bool next)
{
    // Tab walks the rows in view; past either end the focus comes back to the panel.
    if (m_playlist.isEmpty())
        return true;
    const double h = Ui::u(kRowHeight);
    const int firstVisible = int(std::floor(m_list->offset() / h));
    // Entering starts at the topmost row in view, even if partly cut off, for Tab and Shift+Tab
    // alike.
    if (!m_list->hasFocus()) {
        m_list->focusedRow = std::clamp(firstVisible, 0, int(m_playlist.size()) - 1);
        m_list->setFocus(Qt::TabFocusReason);
    } else {
        const int row = m_list->focusedRow + (next ? 1 : -1);
        if (row < 0 || row >= m_playlist.size()) {
            setFocus(Qt::TabFocusReason);
        } else {
            m_list->focusedRow = row;
            // Scrolls only when the row is not wholly in view. With rows 64 high, a list of 640
            // and offset 100, row 12 ends at 832, beyond 740, so the offset becomes 832 - 640 =
            // 192 and the row sits at the bottom edge.
            if (row * h < m_list->offset() || (row + 1) * h > m_list->offset() + m_list->height())
                m_list->jumpTo(row * h < m_list->offset() ? row * h : (row + 1) * h - m_list->height());
        }
    }
    m_list->update();
    return true;
}

// The order matters: Up and Down are taken first, whoever has the focus, then a Tab-focused row
// gets its turn, then the panel itself.
bool PlayerMiniGuide::guideKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Still handled with nothing to move through, so the arrows do not reach the page behind.
        if (m_playlist.isEmpty())
            return true;
        // Takes the focus back from a Tab-focused row, so that a following OK picks the highlight
        // and not that row.
        setFocus(Qt::OtherFocusReason);
        m_selected = std::clamp(m_selected + (key == Qt::Key_Up ? -1 : 1), 0, int(m_playlist.size()) - 1);
        const double h = Ui::u(kRowHeight);
        const double t = m_selected * h;
        const double offset = m_list->offset();
        double target = offset;
        if (t < offset)
            target = t;
        else if (t + h > offset + m_list->height())
            target = t + h - m_list->height();
        m_list->jumpTo(target);
        updateClock();
        update();
        return true;
    }
    const bool ok = TvKeys::isOkOrSpace(key);
    if (m_list->hasFocus()) {
        // A focused row answers the program's OK keys itself.
        if (ok && m_list->focusedRow >= 0 && m_onPick) {
            m_onPick(m_list->focusedRow);
            return true;
        }
        // Does not fall through to the highlight: while the list has the focus, a key it cannot
        // use is left to the page.
        return false;
    }
    if (!hasFocus())
        return false;
    if (ok) {
        if (!m_playlist.isEmpty() && m_onPick)
            m_onPick(m_selected);
        // OK counts as handled even when there is nothing to pick.
        return true;
    }
    return false;
}

void PlayerMiniGuide::keyPressEvent(QKeyEvent *event)
{
    if (guideKey(event))
        event->accept();
    else
        event->ignore();
}

void PlayerMiniGuide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(8, 8, 12, qRound(0.95 * 255)));
}
