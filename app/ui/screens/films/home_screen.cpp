/*
 * Builds the scrolling film home and keeps it in step with the application state. The first
 * showing makes the fixed frame, connects library and theme changes to refresh() and queues the
 * first loads. A refresh picks the header, then plans the rows as sections with an id, a signature
 * and a maker; placeRows() keeps the widgets whose id and signature are unchanged and makes the
 * others. The bands must be planned before rows are made, since the makers read them. Where a
 * rebuild removes the focused widget, the focus moves to the "All" tab.
 */
#include "ui/screens/films/home_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "state/movie_database.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/films/continue_card.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/hero_carousel.h"
#include "ui/screens/films/home_header.h"
#include "ui/screens/films/home_rules.h"
#include "ui/screens/films/media_row.h"
#include "ui/screens/films/poster_card.h"
#include "ui/screens/films/spotlight.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The Settings, Movies and Series destinations in the film destination list.
constexpr int kSettingsPosition = 5;
constexpr int kMoviesPosition = 1;
constexpr int kSeriesPosition = 2;
constexpr int kHeroFilms = 12;
// Limits what a category row shows; the ranking of the categories still counts their full number
// of items.
constexpr int kCategoryItems = 40;
constexpr int kFilmCategories = 10;
constexpr int kSeriesCategories = 6;
constexpr auto kBackToTop = std::chrono::milliseconds(180);

// A signature of values that must all stay the same for a row to be kept.
quint64 mixed(std::initializer_list<quint64> parts)
{
    // Each part is folded into the running value before the multiplication, so the order of the
    // parts matters as well as their values. Overflow simply wraps, as unsigned arithmetic does.
    quint64 h = 1469598103934665603ull;
    for (const quint64 part : parts) {
        h ^= part;
        h *= 1099511628211ull;
    }
    return h;
}

// Stands for a list by its buffer and length without walking the items. Copies of a QList share
// one buffer, so an unchanged catalogue list keeps its identity; this relies on a changed one
// arriving with another buffer or length.
quint64 identity(const QList<MediaItem> &list)
{
    return mixed({quint64(quintptr(list.constData())), quint64(list.size())});
}

// Lets refreshHeader() compare two lists by their titles and order, whatever buffers they live in.
QStringList keysOf(const QList<MediaItem> &items)
{
    QStringList keys;
    for (const MediaItem &item : items)
        keys << item.key();
    return keys;
}

// The page's scroll area. The toolkit moves the drawn pixels of opaque content only while no
// part of the window is waiting to be drawn again (a focus ring growing, a card shown), so what
// waits is drawn first and a scroll then paints only the strip it uncovers.
class HomeScroll final : public QScrollArea
{
public:
    explicit HomeScroll(QWidget *parent) : QScrollArea(parent) { setUpPageScroll(this, QStringLiteral("home-scroll")); }

protected:
    void scrollContentsBy(int dx, int dy) override
    {
        // Must come before the base call, which moves the pixels; drawing afterwards would be too
        // late for this scroll.
        if (widget() && widget()->isVisible())
            QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
        QScrollArea::scrollContentsBy(dx, dy);
    }
};

// Made without a parent; the layout it is added to gives it one, and with that an owner.
QWidget *space(qreal height)
{
    auto *w = new QWidget;
    w->setFixedHeight(qRound(height));
    return w;
}

} // namespace

// Sets up the box and the focus handling alone. The content waits for the first showEvent(), so
// the page's widget pointers may be used only once m_built is set.
HomeScreen::HomeScreen(std::function<void(int)> goPage, std::function<void(MediaKind)> browseFromHome, QWidget *parent)
    : QWidget(parent), m_goPage(std::move(goPage)), m_browseFromHome(std::move(browseFromHome))
{
    setObjectName(QStringLiteral("HomeScreen"));
    // The page paints its whole box in the opaque page colour, so nothing under it is painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Not a scope of its own: the shell around it is, so Left from the first column reaches the
    // rail.
    installEventFilter(new TvFocusPolicy(this));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // What had the focus when it left the page takes it again on the way back.
        if (old && isAncestorOf(old) && !(now && isAncestorOf(now) && isVisible()))
            m_lastFocus = old;
        onFocus(now);
    });
}

// The offer goes before the sign-in services it was made with.
HomeScreen::~HomeScreen()
{
    // Left to the parent, the offer would be deleted by the QWidget destructor, which runs after
    // m_signIn and the other members are gone, while it was built on a reference to those
    // services.
    delete m_offer;
}

AppState &HomeScreen::state() const
{
    return AppScope::read(this);
}

QList<MediaRow *> HomeScreen::rows() const
{
    QList<MediaRow *> out;
    for (const auto &entry : m_rows)
        out << entry.second;
    return out;
}

// Returns the first row with that title from the top, or null when there is none.
MediaRow *HomeScreen::row(const QString &title) const
{
    for (const auto &entry : m_rows) {
        if (entry.second->title() == title)
            return entry.second;
    }
    return nullptr;
}

// Asks isHidden() and not isVisible(), so the answer tells what refresh() decided even while the
// page itself is off screen. Before build() there is no widget and the answer is no. The same
// holds for the two checks that follow.
bool HomeScreen::spinnerShown() const
{
    return m_spinner && !m_spinner->isHidden();
}

bool HomeScreen::errorShown() const
{
    return m_error && !m_error->isHidden();
}

bool HomeScreen::offerShown() const
{
    return m_offerBox && !m_offerBox->isHidden();
}

void HomeScreen::paintEvent(QPaintEvent *)
{
    // The opaque paint attribute promises Qt that the whole box is covered, so this fill may not
    // be narrowed or dropped.
    QPainter p(this);
    p.fillRect(rect(), N3::bg());
}

void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_built) {
        // Back from a page above: the focus goes where it was, unless something shown outside
        // the page (the rail) holds it.
        QTimer::singleShot(0, this, [this] {
            // Queued, so it judges the focus after the showing has been dealt with. Focus on the
            // window itself does not count as being held elsewhere.
            const QWidget *focus = QApplication::focusWidget();
            const bool elsewhere = focus && focus->isVisible() && focus != window() && !isAncestorOf(focus);
            if (m_lastFocus && m_lastFocus->isVisible() && !elsewhere)
                m_lastFocus->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    // Order matters: refresh() returns at once on a page that is not built, and the connections
    // need the frame to be there when they fire.
    build();
    AppState &s = AppScope::of(this);
    connect(&s.viewers(), &Viewers::libraryChanged, this, &HomeScreen::refresh);
    // A look whose rings reach further needs other bands.
    if (ThemeState *theme = ThemeState::current())
        connect(theme, &ThemeState::changed, this, &HomeScreen::refresh);
    refresh();
    // Queued after the first refresh, so the frame and whatever is already loaded are laid out
    // before loading starts.
    QTimer::singleShot(0, this, &HomeScreen::firstLoads);
}

void HomeScreen::build()
{
    m_built = true;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new HomeScroll(this);
    LuroScrollBehavior::apply(m_scroll);
    outer->addWidget(m_scroll);

    // The scrolled content paints its whole box in the page colour and holds the skins of the
    // tiles outside the rows' bands, so a scroll of the page moves pixels already drawn and
    // paints only the strip it uncovers.
    auto *content = new TileGround;
    content->setObjectName(QStringLiteral("home-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // This box stays for the life of the page while refreshHeader() swaps what is in it, so the
    // header keeps its place above the tabs.
    m_headerBox = new QWidget(content);
    m_headerBox->setObjectName(QStringLiteral("home-header"));
    m_headerColumn = new QVBoxLayout(m_headerBox);
    m_headerColumn->setContentsMargins(0, 0, 0, 0);
    m_headerColumn->setSpacing(0);
    column->addWidget(m_headerBox);

    m_tabs = new VodTabs(m_filter, [this](VodFilter f) { chooseFilter(f); }, content);
    column->addWidget(m_tabs);

    m_spinner = new Spinner(40, content);
    m_spinner->setObjectName(QStringLiteral("home-spinner"));
    m_spinner->setFixedHeight(qRound(Ui::u(48)));
    column->addWidget(m_spinner);

    m_error = new HomeErrorBox([this] { retry(); }, content);
    column->addWidget(m_error);

    // Starts empty; refresh() puts the offer in when it is first needed.
    m_offerBox = new QWidget(content);
    m_offerBox->setObjectName(QStringLiteral("home-offer"));
    auto *offerColumn = new QVBoxLayout(m_offerBox);
    offerColumn->setContentsMargins(0, qRound(Ui::u(60)), 0, 0);
    column->addWidget(m_offerBox);

    // The rows get a container of their own, so that a row's position in this layout can match its
    // position in m_rows, which placeRows() depends on.
    auto *rows = new QWidget(content);
    m_rowsColumn = new QVBoxLayout(rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(0);
    column->addWidget(rows);
    m_tail = space(Ui::u(48));
    column->addWidget(m_tail);
    // Takes up the spare height when the content is shorter than the view, so the parts above are
    // not spread apart.
    column->addStretch(1);
    setPageContent(m_scroll, content);
}

void HomeScreen::firstLoads()
{
    // The loads are asked for once per page. The flag also tells refresh() that a kind still idle
    // is worth asking for again.
    if (m_loadsAsked)
        return;
    m_loadsAsked = true;
    Catalogues &catalogues = state().catalogues();
    detach(catalogues.ensureLoaded(MediaKind::movie), QStringLiteral("Film home"));
    detach(catalogues.ensureLoaded(MediaKind::series), QStringLiteral("Film home"));
    detach(catalogues.ensureUpcoming(), QStringLiteral("Film home"));
}

// Asks for both kinds with the extra argument set, unlike firstLoads(), and may run as often as
// the button is pressed. The upcoming titles are not asked for here.
void HomeScreen::retry()
{
    Catalogues &catalogues = state().catalogues();
    detach(catalogues.ensureLoaded(MediaKind::movie, true), QStringLiteral("Film home"));
    detach(catalogues.ensureLoaded(MediaKind::series, true), QStringLiteral("Film home"));
}

// Only "All" belongs to this page. The other two hand over to the browse callback and leave
// m_filter alone, so "All" is still the filled tab when the user comes back.
void HomeScreen::chooseFilter(VodFilter filter)
{
    switch (filter) {
    case VodFilter::all:
        m_filter = VodFilter::all;
        refresh();
        return;
    case VodFilter::films: m_browseFromHome(MediaKind::movie); return;
    case VodFilter::series: m_browseFromHome(MediaKind::series); return;
    }
}

// Brings the whole page in line with the current state and may be called at any time: before
// build() it does nothing, and parts that have not changed keep their widgets.
void HomeScreen::refresh()
{
    if (!m_built)
        return;
    ++m_builds;
    AppState &s = state();
    Catalogues &catalogues = s.catalogues();

    // Idle kinds are asked again after the frame while the page is still there.
    const bool idle = catalogues.stateOf(MediaKind::movie) == LoadState::idle
        || catalogues.stateOf(MediaKind::series) == LoadState::idle;
    // Before firstLoads() has run, idle is the normal state and no reason to ask. m_againAsked
    // lets several refreshes in a row queue a single request.
    if (s.sources().vod() && idle && m_loadsAsked && !m_againAsked) {
        m_againAsked = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before asking, so a refresh set off by these loads can queue another request
            // if a kind is idle again.
            m_againAsked = false;
            Catalogues &c = state().catalogues();
            // The empty handler takes the failure of this repeated request; what the page shows
            // about failures comes from the catalogue's state below.
            detach(c.ensureLoaded(MediaKind::movie), QStringLiteral("Film home"), [](std::exception_ptr) {});
            detach(c.ensureLoaded(MediaKind::series), QStringLiteral("Film home"), [](std::exception_ptr) {});
        });
    }

    refreshHeader();
    m_tabs->setFilter(m_filter);

    const QList<Section> planned = sections();
    placeRows(planned);

    const bool loading = catalogues.stateOf(MediaKind::movie) == LoadState::loading
        || catalogues.stateOf(MediaKind::series) == LoadState::loading;
    // Loading needs one kind, failure needs both: if films fail while series are ready, the page
    // shows its series and no error box.
    const bool failed = catalogues.stateOf(MediaKind::movie) == LoadState::failed
        && catalogues.stateOf(MediaKind::series) == LoadState::failed;
    // Rows already placed are enough to look at, so with a "Continue watching" row present there
    // is no spinner while the catalogue loads.
    m_spinner->setVisible(loading && m_rows.isEmpty());
    m_error->setVisible(failed);
    if (failed)
        m_error->setMessage(catalogues.errorOf(MediaKind::movie).value_or(Luro::tr(QStringLiteral("Could not load your catalogue."))));
    const bool offer = catalogues.nothingAddedYet() && m_rows.isEmpty() && !loading;
    // Made on first need and then kept, later merely shown or hidden. The services must exist
    // first because the offer is given a reference to them.
    if (offer && !m_offer) {
        m_signIn = std::make_unique<ProgramSignInServices>();
        m_offer = new AddSourceOffer(*m_signIn, AddSourceOffer::Options{});
        m_offer->setObjectName(QStringLiteral("home-add-source"));
        m_offerBox->layout()->addWidget(m_offer);
    }
    m_offerBox->setVisible(offer);
}

void HomeScreen::refreshHeader()
{
    AppState &s = state();
    // The flat look decides first. Otherwise the spotlight stands in when there is no TMDB access
    // or kids mode is on, and the hero carousel is used in what remains.
    if (N3::flat())
        m_header = Header::flat;
    else if (!s.movieDatabase().tmdb() || s.kidsMode())
        m_header = Header::spotlight;
    else
        m_header = Header::hero;

    if (m_header == Header::spotlight) {
        // Takes the items of the kind's first category, or an empty list when it has no categories
        // yet, so first() is not called on an empty list.
        const auto firstOf = [&s](MediaKind kind) {
            const QList<Category> categories = s.catalogues().categoriesOf(kind);
            return categories.isEmpty() ? QList<MediaItem>() : s.catalogues().itemsIn(kind, categories.first().id);
        };
        m_featured = HomeRules::featured(firstOf(MediaKind::movie), firstOf(MediaKind::series));
    } else {
        m_featured.clear();
    }

    const bool wide = Layout::wide(this);
    const bool demo = bool(std::dynamic_pointer_cast<DemoProvider>(s.sources().provider()));
    const QList<MediaItem> upcoming = s.catalogues().upcoming().mid(0, kHeroFilms);
    const std::pair<Header, bool> shown{m_header, wide};
    // The comparison with the shown header has to come first, since m_topBar exists only once a
    // header has been made. When nothing about the form has changed, the widgets stay and get new
    // items only if the titles or their order differ, which leaves a running carousel undisturbed.
    if (m_shownHeader == shown && bool(m_topBar->demoBadge()) == demo) {
        if (auto *hero = qobject_cast<HeroCarousel *>(m_slot); hero && keysOf(hero->items()) != keysOf(upcoming))
            hero->setItems(upcoming);
        if (auto *spotlight = qobject_cast<Spotlight *>(m_slot); spotlight && keysOf(spotlight->items()) != keysOf(m_featured))
            spotlight->setItems(m_featured);
        return;
    }
    m_shownHeader = shown;
    // Noted before the deletions, because a deleted widget can no longer tell that it had the
    // focus.
    const bool hadFocus = m_headerBox->isAncestorOf(QApplication::focusWidget());
    // The bar can go before the slot because the carousel holds it through a QPointer, which
    // clears itself.
    delete m_topBar;
    delete m_slot;
    // The flat header makes no slot, so the pointer must not keep the deleted widget; the casts
    // above turn null into null.
    m_slot = nullptr;
    const auto settings = [this] { m_goPage(kSettingsPosition); };
    // Left empty outside the spotlight header, which makes the top bar leave out its artwork
    // button. In the spotlight it leads to the settings page as well.
    std::function<void()> artwork;
    if (m_header == Header::spotlight)
        artwork = settings;
    m_topBar = new HomeTopBar(wide, demo, settings, artwork, m_headerBox);
    switch (m_header) {
    case Header::flat: m_headerColumn->addWidget(m_topBar); break;
    case Header::spotlight:
        m_headerColumn->addWidget(m_topBar);
        m_slot = new Spotlight(m_featured, m_headerBox);
        m_headerColumn->addWidget(m_slot);
        break;
    case Header::hero:
        // The carousel lays the top bar over its top edge.
        m_slot = new HeroCarousel(upcoming, m_topBar, m_headerBox);
        m_headerColumn->addWidget(m_slot);
        break;
    }
    if (hadFocus)
        m_tabs->tab(VodFilter::all)->setFocus(Qt::OtherFocusReason);
}

// Plans the rows from top to bottom without making widgets; a section's maker runs only when
// placeRows() finds no matching row. Groups with nothing to show get no section.
QList<HomeScreen::Section> HomeScreen::sections()
{
    AppState &s = state();
    Catalogues &catalogues = s.catalogues();
    const qreal poster = Layout::posterWidth(this);
    const qreal strip = HomeRules::posterStrip(poster);
    const bool demo = bool(std::dynamic_pointer_cast<DemoProvider>(s.sources().provider()));
    // Comes first because the makers take their bands from what this stores, and because the
    // signatures at the end include the result.
    planBands(poster);
    QList<Section> out;

    // 1. Continue watching.
    QList<ResumeEntry> resume;
    quint64 resumeSig = 0;
    for (const ResumeEntry &entry : s.viewers().continueWatching()) {
        // In kids mode an entry whose item is not loaded is dropped too, since there is nothing to
        // check it against.
        if (s.kidsMode()) {
            const std::optional<MediaItem> item = catalogues.byKey(entry.itemKey);
            if (!item || !s.kids().kidsAllows(*item))
                continue;
        }
        resume << entry;
        // Each entry is mixed with the value so far, so a changed order, text, picture or resume
        // point gives another signature and the row is made again.
        resumeSig = mixed({resumeSig, qHash(entry.key), quint64(entry.positionMs), quint64(entry.durationMs),
                           qHash(entry.title), qHash(entry.subtitle.value_or(QString())), qHash(entry.image.value_or(QString()))});
    }
    if (!resume.isEmpty()) {
        // For a poster width of 160 the card is 304 wide and its picture 304 * 9 / 16 = 171 high;
        // the text space is added to that.
        const qreal width = HomeRules::continueWidth(poster);
        out << Section{QStringLiteral("continue"), resumeSig, [this, resume, width] {
                           // The cards' tap handlers check this pointer, so a tap handled after
                           // the page is gone does nothing.
                           QPointer<HomeScreen> self(this);
                           return new MediaRow(
                               {.title = QStringLiteral("Continue watching"),
                                .count = int(resume.size()),
                                .height = width * 9 / 16 + Ui::u(48) * Ui::textScale(),
                                .itemWidth = width,
                                .itemBuilder = [self, resume, width](int n, QWidget *parent) -> QWidget * {
                                    // The builder holds its own copy of the list, so the index
                                    // stays valid when the library changes while the row is still
                                    // there.
                                    const ResumeEntry entry = resume.at(n);
                                    return new ContinueCard(entry, width, [self, entry] {
                                        if (self)
                                            detach(Nav::openResume(self, entry), QStringLiteral("Film home"));
                                    }, parent);
                                },
                                .band = bandOf(m_continueReach)},
                               m_rowsColumn->parentWidget());
                       }};
    }

    // 2. My List, loaded items only.
    QList<MediaItem> mine;
    quint64 mineSig = 0;
    for (const QString &key : s.viewers().myList()) {
        // Keys the catalogue cannot resolve are passed over; they appear after a later refresh in
        // which their item is loaded.
        if (const std::optional<MediaItem> item = catalogues.byKey(key)) {
            mine << *item;
            mineSig = mixed({mineSig, qHash(key)});
        }
    }
    // The row holds copies of the items, so a reloaded catalogue must renew it even when the list
    // of keys is the same.
    mineSig = mixed({mineSig, identity(catalogues.itemsOf(MediaKind::movie)), identity(catalogues.itemsOf(MediaKind::series))});
    if (!mine.isEmpty())
        out << Section{QStringLiteral("mylist"), mineSig,
                       [this, mine, strip] { return posterRow(QStringLiteral("My List"), mine, strip, {}); }};

    // 3. Coming soon.
    const QList<MediaItem> &upcoming = catalogues.upcoming();
    // The strip is 24 higher than for other poster rows, as these cards carry the release date as
    // a caption.
    if (!upcoming.isEmpty())
        out << Section{QStringLiteral("coming"), identity(upcoming), [this, upcoming, strip] {
                           return posterRow(QStringLiteral("Coming soon"), upcoming, strip + 24, {},
                                            [](const MediaItem &item) { return prettyDate(item.releaseDate()); });
                       }};

    // 4 and 5. The newest films and series in the film order.
    if (!demo) {
        const VodSort sort = s.settings().browse().vodSort();
        for (const MediaKind kind : {MediaKind::movie, MediaKind::series}) {
            const QList<MediaItem> newest = catalogues.recentlyAdded(kind);
            if (newest.isEmpty())
                continue;
            const int position = kind == MediaKind::movie ? kMoviesPosition : kSeriesPosition;
            const QString title = HomeRules::vodRowTitle(sort, kind);
            // The title is part of the signature because it depends on the sort order: a new order
            // must rename the row even if the list kept its buffer.
            out << Section{QStringLiteral("newest:%1").arg(int(kind)), mixed({identity(newest), qHash(title)}),
                           [this, newest, strip, title, position] {
                               return posterRow(title, newest, strip, [this, position] { m_goPage(position); });
                           }};
        }
    }

    // 6... The largest categories of each kind, interleaved.
    struct Pick
    {
        MediaKind kind;
        Category category;
    };
    // Index 0 holds films and index 1 series; the comparison used as index below yields exactly
    // these two.
    QList<Pick> picks[2];
    for (const MediaKind kind : {MediaKind::movie, MediaKind::series}) {
        const QList<MediaItem> items = catalogues.itemsOf(kind);
        // The grouping is fetched once per kind, so counting a category is a lookup instead of a
        // walk through the items.
        const std::shared_ptr<const CatalogPositions> grouped = catalogues.views(kind).positions(items);
        const auto countOf = [&grouped](const Category &c) -> qsizetype {
            const int slot = grouped->slotOf(c.id);
            // A category without a slot starts at 0. The one with the empty id also receives the
            // count kept under -1; the check for a slot of at least 0 keeps that group from being
            // counted twice.
            qsizetype count = slot >= 0 ? grouped->count(slot) : 0;
            if (c.id.isEmpty())
                count += grouped->count(-1);
            return count;
        };
        const int take = kind == MediaKind::movie ? kFilmCategories : kSeriesCategories;
        for (const Category &c : HomeRules::largestCategories(catalogues.categoriesOf(kind), countOf, demo, take))
            picks[kind == MediaKind::series] << Pick{kind, c};
    }
    // Category rows are tied to the whole list of their kind, so a reloaded list renews the rows
    // of that kind and the items of each category need not be compared here.
    const quint64 filmsSig = identity(catalogues.itemsOf(MediaKind::movie));
    const quint64 seriesSig = identity(catalogues.itemsOf(MediaKind::series));
    // Films and series alternate, starting with a film category. With the full 10 and 6, the last
    // four rows are films.
    for (const Pick &pick : HomeRules::interleave(picks[0], picks[1])) {
        QString title = pick.category.name;
        if (demo && pick.kind == MediaKind::series)
            title = Luro::tr(title) + QStringLiteral(" series");
        const quint64 sig = mixed({pick.kind == MediaKind::movie ? filmsSig : seriesSig, qHash(title)});
        out << Section{QStringLiteral("category:%1:%2").arg(int(pick.kind)).arg(pick.category.id), sig,
                       [this, pick, title, strip] {
                           // The items are looked up when the row is made and not while planning,
                           // so a row that is kept costs no lookup.
                           Catalogues &c = state().catalogues();
                           const QList<MediaItem> items = c.itemsIn(pick.kind, pick.category.id).mid(0, kCategoryItems);
                           return posterRow(title, items, strip, {});
                       }};
    }
    // Rows made for other bands are made again.
    for (Section &section : out)
        section.signature = mixed({section.signature, quint64(m_bandBelow.value_or(-1) + 1)});
    return out;
}

// Finds out how far the enlarged cards reach past their strips and whether the rows can give them
// that room. A poster strip leaves 8 below the picture, so a poster reach of 14 needs 6 more,
// unless the continue cards need more than that.
void HomeScreen::planBands(qreal poster)
{
    const QSizeF art(poster, poster * 1.5);
    const qreal width = HomeRules::continueWidth(poster);
    const QSizeF resumeArt(width, width * 9 / 16);
    m_posterReach = FocusTile::skinReach(1.06, art);
    m_continueReach = FocusTile::skinReach(1.06, resumeArt);
    // What reaches past the strips: the strips hold the texts under the pictures.
    const int below = std::max({0, m_posterReach - qFloor(HomeRules::posterStrip(poster) - art.height()),
                                m_continueReach - qFloor(Ui::u(48) * Ui::textScale())});
    // The room comes out of the headers' top margins, and the room above the cards out of the
    // headers themselves.
    const int topMargin = qRound(Ui::u(18));
    // The height left above the cards once the room below has been taken out of the top margin:
    // the rest of the margin, one title line and 10 units.
    const int header = topMargin - below + QFontMetrics(Layout::textFont(Layout::compact(this) ? 16 : 18, QFont::ExtraBold)).height()
        + qRound(Ui::u(10));
    // Bands are used only if both the room below and the reach above fit. Otherwise the value is
    // reset, which the signatures in sections() tell apart from a band of 0: they mix in 0 for
    // none and 1 for a band of 0.
    if (below <= topMargin && std::max(m_posterReach, m_continueReach) <= header)
        m_bandBelow = below;
    else
        m_bandBelow.reset();
    // The first row's header stands where it would without the room, and the page ends there.
    m_rowsColumn->setContentsMargins(0, m_bandBelow.value_or(0), 0, 0);
    // What was added above the first row is taken off here, so the page keeps its total height:
    // with a room of 6, a tail of 48 becomes 42.
    m_tail->setFixedHeight(qRound(Ui::u(48)) - m_bandBelow.value_or(0));
}

// Pairs the reach above the cards with the shared room below them; without planned bands the row
// gets none.
std::optional<std::pair<int, int>> HomeScreen::bandOf(int reach) const
{
    if (!m_bandBelow)
        return std::nullopt;
    return std::make_pair(reach, *m_bandBelow);
}

// Makes the rows that show posters. They differ in title, items, strip height, the "see all"
// action and the caption, and without a caption function the cards get none.
MediaRow *HomeScreen::posterRow(const QString &title, QList<MediaItem> items, qreal strip, std::function<void()> seeAll,
                                std::function<std::optional<QString>(const MediaItem &)> caption)
{
    const qreal width = Layout::posterWidth(this);
    QPointer<HomeScreen> self(this);
    return new MediaRow({.title = title,
                         .count = int(items.size()),
                         .height = strip,
                         .itemWidth = width,
                         .itemBuilder = [self, items, width, caption](int n, QWidget *parent) -> QWidget * {
                             // Copied out of the list, because the tap closure below needs the
                             // item for as long as the card lives.
                             const MediaItem item = items.at(n);
                             return new PosterCard({.item = item,
                                                    .width = width,
                                                    .onTap = [self, item] {
                                                        if (self)
                                                            Nav::openItem(self, item);
                                                    },
                                                    .caption = caption ? caption(item) : std::nullopt},
                                                   parent);
                         },
                         .onSeeAll = std::move(seeAll),
                         .band = bandOf(m_posterReach)},
                        m_rowsColumn->parentWidget());
}

// Turns the plan into widgets while touching as little as possible: kept rows are not rebuilt,
// which preserves their cards and a focus inside them.
void HomeScreen::placeRows(const QList<Section> &planned)
{
    QHash<QString, qsizetype> old;
    for (qsizetype n = 0; n < m_rows.size(); ++n)
        old.insert(m_rows[n].first.id, n);
    QList<QPair<Section, MediaRow *>> next;
    QSet<MediaRow *> kept;
    for (const Section &section : planned) {
        const auto it = old.constFind(section.id);
        // Both must match. The id says it is the same row, the signature that its content and
        // bands are still right.
        if (it != old.cend() && m_rows[*it].first.signature == section.signature) {
            next << qMakePair(section, m_rows[*it].second);
            kept.insert(m_rows[*it].second);
        } else {
            next << qMakePair(section, section.make());
        }
    }
    // Read before a row is hidden, since hiding the row with the focus makes Qt move the focus on.
    const QWidget *focus = QApplication::focusWidget();
    bool focusLost = false;
    for (const auto &entry : std::as_const(m_rows)) {
        if (!kept.contains(entry.second)) {
            focusLost = focusLost || (focus && entry.second->isAncestorOf(focus));
            entry.second->hide();
            // Hidden at once but deleted later, so a refresh started by a handler inside the row
            // does not destroy it while that handler is running.
            entry.second->deleteLater();
        }
    }
    for (qsizetype n = 0; n < next.size(); ++n) {
        // Rows being removed are still in the layout and get pushed behind the new ones. From A,
        // B, C to A, X, C: X goes in at 1, C is then found at 3 and moved to 2, and B is left last
        // until its deletion. A new row has index -1, so it is inserted too.
        if (m_rowsColumn->indexOf(next[n].second) != n) {
            m_rowsColumn->removeWidget(next[n].second);
            m_rowsColumn->insertWidget(int(n), next[n].second);
        }
        next[n].second->show();
    }
    m_rows = next;
    // Focus on the tab also sends the page back to its top by way of onFocus().
    if (focusLost)
        m_tabs->tab(VodFilter::all)->setFocus(Qt::OtherFocusReason);
}

void HomeScreen::onFocus(QWidget *now)
{
    // This hears of focus changes in the whole application, so those outside a built and visible
    // page are dropped first, then those that are not in the header or the tabs.
    if (!m_built || !now || !isVisible())
        return;
    if (!m_headerBox->isAncestorOf(now) && !m_tabs->isAncestorOf(now))
        return;
    // Queued, so that backToTop() decides by the focus as it stands once the current change has
    // been handled.
    QTimer::singleShot(0, this, &HomeScreen::backToTop);
}

void HomeScreen::backToTop()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const QWidget *focus = QApplication::focusWidget();
    // Checked again because the focus may have moved on to a row since the call was queued;
    // scrolling up then would take that row out of view.
    if (bar->value() == 0 || !focus || !(m_headerBox->isAncestorOf(focus) || m_tabs->isAncestorOf(focus)))
        return;
    // The reveal rule with the top of the page as its target, so a reveal still running stops.
    const auto duration = N3::flat() ? std::chrono::milliseconds(0) : Ui::scaled(kBackToTop);
    // The target is given relative to the current scroll position: at 300 it is 24 - 300 = -276, a
    // point 24 pixels below the top of the page.
    revealRectGently(m_scroll, QRect(0, 24 - bar->value(), 1, 1), duration);
}
