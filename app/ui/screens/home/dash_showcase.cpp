/*
 * Builds the row of pictures, guide button and channel panel for the larger home layouts.
 * setLayout(), showEvent() and outside callers all lead to refresh(), which reads the state, sums
 * up what would be shown in a signature string, and replaces the whole body when that string
 * differs from the last one. Featured titles and blurred posters live in the ShowcaseMemory passed
 * in, so they outlast each body; that object must outlive this widget, which keeps a reference to
 * it.
 */
#include "ui/screens/home/dash_showcase.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/region.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/picture_tile.h"
#include "ui/screens/home/upcoming_panel.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <QApplication>
#include <QBoxLayout>
#include <QTimer>

namespace {

// Names the programme as well as the channel, so the key changes when the next programme starts on
// the same channel. No hit gives an empty key.
QString hitKey(const std::optional<GuideHit> &hit)
{
    return hit ? hit->channel.key() + QLatin1Char('@') + QString::number(hit->startMs()) + hit->prog.title : QString();
}

QString itemKeyOf(const std::optional<MediaItem> &item)
{
    return item ? item->key() : QString();
}

} // namespace

DashShowcase::DashShowcase(ShowcaseMemory &memory, ShowcaseActions actions, QWidget *parent)
    : QWidget(parent), m_memory(memory), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("dash-showcase"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void DashShowcase::setLayout(const QString &layout, std::optional<double> fitHeight)
{
    m_layout = layout;
    m_fitHeight = fitHeight;
    refresh();
}

void DashShowcase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    AppScope::of(this);
    // refresh() does nothing while hidden, so changes missed in that time are picked up here.
    refresh();
}

void DashShowcase::askFilmLoadOnce()
{
    AppState &st = AppScope::read(this);
    // The source check comes first, so firstLoadAsk() is not called while there is no film source
    // and the request remains available for later.
    if (!st.sources().vod() || !m_memory.featured.firstLoadAsk())
        return;
    QPointer<DashShowcase> self = this;
    // Loading starts from the event loop, after the running refresh() has returned. With this as
    // the timer's context, the call is dropped if the showcase is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        AppState &state = AppScope::read(self);
        detach(state.catalogues().ensureLoaded(MediaKind::movie), QStringLiteral("Home films"));
        detach(state.catalogues().ensureLoaded(MediaKind::series), QStringLiteral("Home series"));
    });
}

void DashShowcase::refresh()
{
    // Skipping is harmless to the result: showEvent() and setLayout() each call refresh() again
    // once the missing condition may be met.
    if (!isVisible() || m_layout.isEmpty())
        return;
    AppState &st = AppScope::read(this);
    askFilmLoadOnce();
    // Applied before the signature check, because the height is not part of the signature and must
    // follow a new fit height even when the content stays the same.
    setFixedHeight(qRound(ShowcaseRules::showcaseHeight(Ui::screen().height(), m_fitHeight, Ui::scale())));

    const Region &region = st.settings().looks().regionInfo();
    const std::optional<GuideHit> hit =
        ShowcaseRules::liveSportNow(st.guide().sport(), region.sport, region.bigMatch, st.clock().nowMs());
    const std::optional<MediaItem> film = m_memory.featured.featuredFor(st, MediaKind::movie);
    const std::optional<MediaItem> series = m_memory.featured.featuredFor(st, MediaKind::series);
    const QString liveCaption = st.catalogues().nothingAddedYet()
                                    ? QStringLiteral("Nothing here yet")
                                    : Luro::tr(QStringLiteral("{0} channels"), {st.liveLists().liveChannels().size()});
    // Everything drawn from the state here that should trigger a rebuild has to be listed. The
    // names stand beside the item keys so that a title whose displayed name changes is rebuilt
    // although its key is the same.
    const QStringList parts{m_layout,
                            region.sport,
                            hitKey(hit),
                            liveCaption,
                            itemKeyOf(film),
                            film ? showcaseName(st, *film) : QString(),
                            itemKeyOf(series),
                            series ? showcaseName(st, *series) : QString()};
    const QString signature = parts.join(QLatin1Char('\n'));
    if (signature == m_signature && m_body)
        return;

    // Made again: the focus stays on the part that had it.
    QString focusName;
    // Read before the old body is hidden, since hiding a widget takes the focus away from it.
    if (const QWidget *focus = QApplication::focusWidget(); focus && m_body && m_body->isAncestorOf(focus))
        focusName = focus->objectName();

    m_signature = signature;
    if (m_body) {
        // Hiding takes the old body out of the layout's space at once. Deletion waits for the
        // event loop, so a handler of one of its children that led to this refresh can still
        // finish.
        m_body->hide();
        m_body->deleteLater();
    }
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(24)));
    auto *body = new TvGroup(inner, this);
    body->setObjectName(QStringLiteral("dash-showcase-body"));
    m_body = body;
    // The cast holds because the constructor installs a QVBoxLayout on this widget.
    static_cast<QVBoxLayout *>(layout())->addWidget(body);

    // The Live TV picture asks for the focus on the first build alone; a later rebuild would
    // otherwise pull the focus away from wherever the user has moved it.
    const bool firstBuild = !m_focusAsked;
    m_focusAsked = true;
    PictureTile::Fields live;
    live.picture = new SportArt(region.sport, hit);
    live.icon = QStringLiteral("live_tv");
    live.title = QStringLiteral("Live TV");
    live.caption = liveCaption;
    live.big = true;
    live.autofocus = firstBuild;
    live.action = m_actions.openLive;
    m_live = new PictureTile(std::move(live));
    m_live->setObjectName(QStringLiteral("showcase-live"));
    m_guide = new GuideButton(m_actions.openGuide);
    m_guide->setFixedHeight(qRound(Ui::u(46) * Ui::textScale()));
    auto *liveColumn = new QVBoxLayout;
    liveColumn->setContentsMargins(0, 0, 0, 0);
    liveColumn->setSpacing(qRound(Ui::u(10)));
    // The picture takes all the height left over by the guide button, which is fixed.
    liveColumn->addWidget(m_live, 1);
    liveColumn->addWidget(m_guide);

    // Captures by reference, so it must not be kept beyond this call. The object name it sets is
    // also what the focus is restored by, so it has to stay the same from one build to the next.
    const auto titleTile = [&](const std::optional<MediaItem> &item, const QString &icon, const QString &title,
                               const QString &fallback, std::function<void()> action, const QString &name) {
        PictureTile::Fields f;
        f.picture = new TitleArt(st, item, icon, m_memory.blurs);
        f.icon = icon;
        f.title = title;
        f.caption = item ? showcaseName(st, *item) : fallback;
        f.action = std::move(action);
        auto *tile = new PictureTile(std::move(f));
        tile->setObjectName(name);
        return tile;
    };
    // The old tiles belong to the body about to be deleted, and not all layouts make all three.
    // Clearing the pointers makes the accessors return null for a tile the current layout lacks.
    m_movies = nullptr;
    m_shows = nullptr;
    m_split = nullptr;
    m_panel = new UpcomingPanel(m_layout == QLatin1String("classic") ? QStringLiteral("Now / Next") : QStringLiteral("On now"),
                                m_actions.playChannel);

    if (m_layout == QLatin1String("split")) {
        auto *both = new QWidget;
        auto *pair = new QHBoxLayout(both);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(0);
        pair->addWidget(new TitleArt(st, film, QStringLiteral("movie"), m_memory.blurs), 1);
        pair->addWidget(new TitleArt(st, series, QStringLiteral("tv"), m_memory.blurs), 1);
        PictureTile::Fields f;
        f.picture = both;
        f.icon = QStringLiteral("movie");
        f.title = QStringLiteral("Movies & TV Shows");
        f.caption = QStringLiteral("Films, series and more");
        f.action = m_actions.moviesAndShows;
        m_split = new PictureTile(std::move(f));
        m_split->setObjectName(QStringLiteral("showcase-split"));
        // The stretch factors are shares of the width left after the spacing: 1660 pixels split 24
        // : 33 : 26 into 480, 660 and 520.
        row->addLayout(liveColumn, 24);
        row->addWidget(m_split, 33);
        row->addWidget(m_panel, 26);
    } else {
        m_movies = titleTile(film, QStringLiteral("movie"), QStringLiteral("Movies"), QStringLiteral("Films and feature movies"),
                             m_actions.browseFilms, QStringLiteral("showcase-movies"));
        m_shows = titleTile(series, QStringLiteral("tv"), QStringLiteral("TV Shows"), QStringLiteral("Popular series and more"),
                            m_actions.browseSeries, QStringLiteral("showcase-shows"));
        if (m_layout == QLatin1String("classic")) {
            auto *left = new QVBoxLayout;
            left->setContentsMargins(0, 0, 0, 0);
            left->setSpacing(qRound(Ui::u(24)));
            auto *liveBox = new QWidget;
            liveBox->setLayout(liveColumn);
            // The live part and the film pair share the left column's height 57 : 43, so 1000
            // pixels without the spacing give 570 and 430.
            left->addWidget(liveBox, 57);
            auto *pair = new QHBoxLayout;
            pair->setContentsMargins(0, 0, 0, 0);
            pair->setSpacing(qRound(Ui::u(24)));
            pair->addWidget(m_movies, 1);
            pair->addWidget(m_shows, 1);
            left->addLayout(pair, 43);
            row->addLayout(left, 60);
            row->addWidget(m_panel, 26);
        } else {
            // Any layout value other than "split" and "classic" ends up here, with films above
            // series in a middle column.
            auto *middle = new QVBoxLayout;
            middle->setContentsMargins(0, 0, 0, 0);
            middle->setSpacing(qRound(Ui::u(24)));
            middle->addWidget(m_movies, 1);
            middle->addWidget(m_shows, 1);
            row->addLayout(liveColumn, 31);
            row->addLayout(middle, 26);
            row->addWidget(m_panel, 26);
        }
    }
    // A child given to an already visible parent starts hidden, and a hidden widget cannot take
    // the focus, so this comes before the focus is restored.
    body->show();
    if (!focusName.isEmpty()) {
        // After a layout change the name may not exist in the new body, for example
        // "showcase-movies" in "split"; the focus is then not restored here.
        if (auto *again = body->findChild<QWidget *>(focusName); again && TvFocusPolicy::canTakeFocus(again))
            again->setFocus(Qt::OtherFocusReason);
    }
}
