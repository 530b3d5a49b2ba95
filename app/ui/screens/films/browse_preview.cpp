/*
 * Shows one title over its backdrop and fills in more as its metadata arrives. A new title goes
 * through follow, which watches its metadata and presents what is there, and schedule, which asks
 * for full details after a pause. Every change of the notifier runs present, which writes the
 * texts and ends in place; a resize runs place alone. So place must work from what present left
 * behind: m_overview, the director's "fullText" property and the texts in the labels.
 */
#include "ui/screens/films/browse_preview.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/metadata/metadata_service.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/browse_rules.h"
#include "ui/screens/films/detail_rules.h"
#include "ui/screens/films/detail_widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// The dark gradient over the backdrop: clear down to 30 % of the height, nearly opaque from 92 %.
class BrowsePreviewShade final : public QWidget
{
public:
    // The shade covers the whole backdrop, so it lets mouse events through to what lies below.
    explicit BrowsePreviewShade(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(QPointF(0, 0), QPointF(0, height()));
        const QColor dark = N3::bg();
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(0.3, Qt::transparent);
        g.setColorAt(0.92, N3::withOpacity(dark, 0.94));
        g.setColorAt(1, N3::withOpacity(dark, 0.94));
        p.fillRect(rect(), g);
    }
};

// The label has no parent yet; the caller has to give it one. The colour is written with its
// alpha, so translucent colours keep their opacity in the style sheet.
QLabel *previewFactLabel(const QString &text, int weight, const QColor &colour, qreal size = 15)
{
    auto *label = new QLabel(text);
    label->setFont(Layout::textFont(size, weight));
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name(QColor::HexArgb)));
    return label;
}

// The rating's star and number as one fact.
QWidget *previewRatingFact(double rating)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("preview-rating"));
    auto *star = new QLabel(QStringLiteral("star"), box);
    star->setFont(IconGlyphs::font(Ui::u(18)));
    star->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(starColour().name()));
    auto *number = previewFactLabel(QString::number(rating, 'f', 1), 800, N3::text());
    number->setParent(box);
    const QSize s = star->sizeHint();
    const QSize n = number->sizeHint();
    // Both parts are centred on the taller one: a star 18 high beside a number 22 high sits at y =
    // 2.
    const int gap = qRound(Ui::u(4));
    const int h = std::max(s.height(), n.height());
    star->setGeometry(0, (h - s.height()) / 2, s.width(), s.height());
    number->setGeometry(s.width() + gap, (h - n.height()) / 2, n.width(), n.height());
    box->setFixedSize(s.width() + gap + n.width(), h);
    // The box is no QLabel, so facts() reads its text from this property.
    box->setProperty("factText", QStringLiteral("★ ") + number->text());
    return box;
}

} // namespace

BrowseVodPreview::BrowseVodPreview(MediaItem item, QList<MediaItem> items, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_items(std::move(items)), m_backdrop(new NetImage(this)),
      m_shade(new BrowsePreviewShade(this)),
      m_title(new ClampedLabel({QString(), Layout::textFont(30, 900), 2, 1.05}, N3::text(), false, this)),
      m_facts(new FlowBox(Ui::u(12), Ui::u(4), this)),
      m_director(previewFactLabel(QString(), QFont::Normal, N3::muted(), 14)),
      m_cast(new ClampedLabel({QString(), Layout::textFont(14), 2, 1.2}, N3::muted(), false, this)),
      m_button(new DetailButton(DetailButton::Kind::filled, QStringLiteral("play_arrow"), QString(), [this] { open(); }, this))
{
    setObjectName(QStringLiteral("browse-preview"));
    m_backdrop->setObjectName(QStringLiteral("preview-backdrop"));
    m_backdrop->setFit(NetImage::Fit::cover);
    m_backdrop->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_title->setObjectName(QStringLiteral("preview-title"));
    // previewFactLabel made this label without a parent, so it joins the panel here.
    m_director->setParent(this);
    m_director->setObjectName(QStringLiteral("preview-director"));
    m_cast->setObjectName(QStringLiteral("preview-cast"));
    m_button->setObjectName(QStringLiteral("preview-open"));
    follow();
    schedule();
}

BrowseVodPreview::~BrowseVodPreview() = default;

// An item with the same key still replaces the stored item and list, so the button opens with the
// latest ones, but the watch and the running pause go on untouched.
void BrowseVodPreview::setItem(MediaItem item, QList<MediaItem> items)
{
    // Compared before the move below overwrites the old item.
    const bool other = item.key() != m_item.key();
    m_item = std::move(item);
    m_items = std::move(items);
    if (!other)
        return;
    follow();
    schedule();
}

void BrowseVodPreview::follow()
{
    // Others may still hold the old notifier; left connected, its changes would run present for a
    // title no longer shown.
    if (m_notifier)
        disconnect(m_notifier.get(), nullptr, this, nullptr);
    m_notifier = AppScope::read(this).metadata().watch(m_item);
    connect(m_notifier.get(), &MetadataNotifier::changed, this, &BrowseVodPreview::present);
    // The notifier may already have a value, and without one the item's own fields are shown
    // meanwhile.
    present();
}

void BrowseVodPreview::schedule()
{
    // Each call outdates the waits before it: when three titles pass within 400 ms, only the third
    // wait still finds its own number and starts a lookup.
    const quint64 run = ++m_timerRun;
    QPointer<BrowseVodPreview> self(this);
    // Panel and run number are parameters, not captures: a coroutine copies its parameters into
    // its frame, while captures would die with this lambda when schedule returns, long before the
    // pause ends.
    auto wait = [](QPointer<BrowseVodPreview> self, quint64 run) -> QCoro::Task<void> {
        auto pause = AppScope::read(self).timers().sleep(kFullDetailsAfter);
        co_await std::move(pause);
        // The panel may have been deleted or moved to another title during the pause, so nothing
        // of it is touched before this test.
        if (!self || self->m_timerRun != run)
            co_return;
        ++self->m_fullLookups;
        detach(AppScope::read(self).metadata().full(self->m_item), QStringLiteral("Preview details"));
    };
    detach(wait(self, run), QStringLiteral("Preview details"));
}

void BrowseVodPreview::present()
{
    AppState &state = AppScope::read(this);
    const TmdbInfoPtr info = m_notifier->value();

    // The metadata's backdrop comes first, then the item's icon, then an empty address. The icon
    // also steps in when the image call gives nothing for the path.
    std::optional<QString> backdrop;
    if (info && info->backdropPath)
        backdrop = state.movieDatabase().image(info->backdropPath, QStringLiteral("w780"));
    if (!backdrop)
        backdrop = m_item.icon();
    m_backdrop->setUrl(backdrop.value_or(QString()));

    m_title->setText(DetailRules::title(m_item, info.get()));

    // The facts are rebuilt in reading order: rating, year, running time, then at most two genres.
    // A missing value leaves no gap, as its label is not made.
    m_facts->clear();
    // The metadata's rating goes before the item's. A rating of 0 counts as none, and an upcoming
    // title shows none at all.
    const std::optional<double> rating = info && info->rating ? info->rating : m_item.rating();
    if (!m_item.upcoming() && rating && *rating > 0)
        m_facts->addWidget(previewRatingFact(*rating));
    const std::optional<QString> year = info && info->year ? info->year : m_item.year();
    if (year && !year->trimmed().isEmpty())
        m_facts->addWidget(previewFactLabel(*year, 600, N3::text()));
    if (info && info->runtimeMinutes && *info->runtimeMinutes > 0)
        m_facts->addWidget(previewFactLabel(DetailRules::runtime(*info->runtimeMinutes), 600, N3::text()));
    if (info) {
        for (const QString &genre : info->genres.mid(0, 2))
            m_facts->addWidget(previewFactLabel(Luro::tr(genre), 600, N3::muted()));
    }

    // A blank overview counts as missing and gives way to the item's plot. The text is kept in a
    // member because the label may not exist at this height; place makes it later from here.
    m_overview = info && info->overview && !info->overview->trimmed().isEmpty() ? *info->overview
                                                                                 : m_item.plot().value_or(QString());
    if (m_overviewLabel)
        m_overviewLabel->setText(m_overview);

    const std::optional<QString> director = info ? info->director : std::nullopt;
    // The whole sentence is kept apart from the label, which shows a cut one; place cuts it afresh
    // for each width, so a wider panel brings the words back.
    m_director->setProperty("fullText", director ? Luro::tr(QStringLiteral("Directed by {0}")).replace(QStringLiteral("{0}"), *director)
                                                 : QString());
    QStringList cast;
    if (info) {
        for (const CastMember &member : info->cast.mid(0, 5))
            cast << member.name;
    }
    m_cast->setText(cast.isEmpty() ? QString()
                                   : Luro::tr(QStringLiteral("Starring {0}")).replace(QStringLiteral("{0}"), cast.join(QStringLiteral(", "))));
    m_button->setLabel(Luro::tr(m_item.kind() == MediaKind::series ? QStringLiteral("View show") : QStringLiteral("View movie")));
    // The new texts change the heights, so everything is stacked again.
    place();
}

void BrowseVodPreview::resizeEvent(QResizeEvent *)
{
    // The mask also clips the children, so the backdrop and the shade get the rounded corners too.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Ui::u(18), Ui::u(18));
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    place();
}

void BrowseVodPreview::place()
{
    m_backdrop->setGeometry(rect());
    m_shade->setGeometry(rect());
    const int lines = BrowseRules::overviewLines(height());
    // The count starts at -1, so the first call gets past this test even for 0 lines. The label
    // takes its line count when made, so another count needs a new label.
    if (lines != m_overviewLines) {
        m_overviewLines = lines;
        delete m_overviewLabel;
        m_overviewLabel = nullptr;
        if (lines > 0) {
            m_overviewLabel = new ClampedLabel({m_overview, Layout::textFont(15), lines, 1.4}, N3::withOpacity(N3::text(), 0.88),
                                               false, this);
            m_overviewLabel->setObjectName(QStringLiteral("preview-overview"));
            // A child added to a panel already on screen stays hidden until it is shown.
            m_overviewLabel->show();
        }
    }

    // From the bottom up, so that a panel too short for everything cuts the top.
    const int inset = qRound(Ui::u(24));
    const int width = std::max(1, this->width() - 2 * inset);
    int bottom = height() - inset;
    // Puts a widget with its lower edge at bottom, then moves bottom up past it and the gap. In a
    // panel 400 high with an inset of 24, a button 44 high lies at y = 332, and with a gap of 16
    // the next widget ends at 316. The button keeps its own width, up to the room there is; the
    // others take the full width.
    const auto put = [&](QWidget *w, int h, int gapAbove) {
        w->setGeometry(inset, bottom - h, std::min(width, w == m_button ? w->sizeHint().width() : width), h);
        bottom -= h + gapAbove;
    };
    m_button->setVisible(true);
    put(m_button, m_button->sizeHint().height(), qRound(Ui::u(16)));
    // An absent part is hidden and not put, so neither its height nor its gap is left open.
    const bool hasCast = !m_cast->text().isEmpty();
    m_cast->setVisible(hasCast);
    if (hasCast)
        put(m_cast, m_cast->heightForWidth(width), qRound(Ui::u(4)));
    const QString director = m_director->property("fullText").toString();
    m_director->setVisible(!director.isEmpty());
    if (!director.isEmpty()) {
        m_director->setText(m_director->fontMetrics().elidedText(director, Qt::ElideRight, width));
        put(m_director, m_director->sizeHint().height(), qRound(Ui::u(8)));
    }
    const bool overview = m_overviewLabel && !m_overview.trimmed().isEmpty();
    if (m_overviewLabel)
        m_overviewLabel->setVisible(overview);
    if (overview)
        put(m_overviewLabel, m_overviewLabel->heightForWidth(width), qRound(Ui::u(10)));
    // Facts and title come last, so they are the first to pass the upper edge when room runs out.
    put(m_facts, m_facts->heightForWidth(width), qRound(Ui::u(10)));
    put(m_title, m_title->heightForWidth(width), 0);
}

void BrowseVodPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Seen wherever the backdrop has nothing to draw.
    p.fillRect(rect(), N3::surface2());
}

void BrowseVodPreview::open()
{
    Nav::openItem(this, m_item, m_items);
}

QString BrowseVodPreview::titleText() const
{
    return m_title->text();
}

QStringList BrowseVodPreview::facts() const
{
    QStringList out;
    // Direct children only: the star and the number inside the rating's box would otherwise be
    // listed as facts of their own.
    for (const QWidget *child : m_facts->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (const QVariant fact = child->property("factText"); fact.isValid())
            out << fact.toString();
        else if (const auto *label = qobject_cast<const QLabel *>(child))
            out << label->text();
    }
    return out;
}

QString BrowseVodPreview::overviewText() const
{
    // Visibility is asked relative to the panel, so the answer holds even while the panel itself
    // is not on screen.
    return m_overviewLabel && m_overviewLabel->isVisibleTo(this) ? m_overviewLabel->text() : QString();
}

QString BrowseVodPreview::directorText() const
{
    return m_director->property("fullText").toString();
}

QString BrowseVodPreview::castText() const
{
    return m_cast->text();
}
