/*
 * Draws the boxed case of a title from stacked widgets: a body that paints shell and band, the
 * cover laid inside it, and a gloss on top. The look comes from static rules over the item's kind,
 * its raw name and the skin, and setItem() runs the item's part of them again so that one case can
 * show title after title. Shell and gloss are drawn once per look into pixmaps found by key in the
 * application's pixmap cache, and repaints only copy them. The item has to be stored before the
 * parts are updated, since the decode width is computed from it.
 */
#include "ui/screens/cabinet/cabinet_case.h"

#include "i18n.h"
#include "services/sources/title_cleaner.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QResizeEvent>

#include <functional>

namespace {

// A drawing of that size kept in the pixmap cache under the key, drawn when it is not there.
// The cases of one look share it: a case repainted is a copy.
QPixmap keptDrawing(const QString &key, QSize size, qreal dpr, const std::function<void(QPainter &)> &draw)
{
    // The key must name everything the drawing depends on, because a hit is returned without
    // calling draw.
    QPixmap kept;
    if (QPixmapCache::find(key, &kept))
        return kept;
    // The pixmap is sized in physical pixels: a case of 160 by 240 at a ratio of 1.5 gets 240 by
    // 360. The ratio is set before the painter opens, so draw can work in the widget's own
    // coordinates.
    kept = QPixmap((QSizeF(size) * dpr).toSize());
    kept.setDevicePixelRatio(dpr);
    kept.fill(Qt::transparent);
    QPainter p(&kept);
    draw(p);
    // The painter is closed before the pixmap is handed on: one still being painted on would be
    // copied in full instead of shared.
    p.end();
    // The cache may drop the entry at any time; the copy returned here stays valid regardless.
    QPixmapCache::insert(key, kept);
    return kept;
}

// The cover shown while there is no picture: the title on a dark box.
class CaseBlank final : public QWidget
{
public:
    // Fills its box whole: what lies under it is never painted for it.
    explicit CaseBlank(QString title) : m_title(std::move(title)) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void setTitle(const QString &title)
    {
        if (title == m_title)
            return;
        m_title = title;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double u = Ui::scale();
        QPainter p(this);
        p.fillRect(rect(), cabinetColour(0xFF171A21));
        QFont f;
        f.setPixelSize(qMax(1, qRound(11 * u)));
        f.setWeight(QFont::ExtraBold);
        p.setFont(f);
        p.setPen(cabinetColour(0xFFE8ECF2));
        const QRectF box = QRectF(rect()).adjusted(6 * u, 6 * u, -6 * u, -6 * u);
        const QFontMetricsF fm(f);
        const double lineHeight = 1.15 * f.pixelSize();
        // With a line height of 12.65 at scale 1, a box 30 high holds two lines and one 138 high
        // would hold ten, cut to four. At least one line is drawn however low the box.
        const int lines = qMax(1, qMin(4, int(box.height() / lineHeight)));
        // Word-wrapped into at most four lines, the last cut with an ellipsis.
        QStringList out;
        // Runs of white space become single spaces, which the search for a break relies on. An
        // empty title yields no lines and leaves just the dark box.
        QString rest = m_title.simplified();
        while (!rest.isEmpty() && out.size() < lines) {
            // The last line allowed takes all the remaining text, and the ellipsis appears only if
            // that is too wide.
            if (out.size() == lines - 1) {
                out << fm.elidedText(rest, Qt::ElideRight, box.width());
                break;
            }
            int cut = rest.size();
            // Goes back one word at a time until the start of the text fits. If only "The Long" of
            // "The Long Road Home" fits, cut goes 18, 13, 8. A single word that is too wide is
            // shortened letter by letter instead.
            while (cut > 0 && fm.horizontalAdvance(rest.left(cut)) > box.width()) {
                const int space = rest.lastIndexOf(u' ', cut - 1);
                cut = space > 0 ? space : cut - 1;
            }
            // At least one character is taken, even in a box narrower than that, so the loop
            // always moves forward.
            cut = qMax(1, cut);
            out << rest.left(cut).trimmed();
            rest = rest.mid(cut).trimmed();
        }
        const double total = out.size() * lineHeight;
        double y = box.center().y() - total / 2;
        for (const QString &line : out) {
            p.drawText(QRectF(box.left(), y, box.width(), lineHeight), Qt::AlignCenter | Qt::TextSingleLine, line);
            y += lineHeight;
        }
    }

private:
    QString m_title;
};

// The diagonal gloss over the panel; ignores the pointer. It is drawn once for each size and
// kept, shared by the cases of that size: every repaint of a face under it paints it again.
class CaseGloss final : public QWidget
{
public:
    CaseGloss()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal dpr = devicePixelRatioF();
        if (size().isEmpty())
            return;
        // An empty pixmap never matches the size, so the first paint comes through here too. After
        // that only a new size or pixel ratio does.
        if (m_kept.deviceIndependentSize() != QSizeF(size()) || m_kept.devicePixelRatio() != dpr) {
            const double r = 3 * Ui::scale();
            const QString key = QStringLiteral("luro-case-gloss:%1x%2:%3:%4").arg(width()).arg(height()).arg(dpr).arg(r);
            m_kept = keptDrawing(key, size(), dpr, [this, r](QPainter &q) {
                QLinearGradient g(rect().topLeft(), rect().bottomRight());
                // Light in the top left corner, gone at about a third of the diagonal, with a
                // fainter gleam from 80 % to the bottom right. The clear stops are white as well,
                // so the fades do not turn grey.
                g.setColorAt(0, cabinetColour(0x38FFFFFF));
                g.setColorAt(0.32, cabinetColour(0x00FFFFFF));
                g.setColorAt(0.8, cabinetColour(0x00FFFFFF));
                g.setColorAt(1, cabinetColour(0x14FFFFFF));
                QPainterPath path;
                path.addRoundedRect(QRectF(rect()), r, r);
                q.setRenderHint(QPainter::Antialiasing);
                q.fillPath(path, g);
            });
        }
        QPainter p(this);
        p.drawPixmap(0, 0, m_kept);
    }

private:
    QPixmap m_kept;
};

// The shell with its band; the cover and the gloss are children laid out inside it.
class CaseBody final : public QWidget
{
public:
    // Takes over both widgets as children. The gloss is parented second and therefore lies above
    // the cover.
    CaseBody(const MediaItem &item, NetImage *cover) : m_cover(cover), m_gloss(new CaseGloss)
    {
        cover->setParent(this);
        m_gloss->setParent(this);
        setItem(item);
    }

    void setItem(const MediaItem &item)
    {
        const Colours colours = CabinetCase::colours(item);
        QString label = CabinetCase::bandLabel(item);
        const double spine = CabinetCase::spine(item);
        // Compares just what the shell shows: two films with the same quality tag cause no repaint
        // here. The starting spine of -1 matches no item, so the first call always goes through.
        if (colours == m_colours && label == m_label && spine == m_spine)
            return;
        m_colours = colours;
        m_label = std::move(label);
        // The first title is laid out by the first resize.
        const bool moved = m_spine >= 0 && spine != m_spine;
        m_spine = spine;
        // A change from film to series shifts the panel's left edge from 5 to 9 units, and the
        // cover and gloss have to follow. layoutParts() reads m_spine, so the new value is stored
        // first.
        if (moved)
            layoutParts();
        update();
    }

    // The area right of the spine and inside the shell's rim of 3 units. A film's case of 160 by
    // 240 at scale 1 gives a panel at 5, 3 that measures 152 by 234.
    QRectF panel() const
    {
        const double u = Ui::scale();
        return QRectF(rect()).adjusted(m_spine * u, 3 * u, -3 * u, -3 * u);
    }

protected:
    void resizeEvent(QResizeEvent *) override { layoutParts(); }

    // The cover starts below the band of 15 units, while the gloss spans the whole panel, band
    // included. In that same case the cover is 219 high and starts at 18.
    void layoutParts()
    {
        const QRectF inside = panel();
        const double band = 15 * Ui::scale();
        m_cover->setGeometry(QRectF(inside.left(), inside.top() + band, inside.width(), inside.height() - band).toRect());
        m_gloss->setGeometry(inside.toRect());
    }

    void paintEvent(QPaintEvent *) override
    {
        const double u = Ui::scale();
        const qreal dpr = devicePixelRatioF();
        if (size().isEmpty())
            return;
        // Holds every value paintShell() draws from; anything new painted there must be added
        // here, or cases would show each other's drawings. The label is filled in last, because
        // arg() would take a percent marker inside it for one of its own.
        const QString key = QStringLiteral("luro-case-body:%1x%2:%3:%4:%5:%6:%7:%8:%9")
                                .arg(width())
                                .arg(height())
                                .arg(dpr)
                                .arg(u)
                                .arg(m_spine)
                                .arg(m_colours.shell, 8, 16)
                                .arg(m_colours.shell2, 8, 16)
                                .arg(QString::number(m_colours.band, 16) + u'/' + QString::number(m_colours.bandText, 16))
                                .arg(m_label);
        // While the key stays the same not even the cache is asked, and the case's own copy
        // survives the cache dropping its entry.
        if (key != m_keptKey) {
            m_kept = keptDrawing(key, size(), dpr, [this, u](QPainter &p) { paintShell(p, u); });
            m_keptKey = key;
        }
        QPainter p(this);
        p.drawPixmap(0, 0, m_kept);
    }

    void paintShell(QPainter &p, double u) const
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QLinearGradient shell(box.topLeft(), box.bottomRight());
        shell.setColorAt(0, cabinetColour(m_colours.shell));
        shell.setColorAt(1, cabinetColour(m_colours.shell2));
        QPainterPath outline;
        outline.addRoundedRect(box, 6 * u, 6 * u);
        p.fillPath(outline, shell);

        const QRectF inside = panel();
        const QRectF band(inside.left(), inside.top(), inside.width(), 15 * u);
        QPainterPath top;
        top.addRoundedRect(inside, 3 * u, 3 * u);
        p.save();
        // Clipping to the rounded panel gives the square band its round upper corners.
        p.setClipPath(top);
        p.fillRect(band, cabinetColour(m_colours.band));
        // Band text: fixed size, never grown by the system's text scale.
        QFont f;
        f.setPixelSize(qMax(1, qRound(8.5 * u)));
        f.setWeight(QFont::Black);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
        p.setFont(f);
        p.setPen(cabinetColour(m_colours.bandText));
        // Narrows that clip to the band, so a long label is cut at its edges. Without
        // IntersectClip this would replace the rounded clip.
        p.setClipRect(band, Qt::IntersectClip);
        p.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, m_label);
        p.restore();
    }

private:
    using Colours = CabinetCase::Colours;
    Colours m_colours{};
    QString m_label;
    // Below zero until the first item is set; real spines are positive.
    double m_spine = -1;
    QString m_keptKey;
    QPixmap m_kept; // the shell and band as drawn for m_keptKey
    NetImage *m_cover;
    CaseGloss *m_gloss;
};

} // namespace

// m_title is computed from m_item and not from the parameter, which has been moved from by then.
// This works because m_item is declared before m_title in the class.
CabinetCase::CabinetCase(MediaItem item, double width, const CabinetSkin &skin, std::function<void()> open, QWidget *parent)
    : FocusTile(parent), m_item(std::move(item)), m_width(width), m_title(cleanTitle(m_item.name()).title)
{
    const double u = Ui::scale();
    setFixedSize(qRound(width), qRound(width * 1.5));
    m_cover = new NetImage;
    m_cover->setObjectName(QStringLiteral("cabinet-case-cover"));
    m_cover->setFit(NetImage::Fit::cover);
    m_cover->setAlignment(Qt::AlignCenter);
    m_blank = new CaseBlank(m_title);
    m_cover->setPlaceholder(m_blank);
    m_cover->setDecodeWidth(decodeWidth());
    // A title without a picture passes an empty address. The address comes last, after
    // placeholder, fit and decode width.
    m_cover->setUrl(m_item.icon().value_or(QString()));
    m_body = new CaseBody(m_item, m_cover);
    setContent(m_body);
    setRadius(6 * u);
    setFocusedScale(1.02);
    setRing(true);
    // The skin is used here and not kept, so setItem() leaves the ring as it is and another skin
    // needs a new case.
    setRingColor(cabinetColour(ringColour(skin)));
    setRingWidth(ringWidth(skin) * u);
    setRestingShadow(BoxShadowSpec{cabinetColour(0x99000000), QPointF(0, 5), 8});
    // The shell fills the whole rounded box with opaque colours.
    setOpaqueContent(true);
    setOnTap(std::move(open));
    // Only gaining the focus is passed on. The callback is looked up at that moment, so it can be
    // set or replaced after construction.
    setOnFocus([this](bool focused) {
        if (focused && m_onFocused)
            m_onFocused();
    });
    setAccessibleName(m_title);
}

void CabinetCase::setItem(MediaItem item, std::function<void()> open, const NetImage::Shown *face)
{
    // The action is replaced even when the title stays the same, since the new one may be bound to
    // other data.
    setOnTap(std::move(open));
    // These four fields decide all that the case shows. If they match, the cover is left alone and
    // not requested again, but the item is still stored because its other fields may differ.
    if (item.key() == m_item.key() && item.name() == m_item.name() && item.icon() == m_item.icon()
        && item.kind() == m_item.kind()) {
        m_item = std::move(item);
        return;
    }
    m_item = std::move(item);
    m_title = cleanTitle(m_item.name()).title;
    // The casts hold because the constructor fills both members with exactly these types, which
    // exist only in this source file.
    static_cast<CaseBlank *>(m_blank)->setTitle(m_title);
    static_cast<CaseBody *>(m_body)->setItem(m_item);
    m_cover->setDecodeWidth(decodeWidth());
    const QString icon = m_item.icon().value_or(QString());
    // A face is taken only if it belongs to this title's picture. When there is none, or adopt()
    // turns it down, the picture is requested by its address.
    if (!face || face->url != icon || !m_cover->adopt(*face))
        m_cover->setUrl(icon);
    setAccessibleName(m_title);
}

// For a width of 160 at scale and ratio 1, a film gives (160 - 8) * 1.02, rounded to 155, and a
// series (160 - 12) * 1.02, rounded to 151. The 1.02 is the focused scale set in the constructor,
// and the two must change together.
int CabinetCase::decodeWidth() const
{
    // Decoded once at the grown width, so growing with the focus never loads it again.
    return qRound((m_width - (spine(m_item) + 3) * Ui::scale()) * 1.02 * devicePixelRatioF());
}

CabinetCase::Colours CabinetCase::colours(const MediaItem &item)
{
    // The kind is decided first, so a quality tag in a series' name has no effect on its colours.
    if (item.kind() == MediaKind::series)
        return {0xFF12151B, 0xFFFFFFFF, 0xFF39404D, 0xFF1F242D};
    const QString tag = cabinetQuality(item.name());
    if (tag == QLatin1String("4K"))
        return {0xFF0B0B0D, 0xFFF5C451, 0xFF15161A, 0xFF050506};
    if (tag == QLatin1String("SD"))
        return {0xFF6B7482, 0xFF0B0D12, 0xFF8E97A6, 0xFF5D6573};
    // Any other tag, and a name without one, ends here.
    return {0xFF174AAD, 0xFFFFFFFF, 0xFF1E56C4, 0xFF123A8C};
}

// A film tagged 4K reads "LURO 4K", one without a tag plain "LURO".
QString CabinetCase::bandLabel(const MediaItem &item)
{
    if (item.kind() == MediaKind::series)
        return Luro::tr(QStringLiteral("Box set")).toUpper();
    const QString tag = cabinetQuality(item.name());
    return tag.isEmpty() ? QStringLiteral("LURO") : QStringLiteral("LURO ") + tag;
}

QRgb CabinetCase::ringColour(const CabinetSkin &skin)
{
    if (skin.id == QLatin1String("modern"))
        return 0xFFDBC9A9;
    if (skin.id == QLatin1String("cyber"))
        return 0xFFB178FF;
    if (skin.id == QLatin1String("walnut"))
        return 0xFFE1BA79;
    // Skins not named above use their own glow colour.
    return skin.glow;
}

double CabinetCase::ringWidth(const CabinetSkin &skin)
{
    if (skin.id == QLatin1String("modern"))
        return 3;
    if (skin.id == QLatin1String("cyber"))
        return 4;
    return 3.5;
}

// Also enters the cover's position and decode width. It must stay at or above zero, since the body
// uses -1 for "no item yet".
double CabinetCase::spine(const MediaItem &item)
{
    return item.kind() == MediaKind::series ? 9 : 5;
}
