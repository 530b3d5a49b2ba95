/*
 * Builds the page where grown-ups switch sections of the kids home on or off and fill its six Top
 * pick slots, together with the chooser and the link dialog it opens. refresh() copies the stored
 * settings and the kid channels into the rows; a pressed row starts a coroutine that writes the
 * store, waits, notifies the state and calls refresh() again. A slot travels through all of this
 * as one string: a "channel:" entry, a "link:" entry, or an empty string for an empty slot. Both
 * dialogs answer through a signal that their ask() awaits, and there std::nullopt means
 * "dismissed, change nothing", which is not the same as an empty string.
 */
#include "ui/screens/kids/kids_home_settings.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/kids/kids_shows.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/shared/tile_paint.h"
#include "ui/screens/settings/settings_rows.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr QRgb kVideoRed = 0xFFFF2D2D;
// The prefix is part of the stored entry and the only thing that tells the two kinds apart.
// Changing either text would make entries already stored read as empty slots.
const QString kChannel = QStringLiteral("channel:");
const QString kLink = QStringLiteral("link:");
// Kept untranslated here; the chooser passes it through Luro::tr() each time it binds the link
// row.
const QString kOutside = QStringLiteral("This opens YouTube or another app. Luro Kids controls do not apply there.");

struct TileSwitch
{
    QString id;
    QString icon;
    QString label;
};

// Must hold the same ids in the same order as tileIds(): the constructor appends one row for each
// entry here, and tileRow() and refresh() then find the row by its index in tileIds().
const QList<TileSwitch> &tileSwitches()
{
    static const QList<TileSwitch> all{
        {QStringLiteral("live"), QStringLiteral("live_tv"), QStringLiteral("Live TV")},
        {QStringLiteral("vod"), QStringLiteral("movie"), QStringLiteral("Movies & TV Shows")},
        {QStringLiteral("fav"), QStringLiteral("favorite"), QStringLiteral("Favourites")},
        {QStringLiteral("recent"), QStringLiteral("history"), QStringLiteral("Recently watched")},
    };
    return all;
}

// The layout gets this wrapper, while m_tiles and m_slots keep the bare row inside it, since that
// is what refresh() updates.
QWidget *lit(QWidget *row)
{
    return new SettingsLit(row);
}

} // namespace

// ---- KidsHomeSettings ------------------------------------------------------------------------

const QStringList &KidsHomeSettings::tileIds()
{
    // This order is also the order switched() writes to the store.
    static const QStringList ids{QStringLiteral("live"), QStringLiteral("vod"), QStringLiteral("fav"),
                                 QStringLiteral("recent")};
    return ids;
}

QStringList KidsHomeSettings::switched(const QStringList &current, const QString &id, bool on)
{
    // Builds the list anew from tileIds() instead of editing the current one, so the order stays
    // fixed and duplicates or unknown ids drop out. For example, {"fav", "live"} with "vod"
    // switched on gives {"live", "vod", "fav"}.
    QStringList out;
    for (const QString &tile : tileIds()) {
        // The switched section follows the new value alone; the others keep what the current list
        // says. An id that is not in tileIds() therefore switches nothing.
        if (tile == id ? on : current.contains(tile))
            out << tile;
    }
    return out;
}

QString KidsHomeSettings::slotTitle(const QString &entry, const QList<MediaItem> &kidChannels)
{
    // Only the key is stored, so the name is looked up among the present kid channels and follows
    // a renamed channel. A key that is not in that list gets the fallback text instead of a name.
    if (entry.startsWith(kChannel)) {
        const QString key = entry.mid(kChannel.size());
        for (const MediaItem &channel : kidChannels) {
            if (channel.key() == key)
                return channel.name();
        }
        return Luro::tr(QStringLiteral("A channel that is no longer allowed"));
    }
    // parse() is given the whole entry, prefix included.
    if (entry.startsWith(kLink))
        return KidsLink::parse(entry).name();
    // Reached by the empty string and by any text with neither prefix.
    return Luro::tr(QStringLiteral("Empty"));
}

QString KidsHomeSettings::slotSubtitle(const QString &entry)
{
    if (entry.startsWith(kChannel))
        return Luro::tr(QStringLiteral("Kids channel"));
    if (entry.startsWith(kLink))
        return Luro::tr(QStringLiteral("Grown-ups only"));
    return Luro::tr(QStringLiteral("Press to choose"));
}

// Builds the rows without reading the store. Switch states, slot titles and subtitles are filled
// in by refresh(), which showEvent() calls.
KidsHomeSettings::KidsHomeSettings(QWidget *parent) : KidsGrownUpPage(QStringLiteral("KidsHomeSettings"), parent)
{
    titleLabel()->setText(Luro::tr(QStringLiteral("Kids home")));
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, qRound(Ui::u(32)));
    column->setSpacing(qRound(Ui::u(4)));
    column->addWidget(heading(QStringLiteral("Tiles on the kids home")));
    column->addWidget(note(QStringLiteral("Switch off anything you don't want on the kids home. It also leaves the kids menu.")));
    for (const TileSwitch &tile : tileSwitches()) {
        auto *row = new SettingsListRow;
        row->setObjectName(QStringLiteral("kids-tile-") + tile.id);
        row->setIcon(Glyph{tile.icon});
        row->setTitle(tile.label);
        row->setTrailing(SettingsListRow::Trailing::toggle);
        const QString id = tile.id;
        // Asks for the opposite of what the row shows at the moment it is pressed. The handler
        // does not flip the row itself: setTile() writes the store and refresh() then sets the row
        // from it.
        row->setOnActivate([this, row, id] { detach(setTile(id, !row->isOn()), QStringLiteral("Kids tiles")); });
        m_tiles << row;
        column->addWidget(lit(row));
    }
    column->addWidget(heading(QStringLiteral("Top picks (6, always in this order)")));
    column->addWidget(note(kOutside));
    // Slots count from 0 in the code and the store but from 1 on screen and in object names, so
    // slot 0 is "kids-slot-1". The count must match the six that chooseSlot() pads the stored list
    // to.
    for (int slot = 0; slot < 6; ++slot) {
        auto *row = new SettingsListRow;
        row->setObjectName(QStringLiteral("kids-slot-%1").arg(slot + 1));
        const QString number = QString::number(slot + 1);
        // The number is captured by value because the painter runs long after this turn of the
        // loop has ended.
        row->setLeading(
            [number](QPainter &p, const QRectF &box) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(N3::accent());
                p.drawEllipse(box);
                p.setPen(N3::onAccent());
                p.setFont(Layout::textFont(box.height() * 0.5, 800));
                p.drawText(box, Qt::AlignCenter, number);
            },
            28);
        row->setTrailing(SettingsListRow::Trailing::value);
        row->setValue(QStringLiteral("\u270E"));
        row->setOnActivate([this, slot] { detach(chooseSlot(slot), QStringLiteral("Kids Top pick")); });
        m_slots << row;
        column->addWidget(lit(row));
    }
    column->addStretch(1);
    body()->addWidget(tvRowScroll(rows, this), 1);
}

SettingsListRow *KidsHomeSettings::tileRow(const QString &id) const
{
    // indexOf() gives -1 for an unknown id, which becomes null here instead of a bad index.
    const qsizetype at = tileIds().indexOf(id);
    return at < 0 ? nullptr : m_tiles.at(at);
}

SettingsListRow *KidsHomeSettings::slotRow(int slot) const
{
    return slot >= 0 && slot < m_slots.size() ? m_slots.at(slot) : nullptr;
}

void KidsHomeSettings::refresh()
{
    // Without a state in scope the rows simply stay as they are. setTile() and chooseSlot() have
    // no such check and need the state to be there.
    AppState *state = AppScope::tryOf(this);
    if (!state)
        return;
    const SettingsStore &settings = state->settings();
    const QStringList tiles = settings.kids().kidsTiles();
    const bool noFilmGroups = settings.kids().kidVodGroups().isEmpty();
    for (int i = 0; i < m_tiles.size(); ++i) {
        SettingsListRow *row = m_tiles.at(i);
        const QString &id = tileIds().at(i);
        row->setOn(tiles.contains(id));
        // The hint depends only on the film groups, not on the switch, so it shows for "vod" even
        // when that row is off. The other rows get an empty text, which also clears the hint once
        // groups have been chosen.
        row->setSubtitle(id == QStringLiteral("vod") && noFilmGroups
                             ? Luro::tr(QStringLiteral("Hidden until you choose films & series for kids (Settings → Kids mode)"))
                             : QString());
    }
    const QStringList picks = settings.kids().kidsPicks();
    const QList<MediaItem> &kids = state->catalogues().kidsLive().result;
    for (int slot = 0; slot < m_slots.size(); ++slot) {
        // value() gives an empty string past the end, so a stored list with fewer than six picks
        // shows its missing slots as empty.
        const QString entry = picks.value(slot);
        m_slots.at(slot)->setTitle(slotTitle(entry, kids));
        m_slots.at(slot)->setSubtitle(slotSubtitle(entry));
    }
}

QCoro::Task<void> KidsHomeSettings::setTile(QString id, bool on)
{
    // The page can be deleted while the write is pending. After the co_await nothing may touch a
    // member until this pointer has been checked.
    QPointer<KidsHomeSettings> self(this);
    AppState &state = AppScope::read(this);
    // The new list starts from what the store holds now, not from the rows on screen.
    auto writing = state.settings().kids().setKidsTiles(switched(state.settings().kids().kidsTiles(), id, on));
    co_await std::move(writing);
    if (!self)
        co_return;
    // Comes after the finished write, so that listeners who read the store again find the new
    // list.
    AppScope::read(self).notifyListeners();
    refresh();
}

QCoro::Task<void> KidsHomeSettings::chooseSlot(int slot)
{
    // Guards both waits below: the page may go away while the chooser is open or while the write
    // is pending.
    QPointer<KidsHomeSettings> self(this);
    AppState &state = AppScope::read(this);
    const QStringList picks = state.settings().kids().kidsPicks();
    auto asking = KidsPickChooser::ask(this, picks.value(slot), state.catalogues().kidsLive().result);
    const std::optional<QString> chosen = co_await std::move(asking);
    // No value means the chooser was dismissed and the slot keeps its pick. An empty string is a
    // real answer and goes on to clear the slot.
    if (!self || !chosen)
        co_return;
    AppState &now = AppScope::read(self);
    // Read again because the store may have changed while the chooser was open; using the list
    // from before the wait would undo that change. Only this one slot is replaced.
    QStringList updated = now.settings().kids().kidsPicks();
    // Makes the index below valid. With two picks stored and slot 4 chosen, four empty strings are
    // added and the entry lands at index 4. The slot itself must be 0 to 5.
    while (updated.size() < 6)
        updated << QString();
    updated[slot] = *chosen;
    auto writing = now.settings().kids().setKidsPicks(updated);
    co_await std::move(writing);
    if (!self)
        co_return;
    AppScope::read(self).notifyListeners();
    refresh();
}

void KidsHomeSettings::showEvent(QShowEvent *event)
{
    KidsGrownUpPage::showEvent(event);
    // Runs on each show, since the film groups, channels or picks may have changed while the page
    // was hidden.
    refresh();
    // Only the first show moves the focus to the top row, so coming back to the page does not pull
    // it away from the row in use.
    if (!m_shownOnce) {
        m_shownOnce = true;
        focusWhenShown(this, m_tiles.first());
    }
}

// ---- KidsPickChooser -------------------------------------------------------------------------

namespace {

// One row of the chooser: a symbol or channel icon, a title and a subtitle; a heading or a
// muted line where it is no choice.
class ChooserRowFace final : public QWidget
{
public:
    // The face only paints. Letting mouse events through leaves the press to the tile that holds
    // it.
    ChooserRowFace() { setAttribute(Qt::WA_TransparentForMouseEvents); }

    enum class Kind { link, empty, heading, noChannels, channel };
    // The list's binder writes these fields directly and must call update() afterwards, as setting
    // them repaints nothing. It leaves lit alone.
    Kind kind = Kind::channel;
    QString title;
    QString subtitle;
    bool selected = false;
    bool lit = false;
    NetImage *icon = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // When both are set, lit wins and the row gets the plain fill; the accent tint shows only
        // on a selected row that is not lit.
        if (lit || selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(selected && !lit ? N3::mix(N3::surface(), N3::accent(), 0.18) : N3::surface2());
            p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        }
        const qreal pad = Ui::u(12);
        // Headings and the no-channels line return early, so they have neither a leading symbol
        // nor a subtitle.
        if (kind == Kind::heading) {
            p.setPen(N3::accent());
            p.setFont(Layout::textFont(Ui::u(15), 800));
            p.drawText(QRectF(rect()).adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignBottom, title);
            return;
        }
        if (kind == Kind::noChannels) {
            p.setPen(N3::muted());
            p.setFont(Layout::textFont(Ui::u(14)));
            p.drawText(QRectF(rect()).adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, title);
            return;
        }
        // The box shared by the painted symbol and the channel picture; resizeEvent() repeats the
        // same numbers, so change both together. It starts 12 units in and is 48 wide, which puts
        // the text at 12 + 48 + 12 = 72 units.
        const QRectF lead(pad, (height() - Ui::u(32)) / 2, Ui::u(48), Ui::u(32));
        if (kind == Kind::link) {
            IconGlyphs::paint(p, lead, Glyph{QStringLiteral("smart_display")}, QColor::fromRgba(kVideoRed));
        } else if (kind == Kind::empty) {
            IconGlyphs::paint(p, lead, Glyph{QStringLiteral("clear")}, N3::muted());
        } else if (!icon || !icon->hasPicture()) {
            IconGlyphs::paint(p, lead, Glyph{QStringLiteral("live_tv")}, N3::muted());
        }
        const qreal x = lead.right() + pad;
        // Kept at zero or above for a very narrow row. A face 460 units wide leaves 460 - 72 - 12
        // = 376 units for the text.
        const qreal w = std::max<qreal>(0, width() - x - pad);
        const QFont titleFont = Layout::textFont(Ui::u(15), 600);
        p.setFont(titleFont);
        p.setPen(N3::text());
        const QString shown = QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, w);
        // A title alone is centred over the full height. With a subtitle the two meet at the
        // middle: in a row of 72 units the title takes 6 to 36 and the subtitle 36 to 68, where it
        // may wrap.
        if (subtitle.isEmpty()) {
            p.drawText(QRectF(x, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
            return;
        }
        p.drawText(QRectF(x, Ui::u(6), w, height() / 2.0 - Ui::u(6)), Qt::AlignLeft | Qt::AlignBottom, shown);
        p.setFont(Layout::textFont(Ui::u(12)));
        p.setPen(N3::muted());
        p.drawText(QRectF(x, height() / 2.0, w, height() / 2.0 - Ui::u(4)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   subtitle);
    }

    void resizeEvent(QResizeEvent *) override
    {
        if (icon)
            icon->setGeometry(QRectF(Ui::u(12), (height() - Ui::u(32)) / 2, Ui::u(48), Ui::u(32)).toRect());
    }
};

} // namespace

// The chooser's own copy of its input, so the row numbers stay valid for as long as it is open.
// The current entry is kept whole, prefix included, to mark the matching channel and to prefill
// the link dialog.
struct KidsPickChooser::Data
{
    QString current;
    QList<MediaItem> channels;
};

// Lays out three fixed rows (link, leave empty, heading) followed by the channels. The row numbers
// recur in the count, the extents, the binder, the traversable rule and channelRowOffset(), which
// all have to agree.
KidsPickChooser::KidsPickChooser(QString current, QList<MediaItem> kidChannels, QWidget *parent)
    : OverlayBase(16, parent), m_data(std::make_unique<Data>(Data{std::move(current), std::move(kidChannels)})),
      m_list(new VirtualList)
{
    QWidget *box = panel();
    centreInOverlay(this, box);
    // The smaller of a fixed size and a share of the screen. At one pixel per unit, a screen 480
    // wide gives min(460, 432) = 432.
    const int listW = qRound(std::min(Ui::u(460), Ui::screen().width() * 0.9));
    const int listH = qRound(std::min(Ui::u(480), Ui::screen().height() * 0.75));
    auto *column = new QVBoxLayout(box);
    const int pad = qRound(Ui::u(18));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(qRound(Ui::u(10)));
    auto *title = new QLabel(Luro::tr(QStringLiteral("Choose a Top pick")), box);
    title->setObjectName(QStringLiteral("kids-chooser-title"));
    title->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(19))));
    column->addWidget(title);
    m_list->setParent(box);
    m_list->setObjectName(QStringLiteral("kids-chooser-list"));
    m_list->setFixedSize(listW, listH);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // At least one row follows the heading: five channels make 8 rows, and no channels make 4, the
    // last being the line that says to choose channels first.
    const int count = 3 + int(std::max<qsizetype>(m_data->channels.size(), 1));
    const bool anyChannels = !m_data->channels.isEmpty();
    // The link row is taller because it alone has a subtitle. Row 3 gets 60 units only when it
    // holds the no-channels line, whose text may wrap; as a channel it gets 52 like the rest.
    m_list->setExtents([anyChannels](int index) {
        if (index == 0)
            return qRound(Ui::u(72));
        if (index == 2)
            return qRound(Ui::u(36));
        return qRound(Ui::u(anyChannels || index != 3 ? 52 : 60));
    });
    m_list->setFactory([] { return kidsLitRow(new ChooserRowFace); });
    // Tiles are used again for other rows, so whatever a branch does not set must be reset first:
    // the mark, the subtitle and the picture. Each branch sets the kind, title, object name and
    // tap handler itself. The cast relies on the factory putting a ChooserRowFace into each tile.
    m_list->setBinder([this](FocusTile *tile, int index) {
        auto *face = static_cast<ChooserRowFace *>(tile->content());
        face->selected = false;
        face->subtitle.clear();
        if (face->icon)
            face->icon->hide();
        if (index == 0) {
            face->kind = ChooserRowFace::Kind::link;
            face->title = Luro::tr(QStringLiteral("A YouTube Kids link…"));
            face->subtitle = Luro::tr(kOutside);
            tile->setObjectName(QStringLiteral("kids-chooser-link"));
            tile->setOnTap([this] { detach(askLink(), QStringLiteral("Kids link")); });
        } else if (index == 1) {
            face->kind = ChooserRowFace::Kind::empty;
            face->title = Luro::tr(QStringLiteral("Leave empty"));
            tile->setObjectName(QStringLiteral("kids-chooser-empty"));
            // Answers an empty string and not std::nullopt, which chooseSlot() would take as
            // dismissed and leave the old pick in place.
            tile->setOnTap([this] { close(QString()); });
        } else if (index == 2) {
            face->kind = ChooserRowFace::Kind::heading;
            face->title = m_data->channels.isEmpty() ? QString() : Luro::tr(QStringLiteral("Kids channels"));
            tile->setObjectName(QStringLiteral("kids-chooser-heading"));
            // An empty handler removes the one the tile may still carry from an earlier row.
            tile->setOnTap({});
        } else if (m_data->channels.isEmpty()) {
            face->kind = ChooserRowFace::Kind::noChannels;
            face->title = Luro::tr(QStringLiteral("Choose the kids' channels first to add one here."));
            tile->setObjectName(QStringLiteral("kids-chooser-no-channels"));
            tile->setOnTap({});
        } else {
            // Channels start at row 3, so row 3 is channel 0.
            const MediaItem &channel = m_data->channels.at(index - 3);
            const QString entry = kChannel + channel.key();
            face->kind = ChooserRowFace::Kind::channel;
            face->title = channel.name();
            face->selected = entry == m_data->current;
            // The picture widget is created the first time this face shows a channel with an icon,
            // then kept and given new addresses. Its placeholder is a blank widget because the
            // face paints its own symbol in that place.
            if (channel.icon()) {
                if (!face->icon) {
                    face->icon = new NetImage(face);
                    face->icon->setFit(NetImage::Fit::contain);
                    face->icon->setPlaceholder(new QWidget);
                    face->icon->setAttribute(Qt::WA_TransparentForMouseEvents);
                }
                face->icon->setUrl(*channel.icon());
                face->icon->show();
            }
            tile->setObjectName(QStringLiteral("kids-chooser-") + channel.key());
            tile->setOnTap([this, entry] { close(entry); });
        }
        // The face paints its text itself, so the title has to be handed over for assistive tools
        // to read.
        tile->setAccessibleName(face->title);
        face->update();
    });
    // Skips exactly the rows whose tap handler is empty: the heading and, without channels, the
    // line in row 3.
    m_list->setTraversable([anyChannels](int index) { return index != 2 && (anyChannels || index != 3); });
    // Set last, so that the extents, factory and binder are in place before the list has any rows
    // to build.
    m_list->setCount(count);
    column->addWidget(m_list);
    FocusTile::markHost(this);
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
}

// Defined here because Data is complete only in this file, and the unique_ptr needs the full type
// to delete it.
KidsPickChooser::~KidsPickChooser() = default;

std::optional<QString> KidsPickChooser::linkEntry(const QString &address, const QString &name)
{
    const QString trimmedAddress = address.trimmed();
    const QUrl url(trimmedAddress, QUrl::StrictMode);
    // Text without a scheme, such as a bare host name, parses as a path and can still count as
    // valid, so the scheme and the host are checked separately.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    const QString trimmedName = name.trimmed();
    // A name that is blank after trimming becomes "YouTube Kids", so the card always has a title.
    return KidsLink(trimmedAddress, trimmedName.isEmpty() ? QStringLiteral("YouTube Kids") : trimmedName).stored();
}

QCoro::Task<void> KidsPickChooser::askLink()
{
    QPointer<KidsPickChooser> self(this);
    const bool isLink = m_data->current.startsWith(kLink);
    // For a slot that holds no link, only the bare prefix is parsed and the result goes unused:
    // the dialog then opens with both fields empty.
    const KidsLink current = KidsLink::parse(isLink ? m_data->current : kLink);
    auto asking = KidsLinkDialog::ask(this, isLink ? current.url() : QString(), isLink ? current.name() : QString());
    const std::optional<KidsLinkDialog::Typed> typed = co_await std::move(asking);
    // The chooser may have been deleted, or dismissed but not yet deleted, while the link dialog
    // was open. If only the link dialog was cancelled, the chooser stays open for another choice.
    if (!self || isDismissed() || !typed)
        co_return;
    // A usable link closes the chooser with that entry. Otherwise the chooser stays open under the
    // message and the link row can be pressed again.
    if (const std::optional<QString> entry = linkEntry(typed->address, typed->name)) {
        close(*entry);
        co_return;
    }
    SnackBar::show(this, Luro::tr(QStringLiteral("That doesn't look like a web link.")));
}

void KidsPickChooser::close(std::optional<QString> entry)
{
    // Every way out passes through here, cancel() included, so ask() gets its answer from this one
    // signal. The lambda holds the entry by reference, so dismiss() has to run it before close()
    // returns.
    dismiss([&] { Q_EMIT answered(std::move(entry)); });
}

QCoro::Task<std::optional<QString>> KidsPickChooser::ask(QWidget *context, QString current, QList<MediaItem> kidChannels)
{
    // Without a context there is nothing to open over, and the caller sees the same answer as for
    // a dismissed chooser.
    if (!context)
        co_return std::nullopt;
    // The overlay goes into the navigator around the context if there is one, otherwise straight
    // into the window.
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<KidsPickChooser> dialog = new KidsPickChooser(std::move(current), std::move(kidChannels), host);
    dialog->setObjectName(QStringLiteral("kids-pick-chooser"));
    dialog->enter(context);
    dialog->m_list->setCurrentIndex(0, true);
    // Suspends until the signal comes; its single argument is the result, so an empty string and
    // no value reach the caller as different answers.
    const auto answer = co_await qCoro(dialog.data(), &KidsPickChooser::answered);
    co_return answer;
}

// ---- KidsLinkDialog --------------------------------------------------------------------------

KidsLinkDialog::KidsLinkDialog(const QString &address, const QString &name, QWidget *parent)
    : OverlayBase(16, parent), m_link(new TvTextField), m_name(new TvTextField)
{
    QWidget *box = panel();
    centreInOverlay(this, box);
    box->setFixedWidth(qRound(std::min(Ui::u(460), Ui::screen().width() * 0.95)));
    auto *column = new QVBoxLayout(box);
    const int pad = qRound(Ui::u(18));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(qRound(Ui::u(10)));
    auto *title = new QLabel(Luro::tr(QStringLiteral("YouTube Kids link")), box);
    title->setObjectName(QStringLiteral("kids-link-title"));
    title->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(19))));
    column->addWidget(title);
    auto *help = new QLabel(
        Luro::tr(QStringLiteral("Open the channel or playlist in YouTube Kids or on its website, choose Share, copy "
                                "the link and paste it here.")),
        box);
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(13))));
    column->addWidget(help);
    // Both fields were created without a parent in the initialiser list; from here the box owns
    // them and they go when the dialog goes.
    m_link->setParent(box);
    m_link->setObjectName(QStringLiteral("kids-link-address"));
    m_link->setPlaceholderText(Luro::tr(QStringLiteral("Link")) + QStringLiteral(" · https://www.youtubekids.com/"));
    m_link->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    m_link->setText(address);
    m_link->setArrowsLeave(true);
    column->addWidget(m_link);
    m_name->setParent(box);
    m_name->setObjectName(QStringLiteral("kids-link-name"));
    m_name->setPlaceholderText(Luro::tr(QStringLiteral("Name on the card")) + QStringLiteral(" · ")
                               + Luro::tr(QStringLiteral("e.g. {0}"), {QStringLiteral("Bluey")}));
    m_name->setText(name);
    m_name->setArrowsLeave(true);
    column->addWidget(m_name);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(Luro::tr(QStringLiteral("Cancel")), box);
    cancelButton->setObjectName(QStringLiteral("kids-link-cancel"));
    cancelButton->setStyleSheet(dialogButtonSheet(false));
    auto *use = new QPushButton(Luro::tr(QStringLiteral("Use link")), box);
    use->setObjectName(QStringLiteral("kids-link-use"));
    use->setStyleSheet(dialogButtonSheet(true));
    for (QPushButton *b : {cancelButton, use}) {
        b->setFocusPolicy(Qt::StrongFocus);
        // A push button with auto-default also answers Enter and Return while it has the focus,
        // not just Space, which matters when it is worked by remote or keyboard.
        b->setAutoDefault(true);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    // Hands over the texts untrimmed and unchecked and closes in any case.
    // KidsPickChooser::askLink() trims and checks them through linkEntry(), so a bad address is
    // reported over the chooser.
    connect(use, &QPushButton::clicked, this, [this] { close(Typed{m_link->text(), m_name->text()}); });
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
}

void KidsLinkDialog::close(std::optional<Typed> typed)
{
    // Works like the chooser's close(): both buttons and cancel() end here, and the lambda again
    // depends on dismiss() running it before this call returns.
    dismiss([&] { Q_EMIT answered(std::move(typed)); });
}

QCoro::Task<std::optional<KidsLinkDialog::Typed>> KidsLinkDialog::ask(QWidget *context, QString address, QString name)
{
    if (!context)
        co_return std::nullopt;
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<KidsLinkDialog> dialog = new KidsLinkDialog(address, name, host);
    dialog->setObjectName(QStringLiteral("kids-link-dialog"));
    dialog->enter(context, dialog->m_link);
    const auto answer = co_await qCoro(dialog.data(), &KidsLinkDialog::answered);
    co_return answer;
}
