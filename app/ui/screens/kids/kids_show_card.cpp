#include "ui/screens/kids/kids_show_card.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/asset_picture.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/screens/kids/kids_plate_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
#include <utility>

namespace {

constexpr QRgb kIconColour = 0xFFFFDA59;
constexpr QRgb kCarryOn = 0xFFFFCC4D;
// Shared by the tile's radius and the painted frame, so that both have the same corners.
constexpr qreal kCardRadius = 20;

QColor cardArgb(QRgb v)
{
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would replace with
    // full opacity.
    return QColor::fromRgba(v);
}

// Draws the picture whole inside the box, centred.
void drawCardContained(QPainter &p, const QImage &picture, const QRectF &box)
{
    if (picture.isNull() || box.isEmpty())
        return;
    // A 400x300 picture in a 200x200 box becomes 200x150, and the centring below leaves 25 free
    // above and under it.
    const QSizeF fitted = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture);
}

// The icon centred in the picture area, or the buddy picture fitted whole: what a card shows
// where it has no loaded picture.
class CardStandIn final : public QWidget
{
public:
    // What the drawing depends on besides the widget's size and pixel ratio. The defaulted
    // comparison covers each field, so a field added here also takes part in the early return of
    // setLook().
    struct Look
    {
        // Without a value the buddy is drawn instead.
        std::optional<Glyph> icon;
        QColor iconColour;
        QString buddy;
        qreal margin = 0;
        bool operator==(const Look &) const = default;
    };

    explicit CardStandIn(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    const Look &look() const { return m_look; }
    void setLook(Look look)
    {
        if (look == m_look)
            return;
        m_look = std::move(look);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_look.icon) {
            const QRectF area(rect());
            // 86% of the shorter side, but at most Ui::u(72). If that cap comes to 72, a 100x60
            // area gives an icon of 51.6 and a 200x120 area one of 72 instead of 103.2.
            const qreal side = std::min(std::min(area.width(), area.height()) * 0.86, Ui::u(72));
            const QRectF box(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            IconGlyphs::paint(p, box, *m_look.icon, m_look.iconColour);
            return;
        }
        p.drawPixmap(0, 0, buddyDrawing());
    }

private:
    // The buddy scaled smoothly into the area once for every card of the same look and size, kept
    // in the pixmap cache: a row's cards all show it.
    QPixmap buddyDrawing() const
    {
        const qreal dpr = devicePixelRatioF();
        // The key names everything that changes the pixels: picture path, logical size, pixel
        // ratio and margin. Leaving one out would let a card pick up a drawing made for another
        // size or screen.
        const QString key = QStringLiteral("luro-kids-buddy:%1:%2x%3:%4:%5")
                                .arg(m_look.buddy)
                                .arg(width())
                                .arg(height())
                                .arg(dpr, 0, 'f', 2)
                                .arg(m_look.margin, 0, 'f', 2);
        QPixmap drawn;
        if (QPixmapCache::find(key, &drawn))
            return drawn;
        // The pixmap is allocated in device pixels and then told its ratio, so the painter below
        // still works in widget coordinates: a 100x60 widget at ratio 2 gets 200x120 pixels.
        drawn = QPixmap(size() * dpr);
        drawn.setDevicePixelRatio(dpr);
        // A new pixmap starts with undefined content, and the picture need not cover it.
        drawn.fill(Qt::transparent);
        {
            // This painter lives in a block of its own so that it has finished before the pixmap
            // is put into the cache and returned.
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal m = m_look.margin;
            // An area narrower or lower than twice the margin makes an empty box here, and then
            // nothing is drawn.
            drawCardContained(p, AssetPicture::of(m_look.buddy), QRectF(rect()).adjusted(m, m, -m, -m));
        }
        QPixmapCache::insert(key, drawn);
        return drawn;
    }

    Look m_look;
};

} // namespace

namespace {

// Badges and the bar sit above the picture and its stand-in.
class CardOverlay final : public QWidget
{
public:
    explicit CardOverlay(std::function<void(QPainter &)> paint, QWidget *parent) : QWidget(parent), m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Called without a test, so the constructor must be given a callable: an empty
        // std::function would throw here.
        m_paint(p);
    }

private:
    std::function<void(QPainter &)> m_paint;
};

} // namespace

// The card's whole look: frame, picture, badges, bar, title plate and subtitle. The frame and
// the plate are drawn once and kept while the card only moves (a row scrolls a card per key).
class KidsShowCard::Face final : public BackdropLayer
{
public:
    explicit Face(KidsShowCard *card) : BackdropLayer(card), m_card(card), m_image(new NetImage(this)), m_standIn(new CardStandIn(this)),
          m_over(new CardOverlay([this](QPainter &p) { paintOver(p); }, this))
    {
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_standIn->hide();
        // The stand-in covers the area while the picture loads or when it fails.
        auto *clear = new QWidget;
        clear->setAttribute(Qt::WA_NoSystemBackground);
        m_image->setPlaceholder(clear);
        // The slot takes no result from the signal; syncPicture() asks the image itself what it
        // holds.
        connect(m_image, &NetImage::finished, this, [this] { syncPicture(); });
        // Focus changes the glow and the border, and both are part of the kept backdrop.
        connect(card, &FocusTile::focusChanged, this, [this] { invalidate(); });
        // tint() can come from the button set in force, so the frame can change with the theme
        // while the fields stay the same.
        if (ThemeState *theme = ThemeState::current())
            connect(theme, &ThemeState::changed, this, [this] { invalidate(); });
    }

    NetImage *image() const { return m_image; }
    // isHidden() reports the widget's own state, so the answer also holds while the card's window
    // is not shown, when isVisible() would be false.
    bool standInShown() const { return !m_standIn->isHidden(); }
    bool imageShown() const { return !m_image->isHidden(); }

    // Shows the card's fields; what is drawn is drawn again only where it changed, so a pooled
    // card bound again to the same title keeps its drawing.
    void apply(const KidsCardFields &before)
    {
        // These are already the new fields, because setFields() swaps them in before it calls
        // apply().
        const KidsCardFields &f = m_card->m_fields;
        const KidsPictureCase which = m_card->pictureCase();
        // The icon is passed on only where pictureCase() counts it, so a null glyph leaves the
        // buddy in place. With an image and no icon the buddy merely bridges the loading and gets
        // no margin; with neither it is the card's lasting content and keeps Ui::u(10) free around
        // it.
        m_standIn->setLook({.icon = which == KidsPictureCase::iconAndImage || which == KidsPictureCase::iconOnly ? f.icon : std::nullopt,
                            .iconColour = f.accent.value_or(cardArgb(kIconColour)),
                            .buddy = f.skin.buddy,
                            .margin = which == KidsPictureCase::neither ? Ui::u(10) : 0});
        // An empty address counts as no image, the same test as in pictureCase().
        if (f.image && !f.image->isEmpty()) {
            m_image->setFit(which == KidsPictureCase::iconAndImage ? NetImage::Fit::cover : NetImage::Fit::contain);
            m_image->setUrl(*f.image);
            m_image->show();
        } else {
            m_image->setUrl(QString());
            m_image->hide();
        }
        // Needed even at an unchanged size, since a subtitle that comes or goes changes textRoom()
        // and with it the picture's height.
        relayout();
        // This also updates the overlay, which is how a change of progress alone reaches the
        // screen.
        syncPicture();
        // Compares the fields that paintBackdrop() reads, so one newly painted there must be added
        // here or the card keeps its old drawing. Icon, image and progress belong to the other
        // layers and are left out.
        if (f.skin != before.skin || f.title != before.title || f.subtitle != before.subtitle || f.accent != before.accent)
            invalidate();
    }

    void syncPicture()
    {
        m_standIn->setVisible(!loaded());
        m_standIn->raise();
        m_over->raise();
        m_over->update();
    }

    bool loaded() const { return !m_image->isHidden() && m_image->hasPicture(); }

    // The frame inside the face, leaving room for the focus glow.
    QRectF frameRect() const
    {
        const qreal inset = 8;
        return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    }
    qreal titleSize() const { return 16; }
    qreal subtitleSize() const { return 13; }
    bool hasSubtitle() const
    {
        const auto &s = m_card->m_fields.subtitle;
        return s && !s->isEmpty();
    }
    // Room below the picture: the gap, two title lines on their plate, the subtitle line.
    qreal textRoom() const
    {
        // Two title lines are reserved even when the title needs one, so the title's length does
        // not change the picture's height. With a title line of 22 this gives 6 + 44 + 10 + 8 =
        // 68, and a subtitle line of 18 makes it 90.
        const QFontMetricsF title(Layout::textFont(titleSize(), 800));
        qreal room = 6 + 2 * title.lineSpacing() + 10;
        if (hasSubtitle())
            room += QFontMetricsF(Layout::textFont(subtitleSize(), 700)).lineSpacing() + 4;
        return room + 8;
    }
    QRectF pictureRect() const
    {
        const QRectF frame = frameRect();
        const qreal pad = 8;
        // For a 220x200 face the frame is 204x184 at (8, 8). With a text room of 68 the picture is
        // 188 wide and 184 - 16 - 68 + 8 = 108 high. The lower limit of 0 keeps a very low card
        // from getting a negative height.
        return QRectF(frame.left() + pad, frame.top() + pad, frame.width() - 2 * pad,
                      std::max<qreal>(0, frame.height() - 2 * pad - textRoom() + 8));
    }

    void relayout()
    {
        // Rounded outwards to whole pixels, then taken in by one on each side, so that the child
        // widgets do not cover the thin outline that paintBackdrop() draws around pictureRect().
        const QRect picture = pictureRect().toAlignedRect().adjusted(1, 1, -1, -1);
        m_image->setGeometry(picture);
        m_standIn->setGeometry(picture);
        // The overlay spans the whole face, so paintOver() can use the face's coordinates without
        // shifting them.
        m_over->setGeometry(rect());
    }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }

    void paintBackdrop(QPainter &p, QSizeF) const override
    {
        const KidsCardFields &f = m_card->m_fields;
        const QRectF frame = frameRect();
        const bool focused = m_card->isFocusedTile();
        const QColor tint = m_card->tint();
        // The glow is painted first so that the frame and its border lie over it.
        if (focused)
            Shadow::paint(p, frame, kCardRadius, BoxShadowSpec{N3::withOpacity(cardArgb(f.skin.focus), 0.45), QPointF(), 12, 0});
        p.setPen(Qt::NoPen);
        p.setBrush(N3::withOpacity(tint, f.accent ? 0.26 : 0.14));
        p.drawRoundedRect(frame, kCardRadius, kCardRadius);
        const BorderSide border = m_card->border();
        // A pen is centred on its path, so the path moves in by half the width to keep the border
        // inside the frame. When focused, width 5 gives an inset of 2.5 and a radius of 17.5, and
        // the outer edge still follows radius 20.
        const qreal h = border.width / 2;
        p.setPen(QPen(border.color, border.width));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(h, h, -h, -h), kCardRadius - h, kCardRadius - h);

        const QRectF picture = pictureRect();
        // The brush is still empty from the border above, so this draws an outline and no fill.
        p.setPen(QPen(f.skin.isAdventure() ? cardArgb(0xFFDDB775) : N3::withOpacity(Qt::white, 0.45), 1));
        p.drawRoundedRect(picture, 4, 4);
        drawTitle(p, frame, picture);
    }

    void paintOver(QPainter &p) const
    {
        const KidsCardFields &f = m_card->m_fields;
        const QRectF picture = pictureRect();
        if (loaded() && m_card->pictureCase() == KidsPictureCase::iconAndImage && f.icon) {
            const qreal s = Ui::u(22);
            const QRectF badge(picture.left() + 6, picture.top() + 6, s + 8, s + 8);
            p.setPen(Qt::NoPen);
            p.setBrush(N3::withOpacity(Qt::black, 0.6));
            p.drawRoundedRect(badge, 8, 8);
            IconGlyphs::paint(p, badge.adjusted(4, 4, -4, -4), *f.icon, f.accent.value_or(cardArgb(kIconColour)));
        }
        // A progress of 0 still shows the badge and an empty bar; a missing value shows neither.
        if (f.progress) {
            const QFont font = Layout::textFont(12, 800);
            const QString text = Luro::tr(QStringLiteral("Carry on"));
            const QFontMetricsF m(font);
            // Moves right to make room for the icon badge. If Ui::u(22) is 22, that badge spans 6
            // to 36 from the picture's left edge and this one starts at 42, a gap of 6.
            const qreal left = picture.left() + 6 + (showsBadge() ? Ui::u(22) + 14 : 0);
            const QRectF badge(left, picture.top() + 6, m.horizontalAdvance(text) + 16, m.height() + 6);
            p.setPen(Qt::NoPen);
            p.setBrush(cardArgb(kCarryOn));
            p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
            p.setFont(font);
            p.setPen(cardArgb(0xFF2A1A00));
            p.drawText(badge, Qt::AlignCenter, text);
            const QRectF bar(picture.left() + 10, picture.bottom() - 10 - 6, picture.width() - 20, 6);
            p.setBrush(N3::withOpacity(Qt::white, 0.3));
            p.drawRoundedRect(bar, 3, 3);
            // Values outside the range are pulled in so that the fill stays within the bar: on a
            // bar 200 wide, 0.25 fills 50 and 1.4 fills 200.
            const qreal fraction = std::clamp<qreal>(*f.progress, 0, 1);
            if (fraction > 0) {
                p.setBrush(cardArgb(kCarryOn));
                p.drawRoundedRect(QRectF(bar.topLeft(), QSizeF(bar.width() * fraction, bar.height())), 3, 3);
            }
        }
    }

    // Must stay the same condition as the one paintOver() draws the icon badge on, or the "Carry
    // on" badge would overlap it or leave a hole.
    bool showsBadge() const
    {
        return loaded() && m_card->pictureCase() == KidsPictureCase::iconAndImage && m_card->m_fields.icon;
    }

private:
    void drawTitle(QPainter &p, const QRectF &frame, const QRectF &picture) const
    {
        const KidsCardFields &f = m_card->m_fields;
        const QFont font = Layout::textFont(titleSize(), 800);
        const QFontMetricsF m(font);
        // Lines no wider than this give a plate of at most the frame's width less 12, because the
        // plate adds 16 around the widest line.
        const qreal width = frame.width() - 28;
        const QStringList lines = kidsPlateLines(f.title, font, width);
        const qreal plateHeight = lines.size() * m.lineSpacing() + 8;
        qreal widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, m.horizontalAdvance(line));
        // The plate hugs the widest line, and the subtitle hangs from its lower edge, so a
        // one-line title also pulls the subtitle up.
        const QRectF plate(frame.center().x() - widest / 2 - 8, picture.bottom() + 6, widest + 16, plateHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::withOpacity(Qt::black, 0.55));
        p.drawRoundedRect(plate, 10, 10);
        p.setFont(font);
        p.setPen(Qt::white);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(QRectF(frame.left(), plate.top() + 4 + i * m.lineSpacing(), frame.width(), m.lineSpacing()),
                       Qt::AlignHCenter | Qt::AlignVCenter, lines.at(i));
        // The white pen is carried over from the title. The text is cut to one line, as textRoom()
        // reserves no more for it.
        if (hasSubtitle()) {
            const QFont small = Layout::textFont(subtitleSize(), 700);
            const QFontMetricsF sm(small);
            p.setFont(small);
            p.drawText(QRectF(frame.left() + 10, plate.bottom() + 4, frame.width() - 20, sm.lineSpacing()), Qt::AlignCenter,
                       sm.elidedText(*f.subtitle, Qt::ElideRight, frame.width() - 20));
        }
    }

    KidsShowCard *m_card;
    NetImage *m_image;
    CardStandIn *m_standIn;
    CardOverlay *m_over;

    friend class KidsShowCard;
};


KidsShowCard::KidsShowCard(QWidget *parent) : FocusTile(parent), m_face(new Face(this))
{
    setObjectName(QStringLiteral("kids-show-card"));
    setFocusedScale(1.025);
    setRadius(kCardRadius);
    // The face paints its own border from border(), so the tile's ring is switched off.
    setRing(false);
    setContent(m_face);
}

KidsShowCard::KidsShowCard(KidsCardFields fields, QWidget *parent) : KidsShowCard(parent)
{
    setFields(std::move(fields));
}

void KidsShowCard::setFields(KidsCardFields fields)
{
    // The old fields are kept for the comparison in apply(). From here on the parameter is moved
    // from, so the lines below read m_fields.
    const KidsCardFields before = std::exchange(m_fields, std::move(fields));
    setOnTap(m_fields.onTap);
    setAutofocus(m_fields.autofocus);
    m_face->apply(before);
}

KidsPictureCase KidsShowCard::pictureCase() const
{
    // An empty address and a null glyph count as missing, so callers need not clear the optionals
    // themselves.
    const bool image = m_fields.image && !m_fields.image->isEmpty();
    const bool icon = m_fields.icon && !m_fields.icon->isNull();
    if (image)
        return icon ? KidsPictureCase::iconAndImage : KidsPictureCase::imageOnly;
    return icon ? KidsPictureCase::iconOnly : KidsPictureCase::neither;
}

QColor KidsShowCard::tint() const
{
    if (m_fields.accent)
        return *m_fields.accent;
    // The first button pair stands for the look: the storybook card is tinted 0xFFFD80B1, or
    // 0xFF0072B2 while the colour-safe set is in force.
    return cardArgb(m_fields.skin.buttonsInForce().front().fill);
}

BorderSide KidsShowCard::border() const
{
    const bool adventure = m_fields.skin.isAdventure();
    if (isFocusedTile())
        return BorderSide{adventure ? cardArgb(0xFFFFDA59) : cardArgb(m_fields.skin.focus), 5};
    // The width grows from 3 to 5 with focus, and since it is painted inwards nothing around it
    // has to move.
    return BorderSide{adventure ? cardArgb(0xFFB69050) : N3::withOpacity(Qt::white, 0.75), 3};
}

NetImage *KidsShowCard::image() const
{
    return m_face->image();
}

bool KidsShowCard::showsBigIcon() const
{
    return m_face->standInShown() && m_face->m_standIn->look().icon.has_value();
}

bool KidsShowCard::showsBuddy() const
{
    return m_face->standInShown() && !m_face->m_standIn->look().icon.has_value();
}

bool KidsShowCard::showsIconBadge() const
{
    return m_face->showsBadge();
}
