/*
 * Draws the start choices and the panel around them. StartHere lays out a heading, a line of text
 * and a wrapping row, builds the StartChoice tiles from a small table and keeps them in m_choices.
 * Each tile hands a Face to its FocusTile base; the Face measures and paints the icon and label,
 * and asks the tile at paint time whether it is filled, so it holds no focus state of its own. Key
 * presses on a choice pass through StartHere::eventFilter first, which is how Up reaches the
 * control bound to the FocusSlot.
 */
#include "ui/screens/home/start_panel.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/wrap_layout.h"
#include "ui/screens/home/focus_slot.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The panel's and the plain choices' dark translucent fill and thin grey border.
const QColor kStartFill(8, 12, 20, 150);
const QColor kStartBorder(255, 255, 255, 40);

QFont choiceFont()
{
    return Layout::textFont(16, 800);
}

} // namespace

class StartChoice::Face final : public QWidget
{
public:
    Face(Glyph icon, QString label, StartChoice *tile) : QWidget(nullptr), m_icon(std::move(icon)), m_label(std::move(label)), m_tile(tile)
    {
        // Lets the mouse through to the tile, which holds the tap action.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(choiceFont());
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        const double text = fm.horizontalAdvance(Luro::tr(m_label));
        // Left margin, icon, gap and right margin make 74 units; the extra pixel keeps rounding
        // from wrapping the label. If a unit is one pixel, a label 100.4 wide gives 175.4, rounded
        // up to 176.
        const double w = Ui::u(20 + 24 + 10 + 20) + text + 1;
        return QSize(int(std::ceil(w)), int(std::ceil(std::max(Ui::u(56), Ui::u(24) + fm.height()))));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QFontMetricsF fm(font());
        // Takes off the same 74 units; the floor of 1 keeps the measuring box valid when the tile
        // is narrower than its margins.
        const double textWidth = std::max(1.0, width - Ui::u(20 + 24 + 10 + 20));
        // The 10000 is just room to wrap in; the height used is that of the wrapped lines.
        const QRectF lines = fm.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap, Luro::tr(m_label));
        return int(std::ceil(std::max(Ui::u(56), Ui::u(24) + lines.height())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool filled = m_tile->filled();
        const QColor accent = N3::accent();
        PanelDecoration{{{0, filled ? accent : kStartFill}}, {filled ? accent : kStartBorder, Ui::u(1)}, Ui::u(14), std::nullopt}
            .paint(p, QRectF(rect()));
        const QColor ink = filled ? N3::onAccent() : N3::text();
        const double icon = Ui::u(24);
        const QRectF iconBox(Ui::u(20), (height() - icon) / 2.0, icon, icon);
        IconGlyphs::paint(p, iconBox, m_icon, ink);
        p.setPen(ink);
        p.setFont(font());
        // Must keep the margins that heightForWidth() reckons with (74 units across, 12 above and
        // below), or wrapped lines would no longer fit the height it asked for.
        const QRectF textBox(iconBox.right() + Ui::u(10), Ui::u(12), width() - iconBox.right() - Ui::u(10 + 20),
                             height() - Ui::u(24));
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, Luro::tr(m_label));
    }

private:
    Glyph m_icon;
    QString m_label;
    StartChoice *m_tile;
};

StartChoice::StartChoice(Glyph icon, QString label, std::function<void()> action, bool primary, QWidget *parent)
    : FocusTile(parent), m_label(std::move(label)), m_primary(primary)
{
    // The label parameter has been moved from by now, so the member is passed on.
    auto *face = new Face(std::move(icon), m_label, this);
    setContent(face);
    setRing(true);
    setFocusedScale(1.03);
    setRadius(Ui::u(14));
    setOnTap(std::move(action));
    setAutofocus(primary);
    setAccessibleName(Luro::tr(m_label));
    // The fill depends on the focus but is read in paintEvent, so the face has to be repainted
    // when the focus changes.
    connect(this, &FocusTile::focusChanged, face, qOverload<>(&QWidget::update));
}

bool StartChoice::filled() const
{
    return m_primary || isFocusedTile();
}

StartHere::StartHere(Actions actions, FocusSlot *up, bool autofocus, QWidget *parent) : QWidget(parent), m_up(up)
{
    setObjectName(QStringLiteral("start-here"));
    auto *column = new QVBoxLayout(this);
    const int margin = int(std::round(Ui::u(18)));
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);

    auto *title = new QLabel(Luro::tr(QStringLiteral("You’re in. What would you like to do?")), this);
    title->setObjectName(QStringLiteral("start-here-title"));
    title->setWordWrap(true);
    title->setFont(Layout::textFont(24, 900));
    auto *text = new QLabel(Luro::tr(QStringLiteral("These are sample channels and films, so you can try everything. "
                                                   "There is no account and no code.")),
                            this);
    text->setObjectName(QStringLiteral("start-here-text"));
    text->setWordWrap(true);
    text->setFont(Layout::textFont(14));
    // One palette serves both labels: it is set on the title with the text colour, then changed to
    // the muted colour for the line below.
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, N3::text());
    title->setPalette(palette);
    palette.setColor(QPalette::WindowText, N3::muted());
    text->setPalette(palette);
    column->addWidget(title);
    column->addSpacing(int(std::round(Ui::u(6))));
    column->addWidget(text);
    column->addSpacing(int(std::round(Ui::u(14))));

    // The row takes no focus itself and is skipped by traversal; it only hears Up from a choice.
    auto *row = new QWidget;
    row->setFocusPolicy(Qt::NoFocus);
    auto *wrap = new WrapLayout(int(std::round(Ui::u(12))), int(std::round(Ui::u(12))), row);
    struct Spec
    {
        const char *icon;
        const char *label;
        const char *key;
        std::function<void()> action;
    };
    const QList<Spec> specs{{"play_arrow", "Watch a sample channel", "start-watch", std::move(actions.watch)},
                            {"live_tv", "Add my TV service", "start-add-service", std::move(actions.addService)},
                            {"child_care", "Set up for children", "start-children", std::move(actions.children)}};
    for (const Spec &spec : specs) {
        // The list is empty just for the first entry, so "start-watch" becomes the primary choice.
        const bool primary = m_choices.isEmpty();
        auto *choice = new StartChoice(Glyph{QString::fromLatin1(spec.icon)}, QString::fromUtf8(spec.label), spec.action,
                                       primary, row);
        // The constructor has already given the primary choice the autofocus; this takes it back
        // when the panel was made without autofocus. The accent fill stays either way.
        choice->setAutofocus(primary && autofocus);
        choice->setObjectName(QString::fromLatin1(spec.key));
        choice->installEventFilter(this);
        wrap->addWidget(choice);
        m_choices << choice;
    }
    auto *group = new TvGroup(row, this);
    TvFocusPolicy::setSkipTraversal(group);
    column->addWidget(group);
}

bool StartHere::eventFilter(QObject *watched, QEvent *event)
{
    // The target is looked up at each key press, as the slot may be unbound or its control may sit
    // in another window. In those cases Up goes on to the choice like any other key, and the same
    // happens if focus() returns false.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Up
        && m_choices.contains(watched) && m_up && m_up->widget() && window()->isAncestorOf(m_up->widget()))
        return m_up->focus();
    return QWidget::eventFilter(watched, event);
}

void StartHere::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PanelDecoration{{{0, kStartFill}}, {kStartBorder, Ui::u(1)}, Ui::u(18), std::nullopt}.paint(p, QRectF(rect()));
}
