/*
 * Draws and builds the parts of a settings page: rows, the frames that light up around them,
 * section cards and the text dialog. SettingsRowKit makes the rows from current values, and
 * section() gathers them for SettingsSectionCard::show, which puts each into a SettingsLit frame.
 * Activating a choice or switch starts a detached write and then calls the rebuild callback, so a
 * row shows a new value only once the page was built again. beginBuild has to run before the
 * sections of a build, because whether advanced rows appear depends on it.
 */
#include "ui/screens/settings/settings_rows.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/root/option_info.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// These are unscaled sizes: the paddings, icon box and gap go through Ui::u where they are used,
// the font sizes through Layout::textFont.
constexpr qreal kRowPadX = 16;
constexpr qreal kRowPadY = 8;
constexpr qreal kIconBox = 24;
constexpr qreal kIconGap = 16;
constexpr qreal kTitleSize = 15;
constexpr qreal kSubtitleSize = 12.5;
constexpr qreal kPillSize = 10.5;

QFont settingsRowFont(qreal px, int weight)
{
    return Layout::textFont(px, weight);
}

// The pill's box for a title ending at x.
QRectF advancedPillBox(qreal x, qreal centreY)
{
    // The text gets 6 units of room at each side and 2 above and below, and the pill starts 8
    // units after x. Callers that need only the size pass 0, 0.
    const QFontMetricsF m(settingsRowFont(kPillSize, QFont::Bold));
    const qreal w = m.horizontalAdvance(Luro::tr(QStringLiteral("Advanced"))) + Ui::u(12);
    const qreal h = m.height() + Ui::u(4);
    return QRectF(x + Ui::u(8), centreY - h / 2, w, h);
}

void paintAdvancedPill(QPainter &p, const QRectF &box)
{
    // A corner radius of half the height makes both ends round. The box comes from outside so that
    // a painted row and the AdvancedPill widget share this drawing.
    p.setPen(Qt::NoPen);
    p.setBrush(N3::ink(0.10));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setFont(settingsRowFont(kPillSize, QFont::Bold));
    p.setPen(N3::muted());
    p.drawText(box, Qt::AlignCenter, Luro::tr(QStringLiteral("Advanced")));
}

// The "Advanced" pill as a widget, for title views made of widgets.
class AdvancedPill final : public QWidget
{
public:
    explicit AdvancedPill(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("settings-advanced-pill"));
        const QRectF box = advancedPillBox(0, 0);
        // Rounding up and adding 2 leaves a pixel free at each side for the smoothed edge, which
        // paintEvent takes off again. A pill of 60.3 by 17.2 gets a widget of 63 by 20.
        setFixedSize(qCeil(box.width()) + 2, qCeil(box.height()) + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintAdvancedPill(p, QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// The picker of a choice row, then the write of what was picked (the current value too) and the
// page built again, while the page is there.
QCoro::Task<void> pickAndWrite(QPointer<QWidget> from, SettingsRowKit::Write write, QList<ChoiceOption> options,
                               QString title, QString current, QPointer<QWidget> owner, std::function<void()> rebuild)
{
    auto picking = pickOption(from, options, Luro::tr(title), current);
    const std::optional<QString> picked = co_await std::move(picking);
    // A dismissed picker gives no value, and then nothing is written. Nothing is written either
    // when the page closed while the picker was open.
    if (!picked || !owner)
        co_return;
    auto writing = write(*picked);
    co_await std::move(writing);
    if (owner && rebuild)
        rebuild();
}

// Takes the write by value, so the function and what it captured stay alive in the coroutine until
// its task ends. If the write throws, the rebuild is skipped and the row goes on showing the old
// value.
QCoro::Task<void> writeSwitch(SettingsRowKit::WriteBool write, bool on, QPointer<QWidget> owner,
                              std::function<void()> rebuild)
{
    auto writing = write(on);
    co_await std::move(writing);
    if (owner && rebuild)
        rebuild();
}

} // namespace

QString settingsTextButtonSheet(double px)
{
    // QString::arg fills the lowest marker left, wherever it occurs, so the first call sets the
    // accent colour for both the text and the focus border. The focus border is at least 2 pixels
    // wide, however small the scale.
    return QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid transparent;"
                          "border-radius:%2px;padding:%3px %4px;font-size:%5px;font-weight:700;}"
                          "QPushButton:focus{border:%6px solid %1;}")
        .arg(N3::accent().name())
        .arg(qRound(Ui::u(10)))
        .arg(qRound(Ui::u(6)))
        .arg(qRound(Ui::u(12)))
        .arg(qRound(Ui::u(px)))
        .arg(qMax(2, qRound(Layout::focusRing())));
}

// ---- SettingsListRow ------------------------------------------------------------------------

SettingsListRow::SettingsListRow(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The subtitle wraps, so the height depends on the width; without this flag a layout would not
    // ask heightForWidth and long subtitles would be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SettingsListRow::setIcon(std::optional<Glyph> icon, std::optional<QColor> colour)
{
    m_icon = std::move(icon);
    m_iconColour = colour;
    update();
}

// The side is given in unscaled units and counts only along with a painter; clearing the painter
// resets it to 0. Both the text's left edge and the row's least height depend on it, hence the new
// layout.
void SettingsListRow::setLeading(LeadingPainter paint, qreal side)
{
    m_leading = std::move(paint);
    m_leadingSide = m_leading ? side : 0;
    updateGeometry();
    update();
}

void SettingsListRow::setTitle(const QString &title)
{
    const QString text = Luro::tr(title);
    // The translated text is compared as well as the title, so that a change of language gets
    // through even when the title itself is the same.
    if (title == m_title && text == m_titleText)
        return;
    m_title = title;
    m_titleText = text;
    // Looked up by the title as passed in, not its translation, because advancedTitles holds
    // untranslated titles.
    m_advanced = SettingsRowKit::isAdvanced(title);
    setAccessibleName(m_titleText);
    if (OptionInfo::infoFor(title)) {
        if (!m_help)
            m_help = OptionInfo::button(title, this);
    } else if (m_help) {
        delete m_help;
        m_help = nullptr;
    }
    // The button sits right behind the title text, so a changed title moves it.
    placeHelp();
    update();
}

// Expects text that is already translated. A different subtitle can wrap to another number of
// lines, so the layout is asked to measure the row again.
void SettingsListRow::setSubtitle(const QString &subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    updateGeometry();
    update();
}

void SettingsListRow::setValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    // A wider value narrows the text column, which can push the subtitle onto another line and so
    // change the row's height.
    updateGeometry();
    update();
}

void SettingsListRow::setTrailing(Trailing trailing)
{
    if (trailing == m_trailing)
        return;
    m_trailing = trailing;
    update();
}

void SettingsListRow::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

// Keyboard and mouse both end here. A busy row ignores them, which keeps an action from being
// started again while its row shows the ring; a row without an action does nothing.
void SettingsListRow::activate()
{
    if (m_trailing == Trailing::busy || !m_onActivate)
        return;
    m_onActivate();
}

// Gives the left edge, top and width of the text column; the height is left at 0. With units equal
// to pixels, a 640 wide row with an icon and a toggle starts its text at 16 + 24 + 16 = 56 and
// keeps 16 + 44 + 12 = 72 free at the right, so the text gets 512. The width never falls below 40.
QRectF SettingsListRow::textBox(qreal width) const
{
    const qreal lead = m_leading ? m_leadingSide : (m_icon ? kIconBox : 0);
    const qreal left = Ui::u(kRowPadX) + (lead > 0 ? Ui::u(lead + kIconGap) : 0);
    qreal trailing = Ui::u(kRowPadX);
    switch (m_trailing) {
    case Trailing::none: break;
    case Trailing::chevron: trailing += Ui::u(24 + 8); break;
    case Trailing::busy:
    case Trailing::swatch: trailing += Ui::u(22 + 8); break;
    case Trailing::toggle: trailing += Ui::u(44 + 12); break;
    case Trailing::value: {
        // The value takes at most 38% of the screen's width, with 2 pixels of slack so that
        // rounding does not wrap it. paintEvent repeats this sum, and the two must stay the same
        // or the value would run into the title.
        const qreal valueWidth = qMin(Ui::screen().width() * 0.38,
                                      QFontMetricsF(settingsRowFont(kTitleSize, QFont::Bold)).horizontalAdvance(m_value) + 2);
        trailing += Ui::u(24 + 4) + valueWidth + Ui::u(12);
        break;
    }
    }
    return QRectF(left, Ui::u(kRowPadY), qMax<qreal>(40, width - left - trailing), 0);
}

int SettingsListRow::subtitleHeight(qreal width) const
{
    if (m_subtitle.isEmpty())
        return 0;
    const QFontMetricsF m(settingsRowFont(kSubtitleSize, QFont::Normal));
    // The huge height leaves the width as the only limit, so the result is the full height of the
    // wrapped text.
    return qCeil(m.boundingRect(QRectF(0, 0, textBox(width).width(), 1e6), Qt::TextWordWrap, m_subtitle).height());
}

// The content is at least 32 units or the leading picture's side high, with 8 units of padding
// above and below and 4 more. With units equal to pixels and a title 18 high, a row without
// subtitle is 32 + 16 + 4 = 52; a subtitle 30 high makes it 18 + 2 + 30 + 20 = 70.
int SettingsListRow::heightForWidth(int width) const
{
    const qreal title = QFontMetricsF(settingsRowFont(kTitleSize, QFont::Bold)).height();
    const qreal sub = subtitleHeight(width);
    const qreal content = title + (sub > 0 ? Ui::u(2) + sub : 0);
    return qRound(qMax(content, Ui::u(qMax<qreal>(32, m_leadingSide))) + 2 * Ui::u(kRowPadY) + Ui::u(4));
}

QSize SettingsListRow::sizeHint() const
{
    // A nominal width, needed only because a hint must name one; the real height follows from
    // heightForWidth.
    const int width = qRound(Ui::u(640));
    return QSize(width, heightForWidth(width));
}

void SettingsListRow::placeHelp()
{
    if (!m_help)
        return;
    const QRectF box = textBox(width());
    const QFontMetricsF m(settingsRowFont(kTitleSize, QFont::Bold));
    // A long title is counted only up to the column's width less the button, so the button stays
    // next to the shortened text and is not pushed far past it.
    const qreal titleWidth = qMin(m.horizontalAdvance(m_titleText), box.width() - m_help->width());
    const qreal y = box.top() + (m.height() - m_help->height()) / 2;
    m_help->move(qRound(box.left() + titleWidth + Ui::u(4)), qRound(y));
}

void SettingsListRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHelp();
}

void SettingsListRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = textBox(width());
    const QFont titleFont = settingsRowFont(kTitleSize, QFont::Bold);
    const QFontMetricsF tm(titleFont);
    const qreal subH = subtitleHeight(width());
    const qreal contentH = tm.height() + (subH > 0 ? Ui::u(2) + subH : 0);
    // Title and subtitle are centred as one block, so extra height is shared evenly above and
    // below.
    const qreal top = (height() - contentH) / 2;

    if (!isEnabled())
        p.setOpacity(0.5);
    if (m_leading) {
        const qreal side = Ui::u(m_leadingSide);
        m_leading(p, QRectF(Ui::u(kRowPadX), height() / 2.0 - side / 2, side, side));
    } else if (m_icon) {
        const QRectF icon(Ui::u(kRowPadX), height() / 2.0 - Ui::u(kIconBox) / 2, Ui::u(kIconBox), Ui::u(kIconBox));
        IconGlyphs::paint(p, icon, *m_icon, m_iconColour.value_or(N3::muted()));
    }
    p.setFont(titleFont);
    p.setPen(N3::text());
    // The title gives up the room that the help button and the pill need behind it. In a column of
    // 512 with a 30 wide button and a 60 wide pill, with units equal to pixels, 34 + 68 = 102 are
    // kept free and the title is shortened to 410.
    qreal reserved = m_help ? m_help->width() + Ui::u(4) : 0;
    const QRectF pill = advancedPillBox(0, 0);
    if (m_advanced)
        reserved += pill.width() + Ui::u(8);
    const QString title = tm.elidedText(m_titleText, Qt::ElideRight, qMax<qreal>(20, box.width() - reserved));
    p.drawText(QRectF(box.left(), top, box.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (m_advanced) {
        // The pill follows the help button, which follows the title, and it is measured from the
        // shortened title so that no gap opens.
        const qreal end = box.left() + tm.horizontalAdvance(title) + (m_help ? m_help->width() + Ui::u(4) : 0);
        paintAdvancedPill(p, advancedPillBox(end, top + tm.height() / 2));
    }
    if (subH > 0) {
        p.setFont(settingsRowFont(kSubtitleSize, QFont::Normal));
        p.setPen(N3::muted());
        p.drawText(QRectF(box.left(), top + tm.height() + Ui::u(2), box.width(), subH), Qt::TextWordWrap, m_subtitle);
    }

    const qreal right = width() - Ui::u(kRowPadX);
    const qreal mid = height() / 2.0;
    const Glyph chevron{QStringLiteral("chevron_right"), GlyphStyle::rounded};
    switch (m_trailing) {
    case Trailing::none: break;
    case Trailing::chevron:
        IconGlyphs::paint(p, QRectF(right - Ui::u(24), mid - Ui::u(12), Ui::u(24), Ui::u(24)), chevron, N3::muted());
        break;
    case Trailing::value: {
        IconGlyphs::paint(p, QRectF(right - Ui::u(24), mid - Ui::u(12), Ui::u(24), Ui::u(24)), chevron, N3::muted());
        const QFont valueFont = settingsRowFont(kTitleSize, QFont::Bold);
        const QFontMetricsF vm(valueFont);
        const qreal w = qMin(Ui::screen().width() * 0.38, vm.horizontalAdvance(m_value) + 2);
        const QRectF valueBox(right - Ui::u(24 + 4) - w, 0, w, height());
        p.setFont(valueFont);
        p.setPen(N3::accent());
        QString shown = m_value;
        if (vm.horizontalAdvance(m_value) > w) {
            // At most two lines: the second one ends in an ellipsis.
            const qreal lines = vm.boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap, m_value).height() / vm.height();
            // The margin over 2 absorbs rounding in the line count. Wrapping at words leaves some
            // of the first line unused, so the text is cut to 1.9 widths instead of 2: with 200
            // per line, to 380.
            if (lines > 2.01)
                shown = vm.elidedText(m_value, Qt::ElideRight, w * 1.9);
        }
        p.drawText(valueBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, shown);
        break;
    }
    case Trailing::toggle: {
        const QRectF track(right - Ui::u(44), mid - Ui::u(12), Ui::u(44), Ui::u(24));
        p.setPen(m_on ? Qt::NoPen : QPen(N3::line(), 1.5));
        p.setBrush(m_on ? N3::accent() : N3::ink(0.10));
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const qreal knob = Ui::u(18);
        // The 18 unit knob in the 24 unit track leaves 3 above and below, and the same 3 are kept
        // at the end where it rests.
        const qreal x = m_on ? track.right() - knob - Ui::u(3) : track.left() + Ui::u(3);
        p.setPen(Qt::NoPen);
        p.setBrush(m_on ? N3::onAccent() : N3::muted());
        p.drawEllipse(QRectF(x, mid - knob / 2, knob, knob));
        break;
    }
    case Trailing::swatch: {
        const QRectF swatch(right - Ui::u(22), mid - Ui::u(11), Ui::u(22), Ui::u(22));
        p.setPen(QPen(N3::line(), 1));
        p.setBrush(N3::accent());
        p.drawEllipse(swatch.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    }
    case Trailing::busy: {
        const QRectF ring(right - Ui::u(22), mid - Ui::u(11), Ui::u(22), Ui::u(22));
        p.setPen(QPen(N3::accent(), Ui::u(2.5), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, with negative spans running clockwise: this
        // one starts at the top and covers three quarters of the circle. It is a still picture;
        // nothing here turns it.
        p.drawArc(ring.adjusted(2, 2, -2, -2), 90 * 16, -270 * 16);
        break;
    }
    }
}

void SettingsListRow::keyPressEvent(QKeyEvent *event)
{
    // Key repeats are passed over, so holding the key down runs the action once. Other keys go on
    // to QWidget, which leaves them to the parents, for instance for moving the focus.
    if (TvKeys::isOkOrSpace(event->key()) && !event->isAutoRepeat()) {
        event->accept();
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsListRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release inside the row counts, so a press can be called off by dragging away before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QWidget::mouseReleaseEvent(event);
}

// ---- SettingsLit ------------------------------------------------------------------------------

SettingsLit::SettingsLit(QWidget *row, QWidget *parent) : QWidget(parent), m_row(row)
{
    // The frame only shows where the focus is; the row inside takes it, so the frame stays out of
    // key traversal.
    setFocusPolicy(Qt::NoFocus);
    TvFocusPolicy::setSkipTraversal(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    m_anim = new QVariantAnimation(this);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toReal();
        update();
    });
    // Focus moving among the widgets inside sends no event to this frame, so it listens to the
    // whole application instead.
    m_watch = connect(qApp, &QApplication::focusChanged, this, [this] { follow(); });
}

SettingsLit::~SettingsLit()
{
    // Qt would drop the connection only in the QObject destructor. Deleting the children before
    // that can move the focus, and follow() would then run on a frame whose own part is already
    // destroyed.
    disconnect(m_watch);
}

void SettingsLit::follow()
{
    QWidget *f = QApplication::focusWidget();
    const bool lit = f && isAncestorOf(f);
    // Focus that moves between two widgets inside the frame changes nothing, so a running fade is
    // not started over.
    if (lit == m_lit)
        return;
    m_lit = lit;
    m_anim->stop();
    const int ms = int(N3::anim().count());
    // With animations off, or while the frame is not visible, the light jumps straight to its end
    // value.
    if (ms <= 0 || !isVisible()) {
        m_t = lit ? 1 : 0;
        update();
        return;
    }
    m_anim->setDuration(ms);
    // Starts from the present strength, so a light that loses the focus at 0.4 fades from 0.4 to 0
    // without a jump.
    m_anim->setStartValue(m_t);
    m_anim->setEndValue(lit ? 1.0 : 0.0);
    m_anim->start();
}

void SettingsLit::paintEvent(QPaintEvent *)
{
    if (m_t <= 0)
        return;
    const qreal ring = Layout::focusRing();
    const qreal r = Ui::u(12);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the box is drawn in by half the ring's width: a ring of
    // 3 moves in by 1.5 and covers the outer 3 pixels without being clipped.
    const QRectF box = QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    p.setPen(QPen(N3::withOpacity(N3::accent(), m_t), ring));
    p.setBrush(N3::withOpacity(N3::accent(), 0.10 * m_t));
    p.drawRoundedRect(box, r, r);
}

// ---- SettingsSectionCard ------------------------------------------------------------------------

SettingsSectionCard::SettingsSectionCard(QWidget *parent) : QWidget(parent)
{
    setMaximumWidth(qRound(Ui::u(720)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(qRound(Ui::u(12)));
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("settings-section-title"));
    QFont f = Layout::textFont(11, QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2 * Ui::scale());
    m_heading->setFont(f);
    m_heading->setStyleSheet(QStringLiteral("color:%1;").arg(N3::accent().name()));
    m_heading->setContentsMargins(qRound(Ui::u(4)), 0, 0, 0);
    outer->addWidget(m_heading);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("settings-section-card"));
    m_column = new QVBoxLayout(m_card);
    m_column->setContentsMargins(qRound(Ui::u(6)), qRound(Ui::u(6)), qRound(Ui::u(6)), qRound(Ui::u(6)));
    m_column->setSpacing(0);
    outer->addWidget(m_card);

    m_all = new SettingsListRow(m_card);
    m_all->setObjectName(QStringLiteral("settings-all-settings"));
    m_all->setTitle(QStringLiteral("All settings"));
    m_all->setTrailing(SettingsListRow::Trailing::value);
    // Reads the toggle and the count when pressed, since show() replaces both. With hidden rows it
    // asks to show them, otherwise to hide them.
    m_all->setOnActivate([this] {
        if (m_toggle)
            m_toggle(m_hidden > 0);
    });
    m_allLit = new SettingsLit(m_all, m_card);
    // Made once and kept hidden; show() adds it only to a section that has advanced rows.
    m_allLit->hide();
}

// Null while the shown section has no such row, even though the widget itself exists.
SettingsListRow *SettingsSectionCard::allSettingsRow() const
{
    return m_shown.contains(m_allLit) ? m_all : nullptr;
}

// Gives the frame for a row, making it on first use and keeping it in m_lights, so a row that
// returns in a later build gets the same frame. A row that is not an OptionInfo yet is first given
// its help: list rows by their title, others through autoHelp.
QWidget *SettingsSectionCard::litFor(QWidget *row)
{
    if (SettingsLit *lit = m_lights.value(row))
        return lit;
    QWidget *view = row;
    if (!qobject_cast<OptionInfo *>(row)) {
        if (auto *listRow = qobject_cast<SettingsListRow *>(row))
            view = OptionInfo::wrap(listRow->title(), row, true);
        else
            view = OptionInfo::autoHelp(row);
    }
    auto *lit = new SettingsLit(view, m_card);
    // Being given a new parent can leave a widget hidden, so the row and the view around it are
    // shown explicitly.
    row->show();
    view->show();
    m_lights.insert(row, lit);
    return lit;
}

void SettingsSectionCard::show(const SettingsSection &section, const QString &shownTitle)
{
    m_shownTitle = shownTitle;
    setObjectName(QStringLiteral("settings-section-") + shownTitle);
    m_heading->setText(Luro::tr(shownTitle).toUpper());
    m_toggle = section.toggle;
    m_hidden = section.hiddenAdvanced;
    // The row needs both a way to toggle and at least one advanced row, hidden or shown; otherwise
    // it would have nothing to switch.
    const bool all = section.toggle && (section.hiddenAdvanced > 0 || section.shownAdvanced > 0);
    m_all->setValue(Luro::tr(section.hiddenAdvanced >= 1 ? QStringLiteral("Show") : QStringLiteral("Hide")));

    QList<QWidget *> wanted;
    if (all)
        wanted << m_allLit;
    for (QWidget *row : section.rows)
        wanted << litFor(row);
    // The usual rebuild yields the same frames in the same order; stopping here leaves the layout
    // alone.
    if (wanted == m_shown)
        return;
    // Frames no longer wanted are taken out and hidden but not deleted, because m_lights still
    // hands them out when their row comes back.
    for (QWidget *old : std::as_const(m_shown)) {
        if (!wanted.contains(old)) {
            m_column->removeWidget(old);
            old->hide();
        }
    }
    // At step i the positions before i are already right, so only misplaced frames move. Going
    // from A, C to A, B, C puts B in at 1, which shifts C to 2, where it is left untouched.
    for (int i = 0; i < wanted.size(); ++i) {
        QWidget *w = wanted[i];
        const int at = m_column->indexOf(w);
        if (at != i) {
            if (at >= 0)
                m_column->removeWidget(w);
            m_column->insertWidget(i, w);
        }
        w->show();
    }
    m_shown = wanted;
}

QList<QWidget *> SettingsSectionCard::rows() const
{
    QList<QWidget *> rows;
    for (QWidget *lit : m_shown) {
        // Each shown frame except the "All settings" one came from litFor and is therefore in
        // m_lights, which makes the cast and the backward lookup valid. The result keeps the
        // display order.
        if (lit != m_allLit)
            rows << m_lights.key(static_cast<SettingsLit *>(lit));
    }
    return rows;
}

// Walks the frames in display order and, as they do not take focus themselves, looks at the
// widgets inside them. Null when nothing in the section can take the focus.
QWidget *SettingsSectionCard::firstFocusable() const
{
    for (QWidget *lit : m_shown) {
        if (lit->focusPolicy() != Qt::NoFocus && TvFocusPolicy::canTakeFocus(lit))
            return lit;
        for (QWidget *w : lit->findChildren<QWidget *>()) {
            if (TvFocusPolicy::canTakeFocus(w))
                return w;
        }
    }
    return nullptr;
}

void SettingsSectionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted by the outer widget but only over the card's area, so the heading stays outside the
    // panel.
    N3::panel(false, Ui::u(14)).paint(p, QRectF(m_card->geometry()));
}

// ---- SettingsTextDialog -------------------------------------------------------------------------

SettingsTextDialog::SettingsTextDialog(const QString &title, const QString &explanation,
                                       const SettingsTextOptions &options, QWidget *parent)
    : OverlayBase(20, parent)
{
    QWidget *box = panel();
    centreInOverlay(this, box);
    box->setMaximumWidth(qRound(Ui::u(560)));
    box->setMinimumWidth(qMin(qRound(Ui::u(420)), qRound(Ui::screen().width() * 0.9)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    auto *heading = new QLabel(Luro::tr(title), box);
    heading->setObjectName(QStringLiteral("settings-text-title"));
    heading->setWordWrap(true);
    heading->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(20))));
    column->addWidget(heading);
    column->addSpacing(qRound(Ui::u(12)));
    auto *text = new QLabel(Luro::tr(explanation), box);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(15))));
    column->addWidget(text);
    column->addSpacing(qRound(Ui::u(14)));
    m_field = new TvTextField(box, options.obscure ? 1 : 3);
    m_field->setObjectName(QStringLiteral("settings-text-field"));
    m_field->setText(options.initial);
    m_field->setObscureText(options.obscure);
    m_field->setInputMethodHints(options.keyboard);
    m_field->setAutofocus(true);
    column->addWidget(m_field);

    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, qRound(Ui::u(16)), 0, 0);
    row->addStretch();
    // Creates the buttons from left to right in the order of the calls. The lambda borrows the
    // constructor's locals and so may be used only within it.
    auto add = [&](const QString &label, const QString &key, bool filled, std::function<void()> run) {
        auto *b = new QPushButton(Luro::tr(label), buttons);
        b->setObjectName(key);
        b->setStyleSheet(dialogButtonSheet(filled));
        b->setAutoDefault(true);
        connect(b, &QPushButton::clicked, this, std::move(run));
        row->addWidget(b);
    };
    // Reset appears only when a text to go back to was given. It answers with that text just as
    // Save would, so the caller cannot tell the two apart and stores either in the same way.
    if (options.reset) {
        const QString reset = *options.reset;
        add(QStringLiteral("Reset"), QStringLiteral("settings-text-reset"), false, [this, reset] { close(reset); });
    }
    add(QStringLiteral("Cancel"), QStringLiteral("settings-text-cancel"), false, [this] { close(std::nullopt); });
    add(QStringLiteral("Save"), QStringLiteral("settings-text-save"), true, [this] { close(m_field->text()); });
    column->addWidget(new TvGroup(buttons, box));
    setFocusProxy(m_field);
}

void SettingsTextDialog::close(std::optional<QString> text)
{
    // As the text is borrowed by reference, dismiss has to run the callback before close returns.
    dismiss([&] { Q_EMIT answered(std::move(text)); });
}

QCoro::Task<std::optional<QString>> SettingsTextDialog::ask(QWidget *context, QString title, QString explanation,
                                                            SettingsTextOptions options)
{
    // Callers may pass a widget that is already gone; the answer is then the same as for Cancel.
    if (!context)
        co_return std::nullopt;
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<SettingsTextDialog> dialog = new SettingsTextDialog(title, explanation, options, host);
    dialog->setObjectName(QStringLiteral("settings-text-dialog"));
    dialog->enter(context, dialog->field());
    const auto answer = co_await qCoro(dialog.data(), &SettingsTextDialog::answered);
    co_return answer;
}

// ---- SettingsRowKit -----------------------------------------------------------------------------

SettingsRowKit::SettingsRowKit(QWidget *owner, std::function<void()> rebuild)
    : m_owner(owner), m_rebuild(std::move(rebuild)), m_hidden(new QWidget(owner))
{
    m_hidden->setObjectName(QStringLiteral("advanced-hidden"));
    m_hidden->hide();
}

// Matched against the untranslated titles given to the row methods. Changing a title in one place
// only would turn its row into an ordinary one.
const QStringList &SettingsRowKit::advancedTitles()
{
    static const QStringList titles{
        QStringLiteral("Play videos with"),
        QStringLiteral("Hardware decoding"),
        QStringLiteral("Allow invalid home certificates"),
        QStringLiteral("Match frame rate"),
        QStringLiteral("Surround sound to a soundbar"),
        QStringLiteral("Auto-switch to a backup stream"),
        QStringLiteral("Buffer ahead"),
        QStringLiteral("Live stream format"),
        QStringLiteral("User agent"),
        QStringLiteral("Guide time correction"),
        QStringLiteral("Show hidden channels"),
        QStringLiteral("TMDB connection"),
        QStringLiteral("Change TMDB key"),
        QStringLiteral("Re-fetch all artwork"),
    };
    return titles;
}

QWidget *SettingsRowKit::advTag(QWidget *parent)
{
    return new AdvancedPill(parent);
}

QWidget *SettingsRowKit::advTitle(const QString &title, QWidget *parent)
{
    return OptionInfo::titleWith(title, isAdvanced(title) ? advTag() : nullptr, parent);
}

void SettingsRowKit::beginBuild(bool showAdvanced)
{
    // A change of the general setting discards what was chosen for single sections, so it takes
    // effect everywhere. Building again with the same setting keeps those choices, and the first
    // build has nothing to compare with.
    if (m_lastShowAdvanced && *m_lastShowAdvanced != showAdvanced)
        m_overrides.clear();
    m_lastShowAdvanced = showAdvanced;
}

bool SettingsRowKit::showsAdvanced() const
{
    // A choice made for the current section wins over the general setting. Before the first
    // beginBuild, advanced rows count as hidden.
    const auto choice = m_overrides.constFind(m_section);
    if (choice != m_overrides.constEnd())
        return *choice;
    return m_lastShowAdvanced.value_or(false);
}

SettingsSection SettingsRowKit::section(const QString &title, const std::function<QList<QWidget *>()> &rows)
{
    // The title and both counters must be set before the callback runs, because adv() reads the
    // title and counts while the rows are being made. Rows made outside the callback would be
    // counted for the wrong section.
    m_section = title;
    m_hiddenCount = 0;
    m_shownCount = 0;
    SettingsSection made;
    made.title = title;
    const QList<QWidget *> built = rows ? rows() : QList<QWidget *>{};
    for (QWidget *row : built) {
        if (row && row != m_hidden && row->objectName() != u"advanced-hidden")
            made.rows << row;
    }
    made.hiddenAdvanced = m_hiddenCount;
    made.shownAdvanced = m_shownCount;
    // Remembers the choice under the section's title and rebuilds, and the next build reads it in
    // showsAdvanced. It captures the kit itself, so the section must not be toggled after the kit
    // is gone.
    made.toggle = [this, title](bool show) {
        m_overrides.insert(title, show);
        if (m_rebuild)
            m_rebuild();
    };
    return made;
}

QWidget *SettingsRowKit::adv(const QString &title, QWidget *row)
{
    if (!isAdvanced(title))
        return row;
    if (showsAdvanced()) {
        ++m_shownCount;
        return row;
    }
    ++m_hiddenCount;
    return m_hidden;
}

QWidget *SettingsRowKit::choice(const QString &icon, Write write, const QList<ChoiceOption> &options,
                                const QString &title, const QString &current, const QString &subtitle)
{
    auto *row = reuse<SettingsListRow>(title, [this] { return new SettingsListRow(m_owner); });
    row->setObjectName(QStringLiteral("settings-row-") + title);
    row->setIcon(Glyph{icon, GlyphStyle::rounded});
    row->setTitle(title);
    row->setSubtitle(subtitle.isEmpty() ? QString() : Luro::tr(subtitle));
    row->setTrailing(SettingsListRow::Trailing::value);
    // A stored value that matches none of the options shows the first option's label; an empty
    // list shows no label.
    QString label = options.isEmpty() ? QString() : options.first().label;
    for (const ChoiceOption &option : options) {
        if (option.key == current) {
            label = option.label;
            break;
        }
    }
    row->setValue(Luro::tr(label));
    // The action takes copies of the owner and the rebuild callback instead of the kit, and the
    // weak owner lets the flow notice that the page has closed.
    QPointer<QWidget> owner = m_owner;
    std::function<void()> rebuild = m_rebuild;
    row->setOnActivate([row, write, options, title, current, owner, rebuild] {
        detach(pickAndWrite(row, write, options, title, current, owner, rebuild), QStringLiteral("Settings choice"));
    });
    return adv(title, row);
}

// The action writes the opposite of the value this build was given; the row does not flip itself.
// Only the rebuild after the write brings the new value, so pressing twice before that writes the
// same value twice.
QWidget *SettingsRowKit::switchRow(const QString &icon, WriteBool write, const QString &title, bool current,
                                   const QString &subtitle)
{
    auto *row = reuse<SettingsListRow>(title, [this] { return new SettingsListRow(m_owner); });
    row->setObjectName(QStringLiteral("settings-row-") + title);
    row->setIcon(Glyph{icon, GlyphStyle::rounded});
    row->setTitle(title);
    row->setSubtitle(subtitle.isEmpty() ? QString() : Luro::tr(subtitle));
    row->setTrailing(SettingsListRow::Trailing::toggle);
    row->setOn(current);
    QPointer<QWidget> owner = m_owner;
    std::function<void()> rebuild = m_rebuild;
    row->setOnActivate([write, current, owner, rebuild] {
        detach(writeSwitch(write, !current, owner, rebuild), QStringLiteral("Settings switch"));
    });
    return adv(title, row);
}

// Does not pass through adv(), so a caller that wants the row hidden with the advanced ones has to
// call adv() on it. An empty action gives a row that only informs. Like choice() and switchRow()
// it uses the title as its key, so titles have to differ between the rows of one kit.
SettingsListRow *SettingsRowKit::plain(const QString &icon, const QString &title, const QString &subtitle,
                                       std::function<void()> action, SettingsListRow::Trailing trailing,
                                       std::optional<QColor> iconColour)
{
    auto *row = reuse<SettingsListRow>(title, [this] { return new SettingsListRow(m_owner); });
    row->setObjectName(QStringLiteral("settings-row-") + title);
    row->setIcon(Glyph{icon, GlyphStyle::rounded}, iconColour);
    row->setTitle(title);
    row->setSubtitle(subtitle.isEmpty() ? QString() : Luro::tr(subtitle));
    row->setTrailing(trailing);
    row->setOnActivate(std::move(action));
    return row;
}
