/*
 * Loads a picture for an address, fades it in where wanted and draws it fitted to the box. Changes
 * of address, width or cache meet in scheduleLoad(), whose deferred startLoad() compares the load
 * key with the last one and starts a load if they differ. Results come back through present(),
 * which settles fade, children and the finished signal. m_load is restarted whenever the wanted
 * picture changes, so a late result cannot replace a newer one. Painting keeps a copy at the shown
 * size and shares earlier sizes between views through one cache.
 */
#include "ui/kit/widgets/net_image.h"

#include "platform/app_paths.h"
#include "platform/detach.h"
#include "platform/motion_preference.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/art_cache.h"

#include <QCache>
#include <QDir>
#include <cmath>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::chrono::milliseconds kFade{220};

// Hands the picture over unless the load was replaced or its view went meanwhile.
QCoro::Task<void> loadInto(CancelToken current, QCoro::Task<QImage> loading, std::function<void(QImage)> done)
{
    QImage img = co_await std::move(loading);
    if (!current.cancelled())
        done(std::move(img));
}

// A picture scaled to the sizes it was shown at before, by the picture it was made from. A tile
// that grows and shrinks shows its picture at a dozen sizes on the way, and a smooth scale costs
// more than the rest of such a frame: each size is scaled once. Only pictures left for a new size
// of the same picture are kept (a list that shows new pictures at one size keeps none), in at most
// kMostScaledBytes, the least recently used going first. UI thread only.
struct ScaledKey
{
    // The cacheKey() of the unscaled picture, so views holding the same image data share entries.
    qint64 from;
    QSize size;
    bool operator==(const ScaledKey &o) const { return from == o.from && size == o.size; }
};

size_t qHash(const ScaledKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.from, key.size.width(), key.size.height());
}

constexpr qsizetype kMostScaledBytes = 16 << 20; // two grown tiles' sizes at 3840×2160

QCache<ScaledKey, QImage> &scaledPictures()
{
    // The limit counts bytes because the insert in paintEvent() gives each image's byte size as
    // its cost.
    static QCache<ScaledKey, QImage> kept(kMostScaledBytes);
    return kept;
}

} // namespace

NetImage::NetImage(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] { layoutChildren(); });
}

NetImage::Source NetImage::classify(const QString &url, QString *assetPath)
{
    if (url.isEmpty())
        return Source::none;
    if (url.startsWith(QLatin1String("asset:"))) {
        const QString path = url.mid(6);
        // A colon is refused anywhere, which covers drive letters and nested schemes.
        if (QDir::isAbsolutePath(path) || path.startsWith(u'/') || path.startsWith(u'\\') || path.contains(u':'))
            return Source::refused;
        // Backslashes count as separators, so "a\..\b" is refused as well. Whole parts are
        // compared: a name such as "a..b.png" passes.
        const QStringList parts = QString(path).replace(u'\\', u'/').split(u'/');
        if (parts.contains(QStringLiteral("..")))
            return Source::refused;
        if (assetPath)
            *assetPath = path;
        return Source::asset;
    }
    return ArtCache::isFetchable(QUrl(url)) ? Source::web : Source::refused;
}

std::optional<int> NetImage::decodeWidthFor(std::optional<int> given, double maxLogicalWidth, double dpr)
{
    if (given)
        return given;
    if (!std::isfinite(maxLogicalWidth))
        return std::nullopt;
    // A box 300 wide at ratio 1.5 decodes at 450; one 20 wide at ratio 1 is raised to 64.
    return int(std::lround(std::clamp(maxLogicalWidth * dpr, 64.0, 1920.0)));
}

void NetImage::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    // Forgetting the key lets the deferred load run, and the restart drops a result still on its
    // way for the old address. The old picture goes at once, so it never shows under the new
    // address.
    m_loadedKey.reset();
    m_picture = QImage();
    m_shown = QImage();
    m_fade->stop();
    m_load.restart();
    layoutChildren();
    update();
    scheduleLoad();
}

void NetImage::setFit(Fit fit)
{
    m_fit = fit;
    update();
}

void NetImage::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void NetImage::setPlaceholder(QWidget *placeholder)
{
    delete m_placeholder.data();
    m_placeholder = placeholder;
    if (placeholder) {
        // Setting a parent hides the widget; layoutChildren() below decides whether it shows.
        placeholder->setParent(this);
        placeholder->lower();
    }
    layoutChildren();
}

void NetImage::setOverlay(QWidget *overlay)
{
    delete m_overlay.data();
    m_overlay = overlay;
    if (overlay)
        overlay->setParent(this);
    layoutChildren();
}

void NetImage::setDecodeWidth(std::optional<int> width)
{
    m_decodeWidth = width;
    scheduleLoad();
}

void NetImage::setCache(ArtCache *cache)
{
    m_cache = cache;
    // The address and width are the same as before, so without this startLoad() would see nothing
    // to do with the new cache.
    m_loadedKey.reset();
    scheduleLoad();
}

void NetImage::scheduleLoad()
{
    // Several setters and resizes in a row end in one load, which reads the values as they stand
    // when the event loop comes round.
    if (m_loadPending)
        return;
    m_loadPending = true;
    QTimer::singleShot(0, this, [this] {
        m_loadPending = false;
        startLoad();
    });
}

QString NetImage::loadKey(Source source) const
{
    // A width change matters only to pictures that load.
    const bool loads = source == Source::asset || source == Source::web;
    const auto width = decodeWidthFor(m_decodeWidth, this->width(), devicePixelRatioF());
    // An address loaded at width 450 ends in "@450", and in "@0" when the picture keeps its own
    // size. Empty and refused addresses leave the width out, so resizing does not present them
    // again.
    return loads ? m_url + u'@' + QString::number(width.value_or(0)) : m_url;
}

std::optional<NetImage::Shown> NetImage::shown() const
{
    if (m_picture.isNull() || m_opacity < 1 || !m_loadedKey)
        return std::nullopt;
    return Shown{m_url, *m_loadedKey, m_picture, m_shown, m_shownFrom, m_web};
}

bool NetImage::adopt(const Shown &shown)
{
    const QString before = m_url;
    // loadKey() reads m_url, so the new address is put in for the comparison and taken back if the
    // keys differ.
    m_url = shown.url;
    if (loadKey(classify(m_url)) != shown.loadedKey) {
        m_url = before;
        return false;
    }
    // With the key set, a load already scheduled finds nothing to do, and the restart keeps one in
    // flight from overwriting the adopted picture.
    m_loadedKey = shown.loadedKey;
    m_load.restart();
    m_fade->stop();
    m_opacity = 1;
    m_picture = shown.picture;
    m_shown = shown.drawn;
    m_shownFrom = shown.drawnFrom;
    m_web = shown.web;
    layoutChildren();
    update();
    return true;
}

void NetImage::startLoad()
{
    // Nothing is recorded here, so the load is still due; showEvent() or resizeEvent() schedules
    // it again.
    if (!isVisible() && width() <= 0)
        return;
    QString assetPath;
    const Source source = classify(m_url, &assetPath);
    const auto width = decodeWidthFor(m_decodeWidth, this->width(), devicePixelRatioF());
    const QString key = loadKey(source);
    if (key == m_loadedKey)
        return;
    // Noted before the result is in, so further calls at the same width do not start a second
    // load. A failed load counts too: it is tried again after a change of address, cache or width.
    m_loadedKey = key;
    m_load.restart();
    ArtCache &cache = m_cache ? *m_cache : artCache();
    switch (source) {
    case Source::none:
    case Source::refused:
        // Ends at once without a picture, and finished(false) is still emitted.
        present(QImage(), false);
        return;
    case Source::asset:
        detach(loadInto(m_load.token(), cache.loadFile(AppPaths::asset(assetPath), width),
                        [this](QImage img) { present(std::move(img), false); }),
               QStringLiteral("Picture load"));
        return;
    case Source::web:
        // The callback holds this; loadInto() skips it once the token is cancelled, which also
        // happens when the view goes.
        detach(loadInto(m_load.token(), cache.load(QUrl(m_url), width, m_load.token()),
                        [this](QImage img) { present(std::move(img), true); }),
               QStringLiteral("Picture load"));
        return;
    }
}

void NetImage::present(QImage picture, bool web)
{
    const bool had = !m_picture.isNull();
    const bool ok = !picture.isNull();
    m_picture = std::move(picture);
    m_web = web && ok;
    m_fade->stop();
    // Fades in a web picture that follows an empty view. The same picture decoded for a new width
    // takes the old one's place at once, without a flicker through the placeholder.
    if (ok && web && !had && !N3::flat() && !MotionPreference::reduced()) {
        m_opacity = 0;
        m_fade->setDuration(int(Ui::scaled(kFade).count()));
        m_fade->start();
    } else {
        m_opacity = 1;
    }
    layoutChildren();
    update();
    Q_EMIT finished(ok);
}

void NetImage::layoutChildren()
{
    const bool picture = !m_picture.isNull();
    if (m_placeholder) {
        m_placeholder->setGeometry(rect());
        // While the picture fades in, the placeholder is drawn under it by paintEvent: as a child
        // it would cover the picture until the fade ends.
        m_placeholder->setVisible(!picture);
    }
    if (m_overlay) {
        m_overlay->setGeometry(rect());
        m_overlay->setVisible(picture && m_web);
        m_overlay->raise();
    }
}

void NetImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
    scheduleLoad();
}

void NetImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleLoad();
}

void NetImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_picture.isNull() || m_opacity < 1) {
        if (!m_placeholder)
            p.fillRect(rect(), N3::surface2());
        if (m_picture.isNull())
            return;
        // The placeholder is hidden as a child by now, so it is drawn by hand beneath the
        // half-faded picture.
        if (m_placeholder)
            m_placeholder->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(m_opacity);
    const QSizeF box = size();
    QSizeF drawn = m_picture.size();
    // From here sizes are in interface units; the pixel ratio comes back in below.
    drawn /= m_picture.devicePixelRatio();
    switch (m_fit) {
    case Fit::fill: drawn = box; break;
    // A 200 × 300 picture in a 100 × 100 box becomes 100 × 150 with cover, and about 67 × 100 with
    // contain.
    case Fit::cover: drawn.scale(box, Qt::KeepAspectRatioByExpanding); break;
    case Fit::contain: drawn.scale(box, Qt::KeepAspectRatio); break;
    }
    // Negative when the picture is larger than the box: 150 high in 100 gives y = -25, and the
    // clip below cuts 25 off top and bottom.
    double x = (box.width() - drawn.width()) / 2;
    double y = (box.height() - drawn.height()) / 2;
    if (m_alignment & Qt::AlignLeft)
        x = 0;
    else if (m_alignment & Qt::AlignRight)
        x = box.width() - drawn.width();
    if (m_alignment & Qt::AlignTop)
        y = 0;
    else if (m_alignment & Qt::AlignBottom)
        y = box.height() - drawn.height();
    p.setClipRect(rect());
    // The picture is scaled to the size it is shown at once, not on every paint: a row of
    // posters is painted again whenever it scrolls.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (drawn * dpr).toSize();
    if (pixels.isEmpty())
        return;
    const qint64 from = m_picture.cacheKey();
    // The copy is reused while both the source picture and the pixel size match; a move to another
    // pixel ratio changes the size and so makes a new one.
    if (m_shown.isNull() || m_shownFrom != from || m_shown.size() != pixels) {
        QCache<ScaledKey, QImage> &kept = scaledPictures();
        const bool resized = !m_shown.isNull() && m_shownFrom == from;
        // The outgoing size is stored under its source, and the copied QImage shares its pixels.
        // Growing from 100 to 120 and back finds the 100 again.
        if (resized)
            kept.insert(ScaledKey{from, m_shown.size()}, new QImage(m_shown), m_shown.sizeInBytes());
        if (const QImage *before = resized ? kept.object(ScaledKey{from, pixels}) : nullptr) {
            m_shown = *before;
        } else {
            m_shown = m_picture.size() == pixels ? m_picture
                                                 : m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // In the painter's own format, so that a paint is a plain copy.
            const QImage::Format format = m_shown.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
            if (m_shown.format() != format)
                m_shown.convertTo(format);
        }
        m_shown.setDevicePixelRatio(dpr);
        // The source's key is kept, as the scaled copy has a key of its own that would never
        // match.
        m_shownFrom = from;
    }
    // Snaps to whole device pixels, so the copy is not resampled: at ratio 1.5 an x of 3.3 is 4.95
    // pixels, which becomes 5.
    p.drawImage(QPointF(std::round(x * dpr) / dpr, std::round(y * dpr) / dpr), m_shown);
}
