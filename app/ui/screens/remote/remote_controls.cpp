/*
 * Draws a remote control and reports its taps. RemoteControls builds a round pad with five buttons
 * and a grid of action tiles from one set of inputs, and its layout step sizes both to the widget,
 * in landscape or portrait. Each button is a FocusTile with a painted Face, held by a TactilePress
 * that sinks it while pressed. A tap ends in a callback of the inputs. New inputs rebuild all the
 * tiles, so tile pointers do not outlast a change. RemoteShortcuts is a separate row of two chips,
 * for adding content and for the easy layout.
 */
#include "ui/screens/remote/remote_controls.h"

#include "i18n.h"
#include "platform/motion_preference.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr QRgb kCyan = 0xFF48E9E4;
constexpr QRgb kButtonFill = 0xFF1C212B;
constexpr QRgb kKidsInkDark = 0xFF2B2032;

// Makes a stable object name from the untranslated label: "Play / pause" gives "remote-play-pause"
// and "Volume down" gives "remote-volume-down". The slash with its spaces must go before the
// single spaces, or the first would become "play-/-pause".
QString objectKey(const QString &label)
{
    QString key = label.toLower();
    key.replace(QStringLiteral(" / "), QStringLiteral("-")).replace(u' ', u'-');
    return QStringLiteral("remote-") + key;
}

} // namespace

// ---- Press feedback ----------------------------------------------------------------------------

TactilePress::TactilePress(QWidget *child, bool round, QWidget *parent)
    : QWidget(parent), m_child(child), m_round(round), m_anim(new QVariantAnimation(this))
{
    // The wrapper stays out of the focus chain; keyboard focus belongs to the tile inside.
    // Reparenting makes the wrapper own the child, so tiles can be created without a parent.
    setFocusPolicy(Qt::NoFocus);
    child->setParent(this);
    child->installEventFilter(this);
    m_anim->setDuration(110);
    // Every animation step moves the child and repaints the shadow, since both are computed from
    // m_progress (0 at rest, 1 fully pressed).
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        place();
        update();
    });
}

// Size hints pass through from the child, so the wrapper asks for no extra room for its shadow.
QSize TactilePress::sizeHint() const
{
    return m_child->sizeHint();
}

QSize TactilePress::minimumSizeHint() const
{
    return m_child->minimumSizeHint();
}

// Moves towards the pressed or resting look. Repeated calls with the same state return early, for
// example when a Hide follows a release.
void TactilePress::setPressed(bool on)
{
    if (on == m_pressed)
        return;
    m_pressed = on;
    m_anim->stop();
    const qreal target = on ? 1.0 : 0.0;
    // With reduced motion the end state is set at once. The animation was stopped above, so no
    // later step can overwrite it.
    if (MotionPreference::reduced()) {
        m_progress = target;
        place();
        update();
        return;
    }
    // Starting from the current progress keeps a quick tap smooth: a release at 0.4 runs from 0.4
    // back to 0 instead of jumping to 1 first.
    m_anim->setStartValue(m_progress);
    m_anim->setEndValue(target);
    m_anim->start();
}

// Watches the child's events without consuming them; the base class result lets them go on to the
// tile, which handles the tap itself.
bool TactilePress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_child) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            setPressed(true);
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        // A tile hidden while held down may get no release event, so hiding also ends the press;
        // otherwise it would come back still sunken.
        case QEvent::Hide:
            setPressed(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TactilePress::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Places the child inside the wrapper for the current progress: shrunk by up to 3%, centred, and
// pushed down by up to 3.5% of the height. A 100 by 100 wrapper at full press gives a 97 by 97
// child at (1.5, 5) before rounding.
void TactilePress::place()
{
    const QSizeF full = size();
    const qreal factor = 1.0 - 0.03 * m_progress;
    const QSizeF shown = full * factor;
    const QPointF at((full.width() - shown.width()) / 2, (full.height() - shown.height()) / 2 + 0.035 * full.height() * m_progress);
    m_child->setGeometry(QRectF(at, shown).toRect());
}

void TactilePress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressing brings the button closer to its surface: the shadow's offset falls from 4 to 1 and
    // its spread from 7 to 2. The child is painted over its parent, so just the part around its
    // edge shows.
    const qreal offset = 4 - 3 * m_progress;
    const qreal blur = 7 - 5 * m_progress;
    const QRectF box = QRectF(m_child->geometry()).translated(0, offset);
    // A soft shadow as a few widening rings of low opacity.
    for (int i = 3; i >= 1; --i) {
        // The widest ring comes first and the rings overlap, so the shade is darkest near the
        // button. At rest the rings grow by 7, 4.7 and 2.3 pixels in total, each with an alpha of
        // 25.
        const qreal grow = blur * i / 3.0;
        QColor shade(0, 0, 0, int(255 * 0.30 / 3));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        const QRectF ring = box.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2);
        if (m_round)
            p.drawEllipse(ring);
        else
            p.drawRoundedRect(ring, Ui::u(16), Ui::u(16));
    }
}

// ---- Faces -------------------------------------------------------------------------------------

// The painted face of one remote button: a filled shape with its border, an icon and (for the
// action buttons) the label under it.
class RemoteControls::Face final : public QWidget
{
public:
    // Sizes and widths are in pixels, already passed through Ui::u by the callers. The label is
    // the small caption at the bottom; text is a line in the icon's ink drawn between icon and
    // caption, used for "OK".
    Face(QString label, QString glyph, bool round, QColor fill, QColor border, qreal borderWidth, QColor ink,
         QColor labelInk, qreal iconSize, qreal labelSize, qreal radius, QString text = {})
        : m_label(std::move(label)), m_glyph(std::move(glyph)), m_round(round), m_fill(fill), m_border(border),
          m_borderWidth(borderWidth), m_ink(ink), m_labelInk(labelInk), m_icon(iconSize), m_labelSize(labelSize),
          m_radius(radius), m_text(std::move(text))
    {
        // The face covers its tile, so mouse events must pass through it to reach the tile's tap
        // handling and the press filter.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the shape is inset by half the border width to keep the
        // whole border inside the widget.
        const QRectF box = QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2);
        p.setPen(m_borderWidth > 0 ? QPen(m_border, m_borderWidth) : Qt::NoPen);
        p.setBrush(m_fill);
        if (m_round)
            p.drawEllipse(box);
        else
            p.drawRoundedRect(box, m_radius, m_radius);
        const bool showLabel = !m_label.isEmpty();
        QFont font = p.font();
        font.setBold(true);
        // QFont accepts only pixel sizes above zero, hence the lower bound of 1.
        font.setPixelSize(std::max(1, qRound(m_labelSize)));
        const qreal labelHeight = showLabel ? m_labelSize * 1.3 : 0;
        const qreal gap = showLabel ? Ui::u(4) : 0;
        const qreal iconSide = m_glyph.isEmpty() ? 0 : m_icon;
        // Icon, text and caption are stacked and centred as one block; empty parts take no height.
        // A 24 pixel icon with a gap of 4 and a 13 pixel caption makes 24 + 4 + 16.9 = 44.9, so
        // drawing starts 22.45 above the centre.
        const qreal block = iconSide + gap + labelHeight + (m_text.isEmpty() ? 0 : m_labelSize * 1.3);
        qreal y = box.center().y() - block / 2;
        if (!m_glyph.isEmpty()) {
            IconGlyphs::paint(p, QRectF(box.center().x() - iconSide / 2, y, iconSide, iconSide), Glyph{m_glyph}, m_ink);
            y += iconSide + gap;
        }
        if (!m_text.isEmpty()) {
            p.setFont(font);
            p.setPen(m_ink);
            p.drawText(QRectF(box.left(), y, box.width(), m_labelSize * 1.3), Qt::AlignCenter, m_text);
            y += m_labelSize * 1.3;
        }
        if (showLabel) {
            p.setFont(font);
            p.setPen(m_labelInk);
            // A long translation is cut with an ellipsis instead of running over the border; the 4
            // pixels leave a little air at the sides.
            const QString shown = QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, box.width() - 4);
            p.drawText(QRectF(box.left(), y, box.width(), labelHeight), Qt::AlignCenter, shown);
        }
    }

private:
    QString m_label;
    QString m_glyph;
    bool m_round;
    QColor m_fill;
    QColor m_border;
    qreal m_borderWidth;
    QColor m_ink;
    QColor m_labelInk;
    qreal m_icon;
    qreal m_labelSize;
    qreal m_radius;
    QString m_text;
};

// The disc behind the pad's five buttons.
class RemoteControls::Pad final : public QWidget
{
public:
    Pad(std::optional<KidsSkin> skin, QWidget *parent) : QWidget(parent), m_skin(std::move(skin)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The shorter side sets the diameter, so the disc stays round and centred if the widget is
        // not square.
        const qreal d = std::min(width(), height());
        const QPointF c(width() / 2.0, height() / 2.0);
        if (m_skin) {
            const RemoteKidsColours &k = RemoteControls::kidsColours(m_skin->id);
            p.setPen(QPen(QColor::fromRgba(k.glow), Ui::u(4)));
            p.setBrush(QColor::fromRgba(k.pad));
            // The radius is reduced by half the pen width, so the ring's outer edge just reaches
            // the widget's edge.
            p.drawEllipse(c, d / 2 - Ui::u(2), d / 2 - Ui::u(2));
            return;
        }
        QRadialGradient metal(c - QPointF(d * 0.15, d * 0.2), d * 0.7);
        metal.setColorAt(0, QColor(0xFF5A6270));
        metal.setColorAt(0.6, QColor(0xFF2C323C));
        metal.setColorAt(1, QColor(0xFF1A1E25));
        p.setPen(QPen(QColor::fromRgba(kCyan), Ui::u(3)));
        p.setBrush(metal);
        p.drawEllipse(c, d / 2 - Ui::u(1.5), d / 2 - Ui::u(1.5));
        p.setPen(Qt::NoPen);
        // A darker inner disc, 59% of the diameter, lies over the metal gradient behind the OK
        // button.
        p.setBrush(QColor(0xFF161A20));
        p.drawEllipse(c, d * 0.59 / 2, d * 0.59 / 2);
    }

private:
    std::optional<KidsSkin> m_skin;
};

// ---- The controls ------------------------------------------------------------------------------

RemoteControls::RemoteControls(RemoteControlsInputs inputs, QWidget *parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("remote-controls"));
    build();
}

// Replaces the inputs and rebuilds. Focus is remembered by label, because build() deletes the tile
// that holds it.
void RemoteControls::setInputs(RemoteControlsInputs inputs)
{
    QString focused;
    for (const auto &[label, tile] : m_byLabel) {
        if (tile->hasFocus())
            focused = label;
    }
    m_inputs = std::move(inputs);
    build();
    // If the focused label no longer exists, the first action takes the focus so that key
    // navigation keeps a starting point. Going from "More controls" to the second easy page, for
    // example, lands on "Keyboard".
    if (!focused.isEmpty()) {
        if (FocusTile *again = button(focused))
            again->setFocus(Qt::OtherFocusReason);
        else if (!m_actions.isEmpty())
            m_actions.front()->setFocus(Qt::OtherFocusReason);
    }
}

// The single source of the grid's order, used by build() to create tiles and by place() to
// position them. The full layout has four rows of three and ignores moreControls; the easy one
// splits into a page of eight and a page of six. An active queue changes the labels and one icon,
// while the keys stay the same. A spec with an empty key is handled by run() through its label.
QList<QList<RemoteButtonSpec>> RemoteControls::rows(bool easy, bool moreControls, bool queueActive)
{
    const RemoteButtonSpec back{QStringLiteral("Back"), QStringLiteral("back"), QStringLiteral("arrow_back")};
    const RemoteButtonSpec home{QStringLiteral("Home"), QStringLiteral("home"), QStringLiteral("home")};
    const RemoteButtonSpec keyboard{QStringLiteral("Keyboard"), QString(), QStringLiteral("keyboard")};
    const RemoteButtonSpec full{QStringLiteral("Full screen"), QStringLiteral("fullscreen"), QStringLiteral("fullscreen")};
    const RemoteButtonSpec guide{queueActive ? QStringLiteral("Playlist") : QStringLiteral("TV guide"), QStringLiteral("guide"),
                                 queueActive ? QStringLiteral("queue_music") : QStringLiteral("live_tv")};
    const RemoteButtonSpec subs{queueActive ? QStringLiteral("CC") : QStringLiteral("Subtitles"), QStringLiteral("subtitles"),
                                QStringLiteral("closed_caption")};
    const RemoteButtonSpec rewind{QStringLiteral("Rewind"), QStringLiteral("rewind"), QStringLiteral("fast_rewind")};
    const RemoteButtonSpec play{QStringLiteral("Play / pause"), QStringLiteral("playpause"), QStringLiteral("play_arrow")};
    const RemoteButtonSpec forward{QStringLiteral("Forward"), QStringLiteral("forward"), QStringLiteral("fast_forward")};
    const RemoteButtonSpec down{QStringLiteral("Volume down"), QStringLiteral("volumedown"), QStringLiteral("volume_down")};
    const RemoteButtonSpec mute{QStringLiteral("Mute"), QStringLiteral("mute"), QStringLiteral("volume_off")};
    const RemoteButtonSpec up{QStringLiteral("Volume up"), QStringLiteral("volumeup"), QStringLiteral("volume_up")};
    const RemoteButtonSpec more{QStringLiteral("More controls"), QString(), QStringLiteral("more_horiz")};
    const RemoteButtonSpec main{QStringLiteral("Main controls"), QString(), QStringLiteral("apps")};
    if (!easy)
        return {{back, home, keyboard}, {full, guide, subs}, {rewind, play, forward}, {down, mute, up}};
    if (!moreControls)
        return {{back, home}, {guide, play}, {down, up}, {mute, more}};
    return {{keyboard, full}, {subs, rewind}, {forward, main}};
}

// Matches the untranslated label, so the accents do not depend on the language. Labels without a
// case of their own get the neutral light tone.
QRgb RemoteControls::accentOf(const QString &label)
{
    if (label == QLatin1String("Back") || label == QLatin1String("Volume up"))
        return 0xFF39E4DA;
    if (label == QLatin1String("Home") || label == QLatin1String("Keyboard"))
        return 0xFF8AC7F7;
    if (label == QLatin1String("Rewind"))
        return 0xFFC681FF;
    if (label == QLatin1String("Play / pause"))
        return 0xFF6BE2C1;
    if (label == QLatin1String("Forward"))
        return 0xFF52E1A1;
    if (label == QLatin1String("Mute"))
        return 0xFFFF817D;
    return 0xFFDFE9F3;
}

// Picks one of the four kids tile colours from the label's length and first character, so a button
// keeps its colour across rebuilds and languages. "Back" gives (4 + 66) % 4 = 2 and "Home" gives
// (4 + 72) % 4 = 0.
int RemoteControls::tileIndex(const QString &label)
{
    if (label.isEmpty())
        return 0;
    return int((label.size() + label.at(0).unicode()) % 4);
}

// Light tiles take the dark ink and the others white, so text stays readable on every palette.
QRgb RemoteControls::inkOn(QRgb tile)
{
    return N3::luminance(QColor::fromRgba(tile)) > 0.42 ? kKidsInkDark : 0xFFFFFFFF;
}

// The palettes are function statics, so the returned reference stays valid for callers to hold. An
// id without a case of its own gets the space palette.
const RemoteKidsColours &RemoteControls::kidsColours(const QString &skinId)
{
    static const RemoteKidsColours space{0xFF1B195D, 0xFF56DFFF, {0xFF372268, 0xFF184C81, 0xFF492366, 0xFF106978},
                                         QStringLiteral("auto_awesome")};
    static const RemoteKidsColours storybook{0xFFE8D3F4, 0xFFFFFFFF, {0xFFE7B9EE, 0xFFFFC6D9, 0xFFBDE8F7, 0xFFFFE5AA},
                                             QStringLiteral("favorite")};
    static const RemoteKidsColours dinosaur{0xFF78B34E, 0xFFC8F07D, {0xFF8FCB5E, 0xFFED9945, 0xFF9F75BD, 0xFFE8CE69},
                                            QStringLiteral("eco")};
    static const RemoteKidsColours adventure{0xFF8B7254, 0xFFFFD269, {0xFF99613E, 0xFFB07A43, 0xFF7E583E, 0xFF9E6A41},
                                             QStringLiteral("pets")};
    if (skinId == QLatin1String("kids_storybook"))
        return storybook;
    if (skinId == QLatin1String("kids_dinosaur"))
        return dinosaur;
    if (skinId == QLatin1String("kids_adventure"))
        return adventure;
    return space;
}

// Works in units before Ui::u scaling: place() divides the height by the unit and multiplies the
// result back. In portrait, a height of 620 or more gives 270 and less gives 234, which the easy
// layout raises to 260.
qreal RemoteControls::padDiameter(bool portrait, qreal areaHeight, bool easy)
{
    if (!portrait)
        return 270;
    const qreal d = areaHeight >= 620 ? 270 : 234;
    return easy ? std::clamp<qreal>(d, 260, 290) : d;
}

// Looks up by untranslated label over both pad and actions; null when the current layout does not
// show that button. The pointer is valid until the next build().
FocusTile *RemoteControls::button(const QString &label) const
{
    for (const auto &[name, tile] : m_byLabel) {
        if (name == label)
            return tile;
    }
    return nullptr;
}

// A square area counts as landscape.
bool RemoteControls::portrait() const
{
    return height() > width();
}

// Sends a spec with a key to onKey. Without a key, "Keyboard" opens the keyboard, and the rest,
// "More controls" and "Main controls", share one toggle callback. Unset callbacks are skipped.
void RemoteControls::run(const RemoteButtonSpec &spec)
{
    if (!spec.key.isEmpty()) {
        if (m_inputs.onKey)
            m_inputs.onKey(spec.key);
    } else if (spec.label == QLatin1String("Keyboard")) {
        if (m_inputs.onKeyboard)
            m_inputs.onKeyboard();
    } else if (m_inputs.onToggleMore) {
        m_inputs.onToggleMore();
    }
}

// Builds one grid tile and registers it under its untranslated label, while the caption and
// tooltip are translated. The tile has no parent yet; build() hands it to a TactilePress.
FocusTile *RemoteControls::makeAction(const RemoteButtonSpec &spec)
{
    const bool easy = m_inputs.easy;
    QColor fill = QColor::fromRgba(kButtonFill);
    QColor border = N3::withOpacity(QColor::fromRgba(accentOf(spec.label)), 0.48);
    QColor ink = QColor::fromRgba(accentOf(spec.label));
    QColor labelInk = QColor(0xFFDFE9F3);
    qreal borderWidth = Ui::u(1.4);
    qreal radius = Ui::u(16);
    // A kids skin replaces the dark fill and accent with a palette tile, and the ink follows from
    // that tile's brightness.
    if (m_inputs.skin) {
        const RemoteKidsColours &k = kidsColours(m_inputs.skin->id);
        const QRgb tile = k.tiles[size_t(tileIndex(spec.label))];
        fill = QColor::fromRgba(tile);
        ink = labelInk = QColor::fromRgba(inkOn(tile));
        border = QColor::fromRgba(k.glow);
        borderWidth = Ui::u(2);
        if (m_inputs.skin->id == QLatin1String("kids_storybook"))
            radius = Ui::u(22);
    }
    auto *tile = new FocusTile;
    tile->setObjectName(objectKey(spec.label));
    tile->setFocusedScale(1.0);
    tile->setRadius(radius);
    tile->setContent(new Face(Luro::tr(spec.label), spec.glyph, false, fill, border, borderWidth, ink, labelInk,
                              Ui::u(easy ? 28 : 24), Ui::u(easy ? 15 : 13), radius));
    tile->setMinimumSize(qRound(Ui::u(48)), qRound(Ui::u(easy ? 64 : 48)));
    tile->setToolTip(Luro::tr(spec.label));
    tile->setProperty("remoteKey", spec.key);
    // The handler keeps its own copy, because spec refers into the list from rows(), which is gone
    // once build() has finished.
    const RemoteButtonSpec copy = spec;
    tile->setOnTap([this, copy] { run(copy); });
    m_byLabel.append({spec.label, tile});
    return tile;
}

// Builds one round pad button. The face gets no caption, so the button's name is in the tooltip.
FocusTile *RemoteControls::makePadButton(const QString &label, const QString &key, const QString &glyph, qreal side)
{
    QColor fill = QColor(0xFF222832);
    QColor ring = QColor::fromRgba(kCyan);
    QColor ink = QColor::fromRgba(kCyan);
    QString text;
    QString icon = glyph;
    qreal iconSize = Ui::u(38);
    // OK differs from the arrows: without a skin it shows large text and no icon, with a skin the
    // palette's own glyph above smaller text.
    const bool ok = key == QLatin1String("ok");
    if (m_inputs.skin) {
        const RemoteKidsColours &k = kidsColours(m_inputs.skin->id);
        const QRgb tile = ok ? k.tiles[1] : k.tiles[0];
        fill = QColor::fromRgba(tile);
        ring = QColor::fromRgba(k.glow);
        // On the adventure skin the arrows use the yellow of the ring; OK and the other skins use
        // the ink computed for the tile.
        ink = QColor::fromRgba(m_inputs.skin->isAdventure() && !ok ? 0xFFFFD269 : inkOn(tile));
        if (ok) {
            icon = k.okGlyph;
            iconSize = Ui::u(30);
            text = QStringLiteral("OK");
        }
    } else if (ok) {
        icon.clear();
        text = QStringLiteral("OK");
    }
    auto *tile = new FocusTile;
    tile->setObjectName(objectKey(label));
    tile->setFocusedScale(1.0);
    tile->setRadius(side / 2);
    tile->setContent(new Face(QString(), icon, true, fill, ring, Ui::u(ok ? 3 : 2), ink, ink, iconSize,
                              Ui::u(ok && !m_inputs.skin ? 26 : 16), side / 2, text));
    tile->setFixedSize(qRound(side), qRound(side));
    tile->setToolTip(Luro::tr(label));
    // place() reads this property to tell which side of the pad the button belongs to.
    tile->setProperty("remoteKey", key);
    tile->setOnTap([this, key] {
        if (m_inputs.onKey)
            m_inputs.onKey(key);
    });
    m_byLabel.append({label, tile});
    return tile;
}

// Discards the old widgets and creates all of them again from m_inputs, then lays them out.
void RemoteControls::build()
{
    // Deleting the two containers also deletes the wrappers and tiles inside, so both lists below
    // hold dangling pointers until they are cleared.
    delete m_pad;
    delete m_grid;
    m_actions.clear();
    m_byLabel.clear();

    m_pad = new Pad(m_inputs.skin, this);
    m_pad->setObjectName(QStringLiteral("remote-pad"));
    const qreal arrow = Ui::u(68);
    const qreal okSide = Ui::u(84);
    const QList<std::array<QString, 3>> arrows{{QStringLiteral("Up"), QStringLiteral("up"), QStringLiteral("keyboard_arrow_up")},
                                               {QStringLiteral("Down"), QStringLiteral("down"), QStringLiteral("keyboard_arrow_down")},
                                               {QStringLiteral("Left"), QStringLiteral("left"), QStringLiteral("keyboard_arrow_left")},
                                               {QStringLiteral("Right"), QStringLiteral("right"), QStringLiteral("keyboard_arrow_right")}};
    for (const auto &a : arrows) {
        auto *press = new TactilePress(makePadButton(a[0], a[1], a[2], arrow), true, m_pad);
        press->setObjectName(objectKey(a[0]) + QStringLiteral("-press"));
    }
    auto *okPress = new TactilePress(makePadButton(QStringLiteral("OK"), QStringLiteral("ok"), QString(), okSide), true, m_pad);
    okPress->setObjectName(QStringLiteral("remote-ok-press"));

    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("remote-actions"));
    for (const QList<RemoteButtonSpec> &row : rows(m_inputs.easy, m_inputs.moreControls, m_inputs.queueActive)) {
        for (const RemoteButtonSpec &spec : row) {
            FocusTile *tile = makeAction(spec);
            m_actions.append(tile);
            // The wrapper is owned by m_grid. place() matches wrappers to specs by creation order,
            // so this loop must follow the order of rows().
            new TactilePress(tile, false, m_grid);
        }
    }
    // Children added to a parent that is already visible stay hidden until shown, which is the
    // case on a rebuild through setInputs().
    m_pad->show();
    m_grid->show();
    place();
}

void RemoteControls::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Computes everything at natural size first, then shrinks pad and grid by one common scale, never
// above 1, to fit the area. It must see the same inputs as the last build(), since it calls rows()
// again.
void RemoteControls::place()
{
    if (!m_pad || !m_grid)
        return;
    const qreal unit = Ui::u(1);
    const QSizeF area = size();
    const bool tall = portrait();
    const qreal d = padDiameter(tall, area.height() / unit, m_inputs.easy) * unit;
    const QList<QList<RemoteButtonSpec>> layout = rows(m_inputs.easy, m_inputs.moreControls, m_inputs.queueActive);
    const int columns = m_inputs.easy ? 2 : 3;
    const qreal gap = Ui::u(8);
    const qreal rowHeight = Ui::u(m_inputs.easy ? 64 : 54);
    // Rows plus the gaps between them: in units, the full layout needs 4 * 54 + 3 * 8 = 240, the
    // first easy page 4 * 64 + 3 * 8 = 280.
    const qreal gridHeight = layout.size() * rowHeight + (layout.size() - 1) * gap;
    qreal scale = 1.0;
    QRectF padBox;
    QRectF gridBox;
    if (!tall) {
        const qreal margin = Ui::u(8);
        // Landscape puts the grid to the right of the pad. Both together are planned 700 to 1000
        // units wide, so a narrow area shrinks the whole: at 600 wide and 400 high the scale is
        // (600 - 16) / 700, about 0.83.
        const qreal gridWidth = std::clamp(area.width() - Ui::u(16), Ui::u(700), Ui::u(1000)) - d - Ui::u(16);
        const qreal rowWidth = d + Ui::u(16) + gridWidth;
        const qreal needed = std::max(d, gridHeight);
        scale = std::min({1.0, (area.width() - 2 * margin) / rowWidth, (area.height() - 2 * margin) / needed});
        const qreal left = (area.width() - rowWidth * scale) / 2;
        padBox = QRectF(left, (area.height() - d * scale) / 2, d * scale, d * scale);
        gridBox = QRectF(left + (d + Ui::u(16)) * scale, (area.height() - gridHeight * scale) / 2, gridWidth * scale,
                         gridHeight * scale);
    } else {
        const qreal margin = Ui::u(12);
        const qreal width = std::min(area.width() - 2 * margin, Ui::u(850));
        const qreal gridWidth = std::min(width, Ui::u(480));
        const qreal total = d + Ui::u(8) + gridHeight;
        // Portrait stacks the grid under the pad, and just the height drives the scale. At 400 by
        // 500 units the full layout needs 234 + 8 + 240 = 482 and has 476, so it shrinks slightly.
        scale = std::min(1.0, (area.height() - 2 * margin) / total);
        const qreal top = margin;
        padBox = QRectF((area.width() - d * scale) / 2, top, d * scale, d * scale);
        gridBox = QRectF((area.width() - gridWidth * scale) / 2, top + (d + Ui::u(8)) * scale, gridWidth * scale,
                         gridHeight * scale);
    }
    m_pad->setGeometry(padBox.toRect());
    const qreal pd = padBox.width();
    // The shares of the diameter keep the buttons apart on a shrunken pad. At 270 the arrows are
    // 67.5 and OK is 83.7, which leaves about 20 between them.
    const qreal arrow = std::min(Ui::u(68), pd * 0.25);
    const qreal okSide = std::min(Ui::u(84), pd * 0.31);
    const QList<TactilePress *> presses = m_pad->findChildren<TactilePress *>(QString(), Qt::FindDirectChildrenOnly);
    for (TactilePress *press : presses) {
        const QString key = press->child()->property("remoteKey").toString();
        const qreal side = key == QLatin1String("ok") ? okSide : arrow;
        // The fixed size set at creation would hold the tile at its old size, so it is renewed
        // before the wrapper is moved.
        press->child()->setFixedSize(qRound(side), qRound(side));
        const qreal inset = Ui::u(6);
        // Starts from the centre, where OK stays; each arrow then changes one coordinate to sit
        // near its edge.
        QPointF at(pd / 2 - side / 2, pd / 2 - side / 2);
        if (key == QLatin1String("up"))
            at.setY(inset);
        else if (key == QLatin1String("down"))
            at.setY(pd - side - inset);
        else if (key == QLatin1String("left"))
            at.setX(inset);
        else if (key == QLatin1String("right"))
            at.setX(pd - side - inset);
        press->setGeometry(QRectF(at, QSizeF(side, side)).toRect());
    }
    m_grid->setGeometry(gridBox.toRect());
    const qreal g = gap * scale;
    const qreal cellW = (gridBox.width() - (columns - 1) * g) / columns;
    const qreal cellH = (gridBox.height() - (layout.size() - 1) * g) / std::max<qsizetype>(1, layout.size());
    int index = 0;
    const QList<TactilePress *> cells = m_grid->findChildren<TactilePress *>(QString(), Qt::FindDirectChildrenOnly);
    for (int r = 0; r < layout.size(); ++r) {
        const int inRow = int(layout[r].size());
        // The width is worked out per row, so the tiles of a row fill the grid's whole width
        // however many there are.
        const qreal w = (gridBox.width() - (inRow - 1) * g) / inRow;
        Q_UNUSED(cellW);
        // index runs on across the rows: with three per row, index 4 is the middle tile of the
        // second row.
        for (int c = 0; c < inRow && index < cells.size(); ++c, ++index) {
            // Drops the minimum size set by makeAction(), which would otherwise stop a tile from
            // shrinking to its scaled cell or to its pressed size.
            cells[index]->child()->setMinimumSize(0, 0);
            cells[index]->setGeometry(QRectF(c * (w + g), r * (cellH + g), w, cellH).toRect());
        }
    }
}

// ---- Shortcuts ---------------------------------------------------------------------------------

RemoteShortcuts::RemoteShortcuts(std::function<void()> onAddContent, bool easy, std::function<void(bool)> onEasyChanged,
                                 std::optional<KidsSkin> skin, QWidget *parent)
    : QWidget(parent), m_onAdd(std::move(onAddContent)), m_onEasy(std::move(onEasyChanged)), m_easyOn(easy),
      m_skin(std::move(skin))
{
    setObjectName(QStringLiteral("remote-shortcuts"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(8)));
    row->addStretch(1);
    m_add = makeChip(QStringLiteral("remote-add-content"), Luro::tr("Add content"), QStringLiteral("add"), false,
                     [this] {
                         if (m_onAdd)
                             m_onAdd();
                     },
                     this, ChipFace::Kind::tonal);
    m_easy = makeChip(QStringLiteral("remote-easy-chip"), Luro::tr("Easy remote"), QStringLiteral("touch_app"), m_easyOn,
                      [this] {
                          // The chip flips and repaints its own state first, then reports the new
                          // value, so it responds without waiting for the owner to call
                          // setState().
                          m_easyOn = !m_easyOn;
                          repaintFaces();
                          if (m_onEasy)
                              m_onEasy(m_easyOn);
                      },
                      this, ChipFace::Kind::toggle);
    row->addWidget(m_add);
    row->addWidget(m_easy);
    row->addStretch(1);
    repaintFaces();
}

// Takes over state from outside without calling m_onEasy, so an owner can answer that callback
// with setState() and not start a loop.
void RemoteShortcuts::setState(bool easy, std::optional<KidsSkin> skin)
{
    m_easyOn = easy;
    m_skin = std::move(skin);
    repaintFaces();
}

// Cyan without a skin, yellow for the adventure skin, and the skin's focus colour for the others.
QRgb RemoteShortcuts::addColour(const std::optional<KidsSkin> &skin)
{
    if (!skin)
        return kCyan;
    if (skin->isAdventure())
        return 0xFFFFD269;
    return skin->focus;
}

// Brings both chips in line with m_easyOn and m_skin. The add chip's colour travels in the
// Highlight role of its face's palette; a chip without a face is skipped.
void RemoteShortcuts::repaintFaces()
{
    if (ChipFace *face = chipFaceOf(m_easy))
        face->setSelected(m_easyOn);
    if (ChipFace *face = chipFaceOf(m_add)) {
        QPalette palette = face->palette();
        palette.setColor(QPalette::Highlight, QColor::fromRgba(addColour(m_skin)));
        face->setPalette(palette);
        face->update();
    }
}
