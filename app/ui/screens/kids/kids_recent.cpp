/*
 * Shows two horizontal rows, recent channels and resumable titles, inside one scrolling column.
 * refresh() filters both lists from the app state, stores them in the rows and then sets the
 * counts, after which the binder fills cards by index from those stored lists. A press goes back
 * through openChannel() or openTitle(), which look the entry up again instead of relying on what
 * the card was built with. The first show with an app state subscribes to library changes, and
 * those lead back to refresh().
 */
#include "ui/screens/kids/kids_recent.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kids_panels.h"
#include "ui/screens/kids/kids_picks.h"
#include "ui/screens/kids/kids_show_card.h"

#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

// Both rows share this shape, but each fills one list: the TV row uses channels and the other uses
// titles. The binder reads them by index, so they must match the count given to the list widget.
struct KidsRecent::Row
{
    KidsShadowLabel *title = nullptr;
    VirtualList *list = nullptr;
    QList<MediaItem> channels;
    QList<ResumeEntry> titles;
};

KidsRecent::KidsRecent(const KidsSkin &skin, QWidget *parent)
    : QScrollArea(parent), m_skin(skin), m_tv(std::make_unique<Row>()), m_films(std::make_unique<Row>()),
      m_heading(new KidsShadowLabel(Layout::textFont(Ui::u(26), 800), QColor::fromRgba(skin.sceneText),
                                    QColor::fromRgba(0xDE000000), 8)),
      m_empty(new KidsGlassPanel(skin, 20))
{
    setObjectName(QStringLiteral("kids-recent-screen"));
    QVBoxLayout *layout = kidsScrollColumn(this);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_heading->setObjectName(QStringLiteral("kids-recent-heading"));
    m_heading->setText(Luro::tr(QStringLiteral("Recently watched")));
    layout->addWidget(m_heading);
    m_empty->setObjectName(QStringLiteral("kids-recent-empty"));
    m_empty->setText(Luro::tr(QStringLiteral("Nothing here yet")), Ui::u(18));
    m_empty->setMinimumHeight(qRound(Ui::u(110)));
    layout->addWidget(m_empty);
    // Both rows must already exist here, since build() tells which kind it is making by comparing
    // the address with m_tv.
    build(*m_tv, QStringLiteral("kids-recent-tv"), QStringLiteral("TV"));
    build(*m_films, QStringLiteral("kids-recent-titles"), QStringLiteral("Movies & TV Shows"));
    for (Row *row : {m_tv.get(), m_films.get()}) {
        layout->addWidget(row->title);
        layout->addWidget(row->list);
    }
    layout->addStretch();
    FocusTile::markHost(viewport());
}

KidsRecent::~KidsRecent() = default;

void KidsRecent::build(Row &row, const QString &key, const QString &title)
{
    row.title = new KidsShadowLabel(Layout::textFont(Ui::u(20), 800), QColor::fromRgba(m_skin.sceneText),
                                    QColor::fromRgba(0xDE000000), 8);
    row.title->setObjectName(key + QStringLiteral("-title"));
    row.title->setText(Luro::tr(title));
    row.list = new VirtualList(Qt::Horizontal);
    row.list->setObjectName(key);
    row.list->setFrameShape(QFrame::NoFrame);
    row.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row.list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row.list->viewport()->setAutoFillBackground(false);
    row.list->setSpacing(12);
    row.list->setFactory([] { return new KidsShowCard; });
    const Row *r = &row;
    const bool channels = &row == m_tv.get();
    // The Row pointer stays valid because the page owns the row for its whole life. The cast holds
    // because the factory above makes KidsShowCard tiles and nothing else.
    row.list->setBinder([this, r, channels](FocusTile *tile, int index) {
        auto *card = static_cast<KidsShowCard *>(tile);
        KidsCardFields fields;
        fields.skin = m_skin;
        QPointer<KidsRecent> self(this);
        if (channels) {
            const MediaItem channel = r->channels.at(index);
            fields.title = channel.name();
            fields.image = channel.icon();
            // The channel is captured by value: a refresh may replace the row's list while the
            // card is still on screen, and an index or reference would then point at another
            // entry.
            fields.onTap = [self, channel] {
                if (self)
                    self->openChannel(channel);
            };
            card->setObjectName(QStringLiteral("kids-recent-") + channel.key());
        } else {
            const ResumeEntry entry = r->titles.at(index);
            fields.title = entry.title;
            fields.subtitle = entry.subtitle;
            fields.image = entry.image;
            fields.progress = entry.progress();
            fields.onTap = [self, entry] {
                if (self)
                    self->openTitle(entry);
            };
            card->setObjectName(QStringLiteral("kids-recent-") + entry.key);
        }
        card->setFields(std::move(fields));
    });
    row.title->hide();
    row.list->hide();
}

const QList<MediaItem> &KidsRecent::channels() const
{
    return m_tv->channels;
}

const QList<ResumeEntry> &KidsRecent::titles() const
{
    return m_films->titles;
}

VirtualList *KidsRecent::channelRow() const
{
    return m_tv->list;
}

VirtualList *KidsRecent::titleRow() const
{
    return m_films->list;
}

// The page width is compared as it is, while the card sizes are scaled: 600 gives the 190 by 230
// card and 599 the 155 by 194 one.
QSize KidsRecent::cardSizeFor(int width)
{
    return width >= 600 ? QSize(qRound(Ui::u(190)), qRound(Ui::u(230))) : QSize(qRound(Ui::u(155)), qRound(Ui::u(194)));
}

void KidsRecent::refresh()
{
    AppState *state = AppScope::tryOf(this);
    if (!state)
        return;
    // Set only once an app state was found. Until then showEvent() tries again at each show, and
    // afterwards the flag keeps the signal from being connected twice.
    if (!m_subscribed) {
        m_subscribed = true;
        connect(&state->library(), &LibraryStore::changed, this, &KidsRecent::refresh);
    }
    QSet<QString> allowed;
    for (const MediaItem &channel : state->catalogues().kidsLive().result)
        allowed.insert(channel.key());
    QList<MediaItem> channels;
    const LiveLists &lists = state->liveLists();
    // Walks the recent channels rather than the kid channels, so the row keeps the order of recent
    // viewing.
    for (const MediaItem &channel : state->liveLists().recentChannels()) {
        if (allowed.contains(channel.key()) && !lists.isLockedGroup(channel.categoryId()))
            channels << channel;
    }
    // The new lists go in before setCount() below, because the binder indexes them for whatever
    // count the widget has.
    m_tv->channels = std::move(channels);
    m_films->titles = KidsPicks::allowedResumes(*state, false);
    const bool anyTv = !m_tv->channels.isEmpty();
    const bool anyFilms = !m_films->titles.isEmpty();
    m_tv->title->setVisible(anyTv);
    m_tv->list->setVisible(anyTv);
    m_films->title->setVisible(anyFilms);
    m_films->list->setVisible(anyFilms);
    m_empty->setVisible(!anyTv && !anyFilms);
    m_tv->list->setCount(int(m_tv->channels.size()));
    m_films->list->setCount(int(m_films->titles.size()));
    size();
}

// Hides QWidget::size() within this class, so a plain size() call here lays out the rows. It
// returns early while the card size is unchanged: going from 700 to 900 wide does nothing, going
// from 700 to 500 resizes both rows.
void KidsRecent::size()
{
    const QSize card = cardSizeFor(width());
    if (card == m_card)
        return;
    m_card = card;
    for (Row *row : {m_tv.get(), m_films.get()}) {
        row->list->setFixedHeight(card.height());
        row->list->setUniformExtent(card.width());
    }
}

void KidsRecent::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    size();
}

void KidsRecent::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (!m_subscribed)
        refresh();
}

// Plays the entry found in the current kid channels, not the card's copy, and hands over that same
// list as the playlist. A channel that has dropped out since the card was drawn does nothing.
void KidsRecent::openChannel(const MediaItem &channel)
{
    AppState *state = AppScope::tryOf(this);
    if (!state || !state->settings().kids().kidsMode())
        return;
    const QList<MediaItem> kids = state->catalogues().kidsLive().result;
    const QString key = channel.key();
    const auto found = std::find_if(kids.cbegin(), kids.cend(), [&](const MediaItem &c) { return c.key() == key; });
    if (found == kids.cend())
        return;
    Nav::openItem(this, *found, kids);
}

// The resume point names its title by itemKey; the title must still be loaded, since both the Kids
// rule and the group lock are tested on it.
void KidsRecent::openTitle(const ResumeEntry &entry)
{
    AppState *state = AppScope::tryOf(this);
    if (!state || !state->settings().kids().kidsMode())
        return;
    const std::optional<MediaItem> item = state->catalogues().byKey(entry.itemKey);
    if (!item || !state->kids().kidsAllows(*item) || state->liveLists().isLockedGroup(item->categoryId()))
        return;
    detach(Nav::openResume(this, entry), QStringLiteral("Kids resume"));
}
