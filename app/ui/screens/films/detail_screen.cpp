/*
 * Runs the detail page of one film or series. The widgets are built once; afterwards refresh()
 * fills them from the members, whatever has arrived so far. The constructor starts with the record
 * already known and launches the loads, and each load stores its result and calls refresh() again.
 * Season details are fetched per season and laid over the source's episodes when these are listed
 * or played. The page can be destroyed during a wait, so a coroutine that uses it afterwards
 * checks a QPointer first. Geometry goes its own way through placeLayers() and followScroll().
 */
#include "ui/screens/films/detail_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/sources/title_cleaner.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/friendly_error.h"
#include "state/movie_database.h"
#include "state/playables.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/page_host.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/films/detail_backdrop.h"
#include "ui/screens/films/detail_header.h"
#include "ui/screens/films/detail_rules.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/episode_blocks.h"
#include "ui/screens/films/film_actions.h"
#include "ui/screens/films/fix_artwork_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The round back button's face: an arrow on translucent black.
class BackFace final : public QWidget
{
public:
    // The face lets mouse events through, so that the tile holding it gets the clicks.
    BackFace() : m_fade(new LitFade(this)) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    LitFade *fade() const { return m_fade; }
    QSize sizeHint() const override { return QSize(qRound(Ui::u(44)), qRound(Ui::u(44))); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The accent ring appears once the fade has passed its middle; the inset below leaves room
        // for the pen, which straddles the outline.
        p.setPen(m_fade->value() > 0.5 ? QPen(N3::accent(), Ui::u(2)) : Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const qreal side = Ui::u(24);
        IconGlyphs::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                          Glyph{QStringLiteral("arrow_back"), GlyphStyle::rounded}, Qt::white);
    }

private:
    LitFade *m_fade;
};

// An empty strip that only takes up height in the column; mouse events pass through it.
QWidget *band(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

} // namespace

// m_seriesTitle is worked out from m_item, because the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so m_item has to be declared before
// it.
DetailScreen::DetailScreen(MediaItem item, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_seriesTitle(cleanTitle(m_item.name()).title)
{
    setObjectName(QStringLiteral("DetailScreen"));
    TvFocusPolicy::markScope(this);
    FocusTile::markHost(this);
    installEventFilter(new TvFocusPolicy(this));
    m_wide = Layout::wide(this);
    build();

    // Start: the known record at once, the full details and (for a series) the episodes without
    // waiting.
    AppState &s = AppScope::of(this);
    connect(&s.viewers(), &Viewers::libraryChanged, this, &DetailScreen::refresh);
    m_info = s.movieDatabase().peek(m_item);
    // A QCoro task runs at once up to its first real wait, and one that needs no wait would reach
    // refresh() right here. So build() has to be done before the loads start.
    detach(loadFull(), QStringLiteral("Detail"));
    if (isSeries())
        detach(loadEpisodes(), QStringLiteral("Detail"));
    refresh();
}

DetailScreen::~DetailScreen() = default;

namespace {

// Back comes home to the control that opened the page.
QCoro::Task<void> showDetail(QPointer<Navigator> navigator, DetailScreen *page)
{
    // Read before the push, because the new page takes the focus for itself.
    const QPointer<QWidget> cameFrom = QApplication::focusWidget();
    auto shown = navigator->push(page, fadeRoute(QStringLiteral("DetailScreen")));
    co_await std::move(shown);
    // During the wait the navigator or the control may have gone, and both pointers are then null.
    // The focus is given back only if the control is visible on the top page; otherwise it would
    // be pulled away from the page the user is on.
    if (navigator && cameFrom && cameFrom->isVisible() && navigator->isTop(cameFrom))
        cameFrom->setFocus(Qt::OtherFocusReason);
}

} // namespace

void DetailScreen::open(Navigator *navigator, MediaItem item)
{
    if (!navigator)
        return;
    // The page is a child of the navigator from the start. Without a navigator nothing is created.
    auto *page = new DetailScreen(std::move(item), navigator);
    detach(showDetail(navigator, page), QStringLiteral("Detail"));
}

AppState &DetailScreen::state() const
{
    return AppScope::read(this);
}

std::optional<QString> DetailScreen::image(const std::optional<QString> &path, const QString &size) const
{
    return state().movieDatabase().image(path, size);
}

// ---- Building --------------------------------------------------------------------------------

void DetailScreen::build()
{
    // Siblings stack in the order they are made: the backdrop lies at the bottom, the scroll area
    // above it and the back button on top.
    const qreal gutter = Layout::gutter(this);
    const int g = qRound(gutter);
    m_backdrop = new DetailBackdrop(this);
    m_backdrop->setWide(m_wide);

    m_scroll = pageScroll(QStringLiteral("detail-scroll"), this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("detail-content"));
    // The content fills no background of its own, so that the backdrop shows through behind it.
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Keeps the top of the page free for the backdrop; placeLayers() sets its height.
    m_band = band(content);
    column->addWidget(m_band);

    // The actions, in their order; refresh() shows those that apply.
    auto *flow = new FlowBox(Ui::u(12), Ui::u(12));
    flow->setObjectName(QStringLiteral("detail-actions"));
    // Every action is made here, whether it applies or not, and starts without a text.
    // refreshActions() sets labels and visibility, so the order of these calls is the order on the
    // page.
    const auto action = [flow](DetailButton::Kind kind, const QString &key, const QString &icon,
                               std::function<void()> tap) {
        auto *b = new DetailButton(kind, icon, QString(), std::move(tap));
        b->setObjectName(key);
        flow->addWidget(b);
        return b;
    };
    const QPointer<DetailScreen> self(this);
    m_watchTrailer = action(DetailButton::Kind::filled, QStringLiteral("detail-watch-trailer"), QStringLiteral("smart_display"),
                            [this] { trailer(); });
    // A notice in the form of a button: it has no tap function, and being disabled it is passed
    // over when the first focus is chosen.
    m_coming = action(DetailButton::Kind::outlined, QStringLiteral("detail-coming"), QStringLiteral("calendar_month"), {});
    m_coming->setEnabled(false);
    // The next episode is looked up at the tap and not when the button is made, so it follows the
    // current list and resume points. While there is none, the tap does nothing.
    m_play = action(DetailButton::Kind::filled, QStringLiteral("detail-play"), QStringLiteral("play_arrow"), [this] {
        if (!isSeries()) {
            detach(playMovie(), QStringLiteral("Detail"));
        } else if (const std::optional<Episode> next = nextEpisode()) {
            detach(playEpisode(*next), QStringLiteral("Detail"));
        }
    });
    // The same choice as for Play, but the stored position is ignored.
    m_startOver = action(DetailButton::Kind::outlined, QStringLiteral("detail-start-over"), QStringLiteral("replay"), [this] {
        if (!isSeries()) {
            detach(playMovie(true), QStringLiteral("Detail"));
        } else if (const std::optional<Episode> next = nextEpisode()) {
            detach(playEpisode(*next, true), QStringLiteral("Detail"));
        }
    });
    m_trailerButton = action(DetailButton::Kind::outlined, QStringLiteral("detail-trailer"), QStringLiteral("smart_display"),
                             [this] { trailer(); });
    m_myList = action(DetailButton::Kind::outlined, QStringLiteral("detail-my-list"), QStringLiteral("add"),
                      [this] { state().viewers().toggleMyList(m_item.key()); });
    m_fix = action(DetailButton::Kind::outlined, QStringLiteral("detail-fix-artwork"), QStringLiteral("image_search"),
                   [this] { detach(fixMatch(), QStringLiteral("Detail")); });
    m_actionsFlow = flow;

    auto *headerRow = new QWidget(content);
    auto *row = new QHBoxLayout(headerRow);
    row->setContentsMargins(g, 0, g, 0);
    row->setSpacing(0);
    m_header = new DetailHeader(m_wide, new TvGroup(flow), headerRow);
    m_header->setMaximumWidth(qRound(Ui::u(780)));
    row->addWidget(m_header, 1, Qt::AlignTop);
    row->addSpacing(qRound(Ui::u(24)));
    m_factsCard = new FactsCard(headerRow);
    row->addWidget(m_factsCard, 0, Qt::AlignTop);
    row->addStretch(0);
    column->addWidget(headerRow);

    m_cast = new CastRow(gutter, content);
    column->addWidget(m_cast);
    // Only a series gets the episode blocks; refreshEpisodes() takes a null pointer to mean a
    // film.
    if (isSeries()) {
        m_episodeBlocks = new EpisodeBlocks(m_scroll, gutter, Layout::compact(this), content);
        column->addWidget(m_episodeBlocks);
    }
    auto *closing = band(content);
    closing->setFixedHeight(qRound(Ui::u(60)));
    column->addWidget(closing);
    column->addStretch(1);
    setPageContent(m_scroll, content);
    // Arrows move the focus, never the scroll area's own scrolling.
    m_scroll->installEventFilter(new TvFocusPolicy(m_scroll));
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followScroll(); });

    // A child of the page and not of the scrolled content, so it stays in its corner while the
    // page scrolls.
    auto *back = new FocusTile(this);
    back->setObjectName(QStringLiteral("detail-back"));
    back->setToolTip(Luro::tr(QStringLiteral("Back")));
    back->setAccessibleName(Luro::tr(QStringLiteral("Back")));
    // BackFace draws its own ring, so the tile's is off. The radius of 22 is half the face's side
    // of 44, which makes the tile round.
    back->setRing(false);
    back->setFocusedScale(1.08);
    back->setRadius(Ui::u(22));
    auto *face = new BackFace;
    back->setContent(face);
    back->setOnFocus([face](bool on) { face->fade()->setLit(on); });
    back->setOnTap([self] {
        if (self)
            self->close();
    });
    m_back = back;
}

// The height of the backdrop. A wide page takes it from its height, 1080 giving about 842; a
// narrow one from its width, 400 giving 248.
double DetailScreen::heroHeight() const
{
    return m_wide ? height() * 0.78 : width() * 0.62;
}

void DetailScreen::placeLayers()
{
    // The layout is decided first, because heroHeight() and the band below depend on m_wide.
    m_wide = Layout::wide(this);
    m_backdrop->setWide(m_wide);
    // The band decides where the header starts. Narrow, the header overlaps the backdrop by 40
    // pixels: a width of 400 gives 248 - 40 = 208. Wide, it starts at about a quarter of the
    // height, well inside the backdrop.
    m_band->setFixedHeight(qRound(m_wide ? height() * 0.26 : heroHeight() - 40));
    m_scroll->setGeometry(rect());
    const int margin = qRound(Ui::u(8));
    m_back->setGeometry(QRect(QPoint(margin, margin), m_back->sizeHint()));
    // Keeps the button above the scroll area, which covers the whole page.
    m_back->raise();
    followScroll();
}

void DetailScreen::followScroll()
{
    // The backdrop moves at half the speed of the content and fades as it goes. With a hero of
    // 800, scrolling by 400 puts its top at -200 with visibility 0.5; from 800 on it stays at -400
    // and is fully faded.
    const double hero = heroHeight();
    const double offset = std::clamp(double(m_scroll->verticalScrollBar()->value()), 0.0, std::max(hero, 0.0));
    m_backdrop->setGeometry(0, qRound(-offset / 2), width(), qRound(hero));
    // A page without a size yet has a hero of 0, which must not become a divisor.
    m_backdrop->setVisibility(hero > 0 ? 1 - offset / hero : 1);
}

void DetailScreen::resizeEvent(QResizeEvent *)
{
    // placeLayers() goes first because it updates m_wide, from which refresh() picks the
    // backdrop's size and decides on the facts card.
    placeLayers();
    refresh();
}

void DetailScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeLayers();
    // The first focus is chosen on the first show only. When the page is shown again, the focus is
    // left as it is.
    if (!m_started) {
        m_started = true;
        for (DetailButton *b : shownActions()) {
            if (b->isEnabled()) {
                focusWhenShown(this, b);
                // Play is visible but still disabled while a series waits for its episodes, so
                // another button gets the focus for now. The flag lets refreshActions() hand it to
                // Play later. For an upcoming item Play is hidden and the flag stays off.
                m_firstFocusPending = b != m_play && m_play->isVisible();
                return;
            }
        }
        // Reached when no shown action can be used, as for an upcoming item without a trailer,
        // where the disabled notice stands alone.
        focusWhenShown(this, m_back);
    }
}

void DetailScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), N3::bg());
}

void DetailScreen::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isBack(event->key())) {
        event->accept();
        close();
        return;
    }
    // Another key that gets here means the user is already at work, so the focus must not jump to
    // Play afterwards.
    m_firstFocusPending = false;
    QWidget::keyPressEvent(event);
}

void DetailScreen::close()
{
    Navigator *nav = Navigator::of(this);
    // Pops only while this page is on top; a late call would otherwise remove some other page.
    if (nav && nav->top() == this)
        nav->pop();
}

// ---- What the page shows ---------------------------------------------------------------------

std::optional<Episode> DetailScreen::nextEpisode() const
{
    // Nothing while the episodes are missing, and nothing for an empty list, so the access below
    // has at least one entry.
    if (!m_episodes || m_episodes->isEmpty())
        return std::nullopt;
    // The viewer's latest episode as an index into this very list; a series not yet begun starts
    // with the first entry.
    const std::optional<qsizetype> latest = state().viewers().latestEpisode(m_item.key(), *m_episodes);
    return m_episodes->at(latest.value_or(0));
}

QString DetailScreen::playLabel() const
{
    const Viewers &viewers = state().viewers();
    if (!isSeries())
        return DetailRules::moviePlayLabel(viewers.resumePoint(m_item.key()));
    const std::optional<Episode> next = nextEpisode();
    const bool resumable = next && viewers.resumePoint(episodeResumeKey(m_item.key(), next->id));
    // The pointer leads into the local optional, which lives until the label is made.
    return DetailRules::seriesPlayLabel(m_episodes, next ? &*next : nullptr, resumable);
}

Episode DetailScreen::dress(const Episode &episode) const
{
    return DetailRules::dress(episode, m_tmdbSeasons, m_seriesTitle,
                              [this](const std::optional<QString> &path, const QString &size) { return image(path, size); });
}

QList<DetailButton *> DetailScreen::shownActions() const
{
    QList<DetailButton *> out;
    for (DetailButton *b : {m_watchTrailer, m_coming, m_play, m_startOver, m_trailerButton, m_myList, m_fix}) {
        // Asks for isHidden() and not isVisible(): a button also counts as not visible while its
        // page is not on screen, though it has been chosen to show.
        if (!b->isHidden())
            out << b;
    }
    return out;
}

void DetailScreen::refresh()
{
    // Can run at any moment after build(): on a library change, a resize or the end of a load.
    // Each part therefore has to cope with a missing record and missing episodes.
    AppState &s = state();
    const TmdbInfo *info = m_info.get();
    const Viewers &viewers = s.viewers();

    const std::optional<QString> backdrop = image(info ? info->backdropPath : std::nullopt,
                                                  m_wide ? QStringLiteral("w1280") : QStringLiteral("w780"));
    // Without a picture from the record the item's icon serves as backdrop, and without an icon
    // the address is empty.
    m_backdrop->setUrl(backdrop.value_or(m_item.icon().value_or(QString())));

    // The film's own resume point. A series has one for each episode instead, and the one that
    // counts here is that of the next episode, looked up below. For a film m_episodes is never
    // filled, so next stays empty.
    const std::optional<ResumeEntry> resume = isSeries() ? std::nullopt : viewers.resumePoint(m_item.key());
    const std::optional<Episode> next = nextEpisode();
    const std::optional<ResumeEntry> nextResume =
        next ? viewers.resumePoint(episodeResumeKey(m_item.key(), next->id)) : std::nullopt;

    DetailHeaderContent content;
    content.title = DetailRules::title(m_item, info);
    content.logo = info ? image(info->logoPath, QStringLiteral("w500")) : std::nullopt;
    content.facts = DetailRules::facts(m_item, info);
    if (isSeries())
        content.series = DetailRules::seriesInformation(info, m_episodes);
    content.tagline = info ? info->tagline : std::nullopt;
    content.overview = DetailRules::overview(m_item, info, m_loading);
    if (resume)
        content.resume = resume->progress();
    m_header->show(content);

    // Empty rows stand for no card: on a narrow page, or before there is a record.
    m_factsCard->show(m_wide && info ? FactsCard::rowsOf(*info) : QList<DetailFactRow>{});
    m_cast->show(info ? info->cast : QList<CastMember>{},
                 [this](const std::optional<QString> &path, const QString &size) { return image(path, size); });
    refreshActions(resume, next, nextResume);
    refreshEpisodes();
}

void DetailScreen::refreshActions(const std::optional<ResumeEntry> &resume, const std::optional<Episode> &next,
                                  const std::optional<ResumeEntry> &nextResume)
{
    const TmdbInfo *info = m_info.get();
    const bool upcoming = m_item.upcoming();
    // An empty key counts as no trailer. An upcoming item shows either the trailer button or the
    // notice with the date, never both; the other actions are for released items.
    const bool hasTrailer = info && info->trailerKey && !info->trailerKey->isEmpty();
    const std::optional<QString> date = DetailRules::releaseDateText(m_item, info);

    m_watchTrailer->setVisible(upcoming && hasTrailer);
    m_watchTrailer->setLabel(Luro::tr(QStringLiteral("Watch trailer")));
    m_coming->setVisible(upcoming && !hasTrailer);
    m_coming->setLabel(date ? Luro::tr(QStringLiteral("Coming {0}"), {*date}) : Luro::tr(QStringLiteral("Coming soon")));

    m_play->setVisible(!upcoming);
    m_play->setLabel(playLabel());
    // A film can be played at once, a series only when an episode is known.
    m_play->setEnabled(!isSeries() || next.has_value());
    // Offered only where there is a stored position to skip.
    m_startOver->setVisible(!upcoming && (isSeries() ? nextResume.has_value() : resume.has_value()));
    m_startOver->setLabel(Luro::tr(QStringLiteral("Start over")));
    m_trailerButton->setVisible(!upcoming && hasTrailer);
    m_trailerButton->setLabel(Luro::tr(QStringLiteral("Trailer")));
    const bool inList = state().viewers().inMyList(m_item.key());
    m_myList->setVisible(!upcoming);
    m_myList->setLabel(Luro::tr(inList ? QStringLiteral("In My List") : QStringLiteral("My List")));
    m_myList->setIcon(inList ? QStringLiteral("check") : QStringLiteral("add"));
    m_fix->setVisible(!upcoming && state().movieDatabase().enabled());
    m_fix->setLabel(Luro::tr(QStringLiteral("Fix artwork")));
    // Labels and visibility have changed by now, and with them the widths, so the rows are worked
    // out again.
    m_actionsFlow->relayout();

    // A series' play button that could not take the first focus while its episodes loaded
    // takes it once they are there, unless the user has moved on.
    if (m_firstFocusPending && m_started && m_play->isEnabled() && m_play->isVisible() && isVisible()) {
        m_firstFocusPending = false;
        m_play->setFocus(Qt::OtherFocusReason);
    }
}

void DetailScreen::refreshEpisodes()
{
    if (!m_episodeBlocks)
        return;
    // Comes before the test for the list: after a failed load m_episodes is still empty, and the
    // page would go on showing that it loads.
    if (m_episodeError) {
        m_episodeBlocks->showError(*m_episodeError);
        return;
    }
    if (!m_episodes) {
        m_episodeBlocks->showLoading();
        return;
    }
    const Viewers &viewers = state().viewers();
    QList<EpisodeRow> rows;
    QList<Episode> shown;
    for (const Episode &episode : std::as_const(*m_episodes)) {
        if (episode.season != m_season)
            continue;
        const Episode dressed = dress(episode);
        // The resume point hangs on the source's episode id, which dress() leaves unchanged.
        rows << EpisodeRow{dressed, viewers.resumePoint(episodeResumeKey(m_item.key(), episode.id))};
        shown << dressed;
    }
    const QPointer<DetailScreen> self(this);
    // The callback keeps its own copy of the rows shown, so a row number still means the same
    // episode when m_episodes or m_season has changed in the meantime.
    m_episodeBlocks->showSeason(
        DetailRules::seasonsOf(*m_episodes), m_season, std::move(rows),
        [self, shown](int row) {
            if (self && row >= 0 && row < shown.size())
                detach(self->playEpisode(shown[row]), QStringLiteral("Detail"));
        },
        [self](int season) {
            if (self)
                self->chooseSeason(season);
        });
}

void DetailScreen::chooseSeason(int season)
{
    m_season = season;
    // The source's own rows appear at once; the details follow with a second refresh when they
    // arrive. A season asked for before costs no new request.
    refresh();
    detach(loadTmdbSeason(season), QStringLiteral("Detail"));
}

// ---- Loading ---------------------------------------------------------------------------------

QCoro::Task<void> DetailScreen::loadFull()
{
    // Taken before the wait, while the page surely exists. Afterwards no member is touched until
    // it has been checked.
    const QPointer<DetailScreen> self(this);
    std::optional<TmdbInfo> found;
    bool failed = false;
    try {
        auto full = state().movieDatabase().full(m_item);
        found = co_await std::move(full);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // With no result or an error, the record from peek() stays in place.
    if (found)
        m_info = std::make_shared<const TmdbInfo>(std::move(*found));
    // Set after a failure too, so that the overview can change from empty to "No description
    // available."
    m_loading = false;
    refresh();
    // loadEpisodes() asks for the season as well, since either load may end first: without a
    // record there is no id to ask with, and without episodes m_season may still change.
    // loadTmdbSeason() drops the repeated request.
    if (!failed && isSeries())
        detach(loadTmdbSeason(m_season), QStringLiteral("Detail"));
}

QCoro::Task<void> DetailScreen::loadEpisodes()
{
    const QPointer<DetailScreen> self(this);
    std::optional<QList<Episode>> list;
    std::exception_ptr error;
    try {
        auto read = state().catalogues().episodes(m_item);
        list = co_await std::move(read);
    } catch (...) {
        // Kept for later, so that the check for the page comes before the error is stored in it.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        m_episodeError = friendlyError(error);
        refresh();
        co_return;
    }
    // The season is settled before the list is moved away in the next step, and before refresh()
    // lists its episodes.
    m_season = DetailRules::seasonAfterLoad(m_season, DetailRules::seasonsOf(*list));
    m_episodes = std::move(list);
    refresh();
    detach(loadTmdbSeason(m_season), QStringLiteral("Detail"));
}

QCoro::Task<void> DetailScreen::loadTmdbSeason(int season)
{
    // Without a record there is no id to ask with. An entry that exists, even an empty one, means
    // that the season has been asked for.
    if (!m_info || m_tmdbSeasons.contains(season))
        co_return;
    // The entry comes before the wait, so that calls that come together ask once.
    m_tmdbSeasons.insert(season, {});
    const QPointer<DetailScreen> self(this);
    // The generation and the id are copied before the wait, because m_info may be another record
    // when the answer comes.
    const int generation = m_seasonGeneration;
    const qint64 id = m_info->id;
    TmdbClient::Season found;
    try {
        auto ask = state().movieDatabase().seasonDetails(id, season);
        found = co_await std::move(ask);
    } catch (...) {
        // A failure is stored as an empty season: the episodes keep the source's own texts, and
        // the season is not asked for again until fixMatch() clears the map.
        found.clear();
    }
    // An answer for a record that "Fix artwork" has replaced meanwhile is dropped.
    if (!self || generation != m_seasonGeneration)
        co_return;
    m_tmdbSeasons.insert(season, std::move(found));
    refresh();
}

// ---- Actions ---------------------------------------------------------------------------------

QCoro::Task<void> DetailScreen::playMovie(bool fromStart)
{
    auto play = FilmActions::playFilm(this, m_item, fromStart);
    co_await std::move(play);
}

// The episode comes by value, because the coroutine can outlive the variable of its caller, such
// as the one in a button's tap function.
QCoro::Task<void> DetailScreen::playEpisode(Episode episode, bool fromStart)
{
    AppState &s = state();
    // The playlist holds the episodes of all seasons, not just the season shown, so playback can
    // run on into the next one. Without a loaded list it is the one episode.
    const QList<Episode> list = m_episodes ? *m_episodes : QList<Episode>{episode};
    const std::optional<ResumeEntry> entry = s.viewers().resumePoint(episodeResumeKey(m_item.key(), episode.id));
    PlayerPage page;
    page.playlist.reserve(list.size());
    for (const Episode &e : list)
        page.playlist << s.playables().episodePlayable(m_item, dress(e));
    // Found by id in the source list. The playlist has the same order and length, so the index
    // fits both.
    page.startIndex = DetailRules::startIndexOf(list, episode.id);
    // After "Start over", or without a stored position, startAt keeps its default.
    if (!fromStart && entry)
        page.startAt = Nav::resumeRewind(entry->positionMs);
    // Nothing of the page is used after this wait, so no QPointer is needed here.
    auto open = Nav::openPlayer(this, std::move(page));
    co_await std::move(open);
}

void DetailScreen::trailer()
{
    FilmActions::openTrailer(m_info.get());
}

QCoro::Task<void> DetailScreen::fixMatch()
{
    const QPointer<DetailScreen> self(this);
    const CleanTitle clean = cleanTitle(m_item.name());
    // The dialog starts with the cleaned title and the year found in the name; the item's own year
    // steps in when the name has none.
    const QString year = clean.year ? *clean.year : m_item.year().value_or(QString());
    auto ask = FixArtworkDialog::ask(this, m_item.name(), clean.title, year);
    const std::optional<FixArtworkAnswer> answer = co_await std::move(ask);
    // No answer means that the dialog was left without a search.
    if (!self || !answer)
        co_return;
    std::optional<TmdbInfo> found;
    bool failed = false;
    try {
        auto search = state().movieDatabase().rematch(m_item, answer->title, answer->year);
        found = co_await std::move(search);
    } catch (...) {
        // A search that fails (no network, a time-out, a refused key) changes nothing.
        failed = true;
    }
    if (!self || failed)
        co_return;
    // A search that ends without a match keeps the present record and just tells the user.
    if (!found) {
        if (PageHost *host = PageHost::of(this))
            host->showMessage(Luro::tr(QStringLiteral("No match found on TMDB.")));
        co_return;
    }
    m_info = std::make_shared<const TmdbInfo>(std::move(*found));
    // The stored seasons belong to the old record. They go before the refresh, or its names and
    // pictures would be laid over the episodes once more. The new generation makes requests still
    // under way drop their answers.
    m_tmdbSeasons.clear();
    ++m_seasonGeneration;
    refresh();
    // The map is empty now, so this really asks for the season again, with the new record's id.
    if (isSeries())
        detach(loadTmdbSeason(m_season), QStringLiteral("Detail"));
}
