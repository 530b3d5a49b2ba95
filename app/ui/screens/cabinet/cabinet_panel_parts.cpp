/*
 * Gathers the facts of a title for display and supplies the pieces that show them: fonts, clamped
 * text, remote pictures, cached drawings and the delayed request for full details. Facts prefer
 * the fetched metadata and fall back to the media item or its cleaned name. Text and pictures are
 * measured and painted on demand. CabinetDetailFetch has two separate halves: schedule() asks for
 * details after a rest, while follow() listens for changes and calls the refresh it was given.
 */
#include "ui/screens/cabinet/cabinet_panel_parts.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/platform_services.h"
#include "platform/timers.h"
#include "services/metadata/metadata_service.h"
#include "services/sources/title_cleaner.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/detail_rules.h"
#include "ui/screens/films/detail_widgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>

#include <chrono>
#include <cmath>

namespace {

// The time a choice must stand before its details are asked for, so moving quickly through titles
// starts no request for those passed over.
constexpr std::chrono::milliseconds kRest{400};

QString trimmedOr(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

// The returned function keeps a reference to the database, not the widget, so it must not outlive
// that database.
CabinetImageUrl cabinetImages(const QWidget *widget)
{
    const MovieDatabase &db = AppScope::read(widget).movieDatabase();
    return [&db](const std::optional<QString> &path, const QString &size) { return db.image(path, size); };
}

// Missing, empty or zero values are left out, so the list has no blank entries. Without info only
// the year and rating can appear. Year 1999, rating 8.14 and 136 minutes give "1999", "★ 8.1" and
// "136 min", then seasons and at most the given number of genres.
QStringList CabinetTitleFacts::factLine(const TmdbInfo *info, qsizetype genres) const
{
    QStringList facts;
    if (year && !year->isEmpty())
        facts << *year;
    if (rating && *rating > 0)
        facts << CabinetPanelRules::star(*rating);
    if (info && info->runtimeMinutes && *info->runtimeMinutes > 0)
        facts << QString::number(*info->runtimeMinutes) + QStringLiteral(" min");
    if (info && info->seasonCount && *info->seasonCount > 0)
        facts << Luro::tr(QStringLiteral("{0} seasons"), {QString::number(*info->seasonCount)});
    if (info)
        facts << info->genres.mid(0, genres);
    return facts;
}

CabinetTitleFacts CabinetTitleFacts::of(const MediaItem &item, const TmdbInfo *info)
{
    CabinetTitleFacts f;
    const CleanTitle clean = cleanTitle(item.name());
    f.title = info ? info->title : clean.title;
    const QString overview = info ? trimmedOr(info->overview) : QString();
    // Overviews are trimmed before the test, so one made only of spaces also falls back to the
    // item's plot.
    f.overview = !overview.isEmpty() ? overview : trimmedOr(item.plot());
    f.tagline = info ? trimmedOr(info->tagline) : QString();
    // The year is taken from the metadata, then the item, and last from what the name cleaner
    // found in the file's name.
    if (info && info->year)
        f.year = info->year;
    else if (item.year())
        f.year = item.year();
    else
        f.year = clean.year;
    f.rating = info && info->rating ? info->rating : item.rating();
    if (info) {
        f.cast = info->cast;
        f.trailerKey = info->trailerKey;
        f.director = info->director;
    }
    f.series = item.kind() == MediaKind::series;
    return f;
}

// Translated before it is put in capitals, because the text as written is the lookup key.
QString CabinetTitleFacts::band() const
{
    return Luro::tr(series ? QStringLiteral("Box set") : QStringLiteral("Film")).toUpper();
}

namespace CabinetPanelRules {

// 59 gives "59m", 60 gives "1h 0m" and 136 gives "2h 16m".
QString runtime(int minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + u'm';
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

QString star(double rating)
{
    return QStringLiteral("★ ") + QString::number(rating, 'f', 1);
}

// Keeps the first letter of the first word and the whole last word, dropping those between: "Ann
// Marie Lee" becomes "A. Lee". A name of fewer than two words comes back unchanged.
QString shortName(const QString &name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(space, Qt::SkipEmptyParts);
    if (words.size() < 2)
        return name;
    return words.first().left(1) + QStringLiteral(". ") + words.last();
}

QUrl trailerUrl(const QString &key)
{
    return DetailRules::trailerUrl(key);
}

void openTrailer(const QString &key)
{
    // Where the platform offers no link launcher the call does nothing.
    if (auto *launcher = PlatformServices::get<LinkLauncher>(PlatformServices::Slot::LinkLauncher))
        launcher->openUrl(trailerUrl(key));
}

// Blends each channel, opacity included, and rounds to nearest. t must lie between 0 and 1, or a
// channel can leave the range 0 to 255.
QRgb mix(QRgb a, QRgb b, double t)
{
    const auto one = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgba(one(qRed(a), qRed(b)), one(qGreen(a), qGreen(b)), one(qBlue(a), qBlue(b)), one(qAlpha(a), qAlpha(b)));
}

QRgb at(QRgb c, double alpha)
{
    return qRgba(qRed(c), qGreen(c), qBlue(c), int(std::lround(alpha * 255)));
}

} // namespace CabinetPanelRules

QFont cabinetFont(double size, int weight, double spacing, bool textScaled)
{
    QFont f;
    // Qt needs a pixel size above 0, hence the floor of 1. The letter spacing below is absolute
    // and is not scaled here.
    f.setPixelSize(qMax(1, int(std::lround(size * Ui::scale() * (textScaled ? Ui::textScale() : 1.0)))));
    f.setWeight(QFont::Weight(weight));
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

CabinetText::CabinetText(QFont font, QRgb colour, int maxLines, double lineHeight, QWidget *parent)
    : QWidget(parent), m_font(std::move(font)), m_colour(colour), m_maxLines(maxLines), m_lineHeight(lineHeight)
{
    // Clicks and hovering pass through to the widget underneath, so a label does not block the
    // card or button it lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// This only repaints. A new text can need another height, which the owner has to ask for again
// with heightAt().
void CabinetText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void CabinetText::setColour(QRgb colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void CabinetText::setMaxLines(int lines)
{
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    update();
}

// Replaces the font used for measuring and painting here; it hides QWidget::setFont(), which is
// not virtual, so a call through a QWidget pointer does not reach it.
void CabinetText::setFont(const QFont &font)
{
    m_font = font;
    update();
}

void CabinetText::setItalic(bool italic)
{
    m_font.setItalic(italic);
    update();
}

double CabinetText::lineStep() const
{
    return QFontInfo(m_font).pixelSize() * m_lineHeight;
}

double CabinetText::heightAt(double width) const
{
    if (m_text.isEmpty() || m_maxLines <= 0)
        return 0;
    return ClampedText{m_text, m_font, m_maxLines, m_lineHeight}.height(width);
}

// Turns the height back into a line count, so lineStep() has to agree with the spacing ClampedText
// uses.
int CabinetText::linesAt(double width) const
{
    return int(std::lround(heightAt(width) / lineStep()));
}

// The half pixel makes up for a height cut to whole pixels: with a step of 20.4, three lines need
// 61.2, and a label 61 high still counts 61.5 / 20.4 as 3. At least one line is drawn, even in a
// lower box.
void CabinetText::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty() || m_maxLines <= 0)
        return;
    // Only whole lines that fit the height are drawn.
    const int lines = qMin(m_maxLines, qMax(1, int((height() + 0.5) / lineStep())));
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    ClampedText{m_text, m_font, lines, m_lineHeight}.paint(p, rect(), QColor::fromRgba(m_colour),
                                                           layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

CabinetPicture::CabinetPicture(QWidget *owner, std::function<void()> onReady) : m_image(new NetImage(owner))
{
    // The NetImage serves only as a loader and is never shown; the picture is painted by
    // paintCover() or read through image().
    m_image->setAttribute(Qt::WA_DontShowOnScreen);
    m_image->hide();
    if (!onReady)
        onReady = [owner] { owner->update(); };
    QObject::connect(m_image, &NetImage::finished, owner, [onReady](bool) { onReady(); });
}

// The address alone decides whether to load again, so a new width for the same address has no
// effect. The width is held between 64 and 1920 for decoding, and set before the address so that
// it applies to this load.
void CabinetPicture::load(const QString &address, int decodeWidth)
{
    if (address == m_address)
        return;
    m_address = address;
    m_image->setDecodeWidth(qBound(64, decodeWidth, 1920));
    m_image->setGeometry(0, 0, qMax(1, decodeWidth), qMax(1, decodeWidth));
    m_image->setUrl(address);
}

// Comparing addresses keeps a picture loaded for an earlier address from passing as the current
// one.
bool CabinetPicture::ready() const
{
    return !m_address.isEmpty() && m_image->hasPicture() && m_image->url() == m_address;
}

QImage CabinetPicture::image() const
{
    return ready() ? m_image->picture() : QImage();
}

void CabinetPicture::paintCover(QPainter &p, const QRectF &box, Qt::Alignment align) const
{
    if (!ready() || box.isEmpty())
        return;
    const QImage picture = m_image->picture();
    if (picture.isNull())
        return;
    // The larger ratio fills the box and the overflow is clipped. A 200 by 300 picture in a 100 by
    // 100 box scales by 0.5 to 100 by 150, losing 25 above and below, or 50 below with AlignTop.
    const double s = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF drawn = QSizeF(picture.size()) * s;
    double x = box.left() + (box.width() - drawn.width()) / 2;
    double y = box.top() + (box.height() - drawn.height()) / 2;
    if (align & Qt::AlignTop)
        y = box.top();
    if (align & Qt::AlignLeft)
        x = box.left();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(box, Qt::IntersectClip);
    p.drawImage(QRectF(QPointF(x, y), drawn), picture);
    p.restore();
}

// Slot 0 holds the drawing used last, slot 1 the one before. The key must name everything the
// drawing depends on besides size and pixel ratio. Use the returned reference before the next
// call, which may swap or repaint the slot.
const QPixmap &CabinetPaintCache::get(const QString &key, QSizeF size, qreal dpr, const Paint &paint)
{
    const QSize pixels = (size * dpr).toSize().expandedTo(QSize(1, 1));
    const auto holds = [&](int i) {
        return key == m_key[i] && m_picture[i].size() == pixels && m_picture[i].devicePixelRatio() == dpr && !m_picture[i].isNull();
    };
    if (holds(0))
        return m_picture[0];
    if (m_kept > 1) {
        // After the swap slot 0 holds the older drawing, which is either the one wanted or the one
        // to replace. Asking for A, B, A paints twice; asking for C next overwrites B and keeps A.
        std::swap(m_picture[0], m_picture[1]);
        std::swap(m_key[0], m_key[1]);
        if (holds(0))
            return m_picture[0];
    }
    m_key[0] = key;
    ++m_renders;
    m_picture[0] = QPixmap(pixels);
    // Set before the painter opens, so paint works in logical units; the fill is needed because a
    // new pixmap's contents are undefined.
    m_picture[0].setDevicePixelRatio(dpr);
    m_picture[0].fill(Qt::transparent);
    QPainter p(&m_picture[0]);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, size);
    return m_picture[0];
}

void cabinetPaintPortrait(QPainter &p, const QRectF &circle, const CabinetPicture &picture, double icon)
{
    QPainterPath clip;
    clip.addEllipse(circle);
    p.save();
    p.setClipPath(clip, Qt::IntersectClip);
    if (picture.ready()) {
        picture.paintCover(p, circle);
    } else {
        p.fillRect(circle, QColor::fromRgba(0xFF242833));
        const QRectF glyph(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon);
        IconGlyphs::paint(p, glyph, Glyph{QStringLiteral("person"), GlyphStyle::rounded}, QColor::fromRgba(0xFF8A93A3));
    }
    p.restore();
}

CabinetDetailFetch::CabinetDetailFetch(QWidget *owner) : m_owner(owner) {}

CabinetDetailFetch::~CabinetDetailFetch()
{
    // The connection is bound to the owner, which may outlive this object, so it has to be cut
    // here.
    QObject::disconnect(m_listening);
}

void CabinetDetailFetch::cancel()
{
    m_wait.restart();
}

void CabinetDetailFetch::schedule(const std::optional<MediaItem> &item)
{
    // Restarted before the item is checked, so scheduling no item also drops a waiting request.
    m_wait.restart();
    if (!item)
        return;
    // Everything is passed as a parameter because a coroutine keeps its parameters in its frame,
    // while captures would be gone with the lambda once it first suspends.
    const auto wait = [](QPointer<QWidget> owner, MediaItem item, CancelToken token) -> QCoro::Task<void> {
        auto pause = AppScope::read(owner).timers().sleepUnless(kRest, token);
        co_await std::move(pause);
        // During the rest the choice may have changed or the owner been destroyed or hidden; owner
        // is tested before it is used.
        if (token.cancelled() || !owner || !owner->isVisible())
            co_return;
        auto full = AppScope::read(owner).metadata().full(item);
        co_await std::move(full);
    };
    detach(wait(QPointer<QWidget>(m_owner), *item, m_wait.token()), QStringLiteral("Cabinet details"));
}

std::shared_ptr<MetadataNotifier> CabinetDetailFetch::follow(const std::optional<MediaItem> &item, std::function<void()> refresh)
{
    // The old connection goes first, so refresh answers to one title at a time. With no item,
    // listening simply ends and null is returned; otherwise the caller shares the notifier with
    // this object.
    QObject::disconnect(m_listening);
    m_notifier.reset();
    if (!item)
        return nullptr;
    m_notifier = AppScope::read(m_owner).metadata().watch(*item);
    m_listening = QObject::connect(m_notifier.get(), &MetadataNotifier::changed, m_owner, std::move(refresh));
    return m_notifier;
}
