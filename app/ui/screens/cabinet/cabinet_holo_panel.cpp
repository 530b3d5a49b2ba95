/*
 * Shows the chosen title as a card with poster, texts and buttons over an info box of up to three
 * tabs, or a standby plate while nothing is chosen. A new item or arriving details lead to
 * rebuild(), which turns them into a CabinetPanelView, fills texts and pictures and calls
 * layoutParts(); that places the parts, runs layoutCard() and layoutInfo(), and attaches the
 * controls to the page's focus nodes. Switching a tab or resizing repeats only the layout. The
 * passive pieces are pictures cached by a key, and the panel itself paints just the card's
 * shadows.
 */
#include "ui/screens/cabinet/cabinet_holo_panel.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/metadata/metadata_service.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/cabinet/cabinet_focus_node.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_soundbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// fromRgba keeps the alpha, which the QColor(QRgb) constructor would drop; many colours here are
// translucent.
QColor holoColour(QRgb c)
{
    return QColor::fromRgba(c);
}

// The largest box of that aspect that fits the area, centred or at its top start.
QRectF holoFit(const QRectF &area, double aspect, bool centred)
{
    // Tries the full width first and falls back to the full height. At 16:9 an area of 320 by 200
    // gives 320 by 180; one of 400 by 180 would need a height of 225, so it gives 320 by 180 as
    // well.
    double w = area.width(), h = w / aspect;
    if (h > area.height()) {
        h = area.height();
        w = h * aspect;
    }
    if (!centred)
        return QRectF(area.topLeft(), QSizeF(w, h));
    return QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
}

// A button of the card: a rounded glass tile with an icon and, unless compact, its label.
class GlassButton final : public FocusTile
{
public:
    GlassButton(QRgb accent, QString icon, QString label, bool primary, QWidget *parent)
        : FocusTile(parent), m_accent(accent), m_icon(std::move(icon)), m_label(std::move(label)), m_primary(primary)
    {
        // The face holds a reference to the button and asks it for its look at each paint, so the
        // setters below only store values and repaint the face.
        auto *face = new Face(*this);
        setContent(face);
        setFocusedScale(1.04);
        setRadius(Ui::u(20));
        setRing(true);
        setAutofocus(false);
        setAccessibleName(m_label);
        connect(this, &FocusTile::focusChanged, face, [face] { face->update(); });
    }

    // Changes the look but not the geometry: the width follows from naturalWidth(), so
    // layoutCard() sets the look before it measures. A compact button shows no label, yet keeps it
    // as its accessible name.
    void setLook(QString icon, QString label, bool compact)
    {
        m_icon = std::move(icon);
        m_label = std::move(label);
        m_compact = compact;
        setAccessibleName(m_label);
        content()->update();
    }
    void setAccent(QRgb accent)
    {
        m_accent = accent;
        content()->update();
    }
    bool compact() const { return m_compact; }
    const QString &label() const { return m_label; }
    const QString &icon() const { return m_icon; }

    double naturalWidth() const
    {
        const double u = Ui::scale();
        if (m_compact)
            return 38 * u;
        const double label = QFontMetricsF(font()).horizontalAdvance(m_label.toUpper());
        // Padding of 11u on both sides, the 19u icon, a 5u gap and the label, rounded up, plus 2
        // spare pixels. At u = 1 a label 40 wide gives 22 + 19 + 5 + 40 + 2 = 88. The floor of 38u
        // is the width of a compact button.
        return std::max(38 * u, std::ceil(22 * u + 19 * u + 5 * u + label) + 2);
    }
    static QFont font() { return cabinetFont(12, 900, 0.8, false); }

private:
    class Face final : public QWidget
    {
    public:
        explicit Face(GlassButton &button) : m_button(button) {}

    protected:
        void paintEvent(QPaintEvent *) override
        {
            const double u = Ui::scale();
            const bool focused = m_button.isFocusedTile();
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(holoColour(focused ? 0xFFFFFFFF : 0x66FFFFFF), 1));
            p.setBrush(holoColour(focused ? CabinetPanelRules::mix(0xFFFFFFFF, m_button.m_accent, 0.35) : m_button.m_primary ? 0x33FFFFFF : 0x14FFFFFF));
            p.drawRoundedRect(box, std::min(20 * u, box.height() / 2), std::min(20 * u, box.height() / 2));
            const QColor ink = holoColour(focused ? 0xFF05070A : 0xFFF2F4F7);
            const double icon = 19 * u;
            const QFont f = font();
            const double pad = m_button.m_compact ? 0 : 11 * u;
            double labelW = 0;
            QString label;
            if (!m_button.m_compact) {
                // What the button leaves for the label at u = 1 and 88 wide: the box is 87, minus
                // 22, 19 and 5, plus 1.5 of tolerance, so 42.5. A narrower button shortens the
                // label, and the max keeps the room from going negative.
                const double room = std::max(0.0, box.width() - 2 * pad - icon - 5 * u + 1.5);
                label = QFontMetricsF(f).elidedText(m_button.m_label.toUpper(), Qt::ElideRight, room);
                labelW = QFontMetricsF(f).horizontalAdvance(label);
            }
            const double total = icon + (label.isEmpty() ? 0 : 5 * u + labelW);
            double x = box.center().x() - total / 2;
            IconGlyphs::paint(p, QRectF(x, box.center().y() - icon / 2, icon, icon), Glyph{m_button.m_icon, GlyphStyle::rounded}, ink);
            if (!label.isEmpty()) {
                x += icon + 5 * u;
                p.setFont(f);
                p.setPen(ink);
                p.drawText(QRectF(x, box.top(), labelW + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
            }
        }

    private:
        GlassButton &m_button;
    };

    QRgb m_accent;
    QString m_icon;
    QString m_label;
    bool m_primary;
    bool m_compact = false;
};

// One tab of the info box: its label over the accent's underline when selected.
class HoloTab final : public FocusTile
{
public:
    HoloTab(QRgb accent, QString label, QWidget *parent) : FocusTile(parent), m_accent(accent), m_label(std::move(label))
    {
        auto *face = new Face(*this);
        setContent(face);
        // No growth and no ring: the face marks the focus itself with a tinted fill.
        setFocusedScale(1);
        setRadius(Ui::u(6));
        setRing(false);
        setAutofocus(false);
        setAccessibleName(m_label);
        connect(this, &FocusTile::focusChanged, face, [face] { face->update(); });
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        content()->update();
    }
    void setAccent(QRgb accent)
    {
        m_accent = accent;
        content()->update();
    }
    bool selected() const { return m_selected; }
    // The height paintEvent() needs: 6u above the text, the text line, 6u below it and 2u of
    // underline. It must change together with the painting, as layoutInfo() sizes the tabs and
    // their bar by it.
    static double height()
    {
        const double u = Ui::scale();
        return 6 * u + QFontMetricsF(cabinetFont(12, 900, 1.3)).height() + 6 * u + 2 * u;
    }

private:
    class Face final : public QWidget
    {
    public:
        explicit Face(HoloTab &tab) : m_tab(tab) {}

    protected:
        void paintEvent(QPaintEvent *) override
        {
            const double u = Ui::scale();
            const bool focused = m_tab.isFocusedTile();
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box(rect());
            if (focused) {
                // Only the top corners are rounded, so the focused tab stands flat on the bar's
                // line.
                QPainterPath fill;
                const double r = 6 * u;
                fill.moveTo(box.bottomLeft());
                fill.lineTo(box.left(), box.top() + r);
                fill.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
                fill.lineTo(box.right() - r, box.top());
                fill.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
                fill.lineTo(box.bottomRight());
                fill.closeSubpath();
                p.fillPath(fill, holoColour(CabinetPanelRules::at(m_tab.m_accent, 0.22)));
            }
            const QFont f = cabinetFont(12, 900, 1.3);
            const QFontMetricsF fm(f);
            const QRectF label(box.left() + 9 * u, box.top() + 6 * u, box.width() - 18 * u, fm.height());
            p.setFont(f);
            p.setPen(holoColour(m_tab.m_selected || focused ? 0xFFFFFFFF : 0xFFB4BBC8));
            p.drawText(label, Qt::AlignCenter, fm.elidedText(m_tab.m_label.toUpper(), Qt::ElideRight, label.width()));
            if (m_tab.m_selected)
                p.fillRect(QRectF(label.left(), label.bottom() + 6 * u, label.width(), 2 * u), holoColour(m_tab.m_accent));
        }

    private:
        HoloTab &m_tab;
    };

    QRgb m_accent;
    QString m_label;
    bool m_selected = false;
};

// A painted widget over a function, for the panel's passive pieces.
class HoloPaint final : public QWidget
{
public:
    using Paint = std::function<void(QPainter &, const QRectF &)>;
    HoloPaint(const QString &name, QWidget *parent) : QWidget(parent)
    {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // key: what the painting shows, asked at each paint; a painting of the same key and size is
    // kept and only copied.
    void setPaint(Paint paint, std::function<QString()> key)
    {
        // Both functions are stored even if no repaint follows, so a later paint works with the
        // newest captures. What the key leaves out does not bring a repaint by itself: a value
        // that changes the look at the same size belongs in the key.
        m_paint = std::move(paint);
        m_key = std::move(key);
        // The same key shows the same picture: nothing to paint again.
        if (!m_painted || m_cache.key() != (m_key ? m_key() : QString()))
            update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_paint)
            return;
        QPainter p(this);
        p.drawPixmap(0, 0, m_cache.get(m_key ? m_key() : QString(), size(), devicePixelRatioF(), [this](QPainter &g, QSizeF size) {
            m_paint(g, QRectF(QPointF(), size));
        }));
        m_painted = true;
    }

private:
    Paint m_paint;
    std::function<QString()> m_key;
    CabinetPaintCache m_cache{2};
    // Before the first paint the cache's key may happen to equal the wanted one, so the flag
    // forces that paint.
    bool m_painted = false;
};

// A cast member of the Details tab: the round portrait over the shortened name.
class HoloFace final : public QWidget
{
public:
    // Made anew when layoutInfo() lays out the Details tab, so name and portrait are fixed for its
    // lifetime. A member without a usable picture loads an empty address. The portrait is asked
    // for at the drawn diameter in device pixels: 52 at a ratio of 2 asks for 104.
    HoloFace(const CastMember &member, QRgb accent, double diameter, QWidget *parent)
        : QWidget(parent), m_name(CabinetPanelRules::shortName(member.name)), m_accent(accent), m_d(diameter), m_portrait(this)
    {
        setObjectName(QStringLiteral("cabinet-holo-face"));
        setAccessibleName(m_name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_portrait.load(cabinetImages(parent)(member.profilePath, QStringLiteral("w185")).value_or(QString()),
                        int(diameter * devicePixelRatioF()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double u = Ui::scale();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ring's pen is 1.4u wide, half of it outside the circle; the 0.7u above keeps that
        // half inside the widget.
        const QRectF circle(width() / 2.0 - m_d / 2, 0.7 * u, m_d, m_d);
        cabinetPaintPortrait(p, circle, m_portrait, 0.52 * m_d);
        p.setPen(QPen(holoColour(CabinetPanelRules::at(m_accent, 0.55)), 1.4 * u));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
        const QFont f = cabinetFont(11.5, 700);
        p.setFont(f);
        p.setPen(holoColour(0xFFF2F4F7));
        const QRectF line(0, circle.bottom() + 5 * u, width(), QFontMetricsF(f).height());
        p.drawText(line, Qt::AlignCenter, QFontMetricsF(f).elidedText(m_name, Qt::ElideRight, width()));
    }

private:
    QString m_name;
    QRgb m_accent;
    double m_d;
    CabinetPicture m_portrait;
};

// A cast member of the Cast tab: portrait, name and character in a row.
class HoloPerson final : public QWidget
{
public:
    HoloPerson(const CastMember &member, QRgb accent, QWidget *parent)
        : QWidget(parent), m_member(member), m_accent(accent), m_portrait(this)
    {
        setObjectName(QStringLiteral("cabinet-holo-person"));
        setAccessibleName(member.name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_portrait.load(cabinetImages(parent)(member.profilePath, QStringLiteral("w185")).value_or(QString()),
                        int(38 * Ui::scale() * devicePixelRatioF()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double u = Ui::scale();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double d = 38 * u;
        const QRectF circle(0, height() / 2.0 - d / 2, d, d);
        cabinetPaintPortrait(p, circle, m_portrait, 22 * u);
        p.setPen(QPen(holoColour(CabinetPanelRules::at(m_accent, 0.45)), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
        // 8u on both sides of the text. At u = 1 a cell 165 wide puts the text at 46 and leaves
        // 111; a cell too narrow for text shows the portrait alone.
        const double x = circle.right() + 8 * u, w = width() - 8 * u - x;
        if (w <= 0)
            return;
        const QFont name = cabinetFont(12.5, 800), role = cabinetFont(11, 400);
        // A missing or blank character counts as no second line: its height is 0 and the name is
        // centred beside the portrait by itself.
        const QString character = m_member.character.value_or(QString()).trimmed();
        const double nh = QFontMetricsF(name).height(), rh = character.isEmpty() ? 0 : QFontMetricsF(role).height();
        double y = height() / 2.0 - (nh + rh) / 2;
        p.setFont(name);
        p.setPen(holoColour(0xFFF2F4F7));
        p.drawText(QRectF(x, y, w, nh), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(name).elidedText(m_member.name, Qt::ElideRight, w));
        if (rh > 0) {
            p.setFont(role);
            p.setPen(holoColour(0xFFB4BBC8));
            p.drawText(QRectF(x, y + nh, w, rh), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(role).elidedText(character, Qt::ElideRight, w));
        }
    }

private:
    CastMember m_member;
    QRgb m_accent;
    CabinetPicture m_portrait;
};

// The Trailer tab's card: a tap anywhere opens the trailer.
class TrailerCard final : public QWidget
{
public:
    explicit TrailerCard(QWidget *parent) : QWidget(parent), m_picture(this)
    {
        setObjectName(QStringLiteral("cabinet-holo-trailer-card"));
    }
    // Passes in what the card shows; the name hides QWidget::show(), so the card is made visible
    // through setVisible() in layoutInfo(). The poster is used only if the view has no backdrop.
    void show(QRgb glass, const CabinetPanelView &view, std::function<void()> open)
    {
        m_glass = glass;
        m_title = view.title;
        m_open = std::move(open);
        const QString picture = view.backdrop ? *view.backdrop : view.poster;
        m_picture.load(picture, int(640 * devicePixelRatioF()));
        update();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_open)
            m_open();
    }
    void paintEvent(QPaintEvent *) override
    {
        const double u = Ui::scale();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(box, 8 * u, 8 * u);
        p.save();
        p.setClipPath(clip);
        p.fillRect(box, holoColour(0xFF0B0C10));
        m_picture.paintCover(p, box);
        QLinearGradient shade(box.topLeft(), box.bottomLeft());
        shade.setColorAt(0, holoColour(0x33000000));
        shade.setColorAt(1, holoColour(0xCC000000));
        p.fillRect(box, shade);
        const double r = 23 * u;
        p.setPen(QPen(holoColour(m_glass), 1.6 * u));
        p.setBrush(holoColour(0xB3000000));
        p.drawEllipse(box.center(), r, r);
        IconGlyphs::paint(p, QRectF(box.center().x() - 14 * u, box.center().y() - 14 * u, 28 * u, 28 * u),
                          Glyph{QStringLiteral("play_arrow"), GlyphStyle::rounded}, Qt::white);
        const QFont f = cabinetFont(12.5, 800);
        p.setFont(f);
        p.setPen(Qt::white);
        const QString line = m_title + QStringLiteral(" · ") + Luro::tr(QStringLiteral("Trailer"));
        const QRectF text(box.left() + 8 * u, box.bottom() - 8 * u - QFontMetricsF(f).height(), box.width() - 16 * u,
                          QFontMetricsF(f).height());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        p.drawText(text, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                   QFontMetricsF(f).elidedText(line, Qt::ElideRight, text.width()));
        // The clip ends before the outline is drawn, otherwise the outline's outer half would be
        // cut.
        p.restore();
        p.setPen(QPen(holoColour(CabinetPanelRules::at(m_glass, 0.45)), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 8 * u, 8 * u);
    }

private:
    QRgb m_glass = kCabinetHoloAccent;
    QString m_title;
    std::function<void()> m_open;
    CabinetPicture m_picture;
};

} // namespace

struct CabinetHoloPanel::Parts
{
    // Members are initialised in the order they are declared, and many of them name an earlier one
    // as parent: content before card, card before text, info before tabBar and details. Moving a
    // declaration can hand over a pointer that is not set yet.
    explicit Parts(CabinetHoloPanel *panel)
        : standby(new HoloPaint(QStringLiteral("cabinet-holo-standby"), panel)), content(new QWidget(panel)),
          card(new HoloPaint(QStringLiteral("cabinet-holo-card"), content)), text(new QWidget(card)),
          band(new CabinetText(QFont(), 0, 1, 1.2, text)), title(new CabinetText(QFont(), 0, 2, 1.1, text)),
          tagline(new CabinetText(QFont(), 0xFFF2F4F7, 1, 1.2, text)),
          facts(new HoloPaint(QStringLiteral("cabinet-holo-facts"), text)), poster(card),
          actions(new QWidget(card)), info(new HoloPaint(QStringLiteral("cabinet-holo-info"), content)),
          tabBar(new HoloPaint(QStringLiteral("cabinet-holo-tabs"), info)), details(new QWidget(info)),
          overview(new CabinetText(cabinetFont(14), 0xFFF2F4F7, 2, 1.4, details)),
          director(new CabinetText(cabinetFont(12.5, 700), 0xFFB4BBC8, 1, 1.2, details)),
          castHeading(new CabinetText(cabinetFont(11, 900, 2.0), 0xFFB4BBC8, 1, 1.2, details)),
          faces(new QWidget(details)), still(new HoloPaint(QStringLiteral("cabinet-holo-still"), details)), stillPicture(still),
          cast(new QWidget(info)), castDirector(new CabinetText(cabinetFont(12.5, 700), 0xFFB4BBC8, 1, 1.2, cast)),
          trailer(new TrailerCard(info))
    {
        content->setObjectName(QStringLiteral("cabinet-holo-content"));
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        title->setObjectName(QStringLiteral("cabinet-telly-title"));
        actions->setObjectName(QStringLiteral("cabinet-holo-actions"));
        overview->setObjectName(QStringLiteral("cabinet-telly-details"));
        faces->setObjectName(QStringLiteral("cabinet-telly-cast"));
        faces->setAttribute(Qt::WA_TransparentForMouseEvents);
        details->setAttribute(Qt::WA_TransparentForMouseEvents);
        cast->setObjectName(QStringLiteral("cabinet-holo-cast"));
        cast->setAttribute(Qt::WA_TransparentForMouseEvents);
        // HoloPaint turns pointer input off for itself and its children; these two hold the tabs
        // and the trailer card, so it is turned on again.
        tabBar->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        info->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

    HoloPaint *standby;
    QWidget *content;
    HoloPaint *card;
    QWidget *text;
    CabinetText *band;
    CabinetText *title;
    CabinetText *tagline;
    HoloPaint *facts;
    CabinetPicture poster;
    QWidget *actions;
    std::array<GlassButton *, 3> buttons{};
    HoloPaint *info;
    HoloPaint *tabBar;
    std::array<HoloTab *, 3> tabs{};
    QWidget *details;
    CabinetText *overview;
    CabinetText *director;
    CabinetText *castHeading;
    QWidget *faces;
    HoloPaint *still;
    CabinetPicture stillPicture;
    QWidget *cast;
    CabinetText *castDirector;
    TrailerCard *trailer;
    QRectF posterBox;
};

// Gathers what the panel shows, with or without fetched details. Without them the genre, runtime
// and seasons are left out, the backdrop stays unset and the poster falls back to the item's own
// icon. The facts keep a fixed order of genre, year, runtime and seasons, and skip what is missing
// or zero.
CabinetPanelView CabinetPanelView::of(const MediaItem &item, const TmdbInfo *info, const CabinetImageUrl &image)
{
    CabinetPanelView v;
    const CabinetTitleFacts f = CabinetTitleFacts::of(item, info);
    v.title = f.title;
    v.overview = f.overview;
    v.tagline = f.tagline;
    v.rating = f.rating;
    if (info && !info->genres.isEmpty())
        v.facts << info->genres.first().toUpper();
    if (f.year && !f.year->isEmpty())
        v.facts << *f.year;
    if (info && info->runtimeMinutes && *info->runtimeMinutes > 0)
        v.facts << CabinetPanelRules::runtime(*info->runtimeMinutes);
    if (info && info->seasonCount && *info->seasonCount > 0)
        v.facts << Luro::tr(QStringLiteral("{0} seasons"), {QString::number(*info->seasonCount)});
    std::optional<QString> poster = info ? image(info->posterPath, QStringLiteral("w342")) : std::nullopt;
    v.poster = poster ? *poster : item.icon().value_or(QString());
    if (info)
        v.backdrop = image(info->backdropPath, QStringLiteral("w780"));
    v.cast = f.cast;
    v.trailerKey = f.trailerKey;
    v.director = f.director;
    v.band = f.band();
    // The numbers are fixed places in the tabs array: 0 Details, 1 Cast, 2 Trailer. Details is
    // there for any title; with a trailer but no cast the list is {0, 2}.
    v.tabs << 0;
    if (!v.cast.isEmpty())
        v.tabs << 1;
    if (v.trailerKey)
        v.tabs << 2;
    return v;
}

CabinetHoloPanel::CabinetHoloPanel(QRgb glass, QRgb tint, Nodes &actionNodes, Nodes &tabNodes, CabinetSoundbar *soundbar,
                                   QWidget *parent)
    : QWidget(parent), m_glass(glass), m_tint(tint), m_actionNodes(actionNodes), m_tabNodes(tabNodes),
      m_fetch(std::make_unique<CabinetDetailFetch>(this)), m_soundbar(soundbar), m_parts(std::make_unique<Parts>(this))
{
    setObjectName(QStringLiteral("cabinet-holo-panel"));
    // The soundbar is handed in and may be null; from here on it is a child of the panel, which
    // then deletes it.
    if (soundbar)
        soundbar->setParent(this);
    Parts &q = *m_parts;
    // The callbacks hold a guarded pointer, so a call that comes after the panel is gone does
    // nothing.
    QPointer<CabinetHoloPanel> self(this);
    const struct
    {
        const char *icon;
        const char *label;
        bool primary;
        const char *key;
    } buttons[] = {{"play_arrow", "Play", true, "cabinet-holo-play"},
                   {"smart_display", "Trailer", false, "cabinet-holo-trailer"},
                   {"add", "My List", false, "cabinet-holo-list"}};
    for (int i = 0; i < 3; ++i) {
        auto *b = new GlassButton(glass, QString::fromLatin1(buttons[i].icon), Luro::tr(QString::fromLatin1(buttons[i].label)),
                                  buttons[i].primary, q.actions);
        b->setObjectName(QString::fromLatin1(buttons[i].key));
        q.buttons[i] = b;
    }
    q.buttons[0]->setOnTap([self] {
        if (self && self->m_item)
            detach(Nav::playNow(self, *self->m_item), QStringLiteral("Cabinet play"));
    });
    q.buttons[1]->setOnTap([self] {
        if (self && self->m_view.trailerKey)
            trailer(*self->m_view.trailerKey);
    });
    // Only the store is changed here; the button's look follows when the store reports a change to
    // refreshActions().
    q.buttons[2]->setOnTap([self] {
        if (self && self->m_item)
            AppScope::read(self).library().toggleMyList(self->m_item->key());
    });
    const char *labels[] = {"Details", "Cast", "Trailer"};
    for (int i = 0; i < 3; ++i) {
        auto *t = new HoloTab(glass, Luro::tr(QString::fromLatin1(labels[i])), q.tabBar);
        t->setObjectName(QStringLiteral("cabinet-holo-tab-%1").arg(i));
        // Moving the focus onto a tab opens it. The check against m_tab spares a new layout when
        // the focus returns to the open one.
        t->setOnFocus([self, i](bool focused) {
            if (self && focused && self->m_tab != i)
                self->selectTab(i);
        });
        t->setOnTap([self, i] {
            if (self)
                self->tapTab(i);
        });
        q.tabs[i] = t;
    }
    connect(&AppScope::read(this).library(), &LibraryStore::changed, this, &CabinetHoloPanel::refreshActions);
    // Comes last because the layout touches the three buttons and the three tabs, which have to
    // exist by then.
    rebuild();
}

CabinetHoloPanel::~CabinetHoloPanel() = default;

QRectF CabinetHoloPanel::posterBox() const
{
    return m_parts->posterBox.translated(m_parts->card->pos());
}

void CabinetHoloPanel::trailer(const QString &key)
{
    CabinetPanelRules::openTrailer(key);
}

// m_tab is the wish, this is what can be shown. If the tabs are {0, 2} and m_tab is 1, Details is
// shown, and m_tab stays 1, so Cast returns once a cast arrives. Without the tab bar the answer is
// Details too, so m_tabBar must be settled before layoutInfo() asks.
int CabinetHoloPanel::shownTab() const
{
    if (!m_tabBar)
        return 0;
    return m_view.tabs.contains(m_tab) ? m_tab : 0;
}

// Titles are compared by key. For the same key the new item is stored, but the open tab, the
// followed details and the shown view stay as they are; going from no title to no title counts as
// the same.
void CabinetHoloPanel::setItem(const std::optional<MediaItem> &item)
{
    const std::optional<QString> before = m_item ? std::optional<QString>(m_item->key()) : std::nullopt;
    const std::optional<QString> after = item ? std::optional<QString>(item->key()) : std::nullopt;
    m_item = item;
    if (before == after)
        return;
    m_tab = 0;
    // Following comes before rebuild(), which reads m_notifier; details that arrive later call
    // rebuild() again.
    m_notifier = m_fetch->follow(m_item, [this] { rebuild(); });
    // Before the first show nothing is scheduled; showEvent() then schedules the item that is
    // current at that time.
    if (m_scheduled)
        m_fetch->schedule(m_item);
    rebuild();
}

// rebuild() recolours the texts and gives the pieces new paint functions and keys. The shadows
// need the extra update(), since layoutParts() repaints them only when their rectangle changes.
void CabinetHoloPanel::setGlass(QRgb glass, QRgb tint)
{
    m_glass = glass;
    m_tint = tint;
    for (GlassButton *b : m_parts->buttons)
        b->setAccent(glass);
    for (HoloTab *t : m_parts->tabs)
        t->setAccent(glass);
    rebuild();
    update();
}

void CabinetHoloPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_scheduled)
        return;
    m_scheduled = true;
    m_fetch->schedule(m_item);
}

void CabinetHoloPanel::selectTab(int tab)
{
    m_tab = tab;
    layoutParts();
}

void CabinetHoloPanel::tapTab(int tab)
{
    // A tap on a tab that is not open opens it; a tap on the open one does something only for the
    // Trailer tab, which starts the trailer if there is a key.
    if (m_tab != tab) {
        selectTab(tab);
        return;
    }
    if (tab == 2 && m_view.trailerKey)
        trailer(*m_view.trailerKey);
}

void CabinetHoloPanel::rebuild()
{
    ++m_builds;
    Parts &q = *m_parts;
    if (m_item) {
        // A null notifier or a value still empty passes null, and the view is built from the item
        // alone.
        m_view = CabinetPanelView::of(*m_item, m_notifier ? m_notifier->value().get() : nullptr, cabinetImages(this));
        q.band->setText(m_view.band);
        q.band->setColour(CabinetPanelRules::at(m_glass, 0.85));
        q.title->setText(m_view.title.toUpper());
        q.title->setColour(CabinetPanelRules::mix(0xFFFFFFFF, m_glass, 0.45));
        q.tagline->setText(m_view.tagline);
        const double dpr = devicePixelRatioF();
        q.poster.load(m_view.poster, int(Ui::u(200) * dpr));
        q.stillPicture.load(m_view.backdrop.value_or(QString()), int(Ui::u(480) * dpr));
        // An empty line has a meaning: layoutInfo() takes it as no director and gives it no room.
        // The text must therefore be set before the layout.
        const QString director = m_view.director && !m_view.director->isEmpty()
                                     ? Luro::tr(QStringLiteral("Director")) + QStringLiteral(": ") + *m_view.director
                                     : QString();
        q.director->setText(director);
        q.castDirector->setText(director);
        q.castHeading->setText(Luro::tr(QStringLiteral("Cast")).toUpper());
        q.trailer->show(m_glass, m_view, [this] {
            if (m_view.trailerKey)
                trailer(*m_view.trailerKey);
        });
    } else {
        m_view = {};
    }
    // Runs before the layout, because it makes the list button compact; measured earlier, that
    // button would claim the width of its label.
    refreshActions();
    // The parts repaint themselves as they change; the card's shadows only when the card does.
    layoutParts();
}

void CabinetHoloPanel::refreshActions()
{
    Parts &q = *m_parts;
    if (!m_item)
        return;
    const bool listed = AppScope::read(this).library().inMyList(m_item->key());
    q.buttons[2]->setLook(listed ? QStringLiteral("check") : QStringLiteral("add"),
                          Luro::tr(listed ? QStringLiteral("In My List") : QStringLiteral("My List")), true);
}

void CabinetHoloPanel::layoutParts()
{
    const double u = Ui::scale();
    const double W = width(), H = height();
    Parts &q = *m_parts;
    const bool item = m_item.has_value();
    q.standby->setVisible(!item);
    q.content->setVisible(item);
    // The tab nodes are emptied first and filled by layoutInfo() for the tabs it places, so no
    // node keeps a tab that has lost its place. The buttons stay attached even when hidden, as a
    // node counts as present only while its widget is visible.
    for (int i = 0; i < 3; ++i) {
        m_actionNodes[i].attach(item ? q.buttons[i] : nullptr);
        m_tabNodes[i].attach(nullptr);
    }
    double top = 0;
    if (!item) {
        // 36 percent of the height, at most 290u: at u = 1 a height of 500 gives 180, one of 1000
        // gives 290. Unlike the title's card it has no lower bound above zero.
        const double plate = std::clamp(0.36 * H, 0.0, 290 * u);
        q.standby->setGeometry(QRectF(0, 0, W, plate).toAlignedRect());
        const QRgb glass = m_glass;
        q.standby->setPaint([glass, u](QPainter &p, const QRectF &box) {
            const QRectF plate = box.adjusted(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(holoColour(CabinetPanelRules::at(glass, 0.3)), 1));
            p.setBrush(holoColour(0xF2070910));
            p.drawRoundedRect(plate, 12 * u, 12 * u);
            QFont f = cabinetFont(34, 900, 8, false);
            const double natural = QFontMetricsF(f).horizontalAdvance(QStringLiteral("LURO")) + 8;
            // Shrinks the word to the plate, with 8 kept free in width: a natural width of 250 on
            // a plate 208 wide gives 0.8, a 34 pixel font becomes 27 and the spacing 6.4.
            const double k = std::min({1.0, (plate.width() - 8) / natural, plate.height() / QFontMetricsF(f).height()});
            if (k < 1) {
                f.setPixelSize(qMax(1, int(f.pixelSize() * k)));
                f.setLetterSpacing(QFont::AbsoluteSpacing, 8 * k);
            }
            p.setFont(f);
            p.setPen(holoColour(0xFF2B303A));
            p.drawText(plate, Qt::AlignCenter, QStringLiteral("LURO"));
        }, [glass] { return QString::number(glass); });
        top = plate;
        m_cardHeight = plate;
        m_tabBar = false;
    } else {
        q.content->setGeometry(rect());
        // Held between 150u and 290u, so the buttons and some text keep room in a low panel: at u
        // = 1 a height of 300 would give 108 and is raised to 150.
        const double C = std::clamp(0.36 * H, 150 * u, 290 * u);
        m_cardHeight = C;
        q.card->setGeometry(QRectF(0, 0, W, C).toAlignedRect());
        layoutCard(QRectF(0, 0, W, C));
        top = C;
    }
    double below = top;
    if (m_soundbar) {
        // The bar needs more than 60u below the card. If shown it takes 62 percent of the width,
        // centred, and pushes the info box down: at u = 1 a card of 180 and a bar of 20 end at 180
        // + 9 + 20 = 209, and the box starts at 219.
        const bool bar = H > top + 60 * u;
        m_soundbar->setVisible(bar);
        if (bar) {
            const double h = m_soundbar->sizeHint().height();
            m_soundbar->setGeometry(QRectF((W - 0.62 * W) / 2, top + 9 * u, 0.62 * W, h).toAlignedRect());
            below = top + 9 * u + h;
        }
    }
    // The panel paints the card's shadows only, under a title's card.
    const QRectF shadowed = item ? QRectF(0, 0, W, m_cardHeight) : QRectF();
    // Only a changed rectangle repaints the panel, so a switch of tabs leaves the shadows alone.
    if (shadowed != m_shadowed) {
        m_shadowed = shadowed;
        update();
    }
    if (item) {
        // Must be settled before layoutInfo(), which reads it directly and through shownTab(). A
        // single tab needs no bar, and a panel with 150u or less below the card gets none.
        m_tabBar = m_view.tabs.size() >= 2 && H > m_cardHeight + 150 * u;
        const QRectF info(0, below + 10 * u, W, std::max(0.0, H - below - 10 * u));
        q.info->setGeometry(info.toAlignedRect());
        layoutInfo(QRectF(QPointF(), info.size()));
    }
}

void CabinetHoloPanel::layoutCard(const QRectF &card)
{
    const double u = Ui::scale();
    Parts &q = *m_parts;
    const QRgb glass = m_glass, tint = m_tint;
    const QRectF inner = card.adjusted(13 * u, 13 * u, -13 * u, -13 * u);
    // The row above the buttons: the inner height minus an 8u gap and 38u of buttons. At u = 1 a
    // card of 180 has 154 inside and 108 for the row, which makes the 2:3 poster 72 wide.
    const double rowH = std::max(0.0, inner.height() - 8 * u - 38 * u);
    double textW = inner.width();
    q.posterBox = {};
    if (!m_view.poster.isEmpty()) {
        const double pw = rowH * 2 / 3;
        textW = std::max(0.0, inner.width() - 12 * u - pw);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        q.posterBox = QRectF(rtl ? inner.left() : inner.right() - pw, inner.top(), pw, rowH);
    }
    // The picture is passed by pointer, so a paint after loading finds it ready. The pointer holds
    // because Parts stays in one place for the panel's life.
    const CabinetPicture *poster = &q.poster;
    const QRectF posterBox = q.posterBox;
    q.card->setPaint([glass, tint, u, poster, posterBox](QPainter &p, const QRectF &box) {
        const QRectF frame = box.adjusted(0.7 * u, 0.7 * u, -0.7 * u, -0.7 * u);
        QLinearGradient fill(frame.topLeft(), frame.bottomRight());
        fill.setColorAt(0, holoColour(CabinetPanelRules::mix(0xF20A0D13, glass, 0.1)));
        fill.setColorAt(0.5, holoColour(0xF2070910));
        fill.setColorAt(1, holoColour(CabinetPanelRules::mix(0xF2070910, tint, 0.07)));
        p.setPen(QPen(holoColour(CabinetPanelRules::at(glass, 0.75)), 1.4 * u));
        p.setBrush(fill);
        p.drawRoundedRect(frame, 12 * u, 12 * u);
        if (posterBox.isEmpty())
            return;
        QPainterPath clip;
        clip.addRoundedRect(posterBox.adjusted(1, 1, -1, -1), 5 * u, 5 * u);
        p.save();
        p.setClipPath(clip);
        p.fillRect(posterBox, holoColour(0xFF10141B));
        poster->paintCover(p, posterBox);
        p.restore();
        p.setPen(QPen(holoColour(CabinetPanelRules::at(glass, 0.35)), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(posterBox.adjusted(0.5, 0.5, -0.5, -0.5), 6 * u, 6 * u);
    }, [glass, tint, poster, posterBox] {
        // Until the poster is in, every title's card is the same picture.
        return QStringLiteral("%1 %2 %3 %4").arg(glass).arg(tint).arg(poster->ready() ? poster->address() : QString()).arg(posterBox.width());
    });

    // The text column, scaled down as a whole when it is taller than its area.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF area(rtl ? inner.right() - textW : inner.left(), inner.top(), textW, rowH);
    q.text->setGeometry(area.toAlignedRect());
    const bool hasFacts = !m_view.facts.isEmpty() || (m_view.rating && *m_view.rating > 0);
    // Sets the fonts for factor k and returns the height of the whole column; with place it also
    // puts the parts in their positions. Since even a plain measurement changes the fonts, the
    // last call has to be the placing one with the chosen k.
    const auto measure = [&](double k, bool place) {
        q.band->setFont(cabinetFont(10 * k, 900, 2.2 * k, false));
        q.title->setFont(cabinetFont(25 * k, 900, 2.4 * k));
        q.tagline->setFont(cabinetFont(13.5 * k, 600));
        const double w = area.width();
        double y = 0;
        const double bandH = q.band->heightAt(w);
        const double titleH = q.title->heightAt(w);
        const double tagH = m_view.tagline.isEmpty() ? 0 : q.tagline->heightAt(w);
        // The facts row wraps its items onto runs.
        struct Chip
        {
            QString text;
            bool star;
            QSizeF size;
        };
        QList<Chip> chips;
        const QFont starFont = cabinetFont(12.5 * k, 900), chipFont = cabinetFont(11 * k, 800);
        if (m_view.rating && *m_view.rating > 0) {
            const QString s = CabinetPanelRules::star(*m_view.rating);
            chips << Chip{s, true, QSizeF(QFontMetricsF(starFont).horizontalAdvance(s) + 1, QFontMetricsF(starFont).height())};
        }
        for (const QString &fact : m_view.facts)
            chips << Chip{fact, false,
                          QSizeF(QFontMetricsF(chipFont).horizontalAdvance(fact) + 12 * u * k, QFontMetricsF(chipFont).height() + 3 * u * k)};
        QList<QList<int>> runs;
        double x = 0;
        for (int i = 0; i < chips.size(); ++i) {
            // An item that would pass the width starts a new run, unless nothing stands in the
            // current one yet, so an overlong item gets a run of its own. With a width of 100, a
            // gap of 6 and items of 50, 40 and 30, the second ends at 96 and the third moves down.
            if (runs.isEmpty() || (x > 0 && x + chips[i].size.width() > w)) {
                runs << QList<int>();
                x = 0;
            }
            runs.last() << i;
            x += chips[i].size.width() + 6 * u * k;
        }
        double factsH = 0;
        QList<double> runH;
        for (const QList<int> &run : runs) {
            double h = 0;
            for (int i : run)
                h = std::max(h, chips[i].size.height());
            runH << h;
            factsH += h;
        }
        if (runs.size() > 1)
            factsH += (runs.size() - 1) * 4 * u * k;
        const double total = bandH + 4 * u * k + titleH + (tagH > 0 ? 4 * u * k + tagH : 0) + (hasFacts ? 7 * u * k + factsH : 0);
        if (!place)
            return total;
        y = std::max(0.0, (area.height() - total) / 2);
        q.band->setGeometry(QRectF(0, y, w, bandH).toAlignedRect());
        y += bandH + 4 * u * k;
        q.title->setGeometry(QRectF(0, y, w, titleH).toAlignedRect());
        y += titleH;
        q.tagline->setVisible(tagH > 0);
        if (tagH > 0) {
            y += 4 * u * k;
            q.tagline->setGeometry(QRectF(0, y, w, tagH).toAlignedRect());
            y += tagH;
        }
        q.facts->setVisible(hasFacts);
        if (hasFacts) {
            y += 7 * u * k;
            q.facts->setGeometry(QRectF(0, y, w, factsH + 1).toAlignedRect());
            q.facts->setPaint([chips, runs, runH, starFont, chipFont, u, k, rtl](QPainter &p, const QRectF &box) {
                double ry = 0;
                for (int r = 0; r < runs.size(); ++r) {
                    double rx = 0;
                    for (int i : runs[r]) {
                        const Chip &c = chips[i];
                        // Runs are measured from the leading edge; right to left, the first item
                        // ends at the right edge.
                        const double cx = rtl ? box.width() - rx - c.size.width() : rx;
                        const QRectF cell(cx, ry + (runH[r] - c.size.height()) / 2, c.size.width(), c.size.height());
                        if (c.star) {
                            p.setFont(starFont);
                            p.setPen(holoColour(0xFFFFD166));
                            p.drawText(cell, Qt::AlignCenter, c.text);
                        } else {
                            p.setPen(QPen(holoColour(0x4DFFFFFF), 1));
                            p.setBrush(Qt::NoBrush);
                            p.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 4 * u * k, 4 * u * k);
                            p.setFont(chipFont);
                            p.setPen(holoColour(0xFFB4BBC8));
                            p.drawText(cell, Qt::AlignCenter, c.text);
                        }
                        rx += c.size.width() + 6 * u * k;
                    }
                    ry += runH[r] + 4 * u * k;
                }
            }, [chips, k] {
                QString key = QString::number(k);
                for (const Chip &c : chips)
                    key += u'|' + c.text;
                return key;
            });
        }
        return total;
    };
    double k = 1;
    // Smaller text can wrap differently, so one division is not exact and the result is measured
    // again, up to four times. An area of 100 and a column of 125 give 0.8; if that still measures
    // 104, k goes to about 0.77. Half a pixel over is accepted, and one step shrinks to no less
    // than a fifth.
    for (int i = 0; i < 4; ++i) {
        const double h = measure(k, false);
        if (h <= area.height() + 0.5 || h <= 0)
            break;
        k *= std::max(0.2, area.height() / h);
    }
    m_textScale = k;
    measure(k, true);

    // The actions row: Play, Trailer when a key exists, My List.
    const QRectF row(inner.left(), inner.bottom() - 38 * u, inner.width(), 38 * u);
    q.actions->setGeometry(row.toAlignedRect());
    const bool wide = row.width() >= 290 * u;
    m_wide = wide;
    GlassButton *play = q.buttons[0], *trail = q.buttons[1], *list = q.buttons[2];
    // The looks come first, because naturalWidth() depends on the label and on compactness;
    // Trailer shows its label only in a row of at least 290u.
    play->setLook(QStringLiteral("play_arrow"), Luro::tr(QStringLiteral("Play")), false);
    trail->setLook(QStringLiteral("smart_display"), Luro::tr(QStringLiteral("Trailer")), !wide);
    const bool hasTrailer = m_view.trailerKey.has_value();
    trail->setVisible(hasTrailer);
    double rest = row.width() - list->naturalWidth() - 7 * u;
    if (hasTrailer)
        rest -= trail->naturalWidth() + 7 * u;
    // Play takes its natural width but no more than the rest. The lower bound is itself held to
    // the rest, as std::clamp must not get a lower bound above the upper one: with 30 left at u =
    // 1, both are 30.
    const double playW = std::clamp(play->naturalWidth(), std::min(38 * u, std::max(0.0, rest)), std::max(0.0, rest));
    double x = 0;
    // x runs from the leading edge in either direction: right to left, a button 38 wide at x = 0
    // in a row of 300 lands at 262.
    const auto put = [&](QWidget *b, double w) {
        const double left = rtl ? row.width() - x - w : x;
        b->setGeometry(QRectF(left, 0, w, 38 * u).toAlignedRect());
        x += w + 7 * u;
    };
    put(play, playW);
    if (hasTrailer)
        put(trail, trail->naturalWidth());
    put(list, list->naturalWidth());
}

void CabinetHoloPanel::layoutInfo(const QRectF &info)
{
    const double u = Ui::scale();
    const double s = Ui::textScale();
    Parts &q = *m_parts;
    const QRgb glass = m_glass;
    q.info->setPaint([glass, u](QPainter &p, const QRectF &box) {
        const QRectF frame = box.adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
        fill.setColorAt(0, holoColour(0xD90B0E14));
        fill.setColorAt(1, holoColour(0xB3080A0F));
        p.setPen(QPen(holoColour(CabinetPanelRules::at(glass, 0.22)), 1));
        p.setBrush(fill);
        p.drawRoundedRect(frame, 10 * u, 10 * u);
    }, [glass] { return QString::number(glass); });
    double top = 0;
    q.tabBar->setVisible(m_tabBar);
    if (m_tabBar) {
        const double h = 5 * u + HoloTab::height() + 1;
        q.tabBar->setGeometry(QRectF(0, 0, info.width(), h).toAlignedRect());
        q.tabBar->setPaint([glass](QPainter &p, const QRectF &box) {
            p.fillRect(QRectF(box.left(), box.bottom() - 1, box.width(), 1), holoColour(CabinetPanelRules::at(glass, 0.2)));
        }, [glass] { return QString::number(glass); });
        // The tabs share the width inside 6u at each end: 312 at u = 1 gives three tabs 100 each.
        const double each = (info.width() - 12 * u) / m_view.tabs.size();
        for (int i = 0; i < 3; ++i)
            q.tabs[i]->setVisible(m_view.tabs.contains(i));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int n = 0; n < m_view.tabs.size(); ++n) {
            // n is the position, tab the fixed number: with tabs {0, 2} Trailer stands second but
            // keeps button and node 2.
            const int tab = m_view.tabs[n];
            const double left = rtl ? info.width() - 6 * u - (n + 1) * each : 6 * u + n * each;
            q.tabs[tab]->setGeometry(QRectF(left, 5 * u, each, HoloTab::height()).toAlignedRect());
            q.tabs[tab]->setSelected(tab == shownTab());
            m_tabNodes[tab].attach(q.tabs[tab]);
        }
        top = h;
    }
    const QRectF area(14 * u, top + 10 * u, std::max(0.0, info.width() - 28 * u), std::max(0.0, info.height() - top - 20 * u));
    const int shown = shownTab();
    q.details->setVisible(shown == 0);
    q.cast->setVisible(shown == 1);
    q.trailer->setVisible(shown == 2);
    const double W = area.width(), H = area.height();
    if (shown == 0) {
        q.details->setGeometry(area.toAlignedRect());
        // One portrait per 66u of width, from 3 to 6, each given its share less 22u, held between
        // 46u and 70u. At u = 1 a width of 372 gives 5 portraits of 372 / 5 - 22 = 52.4. L is the
        // room for the name and grows with a large text scale.
        const int N = std::clamp(int(std::floor(W / (66 * u))), 3, 6);
        const double D = std::clamp(W / N - 22 * u, 46 * u, 70 * u);
        const double L = 26 * u * std::max(1.0, 0.92 * s);
        // The extras come in as the height allows. With u and s at 1 and D at 52.4, the cast needs
        // more than 152.4 and takes B = 110.4; the director then needs more than 260.4 and the
        // still more than 410.4.
        const bool showCast = !m_view.cast.isEmpty() && H > 74 * u * s + L + D;
        const double B = showCast ? 32 * u * s + L + D : 0;
        const bool showStill = m_view.backdrop.has_value() && H > 300 * u * s + B;
        const bool showDirector = !q.director->text().isEmpty() && H > 150 * u * s + B;
        // Lines of 14u text at 1.4 line height in what the other parts leave, 45 percent of it if
        // the still is shown, and at least 2. With the numbers above, a height of 300 shows the
        // director and leaves 300 - 110.4 - 30 = 159.6, which is 8 lines of 19.6.
        const int limit = std::max(2, int(std::floor((H - B - (showDirector ? 30 * u * s : 0)) * (showStill ? 0.45 : 1) / (14 * u * 1.4 * s))));
        const bool empty = m_view.overview.isEmpty();
        q.overview->setText(empty ? Luro::tr(QStringLiteral("No write-up for this one yet.")) : m_view.overview);
        q.overview->setColour(empty ? 0xFFB4BBC8 : 0xFFF2F4F7);
        q.overview->setMaxLines(limit);
        // What has to stay free under the overview; the minimum below then cuts the overview
        // rather than letting it push the director and the cast out of the area.
        const double tail = (showDirector ? 8 * u + q.director->heightAt(W) : 0) + (showCast ? 12 * u + B - 32 * u * s + 20 * u : 0);
        const double overviewH = std::min(q.overview->heightAt(W), std::max(0.0, H - tail - (showStill ? 12 * u : 0)));
        double y = 0;
        q.overview->setGeometry(QRectF(0, y, W, overviewH).toAlignedRect());
        y += overviewH;
        q.director->setVisible(showDirector);
        if (showDirector) {
            y += 8 * u;
            const double h = q.director->heightAt(W);
            q.director->setGeometry(QRectF(0, y, W, h).toAlignedRect());
            y += h;
        }
        q.castHeading->setVisible(showCast);
        q.faces->setVisible(showCast);
        // The faces depend on width and accent, so each layout of this tab replaces them. The old
        // ones go at once, also when no cast is shown, otherwise new ones would pile up on them.
        qDeleteAll(q.faces->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        if (showCast) {
            y += 12 * u;
            const double hh = q.castHeading->heightAt(W);
            q.castHeading->setGeometry(QRectF(0, y, W, hh).toAlignedRect());
            y += hh + 8 * u;
            q.faces->setGeometry(QRectF(0, y, W, L + D).toAlignedRect());
            const int count = int(std::min<qsizetype>(N, m_view.cast.size()));
            const double each = W / count;
            for (int i = 0; i < count; ++i) {
                auto *face = new HoloFace(m_view.cast[i], m_glass, D, q.faces);
                face->setGeometry(QRectF(i * each, 0, each, L + D).toAlignedRect());
                // A child added to a parent already on screen stays hidden until it is shown.
                face->show();
            }
            y += L + D;
        }
        q.still->setVisible(showStill);
        if (showStill) {
            y += 12 * u;
            const QRectF still = holoFit(QRectF(0, y, W, std::max(0.0, H - y)), 16.0 / 9, false);
            q.still->setGeometry(still.toAlignedRect());
            // ready() is part of the key below, so a paint after the picture's arrival replaces
            // the empty painting.
            const CabinetPicture *picture = &q.stillPicture;
            q.still->setPaint([picture, glass, u](QPainter &p, const QRectF &box) {
                QPainterPath clip;
                clip.addRoundedRect(box, 8 * u, 8 * u);
                p.save();
                p.setClipPath(clip);
                p.fillRect(box, holoColour(0xFF0B0C10));
                picture->paintCover(p, box);
                p.restore();
                p.setPen(QPen(holoColour(CabinetPanelRules::at(glass, 0.3)), 1));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8 * u, 8 * u);
            }, [picture, glass] { return QStringLiteral("%1 %2 %3").arg(glass).arg(picture->address()).arg(picture->ready()); });
        }
    } else if (shown == 1) {
        q.cast->setGeometry(area.toAlignedRect());
        // Only the persons are removed, by name, as the director line is a child of the same
        // widget and stays.
        qDeleteAll(q.cast->findChildren<QWidget *>(QStringLiteral("cabinet-holo-person"), Qt::FindDirectChildrenOnly));
        const double R = 48 * u * std::max(1.0, 0.92 * s);
        const double T = q.castDirector->text().isEmpty() ? 0 : 24 * u * s;
        // At u and s of 1 a height of 300 with a director line gives (300 - 24) / 48, so 5 rows;
        // wider than 330 there are two columns and up to 10 people. One row is kept even in a box
        // too low for it.
        const int rows = std::max(1, int(std::floor((H - T) / R)));
        const int columns = W > 330 * u ? 2 : 1;
        q.castDirector->setVisible(T > 0);
        if (T > 0)
            q.castDirector->setGeometry(QRectF(0, 0, W, T).toAlignedRect());
        const int count = int(std::min<qsizetype>(qsizetype(rows) * columns, m_view.cast.size()));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < count; ++i) {
            const int r = i / columns, c = i % columns;
            const double cw = W / columns;
            auto *person = new HoloPerson(m_view.cast[i], m_glass, q.cast);
            const double left = rtl ? W - (c + 1) * cw : c * cw;
            person->setGeometry(QRectF(left, T + r * R, cw, R).toAlignedRect());
            person->show();
        }
    } else {
        q.trailer->setGeometry(holoFit(area, 16.0 / 9, true).toAlignedRect());
    }
}

void CabinetHoloPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void CabinetHoloPanel::paintEvent(QPaintEvent *)
{
    if (!m_item)
        return;
    const double u = Ui::scale();
    QPainter p(this);
    const QRectF card(0, 0, width(), m_cardHeight);
    BoxShadowSpec a;
    a.color = holoColour(CabinetPanelRules::at(m_glass, 0.26));
    a.blur = 22 * u;
    a.spread = 1 * u;
    BoxShadowSpec b;
    b.color = holoColour(CabinetPanelRules::at(m_tint, 0.14));
    b.offset = QPointF(0, 8 * u);
    b.blur = 34 * u;
    // Kept as a picture: a new title's card repaints over the part under it.
    const int reach = std::max(Shadow::reachOf(a.blur) + int(std::ceil(a.spread)), Shadow::reachOf(b.blur) + int(std::ceil(b.offset.y()))) + 1;
    // The picture is larger than the card by the reach of the wider shadow on each side, which is
    // why the card is placed at (reach, reach) inside it.
    const QRectF around = card.adjusted(-reach, -reach, reach, reach);
    const QString key = QStringLiteral("%1 %2 %3").arg(m_glass).arg(m_tint).arg(u);
    p.drawPixmap(around.topLeft(), m_shadows.get(key, around.size(), devicePixelRatioF(), [&](QPainter &g, QSizeF) {
        const QRectF at(QPointF(reach, reach), card.size());
        Shadow::paint(g, at, 12 * u, a);
        Shadow::paint(g, at, 12 * u, b);
    }));
}
