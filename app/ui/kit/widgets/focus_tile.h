#pragma once

#include "ui/kit/theme/n3.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class KitDelay;
class QVariantAnimation;
class TileSkin;

// The ring and glow of a focus tile around its content: plain painter, testable into a QImage.
struct TileDecorationPainter
{
    QRectF content;            // the content's box (ring and glow are drawn around it)
    qreal radius = 0;
    QColor ring = Qt::transparent;
    qreal ringWidth = 0;
    std::vector<BoxShadowSpec> glow;
    // The part of the content that covers every pixel with opaque paint: the glow is not drawn
    // under it (empty: drawn everywhere).
    QRect hidden;

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const TileDecorationPainter &old) const;
};

// One diagonal light band across the content; t runs 0..1 (already eased).
struct SheenPainter
{
    qreal t = 0;
    qreal radius = 0;

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const SheenPainter &old) const { return old.t != t || old.radius != radius; }
};

// The one focusable target of the screens: cards, rows, buttons, channels, guide cells. It owns
// focus, keys and pointer input and its visible reaction (scale, ring, glow, glass sheen, press
// flash); the screen supplies the content, the action and optionally a menu action.
//
// The tile itself takes the layout slot and all input. Its content, ring and glow live on a skin
// kept above it in the nearest host (a scroll area's viewport, a widget marked with markHost, or
// the window), so a grown, ringed tile is neither clipped by its parent nor covered by its
// neighbours; the focused tile's skin is raised above the others. Content is passive (it never
// takes focus or pointer input); it follows litChanged and pressedOf. UI thread only.
class FocusTile : public QWidget
{
    Q_OBJECT
public:
    explicit FocusTile(QWidget *parent = nullptr);
    ~FocusTile() override;

    // Takes ownership of the content.
    void setContent(QWidget *content);
    QWidget *content() const;

    void setOnTap(std::function<void()> action) { m_onTap = std::move(action); }
    void setOnMenu(std::function<void()> action) { m_onMenu = std::move(action); }
    void setOnFocus(std::function<void(bool)> callback) { m_onFocus = std::move(callback); }
    void setAutofocus(bool on) { m_autofocus = on; }
    void setFocusedScale(qreal scale) { m_focusedScale = scale; refresh(); }
    void setRadius(std::optional<qreal> radius) { m_radius = radius; refresh(); }
    void setRing(bool on) { m_ring = on; refresh(); }
    void setRingColor(std::optional<QColor> color) { m_ringColor = color; refresh(); }
    void setRingWidth(std::optional<qreal> width) { m_ringWidth = width; refresh(); }
    void setQuickFlash(bool on) { m_quickFlash = on; }
    // A shadow under the content whatever the focus, drawn with the ring and glow.
    void setRestingShadow(std::optional<BoxShadowSpec> shadow) { m_restingShadow = shadow; refresh(); }
    // The content paints its whole rounded box (the tile's radius) opaque: the shadow and glow
    // under it are left undrawn, as nothing of them would show.
    void setOpaqueContent(bool on) { m_opaqueContent = on; refresh(); }
    // 650 ms (times Ui::timeScale) unless given.
    void setHoldDuration(std::optional<std::chrono::milliseconds> d) { m_holdDuration = d; }

    bool isFocusedTile() const { return m_focused; }
    bool isHovered() const { return m_hovered; }
    bool isLit() const { return m_focused || m_hovered; }
    bool isPressed() const { return m_pressed; }
    bool isHolding() const { return m_holding; }
    qreal currentScale() const { return m_scale; }
    // The content's box in the skin host's coordinates, and the skin itself (tests).
    QRect contentRectInHost() const;
    QWidget *skin() const;

    // The activation: what OK, Enter, Space and a click do.
    void activate();

    // The pressed flag of the nearest tile around the widget; false outside any tile.
    static bool pressedOf(const QWidget *widget);
    static FocusTile *tileOf(const QWidget *widget);
    // How far the focused look of a ringed tile reaches beyond its slot, across a side of that
    // extent: half its growth at that scale, and its ring or glow (the theme's ring width). A
    // list keeps that much room at its ends.
    static int focusedOverhang(qreal focusedScale, qreal extent);
    // Marks a widget as the host of the skins of the tiles inside it (pages, dialog overlays).
    static void markHost(QWidget *widget);
    // How far the skin of a ringed tile without a resting shadow, of that size and focused
    // scale, reaches beyond its box at the most (grown, lit and pressed), in the theme as it is.
    static int skinReach(qreal focusedScale, QSizeF size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void litChanged(bool lit);
    void pressedChanged(bool pressed);
    void focusChanged(bool focused);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class TileSkin;

    void beginHold();
    void endHold();
    void cancelHold();
    void runMenu();
    void setPressed(bool on);
    void setHovered(bool on);
    void startFlash(std::chrono::milliseconds d);
    // Re-reads the theme and the state, then animates towards the new look.
    void refresh();
    void rehost();
    void syncSkin();
    // Whether the tile shows whenever its host does: neither it nor a parent below the host is
    // hidden on purpose.
    bool shownInHost() const;
    qreal targetScale() const;
    qreal ringWidth() const;
    qreal radius() const;
    QColor ringColour() const;
    TileDecorationPainter decoration() const;
    int reach() const;

    QPointer<TileSkin> m_skin;
    QPointer<QWidget> m_host;
    std::vector<QPointer<QWidget>> m_watched;

    std::function<void()> m_onTap;
    std::function<void()> m_onMenu;
    std::function<void(bool)> m_onFocus;
    bool m_autofocus = false;
    bool m_autofocusDone = false;
    qreal m_focusedScale = 1.0;
    std::optional<qreal> m_radius;
    bool m_ring = true;
    std::optional<QColor> m_ringColor;
    std::optional<qreal> m_ringWidth;
    bool m_quickFlash = false;
    std::optional<BoxShadowSpec> m_restingShadow;
    bool m_opaqueContent = false;
    std::optional<std::chrono::milliseconds> m_holdDuration;

    bool m_focused = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_holding = false;
    bool m_holdFired = false;
    bool m_mouseDown = false;
    bool m_longPressFired = false;

    KitDelay *m_holdTimer;
    KitDelay *m_flashTimer;
    KitDelay *m_longPressTimer;
    QVariantAnimation *m_scaleAnim;
    QVariantAnimation *m_litAnim;
    QVariantAnimation *m_pressAnim;
    QVariantAnimation *m_sheen = nullptr;
    qreal m_scale = 1.0;
    qreal m_litT = 0;   // ring and glow, 0..1
    qreal m_pressT = 0; // pressed glow, 0..1
};

// An opaque ground in the page colour that hosts the skins of the tiles inside it, so whatever
// moves it (a scroll) moves their drawn pixels with it. UI thread only.
class TileGround final : public QWidget
{
public:
    explicit TileGround(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A lighter companion for rows with focus handling of their own: a ring and a faint fill while
// anything inside has focus. UI thread only.
class RingWhenFocused : public QWidget
{
    Q_OBJECT
public:
    explicit RingWhenFocused(QWidget *child, QWidget *parent = nullptr);
    ~RingWhenFocused() override;
    bool isRingShown() const { return m_focused; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onFocusChanged();
    void applyMargins();

    QWidget *m_child;
    bool m_focused = false;
    QVariantAnimation *m_anim;
    qreal m_t = 0;
    QMetaObject::Connection m_focusWatch;
};
