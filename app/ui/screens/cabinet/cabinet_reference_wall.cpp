/*
 * Lays live widgets over a photograph of a wall and keeps page, slot and focus in step with a
 * title list. setInputs, selectCase, turnPage and openSound change the state and call rebuild,
 * which shows, fills and places the parts and moves the frame. Keys that a focused target ignores
 * rise to the canvas, whose handler asks the key rules for a move and carries it out. Places are
 * kept in canvas units and become pixels through m_scale, so a new size starts in resizeEvent. The
 * photograph is decoded on a worker, and paints make do with the last picture or a plain colour
 * until it arrives.
 */
#include "ui/screens/cabinet/cabinet_reference_wall.h"

#include "i18n.h"
#include "platform/app_paths.h"
#include "platform/background.h"
#include "platform/detach.h"
#include "services/metadata/metadata_service.h"
#include "services/sources/title_cleaner.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/cabinet/cabinet_panel_parts.h"
#include "ui/screens/cabinet/cabinet_reference_panel.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace R = CabinetReference;

namespace {

// Qt refuses a pixel size of zero or less, which a very small wall would round to, so 1 is the
// least.
QFont wallFont(double pixels, int weight, double spacing = 0)
{
    QFont f;
    f.setPixelSize(std::max(1, qRound(pixels)));
    f.setWeight(QFont::Weight(weight));
    if (spacing > 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// Lines of text, at most maxLines, the last one with an ellipsis when the text goes on.
class WallText final : public QWidget
{
public:
    WallText(const QString &key, QWidget *parent) : QWidget(parent)
    {
        setObjectName(key);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void set(const QString &text, const QFont &font, QRgb colour, int maxLines, double lineHeight = 0,
             Qt::Alignment align = Qt::AlignLeft)
    {
        // layoutParts and placeAll call this on each pass with mostly the same values; returning
        // early spares the repaint.
        if (text == m_text && font == m_font && colour == m_colour && maxLines == m_maxLines && lineHeight == m_lineHeight
            && align == m_align)
            return;
        m_text = text;
        // Also kept as a dynamic property, which makes the text readable by name from outside this
        // class.
        setProperty("text", text);
        m_font = font;
        m_colour = colour;
        m_maxLines = maxLines;
        m_lineHeight = lineHeight;
        m_align = align;
        update();
    }
    const QString &text() const { return m_text; }

    // The lines laid out at a width.
    QStringList lines(double width) const
    {
        QStringList out;
        if (m_text.isEmpty() || width <= 0)
            return out;
        const QFontMetricsF fm(m_font);
        QTextLayout layout(m_text, m_font);
        layout.beginLayout();
        int start = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // On the last line allowed, the whole rest of the text is elided to the width. With
            // two lines and text for three, the second line holds the start of its own words and
            // ends in an ellipsis.
            if (out.size() + 1 == m_maxLines && line.textStart() + line.textLength() < m_text.size()) {
                out << fm.elidedText(m_text.mid(line.textStart()), Qt::ElideRight, width);
                start = -1;
                break;
            }
            // The layout leaves the space it broke at on the line, which would push centred text
            // off its middle.
            out << m_text.mid(line.textStart(), line.textLength()).trimmed();
            start = line.textStart() + line.textLength();
        }
        layout.endLayout();
        (void)start;
        return out;
    }
    // The line height is a factor of the font size: 1.3 at 13 pixels gives 16.9. Zero means the
    // font's own height.
    double lineStep() const { return m_lineHeight > 0 ? m_lineHeight * m_font.pixelSize() : QFontMetricsF(m_font).height(); }
    // Empty text has no lines and so a height of 0.
    double heightFor(double width) const { return lines(width).size() * lineStep(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(m_font);
        p.setPen(cabinetColour(m_colour));
        double y = 0;
        for (const QString &line : lines(width())) {
            p.drawText(QRectF(0, y, width(), lineStep()), int(m_align | Qt::AlignVCenter), line);
            y += lineStep();
        }
    }

private:
    QString m_text;
    QFont m_font;
    QRgb m_colour = 0xFFFFFFFF;
    int m_maxLines = 1;
    double m_lineHeight = 0;
    Qt::Alignment m_align = Qt::AlignLeft;
};

// A border along a rounded rectangle, ignoring the pointer.
class Outline : public QWidget
{
public:
    Outline(const QString &key, QWidget *parent) : QWidget(parent)
    {
        setObjectName(key);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(double width, double radius, QRgb colour)
    {
        if (width == m_width && radius == m_radius && colour == m_colour)
            return;
        m_width = width;
        m_radius = radius;
        m_colour = colour;
        update();
    }
    QRgb colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(cabinetColour(m_colour), m_width));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so the rectangle and its radius move in by half the
        // width and the border stays inside the widget.
        const double h = m_width / 2;
        const double r = std::max(0.0, m_radius - h);
        p.drawRoundedRect(QRectF(rect()).adjusted(h, h, -h, -h), r, r);
    }

private:
    double m_width = 1;
    double m_radius = 0;
    QRgb m_colour = 0;
};

// Draws the photograph, decoded at about its drawn size, at its place on a canvas of the scale.
void drawPhotograph(QPainter &p, const QImage &picture, double s)
{
    // The photograph ends where the canvas ends: -420 + 3840 = 3420 across and -260 + 2160 = 1900
    // down. What lies left of and above the canvas is cut off.
    const QRectF photo(R::kPhotoLeft * s, R::kPhotoTop * s, R::kPhotoWidth * s, R::kPhotoHeight * s);
    const double dpr = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1;
    // A picture within a pixel of its drawn size is copied as it is; scaling by such a small
    // amount would cost time and blur it.
    if (qAbs(picture.width() / dpr - photo.width()) < 1 && qAbs(picture.height() / dpr - photo.height()) < 1)
        p.drawImage(photo.topLeft(), picture);
    else
        p.drawImage(photo, picture);
}

// The canvas's picture of the photograph: what a paint of the whole canvas draws, in its device
// pixels, so that a paint copies it without scaling. Pixels the photograph leaves are the edge colour.
QImage canvasPicture(const QImage &photo, double scale, QSize canvas, double dpr, QColor edge)
{
    // A failed decode stays a null picture here, which the receiver takes as the sign to keep what
    // it has.
    if (photo.isNull() || canvas.isEmpty())
        return {};
    QImage out((QSizeF(canvas) * dpr).toSize(), QImage::Format_RGB32);
    // Set before the painter is opened, so that the drawing below is in the canvas's logical
    // pixels and not in device pixels.
    out.setDevicePixelRatio(dpr);
    out.fill(edge);
    QPainter p(&out);
    drawPhotograph(p, photo, scale);
    p.end();
    return out;
}

// Hands the picture over unless the load was replaced or the wall went meanwhile.
QCoro::Task<void> pictureInto(CancelToken current, QCoro::Task<QImage> making, std::function<void(QImage)> done)
{
    // The token is looked at after the wait and not before, since a newer load may have started
    // while this one was being made.
    QImage picture = co_await std::move(making);
    if (!current.cancelled())
        done(std::move(picture));
}

} // namespace

// ---- The canvas: the photograph, and the key handler of the wall ----

class CabinetReferenceWall::Canvas final : public QWidget
{
public:
    explicit Canvas(CabinetReferenceWall &wall) : QWidget(&wall), m_wall(wall)
    {
        setObjectName(QStringLiteral("cabinet-reference-canvas"));
        // The canvas does not take the focus itself. Its key handler runs because the focused
        // targets are its children and ignore the keys they do not use.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        for (const QRect &r : event->region()) {
            // paintPhotograph draws an area at the painter's origin, so the origin is moved to
            // that area and back again.
            p.translate(r.topLeft());
            m_wall.paintPhotograph(p, r);
            p.translate(-r.topLeft());
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_wall.keys(event))
            event->accept();
        else
            event->ignore();
    }

private:
    CabinetReferenceWall &m_wall;
};

// ---- A hit target: a focusable place with an action ----

class CabinetReferenceWall::Hit final : public QWidget
{
public:
    // The ring shows while focused, none leaves the drawing to the selection frame, and pageButton
    // draws a labelled box in both states.
    enum class Look { ring, none, pageButton };

    Hit(const QString &key, Look look, double radius, QWidget *parent) : QWidget(parent), m_look(look), m_radius(radius)
    {
        setObjectName(key);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // Both callbacks may be empty. The wall's destructor clears them so that targets going away do
    // not call back into it.
    std::function<void()> action;
    std::function<void(bool)> onFocus;
    QString label; // the page button's
    // The wall's scale, written by placeAll. Setting it does not repaint the target.
    double scale = 1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_look == Look::none)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = scale;
        const QRectF box = QRectF(rect());
        if (m_look == Look::pageButton) {
            const double border = (hasFocus() ? 5 : 3) * s;
            QPainterPath shape;
            shape.addRoundedRect(box, 18 * s, 18 * s);
            p.fillPath(shape, cabinetColour(0xD425201C));
            p.setPen(QPen(cabinetColour(hasFocus() ? 0xFFFFD98A : 0xFFE1BA79), border));
            p.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), 18 * s - border / 2,
                              18 * s - border / 2);
            p.setFont(wallFont(23 * s, 700));
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, label);
            return;
        }
        if (!hasFocus())
            return;
        const double r = m_radius * s, w = 5 * s;
        // A shadow without an offset spreads evenly and so reads as a glow around the box.
        Shadow::paint(p, box, r, BoxShadowSpec{cabinetColour(0xB3FFC860), QPointF(), 12 * s});
        p.setPen(QPen(cabinetColour(0xFFFFD98A), w));
        p.drawRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), std::max(0.0, r - w / 2), std::max(0.0, r - w / 2));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (TvKeys::isOk(event->key()) || event->key() == Qt::Key_Space) {
            // A held OK is accepted without running, so one long press does not open a title or
            // turn pages repeatedly.
            if (!event->isAutoRepeat() && action)
                run();
            event->accept();
            return;
        }
        event->ignore();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && action)
            run();
    }

    // A target without a look of its own draws nothing that the focus changes.
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        if (m_look != Look::none)
            update();
        if (onFocus)
            onFocus(true);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        if (m_look != Look::none)
            update();
        if (onFocus)
            onFocus(false);
    }

private:
    void run()
    {
        // The action can lead to code that clears or replaces this member. Calling a copy keeps
        // the captured values alive until it returns.
        auto copy = action;
        copy();
    }

    Look m_look;
    double m_radius;
};

// ---- A drawn case over a slot ----

class CabinetReferenceWall::LiveCase final : public QWidget
{
public:
    LiveCase(int slot, CabinetReferenceWall &wall, QWidget *parent)
        : QWidget(parent), m_wall(wall), m_cover(new NetImage(this)), m_block(new Block(*this))
    {
        setObjectName(QStringLiteral("cabinet-live-case-") + QString::number(slot));
        // The pointer goes through to the hit target of the same slot, which lies above the case
        // and does the work.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The face holds the photograph behind the box: the canvas need not paint under the case.
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_cover->setObjectName(QStringLiteral("cabinet-live-case-cover"));
        m_cover->setFit(NetImage::Fit::cover);
        m_cover->setAlignment(Qt::AlignCenter);
        auto *blank = new QWidget;
        blank->setAutoFillBackground(true);
        QPalette palette = blank->palette();
        palette.setColor(QPalette::Window, cabinetColour(0xFF151A21));
        blank->setPalette(palette);
        m_cover->setPlaceholder(blank);
        m_cover->hide();
        m_block->hide();
    }

    void setItem(std::optional<MediaItem> item)
    {
        const QString key = item ? item->key() : QString();
        // The presence is compared as well as the key, because an item with an empty key would
        // otherwise look the same as no item.
        if (key == m_key && item.has_value() == m_item.has_value())
            return;
        // The face (the box and its band) changes with the kind only; another title of that
        // kind repaints its cover and title block alone.
        const bool look = kindOf(item) != kindOf(m_item);
        m_key = key;
        m_item = std::move(item);
        m_cover->setVisible(m_item.has_value());
        m_block->setVisible(m_item.has_value());
        if (m_item) {
            // Must be set before layoutParts, which measures the title to find the height of its
            // block.
            m_title = cleanTitle(m_item->name()).title.toUpper();
            m_cover->setUrl(m_item->icon().value_or(QString()));
        }
        layoutParts();
        if (look)
            update();
        m_block->update(); // the title, where its box stays the same
    }
    const std::optional<MediaItem> &item() const { return m_item; }
    NetImage *cover() const { return m_cover; }

protected:
    void resizeEvent(QResizeEvent *) override { layoutParts(); }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        // The parts to be painted are copied from the face without scaling. The source rectangle
        // is in device pixels: at a ratio of 2 the area (10, 20) sized 30 x 40 is read from (20,
        // 40) sized 60 x 80.
        const QImage &picture = face();
        const double dpr = picture.devicePixelRatio();
        for (const QRect &r : event->region())
            p.drawImage(QRectF(r), picture, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
    }

private:
    // The photograph behind the case with the box and its band over it, drawn again only when
    // the place, size, kind or photograph changes: the frame's moves and the page turns repaint
    // cases often.
    const QImage &face()
    {
        const double dpr = devicePixelRatioF();
        const int kind = kindOf(m_item);
        // Tells the same picture drawn at its own size from the same picture stretched: with a key
        // of 5 the first gives 5 and the second -1 - 5 = -6. A face made while the old picture was
        // stretched is thus made again when the sizes agree.
        const qint64 photo = m_wall.photographFits() ? m_wall.m_picture.cacheKey() : -1 - m_wall.m_picture.cacheKey();
        if (m_face.isNull() || m_face.devicePixelRatio() != dpr || m_faceAt != geometry() || m_faceKind != kind
            || m_facePhoto != photo) {
            m_face = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_RGB32);
            m_face.setDevicePixelRatio(dpr);
            QPainter p(&m_face);
            // The case is a child of the canvas, so its geometry is the very area of the
            // photograph it covers.
            m_wall.paintPhotograph(p, geometry());
            drawFace(p);
            m_faceAt = geometry();
            m_faceKind = kind;
            m_facePhoto = photo;
        }
        return m_face;
    }

    void drawFace(QPainter &p) const
    {
        p.setRenderHint(QPainter::Antialiasing);
        // The case is drawn in units of 150 by 225, about the size of a slot in reference pixels.
        // Widths follow one scale and heights the other, as slots differ in shape.
        const double sx = width() / 150.0, sy = height() / 225.0;
        cabinetWallBox(p, boxRect(), 6 * sx, 6 * sy, 0xFF25201D, 4 * sx, 0xFF4A4037,
                       BoxShadowSpec{cabinetColour(0xAA000000), QPointF(5 * sx, 6 * sy), 12 * sx});
        // An unfilled slot ends here with the empty box, without band, cover or title.
        if (!m_item)
            return;
        const QRectF inner = innerRect();
        QPainterPath clip;
        clip.addRoundedRect(inner, 3 * sx, 3 * sy);
        // The band lies at the top of the inner box; the clip gives it the box's rounded corners.
        p.setClipPath(clip);
        const QRectF band(inner.left(), inner.top(), inner.width(), 19 * sy);
        p.fillRect(band, cabinetColour(0xFF14171D));
        p.setFont(wallFont(9 * sy, 800, 1.5 * sx));
        p.setPen(Qt::white);
        p.drawText(band, Qt::AlignCenter, m_item->kind() == MediaKind::series ? QStringLiteral("BOX SET") : QStringLiteral("FILM"));
    }

    // The title block at the foot of the cover.
    class Block final : public QWidget
    {
    public:
        explicit Block(LiveCase &c) : QWidget(&c), m_case(c) { setAttribute(Qt::WA_TransparentForMouseEvents); }

        // 24 units above the title, 8 below and 5 at either side. paintEvent repeats the same
        // font, width and upper margin, so a change here must be made there too or the lines will
        // not fit the block.
        double heightFor(double width) const
        {
            const double sy = m_case.height() / 225.0, sx = m_case.width() / 150.0;
            // A text widget without a parent that is never shown; it serves to break and measure
            // the lines.
            WallText probe(QString(), nullptr);
            probe.set(m_case.m_title, wallFont(13 * sy, 800), 0xFFFFFFFF, 2);
            return (24 + 8) * sy + probe.heightFor(width - 10 * sx);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            const double sy = m_case.height() / 225.0, sx = m_case.width() / 150.0;
            QPainter p(this);
            p.fillRect(rect(), cabinetColour(0xFF0C1016));
            WallText probe(QString(), nullptr);
            probe.set(m_case.m_title, wallFont(13 * sy, 800), 0xFFFFFFFF, 2, 0, Qt::AlignHCenter);
            p.setFont(wallFont(13 * sy, 800));
            p.setPen(Qt::white);
            double y = 24 * sy;
            for (const QString &line : probe.lines(width() - 10 * sx)) {
                p.drawText(QRectF(5 * sx, y, width() - 10 * sx, probe.lineStep()), Qt::AlignCenter, line);
                y += probe.lineStep();
            }
        }

    private:
        LiveCase &m_case;
    };

    // What the face shows of the title: none, a film or a series.
    static int kindOf(const std::optional<MediaItem> &item) { return item ? 1 + int(item->kind() == MediaKind::series) : 0; }

    QRectF boxRect() const { return QRectF(rect()); }
    // The left margin is 7 units against 3 on the right, so the box shows a wider edge on its
    // left.
    QRectF innerRect() const
    {
        const double sx = width() / 150.0, sy = height() / 225.0;
        return QRectF(rect()).adjusted(7 * sx, 4 * sy, -3 * sx, -4 * sy);
    }

    // The cover fills the inner box below the 19 unit band, and the title block covers the foot of
    // it. It runs on a resize and on a new item, because either can change the number of title
    // lines.
    void layoutParts()
    {
        const double sy = height() / 225.0;
        const QRectF inner = innerRect();
        const QRectF picture(inner.left(), inner.top() + 19 * sy, inner.width(), inner.height() - 19 * sy);
        m_cover->setGeometry(picture.toAlignedRect());
        // The decode width is in device pixels and at least 1, as a case that has not been sized
        // yet would ask for 0 or less.
        m_cover->setDecodeWidth(std::max(1, qRound(picture.width() * devicePixelRatioF())));
        // A long title in a low case may not grow the block beyond the cover.
        const double h = std::min(picture.height(), m_block->heightFor(picture.width()));
        m_block->setGeometry(QRectF(picture.left(), picture.bottom() - h, picture.width(), h).toAlignedRect());
    }

    CabinetReferenceWall &m_wall;
    NetImage *m_cover;
    Block *m_block;
    QImage m_face;
    QRect m_faceAt;
    // kindOf gives 0 to 2, so -1 stands for a face not yet drawn.
    int m_faceKind = -1;
    qint64 m_facePhoto = 0;
    std::optional<MediaItem> m_item;
    QString m_key;
    QString m_title;
};

// ---- The wall TV ----

class CabinetReferenceWall::Tv final : public QWidget
{
public:
    explicit Tv(QWidget *parent)
        : QWidget(parent), m_kind(new WallText(QStringLiteral("cabinet-wall-tv-kind"), this)),
          m_title(new WallText(QStringLiteral("cabinet-wall-tv-title"), this)),
          m_facts(new WallText(QStringLiteral("cabinet-wall-tv-facts"), this)),
          m_about(new WallText(QStringLiteral("cabinet-wall-tv-about"), this)), m_picture(new NetImage(this))
    {
        setObjectName(QStringLiteral("cabinet-wall-tv"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Holds because paintEvent fills the whole box; the canvas need not draw the photograph
        // under it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_picture->setFit(NetImage::Fit::cover);
        m_picture->setAlignment(Qt::AlignCenter);
        auto *blank = new QWidget;
        blank->setAutoFillBackground(true);
        QPalette palette = blank->palette();
        palette.setColor(QPalette::Window, cabinetColour(0xFF161514));
        blank->setPalette(palette);
        m_picture->setPlaceholder(blank);
    }

    // Draws the item with its metadata, or with its own fields alone.
    void showItem(const MediaItem &item, const TmdbInfo *info)
    {
        const CleanTitle clean = cleanTitle(item.name());
        // The text comes from the metadata, and from the item's own plot when that is absent or
        // blank.
        QString about = info && info->overview ? info->overview->trimmed() : QString();
        if (about.isEmpty())
            about = item.plot().value_or(QString()).trimmed();
        // The year is taken from the metadata, else from the item, else from what the title
        // cleaner found in the name.
        const QString year = info && info->year ? *info->year : item.year() ? *item.year() : clean.year.value_or(QString());
        // An unknown rating becomes 0, and 0 is left out of the facts.
        const double rating = info && info->rating ? *info->rating : item.rating().value_or(0);
        QStringList facts;
        if (!year.isEmpty())
            facts << year;
        if (rating > 0)
            facts << QStringLiteral("★ ") + QString::number(rating, 'f', 1);
        m_kindText = item.kind() == MediaKind::series ? QStringLiteral("BOX SET") : QStringLiteral("FILM");
        m_titleText = clean.title;
        m_factsText = facts.join(QStringLiteral("  ·  "));
        m_aboutText = about;
        const QString icon = item.icon().value_or(QString());
        // rebuild shows the same item again and again; the address is handed over only when it
        // differs from the current one.
        if (m_picture->url() != icon)
            m_picture->setUrl(icon);
        layoutParts();
    }

protected:
    void resizeEvent(QResizeEvent *) override { layoutParts(); }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), cabinetColour(0xFF11100F)); }

private:
    // Measures the text column at full size, shrinks it when it is too tall, then centres it
    // beside the picture. Sizes are in units of 402 by 211, the TV's place in reference pixels.
    void layoutParts()
    {
        const double sx = width() / 402.0, sy = height() / 211.0;
        const double columnW = 238 * sx;
        m_kind->set(m_kindText, wallFont(13 * sy, 700, 2 * sx), 0xFFFFFFFF, 1);
        m_title->set(m_titleText, wallFont(29 * sy, 700), 0xFFFFFFFF, 2);
        m_facts->set(m_factsText, wallFont(14 * sy, 700), 0xFFE1BA79, 1);
        m_about->set(m_aboutText, wallFont(13 * sy, 400), 0xFFC9CED6, 4, 1.3);
        struct Part
        {
            WallText *text;
            double gap;
        };
        // In the order they stand, each with the gap above it. Facts and plot join only when they
        // have text, so a missing one leaves no gap behind.
        QList<Part> parts{{m_kind, 0}, {m_title, 8 * sy}};
        m_facts->setVisible(!m_factsText.isEmpty());
        m_about->setVisible(!m_aboutText.isEmpty());
        if (!m_factsText.isEmpty())
            parts << Part{m_facts, 6 * sy};
        if (!m_aboutText.isEmpty())
            parts << Part{m_about, 8 * sy};
        double total = 0;
        for (const Part &part : parts)
            total += part.gap + part.text->heightFor(columnW);
        // The column is scaled down to the box when it is taller.
        const double room = height() - 32 * sy;
        // With 16 units free above and below, a TV 211 high has room for 179. A column of 220 is
        // drawn at 179 / 220 = 0.81 of its size.
        const double fit = total > room && total > 0 ? room / total : 1;
        if (fit < 1) {
            m_kind->set(m_kindText, wallFont(13 * sy * fit, 700, 2 * sx * fit), 0xFFFFFFFF, 1);
            m_title->set(m_titleText, wallFont(29 * sy * fit, 700), 0xFFFFFFFF, 2);
            m_facts->set(m_factsText, wallFont(14 * sy * fit, 700), 0xFFE1BA79, 1);
            m_about->set(m_aboutText, wallFont(13 * sy * fit, 400), 0xFFC9CED6, 4, 1.3);
            // Measured afresh, since smaller letters can break into fewer lines and the height
            // then shrinks by more than the factor. The new total is what the column is centred
            // by.
            total = 0;
            for (const Part &part : parts)
                total += part.gap * fit + part.text->heightFor(columnW);
        }
        double y = (height() - total) / 2;
        // In a right-to-left layout the column and the picture change sides; the margin of 16
        // stays at the outer edge.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double x = rtl ? width() - 16 * sx - columnW : 16 * sx;
        for (const Part &part : parts) {
            y += part.gap * fit;
            const double h = part.text->heightFor(columnW);
            part.text->setGeometry(QRectF(x, y, columnW, h).toAlignedRect());
            y += h;
        }
        const double pictureW = 132 * sx;
        m_picture->setGeometry(QRectF(rtl ? 0 : width() - pictureW, 0, pictureW, height()).toAlignedRect());
        m_picture->setDecodeWidth(std::max(1, qRound(pictureW * devicePixelRatioF())));
    }

    WallText *m_kind;
    WallText *m_title;
    WallText *m_facts;
    WallText *m_about;
    NetImage *m_picture;
    QString m_kindText, m_titleText, m_factsText, m_aboutText;
};

// ---- The selection frame ----

class CabinetReferenceWall::Frame final : public Outline
{
public:
    explicit Frame(QWidget *parent) : Outline(QStringLiteral("cabinet-reference-frame"), parent) {}
};

// The note over the TV when the page holds no titles.
class CabinetReferenceWall::Note final : public QWidget
{
public:
    explicit Note(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("cabinet-reference-empty"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // paintEvent fills the whole rectangle before the text, which this attribute relies on.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void set(const QString &text, double scale)
    {
        if (text == m_text && scale == m_scale)
            return;
        m_text = text;
        m_scale = scale;
        update();
    }
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), cabinetColour(0xFF11100F));
        p.setFont(wallFont(52 * m_scale, 700));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
    double m_scale = 1;
};

// ---- The wall ----

const QString &CabinetReferenceWall::photograph()
{
    static const QString address = QStringLiteral("asset:cabinet/walnut-reference-4k.png");
    return address;
}

// Builds all parts once; later changes show, hide and move them. Siblings made later lie above
// earlier ones, so the order here is also the stacking: edge, cases, frame, TV and note, then the
// hit targets, and the sound panel over everything.
CabinetReferenceWall::CabinetReferenceWall(QWidget *parent)
    : QWidget(parent), m_rest(std::make_unique<CabinetDetailFetch>(this))
{
    setObjectName(QStringLiteral("cabinet-reference-wall"));
    setFocusPolicy(Qt::NoFocus);
    m_canvas = new Canvas(*this);

    auto *edge = new Outline(QStringLiteral("cabinet-harbour-neutral-edge"), m_canvas);
    m_edge = edge;
    for (int k = 0; k < R::kSlots; ++k)
        m_cases[k] = new LiveCase(k, *this, m_canvas);
    m_frame = new Frame(m_canvas);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(180);
    m_slide->setEasingCurve(QEasingCurve::Linear);
    // The slide runs in canvas units and is turned into pixels at each step, so m_frameAt stays
    // independent of the scale.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_frameAt = value.toRectF();
        m_frame->setGeometry(px(m_frameAt));
    });
    m_tv = new Tv(m_canvas);
    m_empty = new Note(m_canvas);

    for (int k = 0; k < R::kSlots; ++k) {
        Hit *hit = new Hit(QStringLiteral("cabinet-reference-hit-") + QString::number(k), Hit::Look::none, 6, m_canvas);
        // Selecting comes first so that the frame and the TV agree with what is opened. The item
        // is held as a copy while onOpen runs.
        hit->action = [this, k] {
            selectCase(k);
            if (const std::optional<MediaItem> chosen = item(k); chosen && m_in.onOpen)
                m_in.onOpen(*chosen);
        };
        // A focus that rebuild or turnPage has put on the selected slot needs no second selection.
        // During a rebuild the focus can wander over targets being hidden, and those stops must
        // not count.
        hit->onFocus = [this, k](bool focused) {
            if (focused && k != m_slot && !m_rebuilding)
                selectCase(k);
        };
        m_caseFocus[k].attach(hit);
        m_hits[k] = hit;
    }
    const auto middle = [this](Hit *hit) {
        // The frame is dimmed while something in the middle has the focus, so both gaining and
        // losing it recolour the frame.
        hit->onFocus = [this](bool) { redrawForFocus(); };
    };
    m_previous = new Hit(QStringLiteral("cabinet-reference-previous"), Hit::Look::pageButton, 18, m_canvas);
    m_previous->label = QStringLiteral("Previous");
    m_previous->setAccessibleName(m_previous->label);
    m_previous->action = [this] { turnPage(-1); };
    middle(m_previous);
    m_previousFocus.attach(m_previous);
    m_pageLabel = new WallText(QStringLiteral("cabinet-reference-page"), m_canvas);
    m_next = new Hit(QStringLiteral("cabinet-reference-next"), Hit::Look::pageButton, 18, m_canvas);
    m_next->label = QStringLiteral("Next");
    m_next->setAccessibleName(m_next->label);
    m_next->action = [this] { turnPage(+1); };
    middle(m_next);
    m_nextFocus.attach(m_next);
    static const char *const drawerLabels[3] = {"Carry on", "My List", "Just added"};
    static const char *const drawerIds[3] = {"carry", "list", "new"};
    for (int i = 0; i < 3; ++i) {
        Hit *hit = new Hit(QStringLiteral("cabinet-reference-drawer-") + QString::fromLatin1(drawerIds[i]), Hit::Look::ring, 3,
                           m_canvas);
        hit->setAccessibleName(Luro::tr(QString::fromLatin1(drawerLabels[i])));
        // The drawer is named by its fixed id and not by its label, which changes with the
        // language.
        hit->action = [this, i] {
            if (m_in.onDrawer)
                m_in.onDrawer(QString::fromLatin1(drawerIds[i]));
        };
        middle(hit);
        m_drawerFocus[i].attach(hit);
        m_drawers[i] = hit;
    }
    m_soundbar = new Hit(QStringLiteral("cabinet-reference-soundbar"), Hit::Look::ring, 18, m_canvas);
    m_soundbar->setAccessibleName(Luro::tr(QStringLiteral("Sound")));
    m_soundbar->action = [this] { openSound(true); };
    middle(m_soundbar);
    m_soundFocus.attach(m_soundbar);
    m_panel = new CabinetWallPanel(*this, m_canvas);
    // Hidden from the start, as m_soundOpen decides in rebuild whether it shows.
    m_panel->hide();
}

CabinetReferenceWall::~CabinetReferenceWall()
{
    // Stops the pending metadata request and the slide first, since both would report to parts
    // that are about to go.
    m_rest->cancel();
    m_slide->stop();
    // The targets go while the wall is still whole, and tell it nothing more as the focus leaves them.
    QList<Hit *> hits{m_previous, m_next, m_soundbar};
    hits << QList<Hit *>(m_hits.begin(), m_hits.end()) << QList<Hit *>(m_drawers.begin(), m_drawers.end());
    for (Hit *hit : hits) {
        hit->onFocus = {};
        hit->action = {};
    }
    // Deleted here and not by the QWidget destructor, which would run after the wall's members are
    // gone while the canvas and the cases still hold references to the wall.
    delete m_canvas;
}

// The first list, or one too short for the current page, starts again at page 0 with the starting
// slot; otherwise page and slot are kept. The slot starts at 5 when the sample titles are held,
// else at 0.
void CabinetReferenceWall::setInputs(Inputs inputs)
{
    m_in = std::move(inputs);
    if (!m_started) {
        m_started = true;
        check();
        m_slot = m_sampleMatch ? 5 : 0;
        m_jump = true;
    } else if (m_page >= pageCount()) {
        m_page = 0;
        check();
        m_slot = m_sampleMatch ? 5 : 0;
        m_jump = true;
    }
    // A shorter list can leave the slot past the page's end: the last filled slot is taken.
    m_slot = std::clamp(m_slot, 0, std::max(0, activeCount() - 1));
    rebuild();
}

// Matching and ordering walk the whole list, so they are done once per list, told by its data
// address and length. The accessors below call this freely. A new list arrives while m_in still
// holds the old one, so two different buffers cannot share an address here.
void CabinetReferenceWall::check()
{
    if (m_in.items.constData() == m_seenItems && m_in.items.size() == m_seenLength)
        return;
    m_seenItems = m_in.items.constData();
    m_seenLength = m_in.items.size();
    m_sampleMatch = R::matches(m_in.items);
    m_ordered = R::ordered(m_in.items, m_sampleMatch);
    // Counts how often the list was really ordered, which shows whether the early return above
    // does its work.
    ++m_orderings;
}

const QList<MediaItem> &CabinetReferenceWall::orderedItems()
{
    check();
    return m_ordered;
}

bool CabinetReferenceWall::hasReferenceTitles()
{
    check();
    return m_sampleMatch;
}

// Rounds up to pages of 8 and gives at least one: 0 titles make 1 page, 8 make 1 and 9 make 2.
int CabinetReferenceWall::pageCount()
{
    check();
    return std::max(1, int((m_ordered.size() + 7) / 8));
}

// With 11 titles page 0 has 8 and page 1 has 11 - 8 = 3. A page past the end gives 0.
int CabinetReferenceWall::activeCount()
{
    check();
    return int(std::clamp<qsizetype>(m_ordered.size() - qsizetype(m_page) * 8, 0, 8));
}

// On this page the photograph's own cases show the right titles in the right slots, so the drawn
// ones are not needed.
bool CabinetReferenceWall::printedPage()
{
    return hasReferenceTitles() && m_page == 0;
}

// A copy of the title in that slot of the current page, or none for a slot that is out of range or
// not filled.
std::optional<MediaItem> CabinetReferenceWall::item(int slot)
{
    check();
    const qsizetype at = qsizetype(m_page) * 8 + slot;
    if (slot < 0 || slot >= 8 || at >= m_ordered.size())
        return std::nullopt;
    return m_ordered.at(at);
}

bool CabinetReferenceWall::inMiddle() const
{
    for (const CabinetFocusNode *n : {&m_soundFocus, &m_previousFocus, &m_nextFocus, &m_drawerFocus[0], &m_drawerFocus[1], &m_drawerFocus[2]}) {
        if (n->hasFocus())
            return true;
    }
    return false;
}

// The canvas keeps its proportions and is centred; the space left at the sides or above and below
// is painted by paintEvent.
QRectF CabinetReferenceWall::canvasBox() const
{
    const double w = R::kCanvasWidth * m_scale, h = R::kCanvasHeight * m_scale;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

// Canvas units to whole pixels of the canvas widget. The aligned rectangle rounds outwards, so a
// part covers at least its place.
QRect CabinetReferenceWall::px(const QRectF &r) const
{
    const double s = m_scale;
    return QRectF(r.left() * s, r.top() * s, r.width() * s, r.height() * s).toAlignedRect();
}

// The values the key rules need, read fresh for each key press.
CabinetWallPaging CabinetReferenceWall::paging()
{
    return {m_page, pageCount(), activeCount(), m_fromLower};
}

// Brings every part in line with the page, slot and panel state. Callers set those first, along
// with m_jump, which says whether the frame may slide.
void CabinetReferenceWall::rebuild()
{
    // Hiding a focused target hands the focus on to another one, which would select its slot
    // in the middle of this: the focus changes wait, and the slot's target takes it after.
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    // Read before anything is hidden, because hiding the focused target changes the answer.
    const bool caseFocused = focusPlace().kind == CabinetWallPlace::Kind::slot;
    const int active = activeCount();
    const bool printed = printedPage();
    const int pages = pageCount();
    for (int k = 0; k < R::kSlots; ++k) {
        // The cases give way to the printed ones, while their hit targets stay so that the page
        // can still be used.
        m_cases[k]->setVisible(!printed);
        if (!printed)
            m_cases[k]->setItem(k < active ? item(k) : std::nullopt);
        m_hits[k]->setVisible(k < active);
        if (k < active)
            m_hits[k]->setAccessibleName(Luro::tr(QStringLiteral("Open {0}"), {item(k)->name()}));
    }
    m_frame->setVisible(active > 0);
    const std::optional<MediaItem> current = item(m_slot);
    // Slot 5 of the printed page leaves the overlay off, and the photograph's own TV is seen.
    const bool tvShown = !m_soundOpen && current && !(printed && m_slot == 5);
    m_tv->setVisible(tvShown);
    if (tvShown) {
        const MediaItem &shown = *current;
        // Metadata is followed again only for another title; without an app state there is none,
        // and the item's own fields are shown.
        if (shown.key() != m_tvKey) {
            m_tvKey = shown.key();
            m_tvNotifier = AppScope::tryOf(this) ? m_rest->follow(shown, [this] {
                // The answer may come after the selection has moved on, so it is drawn only if the
                // slot still holds the title the TV is set to.
                if (const std::optional<MediaItem> now = item(m_slot); now && m_tvNotifier && now->key() == m_tvKey)
                    m_tv->showItem(*now, m_tvNotifier->value().get());
            })
                                                 : nullptr;
        }
        m_tv->showItem(shown, m_tvNotifier ? m_tvNotifier->value().get() : nullptr);
    } else if (!m_tvKey.isEmpty()) {
        // Forgetting the key makes the next showing follow its title again, even if it is the same
        // one.
        m_tvKey.clear();
        m_tvNotifier.reset();
        m_rest->follow(std::nullopt, {});
    }
    m_empty->setVisible(active == 0);
    m_previous->setVisible(pages > 1 && m_page > 0);
    m_pageLabel->setVisible(pages > 1);
    m_next->setVisible(pages > 1 && m_page + 1 < pages);
    m_soundbar->setVisible(!m_soundOpen);
    m_panel->setVisible(m_soundOpen);
    if (m_soundOpen)
        m_panel->refresh();
    placeAll();
    // After placeAll, which has set the scale-dependent look of the frame but not its position.
    placeFrame(!m_jump);
    // Cleared before the focus is moved below, so that the focus change is handled normally again.
    m_rebuilding = false;
    // The focused case was hidden, as when the list became shorter; the selected slot takes the
    // focus if it holds a title.
    if (caseFocused && focusPlace().kind != CabinetWallPlace::Kind::slot && current)
        m_caseFocus[m_slot].focus();
    // The starting case target takes the focus once, when the first titles show.
    if (active > 0 && !m_autofocused) {
        m_autofocused = true;
        QPointer<CabinetReferenceWall> self(this);
        // Waits for the event loop, when the wall may have been laid out and shown. A focus
        // already inside the wall is left alone.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible() && !self->isAncestorOf(QApplication::focusWidget()))
                self->focusStart();
        });
    }
}

// Puts all parts at their places for the current scale. It changes neither selection nor
// visibility, so it may run at any time, and both rebuild and resizeEvent use it.
void CabinetReferenceWall::placeAll()
{
    const double s = m_scale;
    m_canvas->setGeometry(canvasBox().toAlignedRect());
    static_cast<Outline *>(m_edge)->set(22 * s, 34 * s, 0xFF24201F);
    // The edge belongs to slot 5. It lies below the cases, so it is seen where that slot's drawn
    // case is hidden.
    m_edge->setGeometry(px(R::at(R::slot(5))));
    for (int k = 0; k < R::kSlots; ++k) {
        m_cases[k]->setGeometry(px(R::at(R::slot(k))));
        m_hits[k]->setGeometry(px(R::at(R::slot(k))));
        m_hits[k]->scale = s;
    }
    m_tv->setGeometry(px(R::at(R::tv())));
    m_empty->setGeometry(px(R::at(R::tv())));
    m_empty->set(m_in.emptyText.value_or(Luro::tr(QStringLiteral("Nothing here yet"))), s);
    m_previous->setGeometry(px(R::at(R::previous())));
    m_previous->scale = s;
    m_next->setGeometry(px(R::at(R::next())));
    m_next->scale = s;
    auto *label = static_cast<WallText *>(m_pageLabel);
    label->set(QStringLiteral("%1 / %2").arg(m_page + 1).arg(pageCount()), wallFont(28 * s, 700), 0xFFE1BA79, 1, 0,
               Qt::AlignHCenter);
    const QRect labelBox = px(R::at(R::pageLabel()));
    const int lineH = qRound(label->lineStep());
    // The label gets twice its box's width around the same middle, so a long page count is not
    // cut: a box from 100 to 140 becomes 80 to 160.
    label->setGeometry(labelBox.x() - labelBox.width() / 2, labelBox.center().y() - lineH / 2, labelBox.width() * 2, lineH);
    for (int i = 0; i < 3; ++i) {
        m_drawers[i]->setGeometry(px(R::at(R::drawer(i))));
        m_drawers[i]->scale = s;
    }
    m_soundbar->setGeometry(px(R::at(R::soundbar())));
    m_soundbar->scale = s;
    m_panel->setGeometry(px(R::at(R::panel())));
    m_frame->set(17 * s, 34 * s, inMiddle() ? 0x66E1BA79 : 0xFFE1BA79);
    // The page buttons are drawn without the focus too, and a new scale alone does not repaint
    // them.
    for (Hit *hit : {m_previous, m_next})
        hit->update();
}

// Moves the frame to the selected slot. At rest there, it only applies the scale again; already
// sliding there, it is left to finish; otherwise it slides or jumps.
void CabinetReferenceWall::placeFrame(bool animate)
{
    const QRectF target = R::at(R::slot(m_slot));
    if (target == m_frameAt && m_slide->state() != QAbstractAnimation::Running) {
        m_frame->setGeometry(px(m_frameAt));
        return;
    }
    const bool moving = m_slide->state() == QAbstractAnimation::Running;
    if (moving && m_slide->endValue().toRectF() == target)
        return;
    m_slide->stop();
    // It jumps when asked to, when the interface is to be calm, before it has had a first place,
    // and while it is not visible.
    if (animate && !cabinetCalm() && !m_frameAt.isEmpty() && m_frame->isVisible()) {
        // m_frameAt follows the running slide, so a new target met halfway starts from where the
        // frame is seen.
        m_slide->setStartValue(m_frameAt);
        m_slide->setEndValue(target);
        m_slide->start();
    } else {
        m_frameAt = target;
        m_frame->setGeometry(px(target));
    }
}

void CabinetReferenceWall::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The smaller ratio wins so that the whole canvas fits. At 1710 x 1000 that is min(0.5, 0.526)
    // = 0.5: a canvas of 1710 x 950 with 25 pixels above and below.
    m_scale = std::min(width() / R::kCanvasWidth, height() / R::kCanvasHeight);
    if (m_scale <= 0)
        m_scale = 1;
    m_slide->stop();
    // Must come before loadPhotograph, which reads the canvas's new size to decide what to decode.
    placeAll();
    loadPhotograph();
    // A resize ends any slide and puts the frame on its slot at once.
    m_frameAt = R::at(R::slot(m_slot));
    m_frame->setGeometry(px(m_frameAt));
}

// The scale is compared as well as the size, since whole-pixel sizes can agree for slightly
// different scales.
bool CabinetReferenceWall::photographFits() const
{
    const double dpr = m_canvas->devicePixelRatioF();
    return m_pictureScale == m_scale && m_picture.devicePixelRatio() == dpr
        && m_picture.size() == (QSizeF(m_canvas->size()) * dpr).toSize();
}

// Draws that area of the canvas with its top left corner at the painter's origin. Canvas and cases
// share it, which makes the photograph run on behind a case without a seam.
void CabinetReferenceWall::paintPhotograph(QPainter &p, const QRect &area) const
{
    if (!photographFits()) {
        // Until this size's picture is made: the last size's stretched, or the plain wood.
        p.save();
        // The stretched picture is placed by canvas coordinates, so the origin goes back to the
        // canvas's corner and the clip keeps the drawing to the area.
        p.translate(-area.topLeft());
        p.setClipRect(area);
        if (m_picture.isNull())
            p.fillRect(area, cabinetColour(0xFF2A1E16));
        else
            p.drawImage(QRectF(m_canvas->rect()), m_picture);
        p.restore();
        return;
    }
    const double dpr = m_picture.devicePixelRatio();
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(area.size())), m_picture,
                QRectF(QPointF(area.topLeft()) * dpr, QSizeF(area.size()) * dpr));
}

// Asks for a picture of the canvas's present size. The last one stays in use until the new one has
// arrived.
void CabinetReferenceWall::loadPhotograph()
{
    const QSize canvas = m_canvas->size();
    const double dpr = m_canvas->devicePixelRatioF();
    const QSize pixels = (QSizeF(canvas) * dpr).toSize();
    // Compared with the last size asked for and not the last one received, so repeated resizes to
    // one size start a single load.
    if (canvas.isEmpty() || (m_wantedScale == m_scale && m_wantedPixels == pixels))
        return;
    m_wantedScale = m_scale;
    m_wantedPixels = pixels;
    QString asset;
    if (NetImage::classify(photograph(), &asset) != NetImage::Source::asset)
        return;
    // Decoded once at the size it is drawn, never above its own, and cut to the canvas on a worker.
    const QString path = AppPaths::asset(asset);
    // At a scale of 0.5 this asks for 1920 pixels, or 3840 on a screen of ratio 2; anything above
    // 3840 is held there.
    const int width = std::min(int(std::ceil(R::kPhotoWidth * m_scale * dpr)), int(R::kPhotoWidth));
    const double s = m_scale;
    const QColor edge = cabinetColour(0xFF070605);
    // Makes the token of the load before this one invalid, so a late picture of an older size
    // cannot replace a newer one.
    m_photoLoad.restart();
    // Runs on another thread and so takes plain copies; it must not reach into the wall or its
    // widgets.
    auto making = runInBackground([path, width, s, canvas, dpr, edge] {
        return canvasPicture(decodeArtFile(path, width), s, canvas, dpr, edge);
    });
    detach(pictureInto(m_photoLoad.token(), std::move(making), [this, s](QImage picture) {
               if (picture.isNull())
                   return;
               m_picture = std::move(picture);
               // The scale the picture was made for, which need not be the wall's scale by now;
               // photographFits compares the two.
               m_pictureScale = s;
               // The cases hold the photograph behind them, and an opaque child is not painted
               // again with its parent.
               m_canvas->update();
               for (LiveCase *c : m_cases)
                   c->update();
           }),
           QStringLiteral("Wall photograph"));
}

void CabinetReferenceWall::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // The canvas paints itself completely, so only the strips around it are filled here.
    const QRegion outside = QRegion(event->rect()).subtracted(canvasBox().toAlignedRect());
    for (const QRect &r : outside)
        p.fillRect(r, cabinetColour(0xFF070605));
}

void CabinetReferenceWall::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<CabinetReferenceWall> self(this);
    // Put off to the event loop, and checked for visibility again, as the wall may be hidden once
    // more by then.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->restOn();
    });
}

void CabinetReferenceWall::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden wall needs no metadata; showEvent schedules the selected title again.
    m_rest->cancel();
}

// Focuses the starting case and reports whether the focus was given. A page with fewer titles than
// the starting slot needs uses its last filled one.
bool CabinetReferenceWall::focusStart()
{
    if (activeCount() == 0)
        return false;
    const int start = printedPage() ? 5 : 0;
    return m_caseFocus[std::min(start, activeCount() - 1)].focus();
}

void CabinetReferenceWall::selectCase(int slot)
{
    if (slot != m_slot) {
        // Slots 0 to 3 are left of the TV and 4 to 7 right of it. The frame slides within a block,
        // as from 4 to 5, and jumps between them, as from 1 to 4, so it does not cross the TV.
        m_jump = (slot < 4) != (m_slot < 4);
        m_slot = slot;
        rebuild();
    }
    // Also for an unchanged slot: the wait for its metadata starts over.
    restOn();
}

// Drops the earlier request before asking for the selected title, so moving quickly over the cases
// leaves one request pending at most.
void CabinetReferenceWall::restOn()
{
    m_rest->cancel();
    const int active = activeCount();
    if (active == 0 || m_slot >= active || !AppScope::tryOf(this))
        return;
    m_rest->schedule(item(m_slot));
}

void CabinetReferenceWall::turnPage(int delta, int landingSlot)
{
    const int next = m_page + delta;
    if (next < 0 || next >= pageCount())
        return;
    // Counted for the page to come, since activeCount still answers for the old one. pageCount
    // above has made sure the order is current.
    const int filled = int(std::clamp<qsizetype>(m_ordered.size() - qsizetype(next) * 8, 0, 8));
    const int land = R::landing(landingSlot, filled);
    m_page = next;
    // Page and slot change together before rebuild, which would otherwise look for the old slot on
    // the new page.
    m_slot = land;
    m_jump = true;
    rebuild();
    QPointer<CabinetReferenceWall> self(this);
    // The button that was pressed may be hidden on the new page, so the landing case takes the
    // focus once the rebuild has settled.
    QTimer::singleShot(0, this, [self, land] {
        if (self && self->isVisible())
            self->m_caseFocus[land].focus();
    });
    restOn();
}

void CabinetReferenceWall::toCase(int slot, int fallback)
{
    const int active = activeCount();
    if (active == 0)
        return;
    // With slot 6 and fallback 4, five titles lead to 4 and three lead to 0.
    if (slot >= active)
        slot = fallback < active ? fallback : 0;
    m_caseFocus[slot].focus();
}

void CabinetReferenceWall::openSound(bool open)
{
    if (open == m_soundOpen)
        return;
    // Asked before rebuild hides the panel, because hiding it takes the focus away from its rows.
    const bool panelHadFocus = m_panel->isAncestorOf(QApplication::focusWidget());
    m_soundOpen = open;
    // The soundbar is not drawn while the panel is open, so its focus goes to the panel's first
    // row before it goes: left to the toolkit it would land on whatever comes next in the chain,
    // where Back leaves the page and the panel's rows are out of the arrows' reach.
    if (open && m_soundFocus.hasFocus()) {
        // Shown ahead of rebuild, as a widget that is still hidden cannot take the focus.
        m_panel->setVisible(true);
        m_panel->row(CabinetWallPanel::clear)->setFocus(Qt::OtherFocusReason);
    }
    rebuild();
    // After rebuild, when the soundbar is visible again and can be focused. A focus that was
    // elsewhere is not pulled here.
    if (!open && panelHadFocus)
        m_soundFocus.focus();
}

void CabinetReferenceWall::redrawForFocus()
{
    // The same width and radius as in placeAll, which must stay equal or the frame would change
    // shape with the focus.
    m_frame->set(17 * m_scale, 34 * m_scale, inMiddle() ? 0x66E1BA79 : 0xFFE1BA79);
}

// Translates the focus nodes into the place the key rules work with. Kind other is given when none
// of them has it, as when a panel row is focused.
CabinetWallPlace CabinetReferenceWall::focusPlace() const
{
    using Kind = CabinetWallPlace::Kind;
    for (int k = 0; k < R::kSlots; ++k) {
        if (m_caseFocus[k].hasFocus())
            return {Kind::slot, k};
    }
    if (m_soundFocus.hasFocus())
        return {Kind::soundbar, 0};
    if (m_previousFocus.hasFocus())
        return {Kind::previous, 0};
    if (m_nextFocus.hasFocus())
        return {Kind::next, 0};
    for (int i = 0; i < 3; ++i) {
        if (m_drawerFocus[i].hasFocus())
            return {Kind::drawer, i};
    }
    return {};
}

// Returns whether the key was used; the canvas accepts the event by that answer, and an unused key
// goes on to the wall's parent. Repeats are not used, so a held arrow moves one step here.
bool CabinetReferenceWall::keys(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    const CabinetWallMove move = cabinetWallKey(event->key(), focusPlace(), paging(), m_soundOpen);
    // Kept when a case is left for the soundbar, and read through paging when the soundbar is left
    // sideways.
    if (move.fromLower)
        m_fromLower = *move.fromLower;
    switch (move.kind) {
    case CabinetWallMove::Kind::pass:
        return false;
    case CabinetWallMove::Kind::handled:
        return true;
    case CabinetWallMove::Kind::focus: {
        using Kind = CabinetWallPlace::Kind;
        switch (move.place.kind) {
        case Kind::slot:
            m_caseFocus[move.place.index].focus();
            break;
        case Kind::soundbar:
            m_soundFocus.focus();
            break;
        case Kind::previous:
            m_previousFocus.focus();
            break;
        case Kind::next:
            m_nextFocus.focus();
            break;
        case Kind::drawer:
            m_drawerFocus[move.place.index].focus();
            break;
        case Kind::other:
            break;
        }
        return true;
    }
    case CabinetWallMove::Kind::toCase:
        toCase(move.slot, move.fallback);
        return true;
    case CabinetWallMove::Kind::turnPage:
        turnPage(move.delta, move.slot);
        return true;
    case CabinetWallMove::Kind::up:
        // The key counts as used even when nobody listens for it.
        if (m_in.onUp)
            m_in.onUp(move.column);
        return true;
    case CabinetWallMove::Kind::closePanel:
        openSound(false);
        return true;
    }
    return false;
}

QWidget *CabinetReferenceWall::canvas() const
{
    return m_canvas;
}

// Empty also while the wall itself is hidden, since a child of a hidden widget is not visible.
QString CabinetReferenceWall::emptyNote() const
{
    return m_empty->isVisible() ? m_empty->text() : QString();
}
