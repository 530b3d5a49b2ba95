/*
 * Shows the help pages as columns of focusable cards: the list of guides, the tasks of one guide,
 * and the lines of one task. The shared frame supplies the header, the scrolling, the first focus
 * and the Back handling, and derived pages add cards to it in their constructors. A card's action
 * pushes a further page on the navigator or leaves the current one. Pages pass guide ids and
 * section indexes along and look the content up again, falling back to the first guide for an
 * unknown id. Cards handle the arrow keys themselves where they contain a button.
 */
#include "ui/screens/settings/guide_screens.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/settings/help_guides.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr double kPageWidth = 900;
// In design units; Ui::u scales it when the card is painted.
constexpr double kCardRadius = 16;

// Shared by the pages opened through GuidePageFrame::open, so the route name does not tell a guide
// from one of its tasks.
const QString kGuideRoute = QStringLiteral("GuideScreen");

// The accent disc of a numbered step with its number.
class StepNumber final : public QWidget
{
public:
    // The number stays text, exactly as it stood in the line. As it is painted and not held by a
    // label, the accessible name is what makes it available to a screen reader.
    StepNumber(QString number, QWidget *parent) : QWidget(parent), m_number(std::move(number))
    {
        setObjectName(QStringLiteral("guide-step-number"));
        setAccessibleName(m_number);
        const int side = qRound(Ui::u(26));
        setFixedSize(side, side);
    }
    const QString &number() const { return m_number; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::accent());
        p.drawEllipse(QRectF(rect()));
        QFont font = p.font();
        font.setPixelSize(qRound(Ui::u(13)));
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.setPen(N3::onAccent());
        p.drawText(rect(), Qt::AlignCenter, m_number);
    }

private:
    QString m_number;
};

// A line of a section at size 16 with a line height of 1.5; the shown text is its accessible name.
QLabel *lineLabel(const QString &shown, QWidget *parent)
{
    // Rich text is used for the line height, which Qt style sheets do not offer. The text must
    // therefore be escaped, or a < in it could be read as the start of a tag; the accessible name
    // gets the plain text without the markup.
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("guide-line"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<div style=\"line-height:150%\">%1</div>").arg(shown.toHtmlEscaped()));
    label->setAccessibleName(shown);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::text().name()).arg(qRound(Ui::u(16))));
    return label;
}

// A line as a numbered step (the number drawn apart, the rest translated alone) or translated whole.
QWidget *guideLine(const QString &line, QWidget *parent)
{
    // The line "3. Press OK" splits into 3 and "Press OK", and the translation is looked up for
    // "Press OK" alone, so renumbering the steps does not lose it. A line without digits, a dot
    // and a space at its start, such as "3.Press", is translated whole.
    static const QRegularExpression step(QStringLiteral("^(\\d+)\\. (.*)$"));
    const QRegularExpressionMatch match = step.match(line);
    if (!match.hasMatch())
        return lineLabel(Luro::tr(line), parent);
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("guide-step"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(qRound(Ui::u(12)));
    // Aligned to the top so that the disc stays beside the first line when the text wraps.
    layout->addWidget(new StepNumber(match.captured(1), row), 0, Qt::AlignTop);
    layout->addWidget(lineLabel(Luro::tr(match.captured(2)), row), 1);
    return row;
}

QWidget *chevron(QWidget *parent)
{
    return new GlyphLabel(Glyph{QStringLiteral("chevron_right")}, N3::muted(), Ui::u(24), parent);
}

// A card's row: an optional icon, a column of texts and a chevron.
QVBoxLayout *cardRow(GuideCard *card, const Glyph &icon, double iconSize, bool withChevron)
{
    // Returns the empty text column for the caller to fill. With a null icon no icon widget is
    // made and iconSize has no effect, which is how the task cards can pass 0.
    auto *row = new QHBoxLayout;
    row->setSpacing(qRound(Ui::u(16)));
    if (!icon.isNull())
        row->addWidget(new GlyphLabel(icon, N3::accent(), Ui::u(iconSize), card), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(qRound(Ui::u(4)));
    row->addLayout(texts, 1);
    if (withChevron)
        row->addWidget(chevron(card), 0, Qt::AlignVCenter);
    // The row joins the card's layout before the texts are added, so labels the caller puts in the
    // returned column belong to the card.
    card->column()->addLayout(row);
    return texts;
}

// In high contrast the muted colour is mixed with the text colour, so the small summary lines
// stand out more from the card.
QColor summaryColour()
{
    return N3::highContrast() ? N3::mix(N3::muted(), N3::text(), 0.55) : N3::muted();
}

} // namespace

// ---- GuideCard ------------------------------------------------------------------------------

GuideCard::GuideCard(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    // Strong focus lets a card be reached by keys as well as by a click. Even a card without an
    // action takes focus, which is what scrolls long text into view.
    setObjectName(QStringLiteral("guide-card"));
    setFocusPolicy(Qt::StrongFocus);
    const int pad = qRound(Ui::u(20));
    m_column->setContentsMargins(pad, pad, pad, pad);
    m_column->setSpacing(qRound(Ui::u(10)));
}

// The border shows the focus, so the focus handlers must ask for a repaint.
void GuideCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = hasFocus();
    PanelDecoration panel = N3::panel(lit, Ui::u(kCardRadius));
    panel.border = lit ? BorderSide{N3::accent(), Ui::u(2.5)} : BorderSide{N3::line(), Ui::u(1)};
    // A stroke centred on the widget's edge would lose its outer half, so the panel is drawn in by
    // half the border: at a scale of 1 that is 1.25 with focus and 0.5 without.
    const qreal inset = panel.border.width / 2;
    panel.paint(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

// Joins the card and its inner control into one vertical path: Down goes from the card to the
// control, Up returns to the card, and Down from the control leaves the card. Keys that fit no
// case go to QWidget and so on to the parent, where the page handles Back.
void GuideCard::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isOk(event->key()) && m_action) {
        event->accept();
        // Nothing may touch the card after this call, since an action such as leave() can close
        // the page it belongs to.
        m_action();
        return;
    }
    // The control's arrow keys come here too: its buttons pass them on to their parents.
    if (m_inner && m_inner->hasFocus() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        event->accept();
        if (event->key() == Qt::Key_Up)
            setFocus(Qt::TabFocusReason);
        else // measured from the card, so the move goes on past it
            TvFocusPolicy::inDirectionFrom(m_inner, TvFocusPolicy::windowRect(this), TvDirection::down);
        return;
    }
    // hasFocus() is true just for the card itself, not for a child. If the control cannot take
    // focus, Down is treated like any other key and moves past the card.
    if (event->key() == Qt::Key_Down && hasFocus() && m_inner && TvFocusPolicy::canTakeFocus(m_inner)) {
        event->accept();
        m_inner->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The action runs when the button is let go inside the card, so dragging off the card before
// releasing cancels it. It comes last because it may close the page.
void GuideCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (m_action && rect().contains(event->position().toPoint()))
        m_action();
}

// Redraws the card with its focus border and brings it into view; both depend on the focus change
// being the trigger.
void GuideCard::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
    scrollIntoView();
}

void GuideCard::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Glides the nearest enclosing scroll area until the card's top is about 30 percent down the
// visible part. With a viewport 800 high and a card at 1000 the target is 1000 - 240 = 760. A card
// at 100 would give -140, which is clamped to the bar's minimum. Without a scroll area nothing
// happens.
void GuideCard::scrollIntoView()
{
    QScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    if (!area || !area->widget())
        return;
    QScrollBar *bar = area->verticalScrollBar();
    const int top = mapTo(area->widget(), QPoint(0, 0)).y();
    const int target = std::clamp(top - qRound(area->viewport()->height() * 0.3), bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    // The bar owns the animation and it deletes itself when it stops, so it needs no member and
    // cannot outlive the bar it moves.
    auto *move = new QVariantAnimation(bar);
    move->setStartValue(bar->value());
    move->setEndValue(target);
    move->setDuration(int(N3::anim().count()));
    move->setEasingCurve(QEasingCurve::OutCubic);
    connect(move, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setValue(v.toInt()); });
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- GuidePageFrame -------------------------------------------------------------------------

GuidePageFrame::GuidePageFrame(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    // Builds the page without cards. Derived constructors call addCard afterwards, when m_cards
    // and m_scroll exist.
    TvFocusPolicy::markScope(this);
    auto *content = new PageBackdrop(true);
    QVBoxLayout *column = SignInLook::centredColumn(content, kPageWidth, 24, 14);

    auto *header = new QHBoxLayout;
    header->setSpacing(qRound(Ui::u(8)));
    m_back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    m_back->setObjectName(QStringLiteral("guide-back"));
    connect(m_back, &QPushButton::clicked, this, [this] { leave(); });
    header->addWidget(m_back, 0, Qt::AlignVCenter);
    m_title = SignInLook::text(title, 28, content, false, 900);
    m_title->setObjectName(QStringLiteral("guide-title"));
    header->addWidget(m_title, 1);
    column->addLayout(header);

    m_subtitle = SignInLook::text(subtitle, 16, content, true);
    m_subtitle->setObjectName(QStringLiteral("guide-subtitle"));
    // A hidden label takes no room in the layout, so pages without a subtitle have no gap under
    // the title.
    m_subtitle->setVisible(!subtitle.isEmpty());
    column->addWidget(m_subtitle);

    m_cards = new QVBoxLayout;
    m_cards->setSpacing(qRound(Ui::u(12)));
    column->addLayout(m_cards);
    // Takes up the spare height, so that a few cards stay at the top and are not spread over the
    // page.
    column->addStretch(1);

    m_scroll = SignInLook::scrollArea(content, this);
    m_scroll->setFocusPolicy(Qt::NoFocus); // never a stop of the arrow keys
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new TvGroup(m_scroll, this));
}

// Reads the cards back from the layout, so they come in the order they were added and no second
// list has to be kept in step.
QList<GuideCard *> GuidePageFrame::cards() const
{
    QList<GuideCard *> list;
    for (int i = 0; i < m_cards->count(); ++i) {
        if (auto *card = qobject_cast<GuideCard *>(m_cards->itemAt(i)->widget()))
            list << card;
    }
    return list;
}

GuideCard *GuidePageFrame::addCard()
{
    auto *card = new GuideCard(m_scroll->widget());
    m_cards->addWidget(card);
    return card;
}

// By now the derived constructor has added its cards. The first one gets the focus, or the Back
// button on a page without cards, such as the phone set-up page.
void GuidePageFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QList<GuideCard *> list = cards();
    focusWhenShown(this, list.isEmpty() ? static_cast<QWidget *>(m_back) : list.first());
}

void GuidePageFrame::keyPressEvent(QKeyEvent *event)
{
    if (!TvKeys::isBack(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    leave();
}

// Takes ownership of the page: without a navigator it is deleted here, so callers can pass a newly
// made page and forget it. The push is not awaited.
void GuidePageFrame::open(QWidget *page)
{
    Navigator *nav = Navigator::of(this);
    if (!nav) {
        delete page;
        return;
    }
    detach(nav->push(page, fadeRoute(kGuideRoute)), QStringLiteral("Help page"));
}

// The arrow button, the Back key and the "Back to guide tasks" card all end here. A page that is
// covered by another is left alone.
void GuidePageFrame::leave()
{
    Navigator::popIfTop(this);
}

// ---- GuidesScreen ---------------------------------------------------------------------------

GuidesScreen::GuidesScreen(QWidget *parent) : GuidePageFrame(Luro::tr(QStringLiteral("Help & guides")), QString(), parent)
{
    // The phone set-up card is fixed and comes first, so it also gets the first focus; the cards
    // below follow the order of guides().
    setObjectName(QStringLiteral("GuidesScreen"));
    GuideCard *phone = addCard();
    phone->setObjectName(QStringLiteral("guide-card-phone-setup"));
    QVBoxLayout *phoneTexts = cardRow(phone, Glyph{QStringLiteral("smartphone"), GlyphStyle::rounded}, 28, true);
    phoneTexts->addWidget(SignInLook::text(Luro::tr(QStringLiteral("Set up from your phone")), 18, phone, false, 700));
    QLabel *phoneLine = SignInLook::text(
        Luro::tr(QStringLiteral("Photo, saved screenshot, text file or typing — one step at a time.")), 14, phone);
    // The colour is appended because the later of two declarations wins in a style sheet. Setting
    // a new sheet would drop the size and weight the label already has.
    phoneLine->setStyleSheet(phoneLine->styleSheet() + QStringLiteral("color:%1;").arg(summaryColour().name()));
    phoneTexts->addWidget(phoneLine);
    phone->setAction([this] { open(makePhoneSetupGuidePage()); });

    for (const Guide &guide : guides()) {
        GuideCard *card = addCard();
        card->setObjectName(QStringLiteral("guide-card-") + guide.id);
        QVBoxLayout *texts = cardRow(card, guide.icon, 28, true);
        texts->addWidget(SignInLook::text(Luro::tr(guide.title), 18, card, false, 700));
        QLabel *summary = SignInLook::text(Luro::tr(guide.summary), 14, card);
        summary->setObjectName(QStringLiteral("guide-summary"));
        summary->setStyleSheet(summary->styleSheet() + QStringLiteral("color:%1;").arg(summaryColour().name()));
        texts->addWidget(summary);
        // The action runs long after this loop, so it keeps its own copy of the id.
        const QString id = guide.id;
        card->setAction([this, id] { open(new GuideScreen(id)); });
    }
}

// ---- GuideScreen ----------------------------------------------------------------------------

namespace {

// Finds a guide by id and falls back to the first one, so a page opened with an unknown id still
// has content. The empty guide is returned only when there are no guides at all; it is static
// because the caller receives a reference.
const Guide &articleOr(const QString &id)
{
    static const Guide none{};
    const QList<Guide> &all = guides();
    for (const Guide &guide : all) {
        if (guide.id == id)
            return guide;
    }
    return all.isEmpty() ? none : all.first();
}

// Without a section the page bears the guide's title, otherwise the section's. An index out of
// range takes section 0: in a guide with 3 sections, index 7 gives the title of the first.
QString pageTitle(const Guide &guide, std::optional<int> section)
{
    if (!section || guide.sections.isEmpty())
        return Luro::tr(guide.title);
    const int at = *section >= 0 && *section < guide.sections.size() ? *section : 0;
    return Luro::tr(guide.sections[at].title);
}

} // namespace

// Works in two modes: without a section it lists the guide's tasks, with one it shows the text.
// Title and subtitle come from free functions because the base class is built before any member
// exists. m_id holds the id of the guide actually found, not the one asked for, so later lookups
// agree with the title.
GuideScreen::GuideScreen(const QString &id, std::optional<int> section, QWidget *parent)
    : GuidePageFrame(pageTitle(articleOr(id), section), Luro::tr(articleOr(id).summary), parent),
      m_id(articleOr(id).id), m_section(section)
{
    setObjectName(QStringLiteral("GuideScreen"));
    const Guide &guide = articleOr(id);
    if (!section) {
        for (int i = 0; i < guide.sections.size(); ++i) {
            GuideCard *card = addCard();
            card->setObjectName(QStringLiteral("guide-task-%1").arg(i));
            QVBoxLayout *texts = cardRow(card, Glyph{}, 0, true);
            texts->addWidget(SignInLook::text(Luro::tr(guide.sections[i].title), 18, card, false, 700));
            const QString guideId = m_id;
            // Opens the same kind of page with an index, which switches it to the text mode below.
            card->setAction([this, guideId, i] { open(new GuideScreen(guideId, i)); });
        }
        // Ends the task list here, as the card that leads back to the tasks belongs to the text
        // mode.
        return;
    }
    // A valid index shows that one section; an index out of range shows all of them.
    if (*section >= 0 && *section < guide.sections.size()) {
        addSectionCard(*section, true);
    } else {
        for (int i = 0; i < guide.sections.size(); ++i)
            addSectionCard(i, true);
    }
    GuideCard *back = addCard();
    back->setObjectName(QStringLiteral("guide-back-to-tasks"));
    QVBoxLayout *texts = cardRow(back, Glyph{QStringLiteral("arrow_back")}, 24, false);
    texts->addWidget(SignInLook::text(Luro::tr(QStringLiteral("Back to guide tasks")), 16, back, false, 700));
    // Pops this page and does not push a task list, so it returns to whatever page opened this
    // one.
    back->setAction([this] { leave(); });
}

// The index must be valid for the guide in m_id, which the constructor ensures before it calls.
// The card gets no action, so OK does nothing on the card itself; it takes focus so that the arrow
// keys can step through the text.
void GuideScreen::addSectionCard(int index, bool withTitle)
{
    const GuideSection &section = articleOr(m_id).sections[index];
    GuideCard *card = addCard();
    card->setObjectName(QStringLiteral("guide-section-%1").arg(index));
    if (withTitle) {
        QLabel *title = SignInLook::text(Luro::tr(section.title), 18, card, false, 700);
        title->setStyleSheet(title->styleSheet() + QStringLiteral("color:%1;").arg(N3::accent().name()));
        card->column()->addWidget(title);
    }
    for (const QString &line : section.lines)
        card->column()->addWidget(guideLine(line, card));
    // The lookup uses the untranslated title, so the link is found in any language, but changing a
    // section's title also means changing its entry there.
    const std::optional<GuideSettingLink> link = guideSetting(m_id, section.title);
    if (!link)
        return;
    // The section's name is translated by itself and then put into the translated sentence.
    auto *button = new PageButton(Luro::tr(QStringLiteral("Open {0} settings"), {Luro::tr(link->section)}),
                                  PageButton::Look::outlined, card, Glyph{QStringLiteral("open_in_new")});
    button->setObjectName(QStringLiteral("guide-open-settings"));
    // Copied because the optional is gone by the time the button is clicked.
    const GuideSettingLink target = *link;
    connect(button, &QPushButton::clicked, this, [this, target] {
        detach(pushSettingsPage(this, target.area, target.section), QStringLiteral("Settings"));
    });
    card->column()->addWidget(button, 0, Qt::AlignLeft);
    // Tells the card about its button, which its handling of Up and Down depends on.
    card->setInner(button);
}

// ---- Pages by id ----------------------------------------------------------------------------

namespace {

// The phone set-up picture guide's page until that guide is built: the frame with its title.
class PhoneSetupGuideScreen final : public GuidePageFrame
{
public:
    explicit PhoneSetupGuideScreen(QWidget *parent)
        : GuidePageFrame(Luro::tr(QStringLiteral("Set up from your phone")), QString(), parent)
    {
        setObjectName(QStringLiteral("PhoneSetupGuideScreen"));
    }
};

} // namespace

// The class is local to this file, so other code can create the page through this function alone.
QWidget *makePhoneSetupGuidePage(QWidget *parent)
{
    return new PhoneSetupGuideScreen(parent);
}

// The phone set-up id is tested first because it has a page class of its own; GuideScreen would
// search for it among guides(). Other ids open the guide's task list, and an unknown one opens
// that of the first guide.
QWidget *makeHelpGuidePage(const QString &guideId, QWidget *parent)
{
    if (guideId == u"phone-setup")
        return makePhoneSetupGuidePage(parent);
    return new GuideScreen(guideId, std::nullopt, parent);
}
