/*
 * Builds one row of wordmark, layout title, profile chip, clock and control buttons, and adapts it
 * to the page width. apply() measures the width, turns it into a BasicHeaderPlan and sets
 * visibility, gaps and labels from it; placeControls() rebuilds the button group only when
 * something that shapes it has changed. refresh() hands over the state that the clock reads and
 * applies the plan, while resizeEvent() applies it again only for a new plan or when the controls
 * are not yet placed. The View button does not exist until that first placing.
 */
#include "ui/screens/home/basic_header.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/home/focus_slot.h"
#include "ui/screens/home/home_header_button.h"
#include "ui/screens/home/home_header_named.h"
#include "ui/screens/home/view_picker.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The avatar's letter when the account name is blank.
const QString kPlaceholderLetter = QStringLiteral("U");

// A spacer made as a widget rather than a layout spacing, so that apply() can change its width
// later.
QWidget *basicGap(double units, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedSize(std::max(0, HomeHeaders::px(units)), 1);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

// The profile chip's content: the avatar and, from 90 units wide, the name over the detail.
class ProfileFace final : public QWidget
{
public:
    explicit ProfileFace(QWidget *parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    QString name;
    QString detail;
    bool lit = false;

    // The first character of the trimmed name in upper case: "  guest" gives "G".
    QString letter() const
    {
        const QString trimmed = name.trimmed();
        return trimmed.isEmpty() ? kPlaceholderLetter : trimmed.left(1).toUpper();
    }
    QString shownName() const { return name.trimmed().isEmpty() ? Luro::tr(QStringLiteral("User")) : name; }
    bool showsText() const { return width() >= Ui::u(90); }

    // The 63 units beside the text are the left inset of 8, the avatar of 32, the gap of 9 and the
    // right inset of 14. The text adds at most 280 units, so a long name cannot push the other
    // items away.
    QSize sizeHint() const override
    {
        const double text = std::min(Ui::u(280), std::max(QFontMetricsF(nameFont()).horizontalAdvance(shownName()),
                                                          QFontMetricsF(detailFont()).horizontalAdvance(detail)) + 1);
        const double h = std::max(Ui::u(32), QFontMetricsF(nameFont()).height() + QFontMetricsF(detailFont()).height());
        return QSize(int(std::ceil(Ui::u(8 + 32 + 9 + 14) + text)), int(std::ceil(h + Ui::u(12))));
    }
    // Room for the insets and the avatar alone, 54 units. That is below the 90 that showsText()
    // asks for, so a squeezed chip drops its text first.
    QSize minimumSizeHint() const override { return QSize(HomeHeaders::px(8 + 32 + 14), sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (lit)
            PanelDecoration{{{0, N3::surface2()}}, {N3::accent(), Ui::u(1.5)}, Ui::u(28), std::nullopt}.paint(p, QRectF(rect()));
        // The avatar shrinks once the chip is narrower than its 32 unit diameter.
        const double radius = std::min(width() / 2.0, Ui::u(16));
        const QPointF centre(Ui::u(8) + radius, height() / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::surface2());
        p.drawEllipse(centre, radius, radius);
        QFont letterFont = Layout::textFont(15, 900);
        p.setFont(letterFont);
        p.setPen(N3::accent());
        p.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), int(Qt::AlignCenter), letter());
        if (!showsText())
            return;
        const double x = Ui::u(8) + 2 * radius + Ui::u(9);
        // At the 90 unit limit the text starts at 8 + 32 + 9 = 49 and gets 90 - 49 - 14 = 27
        // units; longer texts end in an ellipsis.
        const double w = std::min(Ui::u(280), width() - x - Ui::u(14));
        const QFontMetricsF nm(nameFont());
        const QFontMetricsF dm(detailFont());
        const double top = (height() - nm.height() - dm.height()) / 2;
        p.setFont(nameFont());
        p.setPen(N3::text());
        p.drawText(QRectF(x, top, w, nm.height()), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                   nm.elidedText(shownName(), Qt::ElideRight, w));
        p.setFont(detailFont());
        p.setPen(N3::muted());
        p.drawText(QRectF(x, top + nm.height(), w, dm.height()), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                   dm.elidedText(detail, Qt::ElideRight, w));
    }

private:
    static QFont nameFont() { return Layout::textFont(15, 800); }
    static QFont detailFont() { return Layout::textFont(11); }
};

// The cast is unchecked, so this may only be given a tile whose content is a ProfileFace, as the
// constructor sets for m_profile.
ProfileFace *profileFaceOf(const FocusTile *tile)
{
    return static_cast<ProfileFace *>(tile->content());
}

// The divider and the layout title.
QWidget *titleBox(const QString &title, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("basic-title"));
    auto *row = new QHBoxLayout(box);
    // The gap before the divider is part of the box, so hiding the box removes the gap too.
    row->setContentsMargins(HomeHeaders::px(14), 0, 0, 0);
    row->setSpacing(HomeHeaders::px(14));
    auto *divider = new QWidget(box);
    // At least one pixel wide, so the divider does not vanish at a small scale.
    divider->setFixedSize(std::max(1, HomeHeaders::px(1)), HomeHeaders::px(30));
    // A plain widget paints its palette's Window colour only with this on.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, N3::line());
    divider->setPalette(palette);
    row->addWidget(divider, 0, Qt::AlignVCenter);
    auto *label = new QLabel(Luro::tr(title), box);
    label->setObjectName(QStringLiteral("basic-title-text"));
    label->setFont(Layout::textFont(20, 800));
    QPalette text = label->palette();
    text.setColor(QPalette::WindowText, N3::accent());
    label->setPalette(text);
    row->addWidget(label, 0, Qt::AlignVCenter);
    return box;
}

// The teal look with its icon colour replaced; passed as a function so the button can ask for
// either state.
HeaderButtonLook settingsLook(bool lit)
{
    HeaderButtonLook look = HeaderLooks::teal(lit);
    look.icon = lit ? N3::accent() : N3::text();
    return look;
}

} // namespace

// Each limit belongs to the wider side. At 720 units the title shows with 18 after it, there is no
// clock, so 8 follows, the label is "Kids", the view gap is 10 and the View button is full. At 320
// units the wordmark, title, clock and Kids label are all gone and both view gaps are 6.
BasicHeaderPlan BasicHeaderPlan::at(double w)
{
    BasicHeaderPlan plan;
    plan.wordmark = w >= 360;
    plan.title = w >= 700;
    plan.afterTitle = plan.title ? 18 : 6;
    plan.clock = w >= 900;
    plan.afterClock = plan.clock ? 14 : 8;
    plan.kidsLabel = w >= 900 ? QStringLiteral("Kids mode") : w >= 700 ? QStringLiteral("Kids") : QString();
    plan.viewGap = w >= 526 ? 10 : 6;
    plan.viewCompact = w < 700;
    return plan;
}

// An invalid time gives an empty text. With clock24 on, five past nine in the morning is "09:05"
// in every language. With it off the locale's short form decides, which may itself be a 24-hour
// one.
QString basicClockText(const QDateTime &time, bool clock24)
{
    if (!time.isValid())
        return {};
    if (clock24)
        return time.time().toString(QStringLiteral("HH:mm"));
    const QLocale locale = I18n::locale();
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    return locale.toString(time.time(), format);
}

// Widgets join the row in reading order, and the stretch after the profile chip pushes the clock
// and controls to the far end. Widths and visibility are left to apply().
BasicHeader::BasicHeader(Inputs inputs, QWidget *parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("basic-header"));
    installEventFilter(new TvFocusPolicy(this));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // Keeps the layout from forcing its own minimum size on the header, so a narrow page can
    // squeeze the row.
    m_row->setSizeConstraint(QLayout::SetNoConstraint);
    m_wordmark = new Wordmark(Ui::u(26), this);
    m_row->addWidget(m_wordmark, 0, Qt::AlignVCenter);
    m_titleBox = titleBox(m_inputs.layoutTitle, this);
    m_row->addWidget(m_titleBox, 0, Qt::AlignVCenter);
    m_afterTitle = basicGap(6, this);
    m_row->addWidget(m_afterTitle);

    auto *face = new ProfileFace;
    m_profile = new FocusTile(this);
    m_profile->setContent(face);
    // With a slot given, binding the chip is left to it and no object name is set here; otherwise
    // the chip gets its fixed name.
    if (m_inputs.profileFocus)
        m_inputs.profileFocus->bind(m_profile);
    else
        m_profile->setObjectName(QStringLiteral("basic-profile"));
    m_profile->setFocusedScale(1.02);
    m_profile->setRadius(Ui::u(28));
    // The callback is looked up at the tap, and an empty one makes the tap do nothing.
    m_profile->setOnTap([this] {
        if (m_inputs.openUsers)
            m_inputs.openUsers();
    });
    connect(m_profile, &FocusTile::litChanged, face, [face](bool lit) {
        face->lit = lit;
        face->update();
    });
    m_profile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_row->addWidget(m_profile, 0, Qt::AlignVCenter);
    m_row->addStretch(1);
    // Needs the chip's content in place, since it writes through profileFaceOf().
    setAccount(m_inputs.accountName, m_inputs.accountDetail);

    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("basic-clock"));
    m_clock->setFont(Layout::textFont(22, 900));
    m_row->addWidget(m_clock, 0, Qt::AlignVCenter);
    m_afterClock = basicGap(8, this);
    m_row->addWidget(m_afterClock);

    m_controls = new QWidget(this);
    // Only the container is made here. placeControls() fills it, because the arrangement depends
    // on the width and the captions.
    m_named = std::make_unique<NamedControls>(m_controls);
    m_row->addWidget(m_controls, 0, Qt::AlignVCenter);

    HeaderButtonFace::Shape kidsShape;
    kidsShape.iconSize = 20;
    kidsShape.radius = 12;
    kidsShape.padding = {10, 8, 10, 8};
    kidsShape.textSize = 13;
    kidsShape.minimum = {44, 40};
    // Starts without a label; apply() sets the one that suits the width.
    auto *kidsFace = new HeaderButtonFace(Glyph{QStringLiteral("child_care")}, QString(), kidsShape, HeaderLooks::teal);
    m_kids = makeHeaderButton(QStringLiteral("basic-home-kids"), kidsFace, [this] {
        if (m_inputs.kids)
            m_inputs.kids();
    }, 1.0, m_controls);
    m_kids->setRadius(Ui::u(12));
    m_kids->setAccessibleName(Luro::tr(QStringLiteral("Kids mode")));

    // Without this button m_settings stays null, so later uses have to test it.
    if (m_inputs.showSettings) {
        HeaderButtonFace::Shape shape;
        shape.iconSize = 24;
        shape.radius = 12;
        shape.padding = {0, 0, 0, 0};
        auto *settingsFace = new HeaderButtonFace(Glyph{QStringLiteral("settings")}, QString(), shape, settingsLook);
        m_settings = makeHeaderButton(QStringLiteral("basic-home-settings"), settingsFace, [this] {
            if (m_inputs.openSettings)
                m_inputs.openSettings();
        }, 1.06, m_controls);
        m_settings->setRadius(Ui::u(12));
        m_settings->setToolTip(Luro::tr(QStringLiteral("Settings")));
        m_settings->setAccessibleName(Luro::tr(QStringLiteral("Settings")));
    }
}

BasicHeader::~BasicHeader() = default;

// Changes the chip in place, leaving its focus and the rest of the row alone. A blank name is
// announced as the translated "User", just as it is drawn.
void BasicHeader::setAccount(const QString &name, const QString &detail)
{
    m_inputs.accountName = name;
    m_inputs.accountDetail = detail;
    ProfileFace *face = profileFaceOf(m_profile);
    face->name = name;
    face->detail = detail;
    face->setAccessibleName(face->shownName());
    m_profile->setAccessibleName(face->shownName());
    // The chip's preferred width follows its texts, so the layout must ask for the size hint
    // again; a repaint alone would keep the old width.
    m_profile->updateGeometry();
    face->updateGeometry();
    face->update();
}

// Keeps the state so that a later resize can read the clock and its setting without being given it
// again. The QPointer turns null if the state is destroyed.
void BasicHeader::refresh(AppState &state)
{
    m_state = &state;
    apply();
}

// Works in units: the header's pixels plus both gutters are divided by the scale, so 1000 pixels
// with gutters of 20 at a scale of 1.25 make 1040 / 1.25 = 832. The smaller value wins, so a
// header in a narrow part of a wide window plans for that part.
double BasicHeader::measure() const
{
    const double window = Layout::logicalWidth(this);
    const double offered = (width() + 2 * Layout::gutter(this)) / Ui::scale();
    return std::min(window, offered);
}

void BasicHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize within the same plan costs only the comparison. The m_placed test is needed for the
    // first one, whose plan may equal the default while the controls are still unplaced.
    if (BasicHeaderPlan::at(measure()) != m_plan || !m_placed)
        apply();
}

void BasicHeader::apply()
{
    m_width = measure();
    m_plan = BasicHeaderPlan::at(m_width);
    m_wordmark->setVisible(m_plan.wordmark);
    m_titleBox->setVisible(m_plan.title);
    m_afterTitle->setFixedWidth(HomeHeaders::px(m_plan.afterTitle));
    // Before the first refresh() there is no state, and the clock label stays as it is.
    if (m_state) {
        const bool clock24 = m_state->settings().looks().clock24();
        m_clock->setText(basicClockText(m_state->clock().now(), clock24));
    }
    // Set again on every pass, so the label takes the theme's present text colour.
    QPalette palette = m_clock->palette();
    palette.setColor(QPalette::WindowText, N3::text());
    m_clock->setPalette(palette);
    m_clock->setVisible(m_plan.clock);
    m_afterClock->setFixedWidth(HomeHeaders::px(m_plan.afterClock));
    // Must come before the gaps are looked up by name below, as it is what adds them.
    placeControls();
    headerFaceOf(m_kids)->setText(m_plan.kidsLabel);
    // Set here as well as in placeControls(), which returns early when only the gap changes: from
    // 500 to 600 units the View button stays compact, yet the gap grows from 6 to 10.
    for (const QString &name : {QStringLiteral("gap-before-view"), QStringLiteral("gap-after-view")})
        m_named->gapNamed(name)->setFixedWidth(HomeHeaders::px(m_plan.viewGap));
}

// Rebuilds the button group when the compact form, the captions or the phone header changes, and
// otherwise leaves it untouched. Those three values form the key stored at the end; a new
// condition that affects the arrangement has to join both the test and the stored key.
void BasicHeader::placeControls()
{
    const bool captions = HomeHeaders::captioned();
    const bool phone = HomeHeaders::phoneHeader(this);
    if (m_placed && m_placedCompact == m_plan.viewCompact && m_placedCaptions == captions && m_placedPhone == phone)
        return;
    // Noted before the group is taken apart, since the View button may lose the focus or be
    // replaced on the way.
    const bool viewFocused = m_view && QApplication::focusWidget() == m_view;
    // The View button is null on the first pass, and the Settings button is null whenever it was
    // not asked for.
    m_named->restart({m_kids, m_view, m_settings});
    m_view = HomeHeaders::homeViewButton(m_view, m_plan.viewCompact, this, m_controls);
    if (m_settings)
        headerFaceOf(m_settings)->setMinimum(phone ? QSizeF(44, 40) : QSizeF(52, 52));
    // The order of these calls is the order of the group: Kids, gap, View, gap, Settings.
    m_named->add(this, QStringLiteral("Kids"), m_kids);
    m_named->addGap(QStringLiteral("gap-before-view"), m_plan.viewGap);
    m_named->add(this, QStringLiteral("View"), m_view);
    m_named->addGap(QStringLiteral("gap-after-view"), m_plan.viewGap);
    if (m_settings)
        m_named->add(this, QStringLiteral("Settings"), m_settings);
    m_named->finish();
    // Gives the focus to the button now in use, so crossing a width limit does not strand keyboard
    // or remote control users.
    if (viewFocused)
        m_view->setFocus(Qt::OtherFocusReason);
    m_placed = true;
    m_placedCompact = m_plan.viewCompact;
    m_placedCaptions = captions;
    m_placedPhone = phone;
}

QString BasicHeader::profileLetter() const
{
    return profileFaceOf(m_profile)->letter();
}

QString BasicHeader::profileName() const
{
    return profileFaceOf(m_profile)->shownName();
}

bool BasicHeader::profileShowsText() const
{
    return profileFaceOf(m_profile)->showsText();
}

// Returns the whole box, divider included, not just the text label.
QWidget *BasicHeader::titleLabel() const
{
    return m_titleBox;
}

// isHidden() reports the label's own state, so the text is available even while the header is not
// on screen. It is empty when the plan leaves out the clock.
QString BasicHeader::clock() const
{
    return m_clock->isHidden() ? QString() : m_clock->text();
}

QWidget *BasicHeader::placed(const QWidget *control) const
{
    return m_named->placed(control);
}

QSize BasicHeader::minimumSizeHint() const
{
    return QSize(0, QWidget::minimumSizeHint().height());
}
