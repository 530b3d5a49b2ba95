/*
 * Shows a playlist in a bottom sheet that can be searched, filtered and sorted, and runs an action
 * on the chosen video. The titles, creators, ages and action labels are parallel lists, and a
 * video is known throughout by its position in them, whatever order the rows are in. A search,
 * chip or order change stores its value and calls rebuild, which works out the shown positions and
 * makes the row tiles anew. A tap on a tile goes through choose to run, which waits for the action
 * and closes the sheet if the action says so.
 */
#include "ui/screens/link/playlist_browser.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/tv_text_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// Keeps the order of first appearance and treats an empty text as a value like any other: "B", "",
// "B", "A" gives "B", "", "A". The callers rely on that when they count the values.
QStringList distinctValues(const QStringList &values)
{
    QStringList out;
    for (const QString &value : values) {
        if (!out.contains(value))
            out << value;
    }
    return out;
}

namespace {

// The name is the label's text, drawn in the icon font. The colour is written as #rrggbb, so an
// alpha in it is not carried over.
QLabel *glyphLabel(const QString &name, double px, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(name, parent);
    label->setFont(IconGlyphs::font(Ui::u(px)));
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
    return label;
}

// One video of the list: its play icon, its title on at most two lines and its action.
class PlaylistRowFace final : public QWidget
{
public:
    PlaylistRowFace(const QString &title, const QString &action, bool current, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(qRound(Ui::u(12)), qRound(Ui::u(8)), qRound(Ui::u(12)), qRound(Ui::u(8)));
        row->setSpacing(qRound(Ui::u(12)));
        const QColor colour = current ? N3::accent() : N3::text();
        auto *icon = glyphLabel(current ? QStringLiteral("play_circle_filled") : QStringLiteral("play_circle_outline"), 26,
                                colour, this);
        icon->setObjectName(current ? QStringLiteral("playlist-row-icon-filled") : QStringLiteral("playlist-row-icon"));
        row->addWidget(icon);
        auto *name = new QLabel(title, this);
        name->setObjectName(QStringLiteral("playlist-row-title"));
        name->setWordWrap(true);
        name->setFont(Layout::textFont(16, current ? 800 : 600));
        // Caps the wrapped title at two line spacings plus 2 pixels, so a long title cannot
        // stretch its row.
        name->setMaximumHeight(qRound(QFontMetricsF(name->font()).lineSpacing() * 2 + 2));
        name->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
        row->addWidget(name, 1);
        auto *act = new QLabel(action, this);
        act->setObjectName(QStringLiteral("playlist-row-action"));
        act->setFont(Layout::textFont(14, 700));
        act->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::accent().name()));
        row->addWidget(act);
        setAttribute(Qt::WA_StyledBackground, true);
        if (current)
            setStyleSheet(QStringLiteral("PlaylistRowFace{background:%1;border-radius:%2px;}")
                              .arg(N3::withOpacity(N3::accent(), 0.14).name(QColor::HexArgb))
                              .arg(qRound(Ui::u(10))));
    }
};

} // namespace

// Builds the sheet from top to bottom and fills the rows last, because rebuild uses the chips, the
// search field, the row area and the empty note, which must all exist by then.
PlaylistBrowser::PlaylistBrowser(PlaylistBrowserInputs inputs, QWidget *parent)
    : BottomSheet(kHeightShare, parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("playlist-browser"));
    m_body = content()->parentWidget();
    m_column = content();
    // With a surround, the controls go into a body of their own, which the surround wraps. The
    // sheet's margins move to that inner column, so they must be copied before they are set to
    // zero; the wrapping widget then reaches the sheet's edges.
    if (m_inputs.surround) {
        m_body = new QWidget;
        m_column = new QVBoxLayout(m_body);
        m_column->setContentsMargins(content()->contentsMargins());
        content()->setContentsMargins(0, 0, 0, 0);
        content()->addWidget(m_inputs.surround(m_body), 1);
    }
    QWidget *body = m_body;

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(Luro::tr(m_inputs.title), body);
    title->setObjectName(QStringLiteral("playlist-title"));
    title->setFont(Layout::textFont(24, 800));
    title->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
    header->addWidget(title, 1);
    QPushButton *close = makeIconButton(QStringLiteral("close"), QStringLiteral("Close"), N3::text());
    close->setObjectName(QStringLiteral("playlist-close"));
    // The local button named close hides the method, so the call has to go through this.
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    header->addWidget(close);
    m_column->addLayout(header);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(glyphLabel(QStringLiteral("search"), 24, N3::muted(), body));
    m_field = new TvTextField(body);
    m_field->setObjectName(QStringLiteral("playlist-search"));
    m_field->setPlaceholderText(Luro::tr(QStringLiteral("Search playlist")));
    m_field->setArrowsLeave(true);
    m_field->setOnChanged([this](const QString &text) { setSearch(text); });
    // Not the whole width: the chips under it stay nearer to the arrows than the rows.
    m_field->setMaximumWidth(qRound(Ui::u(560)));
    searchRow->addWidget(m_field, 1);
    searchRow->addStretch();
    m_column->addLayout(searchRow);

    auto *orders = new QHBoxLayout;
    orders->setSpacing(qRound(Ui::u(8)));
    // The positions matter: refreshChips takes the first chip as playlist order and the second as
    // A–Z.
    m_orderChips << makeChip(QStringLiteral("playlist-order"), Luro::tr(QStringLiteral("Playlist order")), QString(), true,
                             [this] { setAz(false); }, body)
                 << makeChip(QStringLiteral("playlist-az"), Luro::tr(QStringLiteral("A–Z")), QString(), false,
                             [this] { setAz(true); }, body);
    for (FocusTile *chip : m_orderChips)
        orders->addWidget(chip);
    orders->addStretch();
    m_column->addLayout(orders);

    // A filter row needs at least two distinct values, and an empty one counts. With "Ann" and ""
    // the row appears with "All creators" and "Ann", which helps because Ann's videos can be told
    // from the rest; with "Ann" alone it would filter nothing.
    if (distinctValues(m_inputs.creators).size() > 1)
        addChipRow(QStringLiteral("playlist-creator"), QStringLiteral("All creators"), m_inputs.creators, &m_creator,
                   [this](const QString &value) { setCreator(value); });
    if (distinctValues(m_inputs.ages).size() > 1)
        addChipRow(QStringLiteral("playlist-age"), QStringLiteral("All ages"), m_inputs.ages, &m_age,
                   [this](const QString &value) { setAge(value); });

    m_rows = new QWidget;
    m_rows->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(qRound(Ui::u(4)));
    m_scroll = tvRowScroll(m_rows, body);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the focus scrolls the rows
    m_scroll->setObjectName(QStringLiteral("playlist-rows"));
    m_column->addWidget(m_scroll, 1);
    m_empty = new QLabel(Luro::tr(QStringLiteral("No matching videos. Try another word.")), body);
    m_empty->setObjectName(QStringLiteral("playlist-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Layout::textFont(16));
    m_empty->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
    // The note and the row area have the same stretch, and rebuild shows one of them at a time, so
    // the one shown fills the rest of the column.
    m_column->addWidget(m_empty, 1);
    rebuild();
}

// The constructor has already built the rows, so firstFocus can name a real tile before the sheet
// is presented. The task ends when the wait for the sheet does.
QCoro::Task<void> PlaylistBrowser::show(QWidget *context, PlaylistBrowserInputs inputs)
{
    auto *sheet = new PlaylistBrowser(std::move(inputs));
    auto waiting = presentAndWait(sheet, context, sheet->firstFocus());
    co_await std::move(waiting);
}

// Makes one row of filter chips and records each chip with its value for refreshChips. The key
// "playlist-creator" selects the creator list; any other key goes to the ages. The pointer chosen
// is read here for the first selection and is not kept.
void PlaylistBrowser::addChipRow(const QString &key, const QString &all, const QStringList &values, const QString *chosen,
                                 std::function<void(const QString &)> choose)
{
    QWidget *body = m_body;
    auto *row = new QHBoxLayout;
    row->setSpacing(qRound(Ui::u(8)));
    QList<QPair<FocusTile *, QString>> &chips = key == QStringLiteral("playlist-creator") ? m_creatorChips : m_ageChips;
    // The empty text leads the choices and stands for no filter, so empty values are left out of
    // the rest; otherwise a second chip would also mean "all".
    QStringList choices{QString()};
    for (const QString &value : distinctValues(values)) {
        if (!value.isEmpty())
            choices << value;
    }
    for (const QString &value : choices) {
        // The number is the count of chips made so far: "Ann", "", "Ben", "Ann" gives
        // playlist-creator-0 for all, -1 for Ann and -2 for Ben.
        FocusTile *chip = makeChip(key + QLatin1Char('-') + QString::number(chips.size()),
                                   value.isEmpty() ? Luro::tr(all) : value, QString(), value == *chosen,
                                   [choose, value] { choose(value); }, body);
        chips << qMakePair(chip, value);
        row->addWidget(chip);
    }
    row->addStretch();
    m_column->addLayout(row);
}

// Selection follows the stored filters and not the taps, so the chips agree with the rows after
// each rebuild. A filter row that was not made has an empty list and is passed over.
void PlaylistBrowser::refreshChips()
{
    chipFaceOf(m_orderChips.at(0))->setSelected(!m_az);
    chipFaceOf(m_orderChips.at(1))->setSelected(m_az);
    for (const auto &[chip, value] : std::as_const(m_creatorChips))
        chipFaceOf(chip)->setSelected(value == m_creator);
    for (const auto &[chip, value] : std::as_const(m_ageChips))
        chipFaceOf(chip)->setSelected(value == m_age);
}

// An unchanged text returns early, which spares remaking the rows and moving the focus for
// nothing.
void PlaylistBrowser::setSearch(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    rebuild();
}

void PlaylistBrowser::setAz(bool on)
{
    m_az = on;
    rebuild();
}

void PlaylistBrowser::setCreator(const QString &creator)
{
    m_creator = creator;
    rebuild();
}

void PlaylistBrowser::setAge(const QString &age)
{
    m_age = age;
    rebuild();
}

// Recomputes the shown positions from all the filters together, then replaces the rows. A video
// must pass the search, the creator and the age; an empty search is contained in each title and so
// keeps them all.
void PlaylistBrowser::rebuild()
{
    refreshChips();
    const QString search = m_search.toLower();
    std::vector<int> kept;
    for (int i = 0; i < m_inputs.titles.size(); ++i) {
        if (!m_inputs.titles.at(i).toLower().contains(search))
            continue;
        // The creator list may be shorter than the titles. A video past its end has no creator: it
        // drops out while a creator is chosen and stays when none is. The ages below work the same
        // way.
        if (!m_creator.isEmpty() && (i >= m_inputs.creators.size() || m_inputs.creators.at(i) != m_creator))
            continue;
        if (!m_age.isEmpty() && (i >= m_inputs.ages.size() || m_inputs.ages.at(i) != m_age))
            continue;
        kept.push_back(i);
    }
    if (m_az) {
        // Compares lower-case texts by character code, not by the rules of a language, so "é"
        // comes after "z". Titles that differ only in case keep their playlist order: "b", "A",
        // "a" at positions 0, 1, 2 become 1, 2, 0.
        std::stable_sort(kept.begin(), kept.end(), [this](int a, int b) {
            return m_inputs.titles.at(a).toLower() < m_inputs.titles.at(b).toLower();
        });
    }
    m_shown = std::move(kept);

    // Asked before the old tiles go, since afterwards it could no longer be told that the focus
    // was on one of them.
    const bool focusInRows = m_rows->isAncestorOf(QApplication::focusWidget());
    // The old tiles live until control returns to the event loop. The list is cleared at once, so
    // rowOf cannot return a tile that is about to be deleted.
    for (const auto &[position, tile] : std::as_const(m_rowTiles))
        tile->deleteLater();
    m_rowTiles.clear();
    auto *rows = static_cast<QVBoxLayout *>(m_rows->layout());
    // Items taken from a layout belong to the caller. Deleting one does not delete its widget, and
    // this also removes the old stretch, which would otherwise pile up with each rebuild.
    while (QLayoutItem *item = rows->takeAt(0))
        delete item;
    for (const int position : m_shown) {
        QWidget *row = makeRow(position);
        rows->addWidget(row);
        // A child added to a parent that is already visible starts hidden; the new row must be
        // visible to take the focus below.
        row->show();
    }
    rows->addStretch();
    m_scroll->setVisible(!m_shown.empty());
    m_empty->setVisible(m_shown.empty());
    // The focus moves only if it was in the rows, so typing in the field or pressing a chip keeps
    // its place. With no row to go to, it falls to the search field and is not lost with the
    // deleted tile.
    if (focusInRows) {
        if (QWidget *first = firstFocus(); first && first != m_field)
            first->setFocus(Qt::OtherFocusReason);
        else
            m_field->setFocus(Qt::OtherFocusReason);
    }
}

// The position must lie within the titles. It also names the tile and is what a tap passes on, so
// sorting and filtering do not change which video is acted on. A position past the end of the
// separate action labels takes the shared one.
QWidget *PlaylistBrowser::makeRow(int position)
{
    const QString action = position < m_inputs.actionLabels.size() ? m_inputs.actionLabels.at(position) : m_inputs.actionLabel;
    const bool current = position == m_inputs.queueIndex;
    auto *tile = new FocusTile(m_rows);
    tile->setObjectName(QStringLiteral("playlist-row-%1").arg(position));
    tile->setContent(new PlaylistRowFace(m_inputs.titles.at(position), Luro::tr(action), current));
    tile->setFocusedScale(1);
    tile->setRadius(Ui::u(10));
    tile->setOnTap([this, position] { choose(position); });
    // The pointer turns null when the tile is destroyed, so a late focus report scrolls nothing.
    const QPointer<FocusTile> self(tile);
    tile->setOnFocus([this, self](bool focused) {
        if (focused && self)
            m_scroll->ensureWidgetVisible(self);
    });
    m_rowTiles << qMakePair(position, tile);
    return tile;
}

// Null when the filters hide that position or it is not in the list.
FocusTile *PlaylistBrowser::rowOf(int position) const
{
    for (const auto &[shownPosition, tile] : m_rowTiles) {
        if (shownPosition == position)
            return tile;
    }
    return nullptr;
}

// Prefers the current video. If there is one but it is filtered out, the search field is returned
// even though other rows are shown: with queueIndex 4 and rows 1 and 2 left, the focus goes to the
// field. The first shown row is used only when there is no current video.
QWidget *PlaylistBrowser::firstFocus() const
{
    if (m_inputs.queueIndex >= 0) {
        if (FocusTile *current = rowOf(m_inputs.queueIndex))
            return current;
    }
    if (!m_shown.empty() && m_inputs.queueIndex < 0)
        return rowOf(m_shown.front());
    return m_field;
}

void PlaylistBrowser::choose(int position)
{
    // A tap is dropped while an earlier action runs, so two cannot overlap. The flag is set in
    // time because a QCoro task runs at once up to its first wait.
    if (m_busy || !isShowing() || !m_inputs.onAction)
        return;
    detach(run(position), QStringLiteral("Playlist action"));
}

// Holds m_busy for as long as the action runs. The sheet may be destroyed during the wait, so the
// guarded pointer is checked before any member is used again.
QCoro::Task<void> PlaylistBrowser::run(int position)
{
    const QPointer<PlaylistBrowser> self(this);
    m_busy = true;
    bool closing = false;
    try {
        auto acting = m_inputs.onAction(position);
        closing = co_await std::move(acting);
    } catch (...) {
        // The sheet stays choosable; the failure is the action's to tell.
        if (self)
            m_busy = false;
        throw;
    }
    // If the sheet has gone or was closed during the action, its result no longer matters and
    // nothing is touched.
    if (!self || !self->isShowing())
        co_return;
    // The flag stays set when the sheet closes, so a further tap during the closing starts no
    // second action.
    if (closing) {
        close();
        co_return;
    }
    m_busy = false;
}
