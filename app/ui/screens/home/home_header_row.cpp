/*
 * Builds the top row of the home and keeps it in step with the app state and the available width.
 * The constructor makes the lasting widgets; refresh() stores the state and layout kind and runs
 * apply(), and a resize runs apply() again only when the width gives a different plan. apply()
 * computes the plan first, then sets the greeting, date, chips and controls from it. The greeting
 * label, the chips and the control row are rebuilt only when what they were built from has
 * changed. Before the first refresh there is no greeting or View button.
 */
#include "ui/screens/home/home_header_row.h"

#include "i18n.h"
#include "models/media.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/sources.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/kit/widgets/wrap_layout.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/home/home_header_button.h"
#include "ui/screens/home/home_header_named.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/sign_in/live_accounts.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

void paintText(QLabel *label, const QColor &c)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, c);
    label->setPalette(palette);
}

// One account chip: the person icon and "Username: " with the name, on a pill.
class UsernameChip final : public QWidget
{
public:
    UsernameChip(const QString &name, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("home-username-chip"));
        // setChips() builds this same string to tell whether the chips are current, so the two
        // must stay alike; a difference would rebuild the chips at every refresh.
        text = Luro::tr(QStringLiteral("Username")) + QStringLiteral(": ") + Luro::bidi(name);
        setAccessibleName(text);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text;

    QSize sizeHint() const override
    {
        const QFontMetricsF m(Layout::textFont(14, 700));
        // The fixed part is 12 left, 16 icon, 6 gap and 14 right, 48 units in all, plus the
        // measured text; paintEvent() uses the same numbers.
        return QSize(int(std::ceil(Ui::u(12 + 16 + 6 + 14) + m.horizontalAdvance(text))),
                     int(std::ceil(std::max(Ui::u(36), m.height() + Ui::u(14)))));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        PanelDecoration{{{0, N3::withOpacity(N3::surface(), 0.7)}}, {N3::line(), 1}, Ui::u(20), std::nullopt}.paint(p, QRectF(rect()));
        const double icon = Ui::u(16);
        IconGlyphs::paint(p, QRectF(Ui::u(12), (height() - icon) / 2, icon, icon), Glyph{QStringLiteral("person")}, N3::accent());
        const QFont font = Layout::textFont(14, 700);
        p.setFont(font);
        p.setPen(N3::text());
        const double x = Ui::u(12 + 16 + 6);
        // The text starts at 34 units and keeps 14 free on the right; a chip squeezed below its
        // size hint elides the name instead of running over the edge.
        const double w = width() - x - Ui::u(14);
        p.drawText(QRectF(x, 0, w, height()), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                   QFontMetricsF(font).elidedText(text, Qt::ElideRight, w));
    }
};

} // namespace

// Depends only on its two arguments and the layout thresholds, so plans can be compared to find
// out whether a resize matters. At 550 units the phone greeting applies and the clock still shows,
// since 550 is at least 505; at 450 the clock goes. The compact View button and the Kids label are
// exact opposites: one of them is true at any width.
HomeHeaderPlan HomeHeaderPlan::at(double w, bool pictureLayout)
{
    HomeHeaderPlan plan;
    const bool wide = Layout::wideAt(w);
    const bool compact = Layout::compactAt(w);
    plan.wordmark = !wide && w >= 360;
    plan.settings = !wide;
    plan.clock = w >= 505;
    plan.viewCompact = compact || w < 1000;
    plan.kidsLabel = !compact && w >= 1000;
    plan.phone = w < 600;
    plan.date = !compact && !pictureLayout;
    // The phone test comes first, so a phone width gets size 17 even when it also counts as
    // compact or has a picture layout.
    if (plan.phone) {
        plan.greetingSize = 17;
        plan.greetingLines = 4;
        plan.greetingLineHeight = 1.15;
    } else {
        plan.greetingSize = compact ? 20 : pictureLayout ? 23 : 28;
    }
    plan.clockSize = compact ? 20 : 30;
    plan.afterKids = compact ? 10 : 18;
    return plan;
}

HomeHeader::HomeHeader(std::function<void()> onUsers, std::function<void()> onSettings, std::function<void()> onKids,
                       QWidget *parent)
    : QWidget(parent), m_onUsers(std::move(onUsers)), m_onSettings(std::move(onSettings)), m_onKids(std::move(onKids))
{
    setObjectName(QStringLiteral("home-header-row"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // Keeps the layout from forcing its own minimum size on the widget, which minimumSizeHint()
    // relies on to let the row be squeezed.
    m_row->setSizeConstraint(QLayout::SetNoConstraint);

    m_wordmarkBox = new QWidget(this);
    auto *markRow = new QHBoxLayout(m_wordmarkBox);
    // The gap of 14 lies inside the box, so hiding the box removes the gap together with the
    // wordmark.
    markRow->setContentsMargins(0, 0, HomeHeaders::px(14), 0);
    m_wordmark = new Wordmark(Ui::u(20), m_wordmarkBox);
    markRow->addWidget(m_wordmark);
    m_row->addWidget(m_wordmarkBox, 0, Qt::AlignVCenter);

    auto *texts = new QWidget(this);
    texts->setObjectName(QStringLiteral("home-header-texts"));
    m_texts = new QVBoxLayout(texts);
    m_texts->setContentsMargins(0, 0, 0, 0);
    m_texts->setSpacing(0);
    m_date = new QLabel(texts);
    m_date->setObjectName(QStringLiteral("home-date"));
    m_date->setFont(Layout::textFont(14, 600));
    m_texts->addWidget(m_date);

    // The users tile and the chips share this parent and its wrapping layout, so they flow as one
    // line or more and form one focus group.
    auto *chips = new QWidget;
    m_chipLine = chips;
    m_chipWrap = new WrapLayout(HomeHeaders::px(8), HomeHeaders::px(6), chips);
    m_chipWrap->setCentredLines(true);
    m_chipGroup = new TvGroup(chips, texts);
    m_chipGroup->setObjectName(QStringLiteral("home-usernames"));
    m_chipGroup->setContentsMargins(0, HomeHeaders::px(6), 0, 0);
    m_texts->addWidget(m_chipGroup);
    HeaderButtonFace::Shape tileShape;
    tileShape.iconSize = 18;
    tileShape.radius = 20;
    tileShape.padding = {12, 8, 14, 8};
    tileShape.textSize = 14;
    tileShape.minimum = {0, 36};
    auto *usersFace = new HeaderButtonFace(Glyph{QStringLiteral("person_add")}, QStringLiteral("Add user"), tileShape,
                                           HeaderLooks::accentTile);
    m_usersTile = makeHeaderButton(QStringLiteral("home-add-user"), usersFace, [this] {
        if (m_onUsers)
            m_onUsers();
    }, 1.04, chips);
    m_usersTile->setRadius(Ui::u(20));
    m_chipWrap->addWidget(m_usersTile);
    // The stretch of 1 gives the texts all spare width and so pushes the controls to the end of
    // the row.
    m_row->addWidget(texts, 1, Qt::AlignVCenter);

    // Kids, clock and Settings are created as children of this widget but lie in no layout until
    // placeControls() first runs.
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("home-header-controls"));
    m_named = std::make_unique<NamedControls>(m_controls);
    m_row->addWidget(m_controls, 0, Qt::AlignVCenter);

    HeaderButtonFace::Shape kidsShape;
    kidsShape.iconSize = 20;
    kidsShape.radius = 30;
    kidsShape.padding = {12, 10, 14, 10};
    kidsShape.minimum = {44, 44};
    auto *kidsFace = new HeaderButtonFace(Glyph{QStringLiteral("child_care")}, QString(), kidsShape, HeaderLooks::surfaceTile);
    m_kids = makeHeaderButton(QStringLiteral("home-kids"), kidsFace, [this] {
        if (m_onKids)
            m_onKids();
    }, 1.04, m_controls);
    m_kids->setRadius(Ui::u(30));
    m_kids->setAccessibleName(Luro::tr(QStringLiteral("Kids mode")));

    m_clock = new QLabel(m_controls);
    m_clock->setObjectName(QStringLiteral("home-clock"));

    HeaderButtonFace::Shape settingsShape;
    settingsShape.iconSize = 24;
    settingsShape.radius = 18;
    settingsShape.padding = {8, 8, 8, 8};
    auto *settingsFace = new HeaderButtonFace(Glyph{QStringLiteral("settings")}, QString(), settingsShape, HeaderLooks::bareIcon);
    m_settings = makeHeaderButton(QStringLiteral("home-settings"), settingsFace, [this] {
        if (m_onSettings)
            m_onSettings();
    }, 1.08, m_controls);
    m_settings->setRadius(Ui::u(18));
    m_settings->setToolTip(Luro::tr(QStringLiteral("Settings")));
    m_settings->setAccessibleName(Luro::tr(QStringLiteral("Settings")));
}

HomeHeader::~HomeHeader() = default;

QStringList HomeHeader::chipNames(const AppState &state)
{
    QStringList names;
    if (!state.accounts().activeExtras().isEmpty()) {
        for (const LiveAccountRow &row : liveAccountRows(state).mid(0, 4))
            names << row.name;
    } else if (state.accounts().showingExamples()) {
        names << QStringLiteral("demo");
    } else {
        names << state.sources().username().value_or(QString());
    }
    // A missing user name became an empty string above and is dropped here, so the result can be
    // an empty list and then only the users tile shows.
    names.removeIf([](const QString &name) { return name.isEmpty(); });
    return names;
}

void HomeHeader::refresh(AppState &state, bool pictureLayout)
{
    // The state is kept as a guarded pointer so that a later resize can apply it again; once the
    // state is destroyed, resizes change nothing.
    m_state = &state;
    m_picture = pictureLayout;
    apply();
}

void HomeHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Most resize steps leave the plan equal and cost no more than this comparison. The date and
    // clock are then not read again either.
    if (m_state && HomeHeaderPlan::at(Layout::logicalWidth(this), m_picture) != m_plan)
        apply();
}

void HomeHeader::apply()
{
    if (!m_state)
        return;
    AppState &state = *m_state;
    m_plan = HomeHeaderPlan::at(Layout::logicalWidth(this), m_picture);
    m_wordmarkBox->setVisible(m_plan.wordmark);
    // Must come before the greeting text is set, since the label does not exist until the first
    // call and may be replaced by later ones.
    setGreetingStyle();
    const QString name = state.sources().displayName();
    m_greeting->setText(name.isEmpty() ? Luro::tr(QStringLiteral("Welcome")) : Luro::tr(QStringLiteral("Welcome, {0}"), {name}));

    const QDateTime now = state.clock().now();
    m_date->setText(prettyDate(now.date().toString(Qt::ISODate)).value_or(QString()));
    paintText(m_date, N3::muted());
    m_date->setVisible(m_plan.date);

    m_chipGroup->setVisible(m_picture);
    if (m_picture) {
        setChips(chipNames(state));
        // With two or more saved accounts and no examples running the tile offers switching; with
        // one or none it offers adding.
        const bool add = state.accounts().showingExamples() || state.accounts().savedAccounts().size() < 2;
        headerFaceOf(m_usersTile)->setText(add ? QStringLiteral("Add user") : QStringLiteral("Switch user"));
    }

    // The row has to be placed before the lines below: the gaps do not exist until then, and a
    // rebuild shows every control again, undoing earlier hiding.
    placeControls();
    headerFaceOf(m_kids)->setText(m_plan.kidsLabel ? QStringLiteral("Kids mode") : QString());
    m_clock->setText(hhmm(now));
    m_clock->setFont(Layout::textFont(m_plan.clockSize, 800));
    paintText(m_clock, N3::text());
    m_clock->setVisible(m_plan.clock);
    // Hiding the placed widget takes the caption away with the button when there is one.
    placed(m_settings)->setVisible(m_plan.settings);
    // Set at each apply because a changed gap alone does not rebuild the row. Below 1000 units the
    // View button is compact either way, so leaving the compact layout there changes only this
    // width, from 10 to 18.
    m_named->gapNamed(QStringLiteral("gap-after-kids"))->setFixedWidth(HomeHeaders::px(m_plan.afterKids));
    m_named->gapNamed(QStringLiteral("gap-before-settings"))->setVisible(m_plan.settings);
    updateGeometry();
}

// Replaces the label when its size or line count changes, since both are given at construction.
// The line height needs no test of its own: it differs only on a phone, as the line count does.
void HomeHeader::setGreetingStyle()
{
    const QFont font = Layout::textFont(m_plan.greetingSize, 900);
    if (m_greeting && m_placedPlan.greetingSize == m_plan.greetingSize && m_placedPlan.greetingLines == m_plan.greetingLines)
        return;
    // The text is carried over, so the new label is never blank in place of a filled one.
    const QString text = m_greeting ? m_greeting->text() : QString();
    delete m_greeting;
    m_greeting = new ClampedLabel(ClampedText{text, font, m_plan.greetingLines, m_plan.greetingLineHeight}, N3::text());
    m_greeting->setObjectName(QStringLiteral("home-greeting"));
    m_texts->insertWidget(0, m_greeting);
    // Only the fields a builder depends on are recorded in the placed plan: these two here, the
    // View form and phone flag in placeControls(). The rest keep their defaults, so it must not be
    // compared as a whole.
    m_placedPlan.greetingSize = m_plan.greetingSize;
    m_placedPlan.greetingLines = m_plan.greetingLines;
}

void HomeHeader::setChips(const QStringList &names)
{
    QStringList shown;
    for (const QWidget *chip : std::as_const(m_chips))
        shown << chip->accessibleName();
    QStringList wanted;
    for (const QString &name : names)
        wanted << Luro::tr(QStringLiteral("Username")) + QStringLiteral(": ") + Luro::bidi(name);
    // Unchanged chips are left alone. The compared texts include the translated prefix, so a
    // change of language also rebuilds them.
    if (shown == wanted)
        return;
    // Deleting a layout item leaves its widget alive, which is how the users tile survives; the
    // chips are deleted separately below.
    while (m_chipWrap->count() > 0)
        delete m_chipWrap->takeAt(0);
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const QString &name : names) {
        auto *chip = new UsernameChip(name, m_chipLine);
        m_chips << chip;
        m_chipWrap->addWidget(chip);
        chip->show();
    }
    // The tile goes back last, so it follows the chips in the line.
    m_chipWrap->addWidget(m_usersTile);
}

void HomeHeader::placeControls()
{
    // A rebuild is needed when captions come or go, when the View button changes form, or when the
    // phone flag changes the caption box between 46 and 56 units.
    const bool captions = HomeHeaders::captioned();
    if (m_placed && m_placedCaptions == captions && m_placedPlan.viewCompact == m_plan.viewCompact
        && m_placedPlan.phone == m_plan.phone)
        return;
    // Noted separately because homeViewButton() may delete the focused View button. The focus kept
    // by the row then becomes null, and finish() cannot give it to the new button.
    const bool viewFocused = m_view && QApplication::focusWidget() == m_view;
    m_named->restart({m_view, m_kids, m_clock, m_settings});
    m_view = HomeHeaders::homeViewButton(m_view, m_plan.viewCompact, this, m_controls);
    m_named->add(this, QStringLiteral("View"), m_view);
    m_named->addGap(QStringLiteral("gap-after-view"), 8);
    m_named->add(this, QStringLiteral("Kids"), m_kids);
    m_named->addGap(QStringLiteral("gap-after-kids"), m_plan.afterKids);
    m_named->addPlain(m_clock);
    m_named->addGap(QStringLiteral("gap-before-settings"), 6);
    m_named->add(this, QStringLiteral("Settings"), m_settings);
    m_named->finish();
    if (viewFocused)
        m_view->setFocus(Qt::OtherFocusReason);
    m_placed = true;
    m_placedCaptions = captions;
    m_placedPlan.viewCompact = m_plan.viewCompact;
    m_placedPlan.phone = m_plan.phone;
}

QString HomeHeader::greeting() const
{
    return m_greeting ? m_greeting->text() : QString();
}

QString HomeHeader::date() const
{
    // isHidden() reports the label's own hiding and not that of its parents, so the date is
    // returned even while the whole header is off screen.
    return m_date->isHidden() ? QString() : m_date->text();
}

QString HomeHeader::clock() const
{
    return m_clock->isHidden() ? QString() : m_clock->text();
}

QStringList HomeHeader::chips() const
{
    QStringList texts;
    if (m_chipGroup->isHidden())
        return texts;
    for (const QWidget *chip : m_chips)
        texts << chip->accessibleName();
    return texts;
}

QWidget *HomeHeader::chipGroup() const
{
    return m_chipGroup;
}

QWidget *HomeHeader::clockLabel() const
{
    return m_clock;
}

QWidget *HomeHeader::placed(const QWidget *control) const
{
    return m_named->placed(control);
}

QSize HomeHeader::minimumSizeHint() const
{
    // The height is still the real minimum, so only the width can be squeezed.
    return QSize(0, QWidget::minimumSizeHint().height());
}
