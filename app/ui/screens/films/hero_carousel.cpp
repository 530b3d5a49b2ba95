/*
 * Shows one title at a time with its backdrop, texts and buttons, and moves through a list of
 * them. The carousel watches the metadata of its items; a change, or a tick every ten seconds
 * while the focus is outside the stage, leads to rebuild(), which picks among the titles with a
 * backdrop and gives the stage a key and a factory. A slide fills itself at once from the record
 * it is given, then looks up the full record and refreshes. The slides draw their darkening from
 * one shade picture passed in by the carousel.
 */
#include "ui/screens/films/hero_carousel.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/metadata/metadata_service.h"
#include "services/sources/title_cleaner.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/detail_rules.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/film_actions.h"
#include "ui/screens/films/rotation.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Gives the view the focus on the next turn of the loop when nothing else on its page has it
// (none has it, or only a view around it, such as the page itself).
void focusIfFree(QWidget *view)
{
    // The view is also the timer's context object, so the call is dropped if the view is deleted
    // before the loop comes round.
    QTimer::singleShot(0, view, [view] {
        QWidget *focus = QApplication::focusWidget();
        if (view->isVisible() && view->isEnabled() && (!focus || focus->isAncestorOf(view)))
            view->setFocus(Qt::OtherFocusReason);
    });
}

// The glow shown while no title can be shown.
class HeroPlaceholder final : public QWidget
{
public:
    explicit HeroPlaceholder(QWidget *parent = nullptr) : QWidget(parent)
    {
        // placeholderShown() recognises the widget by this name, so the two strings must stay the
        // same.
        setObjectName(QStringLiteral("hero-placeholder"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The glow sits above and to the left of the middle: in a widget of 1000 by 500 its centre
        // is at about (200, 50), and at a scale of 1 its radius is 650.
        const QPointF centre(width() / 2.0 * (1 - 0.6), height() / 2.0 * (1 - 0.8));
        QRadialGradient glow(centre, Ui::scale() * 1.3 * std::min(width(), height()));
        glow.setColorAt(0, N3::withOpacity(N3::accentDeep(), 0.55));
        glow.setColorAt(1, N3::bg());
        p.fillRect(rect(), N3::bg());
        p.fillRect(rect(), glow);
    }
};

// The "COMING SOON" label and, with a date, "In cinemas" and the date beside it.
class ComingSoonBadge final : public QWidget
{
public:
    ComingSoonBadge(const std::optional<QString> &date, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("hero-coming-soon"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(qRound(Ui::u(10)));
        auto *label = new QLabel(Luro::tr(QStringLiteral("COMING SOON")), this);
        QFont font = Layout::textFont(12, QFont::Black);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:%3px;padding:%4px %5px;")
                                 .arg(N3::onAccent().name(), N3::accent().name())
                                 .arg(qRound(Ui::u(6)))
                                 .arg(qRound(Ui::u(4)))
                                 .arg(qRound(Ui::u(8))));
        m_texts << label->text();
        row->addWidget(label);
        if (date) {
            const QString text = Luro::tr(QStringLiteral("In cinemas {0}"), {*date});
            auto *when = new ClampedLabel(ClampedText{text, Layout::textFont(15, QFont::ExtraBold), 1, 1.3}, N3::text(), true, this);
            // Reserves the full hinted width of the one-line text, so that the row's layout does
            // not squeeze the date.
            when->setMinimumWidth(when->sizeHint().width());
            m_texts << text;
            row->addWidget(when);
        }
        row->addStretch();
    }
    const QStringList &texts() const { return m_texts; }

private:
    // One entry without a date, two with one; refresh() compares them with the record to see
    // whether the badge is still right.
    QStringList m_texts;
};

} // namespace

// Keeps a single picture and paints it again only when the size, the pixel ratio or the reading
// direction differs from the last call. The reference is to that kept picture, so a later call
// with other values changes what it shows.
const QPixmap &HeroShade::picture(QSize size, qreal ratio, bool rightToLeft)
{
    if (m_picture.size() == size * ratio && m_picture.devicePixelRatio() == ratio && m_rightToLeft == rightToLeft)
        return m_picture;
    m_rightToLeft = rightToLeft;
    // The pixmap is sized in device pixels but painted in logical ones: 1000 by 500 at a ratio of
    // 1.5 gives 1500 by 750 pixels, while the gradients below still work with 1000 by 500.
    m_picture = QPixmap(size * ratio);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter c(&m_picture);
    const QRect area(QPoint(0, 0), size);
    // Darkens the side where reading starts, behind the texts. On a slide 1000 wide, left to
    // right, the alpha falls to 102 at 450 and to zero at 800; right to left swaps the two ends.
    QLinearGradient scrim(rightToLeft ? size.width() : 0, 0, rightToLeft ? 0 : size.width(), 0);
    scrim.setColorAt(0, QColor(0, 0, 0, qRound(255 * 0.9)));
    scrim.setColorAt(0.45, QColor(0, 0, 0, qRound(255 * 0.4)));
    scrim.setColorAt(0.8, QColor(0, 0, 0, 0));
    c.fillRect(area, scrim);
    // Darkens the top 22 percent and, from 60 percent of the height down, fades into the solid
    // background colour. The stop at 0.6 is that same colour at zero opacity, so no black mixes
    // into the lower fade.
    QLinearGradient shade(0, 0, 0, size.height());
    shade.setColorAt(0, QColor(0, 0, 0, qRound(255 * 0.53)));
    shade.setColorAt(0.22, QColor(0, 0, 0, 0));
    shade.setColorAt(0.6, N3::withOpacity(N3::bg(), 0));
    shade.setColorAt(1, N3::bg());
    c.fillRect(area, shade);
    return m_picture;
}

// The slide's view of the shared shade.
class HeroSlide::Layers final : public QWidget
{
public:
    Layers(HeroShade &shade, QWidget *parent) : QWidget(parent), m_shade(shade)
    {
        // The shade covers the whole backdrop, so mouse events have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const qreal ratio = devicePixelRatioF();
        const QPixmap &picture = m_shade.picture(size(), ratio, isRightToLeft());
        QPainter p(this);
        const QRect area = event->rect();
        // Copies only the part that needs repainting. The source rectangle counts in the pixmap's
        // own pixels: at a ratio of 2, the area at (10, 20) of 100 by 50 is read from (20, 40) at
        // 200 by 100.
        p.drawPixmap(area, picture, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect());
    }

private:
    HeroShade &m_shade;
};

// The logo, with the title standing in while it loads or when it fails; the title alone
// without a logo.
class HeroSlide::TitleArt final : public QWidget
{
public:
    TitleArt(bool wide, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_title = new ClampedLabel(ClampedText{QString(), Layout::textFont(wide ? 44 : 30, QFont::Black), 2, 1.05},
                                   N3::text(), true, this);
        m_title->setObjectName(QStringLiteral("hero-title"));
        m_logo = new NetImage(this);
        m_logo->setObjectName(QStringLiteral("hero-logo"));
        m_logo->setFit(NetImage::Fit::contain);
        m_logo->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        m_logo->setPlaceholder(new QWidget);
        m_logo->setFixedSize(qRound(Ui::u(wide ? 420 : 260)), qRound(Ui::u(wide ? 140 : 96)));
        m_logo->hide();
        // While the logo loads, the title and the still clear logo box are both in the column; the
        // outcome leaves just one of them visible.
        connect(m_logo, &NetImage::finished, this, [this](bool ok) {
            m_loaded = ok;
            m_logo->setVisible(ok);
            m_title->setVisible(!ok);
        });
        column->addWidget(m_title);
        column->addWidget(m_logo);
    }

    void show(const QString &title, const std::optional<QString> &logo)
    {
        m_title->setText(Luro::bidi(title));
        m_logo->setAlignment((isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
        const QString url = logo.value_or(QString());
        // A refresh with the same address keeps a loaded logo in place; going on would bring the
        // title back and start the load again. The title text and the alignment are already
        // updated by then.
        if (url == m_url)
            return;
        m_url = url;
        m_loaded = false;
        m_logo->hide();
        m_title->show();
        if (!url.isEmpty()) {
            // The logo loads only while it is shown; it stays clear until its picture is there.
            m_logo->setUrl(url);
            m_logo->show();
        }
    }
    QString title() const { return m_title->text(); }
    bool logoShown() const { return m_loaded; }

private:
    ClampedLabel *m_title;
    NetImage *m_logo;
    QString m_url;
    bool m_loaded = false;
};

// ---- HeroSlide -------------------------------------------------------------------------------

HeroSlide::HeroSlide(MediaItem item, TmdbInfoPtr info, HeroShade &shade, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_info(std::move(info)), m_shade(shade)
{
    setObjectName(QStringLiteral("hero-slide"));
    build();
}

HeroSlide::~HeroSlide() = default;

// Creates the children once, in stacking order: backdrop, shade, then the text column on top. The
// slide has no layout of its own, so place() sets the geometry of all three. An upcoming title
// gets a badge box and a trailer button, any other title a Play button; "More info" is there for
// both.
void HeroSlide::build()
{
    // Read once, so the fonts, line limits and picture sizes chosen here stay with the slide when
    // it is resized later.
    m_wide = Layout::wide(this);
    m_backdrop = new NetImage(this);
    m_backdrop->setObjectName(QStringLiteral("hero-backdrop"));
    m_backdrop->setFit(NetImage::Fit::cover);
    m_backdrop->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_layers = new Layers(m_shade, this);

    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("hero-column"));
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_item.upcoming()) {
        m_badge = new QWidget(m_column);
        auto *badgeBox = new QVBoxLayout(m_badge);
        badgeBox->setContentsMargins(0, 0, 0, qRound(Ui::u(12)));
        column->addWidget(m_badge);
    }
    m_titleArt = new TitleArt(m_wide, m_column);
    column->addWidget(m_titleArt);
    column->addWidget(fixedGap(Ui::u(12), m_column));
    m_facts = new ClampedLabel(ClampedText{QString(), Layout::textFont(14, QFont::DemiBold), 1, 1.3}, N3::text(), false,
                               m_column);
    m_facts->setObjectName(QStringLiteral("hero-facts"));
    column->addWidget(m_facts);
    column->addWidget(fixedGap(Ui::u(10), m_column));
    m_overview = new ClampedLabel(ClampedText{QString(), Layout::textFont(m_wide ? 15.5 : 14), m_wide ? 6 : 4, 1.4},
                                  N3::withOpacity(N3::text(), 0.85), false, m_column);
    m_overview->setObjectName(QStringLiteral("hero-overview"));
    column->addWidget(m_overview);
    column->addWidget(fixedGap(Ui::u(20), m_column));

    m_buttons = new FlowBox(Ui::u(12), Ui::u(12), m_column);
    m_buttons->setObjectName(QStringLiteral("hero-buttons"));
    if (m_item.upcoming()) {
        m_trailer = new DetailButton(DetailButton::Kind::filled, QStringLiteral("smart_display"),
                                     Luro::tr(QStringLiteral("Watch trailer")), [this] { watchTrailer(); });
        m_trailer->setObjectName(QStringLiteral("hero-trailer"));
        m_buttons->addWidget(m_trailer);
    } else {
        m_play = new DetailButton(DetailButton::Kind::filled, QStringLiteral("play_arrow"), Luro::tr(QStringLiteral("Play")),
                                  [this] { play(); });
        m_play->setObjectName(QStringLiteral("hero-play"));
        m_buttons->addWidget(m_play);
    }
    m_more = new DetailButton(DetailButton::Kind::outlined, QStringLiteral("info"), Luro::tr(QStringLiteral("More info")),
                              [this] { moreInfo(); });
    m_more->setObjectName(QStringLiteral("hero-more-info"));
    m_buttons->addWidget(m_more);
    column->addWidget(m_buttons);

    // The given record fills the slide first, so there is something to show while the look-up runs
    // detached.
    refresh();
    detach(loadFull(), QStringLiteral("Hero"));
}

// Joins the facts that are present. The year 2021, a rating of 7.46 and the genres Drama, Crime,
// Thriller and Mystery give, in English, 2021, "Rated 7.5", Drama, Crime and Thriller. A rating of
// zero or below is left out, as is any rating of an upcoming title.
QString HeroSlide::factsOf(const MediaItem &item, const TmdbInfo &info)
{
    QStringList parts;
    if (info.year && !info.year->isEmpty())
        parts << *info.year;
    if (!item.upcoming() && info.rating && *info.rating > 0)
        parts << Luro::tr(QStringLiteral("Rated {0}"), {QString::number(*info.rating, 'f', 1)});
    parts << info.genres.mid(0, 3);
    return parts.join(QStringLiteral("  ·  "));
}

// Runs from build() and again when the full record arrives, so each part has to be set or
// replaced, and hidden when the record lacks it, rather than added.
void HeroSlide::refresh()
{
    const TmdbInfo &record = *info();
    const MovieDatabase &db = AppScope::read(this).movieDatabase();
    m_backdrop->setUrl(db.image(record.backdropPath, m_wide ? QStringLiteral("w1280") : QStringLiteral("w780")).value_or(QString()));
    if (m_badge) {
        const std::optional<QString> date = DetailRules::releaseDateText(m_item, &record);
        auto *old = m_badge->findChild<ComingSoonBadge *>();
        // The badge is replaced only when its texts no longer fit the record: a wrong count, or a
        // date that differs. The date is looked for inside the text because a translated phrase
        // surrounds it.
        if (!old || old->texts().size() != (date ? 2 : 1) || (date && !old->texts().last().contains(*date))) {
            // Deleting the widget also takes it out of the layout; when there was no badge yet,
            // the delete does nothing.
            delete old;
            m_badge->layout()->addWidget(new ComingSoonBadge(date, m_badge));
        }
    }
    // A record without a title falls back to the item's own name, cleaned.
    m_titleArt->show(record.title.isEmpty() ? cleanTitle(m_item.name()).title : record.title,
                     db.image(record.logoPath, QStringLiteral("w500")));
    const QString facts = factsOf(m_item, record);
    m_facts->setText(facts);
    m_facts->setVisible(!facts.isEmpty());
    const QString overview = record.overview.value_or(QString());
    m_overview->setText(Luro::bidi(overview));
    m_overview->setVisible(!overview.isEmpty());
    if (m_trailer) {
        // isHidden() reads the button's own setting, which holds even while the slide is off
        // screen. A trailer key that arrives after the first show makes the button appear late; it
        // then asks for the focus, and gets it only if nothing else has taken it.
        const bool had = !m_trailer->isHidden();
        const bool has = record.trailerKey && !record.trailerKey->isEmpty();
        m_trailer->setVisible(has);
        if (has && !had && m_shownOnce)
            focusIfFree(m_trailer);
    }
    // The visible buttons are arranged before place() asks the column for its height, because the
    // button rows are part of that height.
    m_buttons->relayout();
    place();
}

// Anchors the column at the bottom so that longer texts grow upwards. In a wide slide of 1000 by
// 600, with a gutter of 40, an unscaled width of 560 and a column 300 high, the column's top is at
// 264 and its left edge at 40, or at 400 when reading right to left. A slide narrower than its two
// gutters gives a width of 0, not a negative one.
void HeroSlide::place()
{
    m_backdrop->setGeometry(rect());
    m_layers->setGeometry(rect());
    const int gutter = qRound(Layout::gutter(this));
    const int w = std::max(0, std::min(qRound(Ui::u(560)), width() - 2 * gutter));
    const int h = m_column->heightForWidth(w);
    const int bottom = height() - qRound(Ui::u(m_wide ? 36 : 20));
    // The texts and buttons from the reading start: right to left at the right.
    m_column->setGeometry(isRightToLeft() ? width() - gutter - w : gutter, bottom - h, w, h);
}

void HeroSlide::resizeEvent(QResizeEvent *)
{
    place();
}

void HeroSlide::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show offers the focus, so showing the slide again does not pull it back to
    // the main button.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    place();
    // build() makes either Play or the trailer button, so m_trailer is set whenever m_play is
    // null. A trailer button hidden for want of a key leaves the focus to "More info".
    if (m_play)
        focusIfFree(m_play);
    else if (!m_trailer->isHidden())
        focusIfFree(m_trailer);
    else
        focusIfFree(m_more);
}

QCoro::Task<void> HeroSlide::loadFull()
{
    // The stage may replace and delete the slide while the look-up is pending. The guarded pointer
    // lives in the coroutine's frame, so it can be tested afterwards without touching the slide.
    const QPointer<HeroSlide> self(this);
    std::optional<TmdbInfo> found;
    try {
        auto full = AppScope::read(this).movieDatabase().full(m_item);
        found = co_await std::move(full);
    } catch (...) {
        // A failed look-up leaves the slide on the record it was made with.
    }
    // This test has to come before any use of a member. An empty result, like a failed look-up,
    // keeps the current record.
    if (!self || !found)
        co_return;
    m_full = std::make_shared<const TmdbInfo>(std::move(*found));
    refresh();
}

void HeroSlide::play()
{
    // Only a movie can be played directly; Play on any other kind opens the item, as "More info"
    // does.
    if (m_item.kind() != MediaKind::movie) {
        moreInfo();
        return;
    }
    detach(FilmActions::playFilm(this, m_item), QStringLiteral("Hero"));
}

void HeroSlide::moreInfo()
{
    Nav::openItem(this, m_item);
}

void HeroSlide::watchTrailer()
{
    FilmActions::openTrailer(info().get());
}

QString HeroSlide::factsText() const
{
    // A label hidden by refresh() counts as having no text. isHidden() does not depend on the
    // parents, so the answer is also right before the slide is on screen.
    return m_facts->isHidden() ? QString() : m_facts->text();
}

QString HeroSlide::titleText() const
{
    return m_titleArt->title();
}

QString HeroSlide::overviewText() const
{
    return m_overview->isHidden() ? QString() : m_overview->text();
}

bool HeroSlide::logoShown() const
{
    return m_titleArt->logoShown();
}

QStringList HeroSlide::badgeTexts() const
{
    const auto *badge = m_badge ? m_badge->findChild<ComingSoonBadge *>() : nullptr;
    return badge ? badge->texts() : QStringList();
}

QString HeroSlide::backdropUrl() const
{
    return m_backdrop->url();
}

QList<DetailButton *> HeroSlide::buttons() const
{
    QList<DetailButton *> out;
    // A button that was not made for this kind of title is null, and a trailer button without a
    // key is hidden; both are left out.
    for (DetailButton *b : {m_trailer, m_play, m_more}) {
        if (b && !b->isHidden())
            out << b;
    }
    return out;
}

// ---- HeroCarousel ----------------------------------------------------------------------------

HeroCarousel::HeroCarousel(QList<MediaItem> items, QWidget *topBar, QWidget *parent)
    : QWidget(parent), m_stage(new FadeStage(700ms, this)), m_topBar(topBar)
{
    setObjectName(QStringLiteral("hero-carousel"));
    // The bar becomes a child of the carousel, which then owns it, and is raised to lie over the
    // stage.
    if (m_topBar) {
        m_topBar->setParent(this);
        m_topBar->raise();
    }
    connect(m_stage, &FadeStage::focusInsideChanged, this, [this](bool inside) { m_paused = inside; });
    AppState &state = AppScope::read(this);
    // The notifiers come from the movie database, so after a change of client they are requested
    // again for the same items.
    connect(&state.movieDatabase(), &MovieDatabase::clientChanged, this, [this] { watchItems(); });
    auto *ticker = new StepTicker(state.timers(), 10s, this);
    connect(ticker, &StepTicker::tick, this, &HeroCarousel::tick);
    setItems(std::move(items));
}

HeroCarousel::~HeroCarousel() = default;

// Titles beyond kMaxTitles are dropped. The rotation counter is not reset, so a new list begins at
// whichever title the counter falls on.
void HeroCarousel::setItems(QList<MediaItem> items)
{
    m_items = items.mid(0, kMaxTitles);
    watchItems();
}

// Keeps m_watched parallel to m_items: entry i is the notifier of item i. rebuild() relies on this
// and so runs only once the list is complete.
void HeroCarousel::watchItems()
{
    // Old connections go first, as a notifier that someone else still holds would otherwise go on
    // triggering rebuild() for a list it no longer belongs to.
    for (const std::shared_ptr<MetadataNotifier> &n : m_watched)
        disconnect(n.get(), nullptr, this, nullptr);
    m_watched.clear();
    MovieDatabase &db = AppScope::read(this).movieDatabase();
    for (const MediaItem &item : std::as_const(m_items)) {
        std::shared_ptr<MetadataNotifier> n = db.watch(item);
        connect(n.get(), &MetadataNotifier::changed, this, &HeroCarousel::rebuild);
        m_watched.push_back(std::move(n));
    }
    rebuild();
}

void HeroCarousel::rebuild()
{
    // Holds positions in m_items, not in the rotation; m_slideKeys gets the keys of the same
    // titles in the same order.
    QList<qsizetype> shown;
    m_slideKeys.clear();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const TmdbInfoPtr &info = m_watched[size_t(i)]->value();
        if (info && info->backdropPath && !info->backdropPath->isEmpty()) {
            shown << i;
            m_slideKeys << m_items[i].key();
        }
    }
    if (shown.isEmpty()) {
        m_stage->show(QString(), [](QWidget *parent) { return new HeroPlaceholder(parent); });
    } else {
        // The counter only grows and is wrapped here, so it stays usable when the number of titles
        // changes. With backdrops at positions 0, 2 and 4 and a counter of 7, 7 modulo 3 is 1,
        // which picks position 2.
        const qsizetype at = shown[m_counter % shown.size()];
        const MediaItem &item = m_items[at];
        const TmdbInfoPtr info = m_watched[size_t(at)]->value();
        m_stage->show(item.key(), [this, &item, &info](QWidget *parent) { return new HeroSlide(item, info, m_shade, parent); });
    }
    if (m_topBar)
        m_topBar->raise();
}

void HeroCarousel::tick()
{
    // The focus inside the stage holds back the ticks alone; a metadata change still rebuilds. The
    // counter stands still meanwhile, so the rotation goes on with the next title afterwards and
    // skips none.
    if (m_paused)
        return;
    ++m_counter;
    rebuild();
}

HeroSlide *HeroCarousel::currentSlide() const
{
    // The cast gives null for the placeholder and for an empty stage.
    return qobject_cast<HeroSlide *>(m_stage->current());
}

bool HeroCarousel::placeholderShown() const
{
    return m_stage->current() && m_stage->current()->objectName() == QLatin1String("hero-placeholder");
}

// A wide layout follows the window's height, a narrow one its width. Wide, a height of 720 gives
// 504, while 1080 would give 756 and is held at 720; narrow, a width of 400 gives 420.
int HeroCarousel::heightFor(QSizeF window, bool wide)
{
    return qRound(wide ? std::clamp(window.height() * 0.7, 320.0, 720.0) : std::clamp(window.width() * 1.05, 300.0, 560.0));
}

void HeroCarousel::fitHeight()
{
    // The carousel may have moved to another window since the last call, so the filter moves along
    // and the old window no longer reports its resizes here.
    if (QWidget *w = window(); w != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = w;
        // A carousel that is itself the window is not watched, since setting its height below
        // would then set off its own filter.
        if (w && w != this)
            w->installEventFilter(this);
    }
    setFixedHeight(heightFor(window()->size(), Layout::wide(this)));
}

bool HeroCarousel::eventFilter(QObject *watched, QEvent *event)
{
    // The window is only observed: the event goes on to the base class and from there to the
    // window as usual.
    if (watched == m_window && event->type() == QEvent::Resize)
        fitHeight();
    return QWidget::eventFilter(watched, event);
}

void HeroCarousel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // By now the carousel sits in its final window, which is where the height comes from and where
    // the filter belongs.
    fitHeight();
}

void HeroCarousel::resizeEvent(QResizeEvent *)
{
    m_stage->setGeometry(rect());
    if (m_topBar) {
        // Keeps the bar inside the screen's safe margins: with 30 on either side, a carousel 1000
        // wide gives it 940. Its height is its own hint, independent of the carousel's.
        const QMarginsF safe = Ui::tvSafe();
        const int h = m_topBar->sizeHint().height();
        m_topBar->setGeometry(qRound(safe.left()), qRound(safe.top()), width() - qRound(safe.left() + safe.right()), h);
    }
}
