/*
 * Lets the user choose one channel from a searchable list laid over the current page. ask builds
 * the overlay, waits for its answered signal and gives the result to the awaiting caller. Each
 * change of the search text goes through setQuery, which rebuilds m_shown and sets the row count;
 * the rows read m_shown by index. Choosing a row and cancelling both end in close, which emits
 * answered.
 */
#include "ui/screens/multiview/channel_picker.h"

#include "i18n.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/glyph_view.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One row: the star of a favourite and the channel's name on one line.
class PickerRowFace final : public QWidget
{
public:
    // Mouse events pass through the face to the tile that holds it, where the tap handler sits.
    PickerRowFace() { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QString name;
    bool favourite = false;
    bool lit = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::surface2());
            p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        }
        const bool rtl = isRightToLeft();
        const qreal icon = Ui::u(20);
        const QRectF star(Ui::u(14), (height() - icon) / 2, icon, icon);
        if (favourite)
            IconGlyphs::paint(p, TilePaint::flip(star, width(), rtl), Glyph{QStringLiteral("star")},
                              N3::colourSafe() ? QColor::fromRgba(0xFF56B4E9) : N3::gold());
        // The name starts 14 + 20 + 12 = 46 units from the edge with or without a star, so the
        // names line up. The 26 taken from the width is the gap of 12 plus a margin of 14 at the
        // far end; a row too narrow for that gets a width of 0, not a negative one.
        const QRectF label(star.right() + Ui::u(12), 0, std::max<qreal>(0, width() - star.right() - Ui::u(26)), height());
        TilePaint::text(p, TilePaint::flip(label, width(), rtl), name, Layout::textFont(16, 600), N3::text(), 1, rtl);
    }
};

} // namespace

// The query must already be in lower case, because only the names are lowered here; setQuery sees
// to that.
QList<MediaItem> ChannelPicker::matching(const QList<MediaItem> &favourites, const QList<MediaItem> &channels,
                                         const QString &query)
{
    if (query.isEmpty()) {
        QList<MediaItem> out = favourites;
        QSet<QString> seen;
        // Keys, not names, decide what is a repeat. Only the favourites are noted, so a key that
        // occurs twice in channels alone stays in twice.
        for (const MediaItem &f : favourites)
            seen.insert(f.key());
        for (const MediaItem &c : channels)
            if (!seen.contains(c.key()))
                out << c;
        return out;
    }
    QList<MediaItem> out;
    // A search reads channels alone, so a favourite that matches appears at its place in that list
    // and not at the top.
    for (const MediaItem &c : channels)
        if (c.name().toLower().contains(query))
            out << c;
    return out;
}

ChannelPicker::ChannelPicker(QList<MediaItem> favourites, QList<MediaItem> channels, QWidget *parent)
    : OverlayBase(16, parent), m_favourites(std::move(favourites)), m_channels(std::move(channels)),
      m_search(new TvTextField), m_list(new VirtualList)
{
    setObjectName(QStringLiteral("channel-picker"));
    // The constructor's parameters have been moved from by now, so the loop must read the member.
    for (const MediaItem &f : std::as_const(m_favourites))
        m_favouriteKeys.insert(f.key());
    QWidget *box = panel();
    // On a screen 400 wide at scale 1 the box is min(480, 380) = 380 wide.
    box->setFixedSize(qRound(std::min(Ui::u(480), Ui::screen().width() * 0.95)), qRound(Ui::screen().height() * 0.8));
    auto *column = new QVBoxLayout(box);
    const int pad = qRound(Ui::u(16));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(qRound(Ui::u(10)));

    auto *searchRow = new QWidget(box);
    auto *row = new QHBoxLayout(searchRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(8)));
    auto *icon = new GlyphView(Glyph{QStringLiteral("search")}, N3::muted(), searchRow);
    icon->setFixedSize(qRound(Ui::u(24)), qRound(Ui::u(24)));
    icon->setObjectName(QStringLiteral("channel-picker-search-icon"));
    row->addWidget(icon);
    m_search->setParent(searchRow);
    m_search->setObjectName(QStringLiteral("channel-picker-search"));
    m_search->setPlaceholderText(Luro::tr(QStringLiteral("Search channels")));
    m_search->setOnChanged([this](const QString &text) { setQuery(text); });
    row->addWidget(m_search, 1);
    column->addWidget(searchRow);

    m_list->setParent(box);
    m_list->setObjectName(QStringLiteral("channel-picker-list"));
    m_list->setUniformExtent(qRound(Ui::u(56)));
    // The factory makes a row without data. Whatever depends on the channel is set in the binder,
    // so that a tile can be bound again to another index.
    m_list->setFactory([this] {
        auto *tile = new FocusTile;
        tile->setFocusedScale(1);
        tile->setRadius(Ui::u(10));
        auto *face = new PickerRowFace;
        tile->setContent(face);
        tile->setOnFocus([face](bool on) {
            face->lit = on;
            face->update();
        });
        return tile;
    });
    m_list->setBinder([this](FocusTile *tile, int index) {
        // The cast holds because the factory above gives every tile a PickerRowFace; both must
        // change together.
        auto *face = static_cast<PickerRowFace *>(tile->content());
        const MediaItem &channel = m_shown.at(index);
        face->name = Luro::bidi(channel.name());
        face->favourite = m_favouriteKeys.contains(channel.key());
        face->update();
        tile->setObjectName(QStringLiteral("channel-picker-row"));
        tile->setAccessibleName(channel.name());
        tile->setOnTap([this, index] {
            // The channel is looked up at the tap, by when a newer query may have made m_shown
            // shorter than it was at binding.
            if (index < m_shown.size())
                close(m_shown.at(index));
        });
    });
    column->addWidget(m_list, 1);
    FocusTile::markHost(this);
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
    // Comes after the factory and the binder are in place, because it sets the first row count.
    setQuery(QString());
}

void ChannelPicker::setQuery(const QString &text)
{
    m_query = text.toLower();
    // Replaced before the count is set, since the binder reads m_shown by index.
    m_shown = matching(m_favourites, m_channels, m_query);
    m_list->setCount(int(m_shown.size()));
}

QCoro::Task<std::optional<MediaItem>> ChannelPicker::ask(QWidget *context, AppState &state)
{
    if (!context)
        co_return std::nullopt;
    Navigator *nav = Navigator::of(context);
    // Without a page stack around the context the picker lies over the whole window.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<ChannelPicker> picker =
        new ChannelPicker(state.liveLists().favouriteChannels(), state.liveLists().liveChannels(), host);
    picker->enter(context);
    // With no channels there is no row to go to, so the search field takes the focus instead.
    if (!picker->m_shown.isEmpty())
        picker->m_list->setCurrentIndex(0, true);
    else
        picker->m_search->setFocus(Qt::OtherFocusReason);
    const auto answer = co_await qCoro(picker.data(), &ChannelPicker::answered);
    co_return answer;
}

void ChannelPicker::close(std::optional<MediaItem> channel)
{
    // The lambda holds channel by reference, so dismiss must run it before this method returns.
    dismiss([&] { Q_EMIT answered(std::move(channel)); });
}
