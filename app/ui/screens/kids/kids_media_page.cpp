/*
 * Shows two sideways rows of cards, one for films and one for series, fed from the catalogue lists
 * in the application state. The constructor builds both sections empty, and the first show fills
 * them through refresh and asks for the catalogues a frame later. refresh copies a kind's list
 * into its section, and the row's binder then reads that list by index, so the list has to be in
 * place before the row is told its count. A tap on a card starts playback from a copy of the
 * title.
 */
#include "ui/screens/kids/kids_media_page.h"

#include "i18n.h"
#include "platform/detach.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kids_panels.h"
#include "ui/screens/kids/kids_show_card.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

struct KidsMediaPage::Section
{
    explicit Section(MediaKind k) : kind(k) {}
    MediaKind kind;
    QLabel *heading = nullptr;
    VirtualList *row = nullptr;
    QLabel *empty = nullptr;
    QList<MediaItem> items; // the titles shown: what the state gave last
};

KidsMediaPage::KidsMediaPage(const KidsSkin &skin, QWidget *parent)
    : QScrollArea(parent), m_skin(skin), m_films(std::make_unique<Section>(MediaKind::movie)),
      m_series(std::make_unique<Section>(MediaKind::series))
{
    setObjectName(QStringLiteral("kids-media-page"));
    QVBoxLayout *layout = kidsScrollColumn(this);
    build(*m_films, QStringLiteral("Movies"));
    build(*m_series, QStringLiteral("TV Shows"));
    // build makes the widgets without a parent; adding them to the layout hands them to the
    // column.
    for (Section *s : {m_films.get(), m_series.get()}) {
        layout->addWidget(s->heading);
        layout->addWidget(s->row);
        layout->addWidget(s->empty);
    }
    // Takes the spare height, so that short content stays at the top.
    layout->addStretch();
}

// Defined here, where Section is complete: the unique_ptr members cannot destroy a type that the
// header only declares.
KidsMediaPage::~KidsMediaPage() = default;

void KidsMediaPage::build(Section &section, const QString &title)
{
    // Colours through the palette, not a style sheet: a sheet here would be worked through for
    // every widget of every card.
    QPalette sceneText;
    sceneText.setColor(QPalette::WindowText, QColor::fromRgba(m_skin.sceneText));
    section.heading = new QLabel(Luro::tr(title));
    section.heading->setObjectName(QStringLiteral("kids-media-heading-") + mediaKindName(section.kind));
    section.heading->setFont(Layout::textFont(24, 800));
    section.heading->setPalette(sceneText);

    section.row = new VirtualList(Qt::Horizontal);
    section.row->setObjectName(QStringLiteral("kids-media-row-") + mediaKindName(section.kind));
    section.row->setFixedHeight(qRound(Ui::u(230)));
    section.row->setUniformExtent(qRound(Ui::u(170)));
    section.row->setSpacing(14);
    section.row->setFrameShape(QFrame::NoFrame);
    section.row->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    section.row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    section.row->viewport()->setAutoFillBackground(false);
    section.row->setFactory([] { return new KidsShowCard; });
    // The binder keeps this raw pointer, so the Section must stay at one address. It does: it
    // lives on the heap and the page never replaces it.
    const Section *s = &section;
    section.row->setBinder([this, s](FocusTile *tile, int index) { bindCard(*s, tile, index); });

    section.empty = new QLabel(Luro::tr(QStringLiteral("Nothing here yet")));
    section.empty->setObjectName(QStringLiteral("kids-media-empty-") + mediaKindName(section.kind));
    section.empty->setFont(Layout::textFont(18, 700));
    section.empty->setPalette(sceneText);
    section.empty->setMinimumHeight(qRound(Ui::u(60)));
    // Matches an empty list: until refresh finds titles, the "Nothing here yet" line shows instead
    // of a blank row.
    section.row->hide();
}

void KidsMediaPage::bindCard(const Section &section, QWidget *tile, int index)
{
    // The cast holds because the row's factory makes nothing but KidsShowCard.
    auto *card = static_cast<KidsShowCard *>(tile);
    // A copy, not a reference: refresh may replace the list before the tap, and the card must
    // still play the title it shows.
    const MediaItem item = section.items.at(index);
    KidsCardFields fields;
    fields.skin = m_skin;
    fields.title = item.name();
    fields.image = item.icon();
    QPointer<KidsMediaPage> page(this);
    fields.onTap = [page, item] {
        if (page)
            detach(Nav::playNow(page, item), QStringLiteral("Kids title"));
    };
    card->setFields(std::move(fields));
}

KidsMediaPage::Section &KidsMediaPage::section(MediaKind kind) const
{
    // Any kind other than series gets the films section.
    return kind == MediaKind::series ? *m_series : *m_films;
}

VirtualList *KidsMediaPage::row(MediaKind kind) const
{
    return section(kind).row;
}

QLabel *KidsMediaPage::emptyLine(MediaKind kind) const
{
    return section(kind).empty;
}

const QList<MediaItem> &KidsMediaPage::itemsShown(MediaKind kind) const
{
    return section(kind).items;
}

void KidsMediaPage::refresh()
{
    AppState *state = AppScope::tryOf(this);
    if (!state)
        return;
    // Set only once a state was found, so a page shown too early tries again at its next show.
    m_subscribed = true;
    for (Section *s : {m_films.get(), m_series.get()}) {
        // The catalogue's list of a kind holds only what kidsAllows accepts (the same Kids rule),
        // and is the same shared list while neither the titles nor the rule changed: nothing to
        // redo then. Otherwise the built cards are bound again where they are.
        QList<MediaItem> items = state->catalogues().itemsOf(s->kind);
        // Two empty lists can count as shared, so an empty one is not skipped and the row and the
        // line still get their visibility set.
        if (items.isSharedWith(s->items) && !items.isEmpty())
            continue;
        // Before setCount, because binding a card reads this list at the card's index.
        s->items = std::move(items);
        const bool any = !s->items.isEmpty();
        s->row->setVisible(any);
        s->empty->setVisible(!any);
        s->row->setCount(int(s->items.size()));
    }
}

void KidsMediaPage::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (!m_subscribed)
        refresh();
    if (m_loadAsked)
        return;
    // Set before the timer runs, so hiding and showing the page within that frame does not queue a
    // second request.
    m_loadAsked = true;
    // One frame later, so that the first paint does not wait for the catalogues.
    QTimer::singleShot(16, this, [this] { askCatalogues(); });
}

void KidsMediaPage::askCatalogues()
{
    AppState *state = AppScope::tryOf(this) ? &AppScope::read(this) : nullptr;
    if (!state)
        return;
    for (MediaKind kind : {MediaKind::movie, MediaKind::series})
        detach(state->catalogues().ensureLoaded(kind), QStringLiteral("Kids catalogue"));
}
