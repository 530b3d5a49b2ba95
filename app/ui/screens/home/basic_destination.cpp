/*
 * Builds a destination tile from three nested widgets: a painted box, and inside it an icon and a
 * text block. refresh() turns the page's compactness and the fixed fill switch into a Plan, and
 * rebuilds the box layout only when that Plan differs from the last one. Resizes lead back to
 * refresh(), so a tile follows its page between compact and wide. Focus takes a separate path:
 * focusChanged starts the box's animation and recolours the icon, without touching the layout.
 */
#include "ui/screens/home/basic_destination.h"

#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/look_icon.h"
#include "ui/screens/home/basic_destination_text.h"

#include <QBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

#include <cmath>

namespace {

constexpr QRgb kMoviesHue = 0xFF7CC4FF;
constexpr QRgb kShowsHue = 0xFFF5B83D;
constexpr QRgb kDestinationDarkTop = 0xD0101C22;
constexpr QRgb kDestinationDarkBottom = 0xE00A1216;
constexpr QRgb kDestinationGrey = 0x66A0ACB2;

} // namespace

// The animated box behind the tile's icon and text.
class BasicDestination::Face final : public QWidget
{
public:
    Face(QColor hue, QWidget *parent = nullptr) : QWidget(parent), m_hue(std::move(hue)), m_anim(new QVariantAnimation(this))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toDouble();
            update();
        });
    }

    // Runs from the current m_t, not from 0 or 1, so a focus change halfway through an animation
    // turns back without a jump. With m_t at 0.4 and lit false, it goes from 0.4 down to 0.
    void setLit(bool lit)
    {
        m_anim->stop();
        const std::chrono::milliseconds d = N3::anim();
        // With no animation time the end look is set at once, and update() is needed because no
        // valueChanged will ask for the repaint.
        if (d.count() <= 0) {
            m_t = lit ? 1 : 0;
            update();
            return;
        }
        m_anim->setDuration(int(d.count()));
        m_anim->setStartValue(m_t);
        m_anim->setEndValue(lit ? 1.0 : 0.0);
        m_anim->start();
    }
    double t() const { return m_t; }

protected:
    // Everything drawn depends on m_t, 0 for the unfocused look and 1 for the focused one.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor teal = Zodovad::accent();
        CascadeDecoration d;
        // The hue's opacity grows from 0.18 to 0.30 with focus: at m_t 0.5 it is 0.18 + 0.06 =
        // 0.24. The two dark stops stay the same.
        d.fill = {{0, N3::withOpacity(m_hue, 0.18 + 0.12 * m_t)},
                  {0.55, QColor::fromRgba(kDestinationDarkTop)},
                  {1, QColor::fromRgba(kDestinationDarkBottom)}};
        d.border = BorderSide::lerp({QColor::fromRgba(kDestinationGrey), Ui::u(1)}, {teal, Ui::u(2.5)}, m_t);
        d.radius = Ui::u(18);
        // The shadow is not blended like the border; it changes over in one step once m_t passes
        // one half.
        if (m_t > 0.5)
            d.shadows = Zodovad::glow();
        else
            d.shadows = {{QColor(0, 0, 0, 90), QPointF(0, Ui::u(6)), 20, -8}};
        d.paint(p, QRectF(rect()));
    }

private:
    QColor m_hue;
    QVariantAnimation *m_anim;
    double m_t = 0;
};

// The fill switch outranks compactness: with it on, both page kinds get the same row, padding and
// 46 unit icon, and no height. Only with it off does compact choose between the 96 unit row and
// the tall column.
BasicDestination::Plan BasicDestination::planFor(bool compact, bool fill)
{
    Plan plan;
    if (!fill)
        plan.height = Ui::textScale() * (compact ? Ui::u(96) : Ui::u(190 + Ui::bigTextRoom(76)));
    plan.padding = compact || fill ? QMarginsF(Ui::u(20), Ui::u(12), Ui::u(20), Ui::u(12))
                                   : QMarginsF(Ui::u(22), Ui::u(22), Ui::u(22), Ui::u(22));
    // The glassy theme enlarges the icon by a quarter, so the column's 54 units become 67.5.
    const double glass = N3::glassy() ? 1.25 : 1.0;
    if (!compact && !fill) {
        plan.arrangement = Arrangement::column;
        plan.iconSize = Ui::u(54) * glass;
    } else {
        plan.arrangement = Arrangement::row;
        plan.iconSize = Ui::u(fill ? 46 : 32) * glass;
    }
    return plan;
}

// Compares the English title, so callers must pass it untranslated; a translated one would fall
// through to the accent.
QColor BasicDestination::hueOf(const QString &title)
{
    if (title == QLatin1String("Movies"))
        return QColor::fromRgba(kMoviesHue);
    if (title == QLatin1String("TV Shows"))
        return QColor::fromRgba(kShowsHue);
    return Zodovad::accent();
}

// m_inputs is filled before the body runs, which hue() relies on as it reads the title from there.
// The closing refresh() makes the first layout, so the box, icon and text must all exist by then.
BasicDestination::BasicDestination(Inputs inputs, QWidget *parent) : FocusTile(parent), m_inputs(std::move(inputs))
{
    setObjectName(m_inputs.key.isEmpty() ? QStringLiteral("basic-destination") : m_inputs.key);
    m_face = new Face(hue());
    m_icon = new LookIcon(m_face);
    m_icon->setIcon(m_inputs.icon);
    m_text = new BasicDestinationText(m_inputs.title, m_inputs.subtitle, m_face);
    setContent(m_face);
    setOnTap(m_inputs.onTap);
    setAutofocus(m_inputs.autofocus);
    setFocusedScale(1.015);
    setRadius(Ui::u(16));
    setAccessibleName(m_text->shownTitle());
    // Both icon colours are looked up when focus changes, not kept from construction.
    connect(this, &FocusTile::focusChanged, this, [this](bool focused) {
        m_face->setLit(focused);
        m_icon->setColor(focused ? Zodovad::accent() : hue());
        m_icon->setActive(focused);
    });
    refresh();
}

BasicDestination::~BasicDestination() = default;

void BasicDestination::refresh()
{
    const Plan plan = planFor(Layout::compact(this), m_inputs.fill);
    // m_planned forces the first pass through, whatever the default Plan holds. Later calls with
    // an equal Plan stop here, which makes calling this on each resize cheap.
    if (m_planned && plan == m_plan)
        return;
    // Stored before the size changes below, so that a resize they set off finds an equal Plan and
    // returns instead of rebuilding again.
    m_planned = true;
    m_plan = plan;
    // A widget holds one layout at a time, so the old one must go before the new one is made.
    // Deleting a layout leaves its widgets alive: the icon and text belong to the face.
    delete m_box;
    const bool column = plan.arrangement == Arrangement::column;
    m_box = new QBoxLayout(column ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, m_face);
    m_box->setContentsMargins(qRound(plan.padding.left()), qRound(plan.padding.top()), qRound(plan.padding.right()),
                              qRound(plan.padding.bottom()));
    m_box->setSpacing(qRound(Ui::u(16)));
    m_icon->setIconSize(plan.iconSize);
    // Rounded up so that a fractional icon size still fits: 67.5 pixels get a box of 68.
    m_icon->setFixedSize(qCeil(plan.iconSize), qCeil(plan.iconSize));
    // The tile may hold the focus while it is laid out again, so the colour follows the present
    // state.
    m_icon->setColor(isFocusedTile() ? Zodovad::accent() : hue());
    if (column) {
        m_box->addWidget(m_icon, 0, Qt::AlignLeading | Qt::AlignTop);
        m_box->addWidget(m_text);
        // Takes the height left over, keeping the icon and text together at the top.
        m_box->addStretch(1);
    } else {
        m_box->addWidget(m_icon, 0, Qt::AlignVCenter);
        m_box->addWidget(m_text, 1, Qt::AlignVCenter);
    }
    // The face and the tile get the same fixed height, so the painted box fills the tile.
    if (plan.height) {
        m_face->setFixedHeight(qRound(*plan.height));
        setFixedHeight(qRound(*plan.height));
    } else {
        // Without a planned height all limits are opened, and the layouts around the tile decide.
        m_face->setMinimumHeight(0);
        m_face->setMaximumHeight(QWIDGETSIZE_MAX);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    updateGeometry();
}

void BasicDestination::resizeEvent(QResizeEvent *event)
{
    FocusTile::resizeEvent(event);
    refresh();
}
