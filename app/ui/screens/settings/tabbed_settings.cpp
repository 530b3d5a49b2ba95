/*
 * Presents the settings as two pages under one shared header: an overview grid with a card per
 * area, and a body that lists the section cards of the open area. Items handed to show() are
 * grouped into areas, and the user's place is held in the selected index, the area-open flag and
 * the optional open section. Taps, Back, search hits and re-showing the page change that state and
 * then call sync(), which drops stale values before it refreshes the header and the page in view.
 * Keyboard focus is moved afterwards from a zero-delay timer, once the new page is in place.
 */
#include "ui/screens/settings/tabbed_settings.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/screens/settings/settings_areas.h"
#include "ui/screens/settings/settings_search.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kAboutSection = QStringLiteral("About");
const QString kHelpSupportArea = QStringLiteral("Help, support & about");

// The face of an area card: the icon on its square, the name, the description and a chevron;
// its fill and border follow the tile's focus.
class AreaCardFace final : public QWidget
{
public:
    explicit AreaCardFace(QWidget *parent = nullptr) : QWidget(parent) {}

    // Keeps the untranslated name, since it is also the key for the area's description; both are
    // translated at paint time.
    void set(const QString &name, const QString &icon)
    {
        m_name = name;
        m_icon = icon;
        update();
    }
    void setLit(bool lit)
    {
        m_lit = lit;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = N3::accent();
        const qreal r = Ui::u(18);
        // The half-pixel inset puts the centre of the 1 px border on pixel centres, so the line
        // stays sharp and inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::withOpacity(accent, 0.14));
        } else {
            p.setPen(QPen(N3::line(), 1));
            p.setBrush(N3::surface());
        }
        p.drawRoundedRect(box, r, r);
        // Laid out from the start edge: the boxes are mirrored for right-to-left text.
        const bool rtl = isRightToLeft();
        // Mirrors a box about the widget's vertical centre line. In a widget 400 wide, a box from
        // 14 to 62 starts at 400 - 62 = 338 when the text runs right to left.
        const auto at = [this, rtl](const QRectF &b) {
            return rtl ? QRectF(width() - b.right(), b.top(), b.width(), b.height()) : b;
        };
        const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
        // The overview makes cards between 92 and 132 units high, so the taller ones get the wider
        // padding.
        const qreal pad = Ui::u(height() >= Ui::u(120) ? 18 : 14);
        const qreal square = Ui::u(48);
        const QRectF iconBox(pad, height() / 2.0 - square / 2, square, square);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::withOpacity(accent, m_lit ? 0.22 : 0.10));
        p.drawRoundedRect(at(iconBox), Ui::u(14), Ui::u(14));
        const qreal glyph = Ui::u(27);
        IconGlyphs::paint(p, at(QRectF(iconBox.center().x() - glyph / 2, iconBox.center().y() - glyph / 2, glyph, glyph)),
                          Glyph{m_icon, GlyphStyle::rounded}, accent);
        const qreal chevron = Ui::u(24);
        IconGlyphs::paint(p, at(QRectF(width() - pad - chevron, height() / 2.0 - chevron / 2, chevron, chevron)),
                          IconGlyphs::along(Glyph{QStringLiteral("chevron_right"), GlyphStyle::rounded}, rtl),
                          m_lit ? accent : N3::muted());
        const qreal left = iconBox.right() + Ui::u(16);
        // What remains after the icon, the chevron and the gaps. With a padding of 18 at scale 1
        // the text starts at 18 + 48 + 16 = 82, so a 400 wide card leaves 400 - 82 - 18 - 24 - 8 =
        // 268. The floor of 20 keeps the width positive on a very narrow card.
        const qreal textWidth = qMax<qreal>(20, width() - left - pad - chevron - Ui::u(8));
        const QFont nameFont = Layout::textFont(17, QFont::Black);
        const QFont descFont = Layout::textFont(13, QFont::Normal);
        const QString name = Luro::tr(m_name);
        const QString desc = Luro::tr(settingsAreaDescription(m_name));
        const QFontMetricsF nm(nameFont);
        const QFontMetricsF dm(descFont);
        // The height left for the description below the name and a gap of 7. On a very low card
        // this turns negative, which makes descH negative too; the later checks for descH > 0 then
        // leave the description out and centre the name alone.
        const qreal maxDesc = height() - 2 * pad - nm.height() - Ui::u(7);
        const qreal descH = desc.isEmpty()
            ? 0
            : qMin(maxDesc, dm.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, desc).height());
        const qreal total = nm.height() + (descH > 0 ? Ui::u(7) + descH : 0);
        // Name and description are centred as one block, so a card without a description has its
        // name in the middle.
        const qreal top = height() / 2.0 - total / 2;
        p.setFont(nameFont);
        p.setPen(N3::text());
        p.drawText(at(QRectF(left, top, textWidth, nm.height())), start | Qt::AlignVCenter,
                   nm.elidedText(name, Qt::ElideRight, textWidth));
        if (descH > 0) {
            p.setFont(descFont);
            p.setPen(N3::muted());
            p.drawText(at(QRectF(left, top + nm.height() + Ui::u(7), textWidth, descH)), (rtl ? Qt::AlignRight : Qt::Alignment()) | Qt::TextWordWrap, desc);
        }
    }

private:
    QString m_name;
    QString m_icon;
    bool m_lit = false;
};

QLabel *settingsHeaderLabel(double px, int weight, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(Layout::textFont(px, weight));
    // name() gives the colour as #rrggbb, so an alpha value in the colour would be lost here.
    label->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name()));
    return label;
}

} // namespace

// Builds the empty frame only; areas and sections appear with the first show(). The arguments are
// moved into m_args, so the body must read m_args and not args.
TabbedSettings::TabbedSettings(TabbedSettingsArgs args, QWidget *parent) : QWidget(parent), m_args(std::move(args))
{
    setObjectName(QStringLiteral("settings-areas"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setSpacing(qRound(Ui::u(12)));
    m_back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    m_back->setParent(m_header);
    m_back->setObjectName(QStringLiteral("Settings all areas"));
    // Inside an area Back goes up within the settings. On the overview a supplied onBack takes
    // precedence, and the navigator is popped only when there is none.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_areaOpen) {
            goBack();
        } else if (canPop() && !m_args.onBack) {
            if (Navigator *nav = Navigator::of(this); nav && nav->top() == page())
                nav->pop();
        } else if (m_args.onBack) {
            m_args.onBack();
        }
    });
    header->addWidget(m_back, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(qRound(Ui::u(2)));
    m_title = settingsHeaderLabel(24, QFont::Black, N3::text(), m_header);
    m_title->setObjectName(QStringLiteral("settings-title"));
    m_subtitle = settingsHeaderLabel(13, QFont::Normal, N3::muted(), m_header);
    m_subtitle->setObjectName(QStringLiteral("settings-subtitle"));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    header->addLayout(texts, 1);
    m_find = new QPushButton(m_header);
    m_find->setObjectName(QStringLiteral("settings-find-button"));
    m_find->setFocusPolicy(Qt::StrongFocus);
    connect(m_find, &QPushButton::clicked, this, [this] { find(); });
    header->addWidget(m_find, 0, Qt::AlignVCenter);
    // Down from the Back button reaches the header's group (buttons hand arrows to their group);
    // this filter comes before the group's own arrow rule.
    m_headerGroup = new TvGroup(m_header, this);
    m_headerGroup->installEventFilter(this);
    column->addWidget(m_headerGroup);

    m_pages = new QStackedWidget(this);
    auto makeScroll = [this](QWidget *inner) {
        QScrollArea *scroll = tvRowScroll(inner, m_pages);
        FocusTile::markHost(scroll->viewport());
        return scroll;
    };
    m_overview = new QWidget;
    m_overview->setObjectName(QStringLiteral("settings-overview"));
    m_overviewScroll = makeScroll(m_overview);
    // The area cards are placed by hand, not by a layout, so the viewport's resizes have to be
    // watched to place them again.
    m_overviewScroll->viewport()->installEventFilter(this);
    m_pages->addWidget(m_overviewScroll);

    auto *bodyInner = new QWidget;
    auto *centre = new QHBoxLayout(bodyInner);
    centre->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(bodyInner);
    m_column->setObjectName(QStringLiteral("Settings rows"));
    m_column->setMaximumWidth(qRound(Ui::u(980)));
    m_column->setFocusPolicy(Qt::NoFocus);
    TvFocusPolicy::setSkipTraversal(m_column);
    centre->addStretch();
    // The column takes all the width until it reaches its maximum of 980 units; only then do the
    // two zero-stretch spacers share the rest and keep it centred.
    centre->addWidget(m_column, 100);
    centre->addStretch();
    m_rows = new QVBoxLayout(m_column);
    m_rows->setSpacing(qRound(Ui::u(20)));
    m_notice = new QLabel(Luro::tr(QStringLiteral(
                              "These options are not available in the current mode or on this device. You may need to sign "
                              "in to your TV service first. Use Back to guide to return to the instructions.")),
                          m_column);
    m_notice->setObjectName(QStringLiteral("settings-target-notice"));
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(qRound(Ui::u(16)), qRound(Ui::u(16)), qRound(Ui::u(16)), qRound(Ui::u(16)));
    m_notice->setFont(Layout::textFont(15));
    m_notice->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
    m_notice->hide();
    // The notice stays at index 0 and the stretch stays last; syncBody() relies on this when it
    // inserts the cards from index 1.
    m_rows->addWidget(m_notice);
    m_rows->addStretch();
    m_body = makeScroll(bodyInner);
    m_pages->addWidget(m_body);
    column->addWidget(m_pages, 1);

    if (m_args.backController)
        m_ticket = m_args.backController->add([this] { return handleBack(); });
    // This signal reports focus changes in the whole application, and the new widget is null when
    // focus leaves it, hence the null and ancestor checks. Widgets of class SettingsLit are left
    // out.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_body->isAncestorOf(now) && !now->inherits("SettingsLit"))
            revealGently(now);
    });
}

TabbedSettings::~TabbedSettings()
{
    // The registered handler captures this, so it must be removed before the object goes away.
    if (m_args.backController)
        m_args.backController->remove(m_ticket);
}

// True only while this page is on top with another one below it, so a covered page cannot pop the
// page that covers it.
bool TabbedSettings::canPop() const
{
    Navigator *nav = Navigator::of(this);
    return nav && nav->depth() > 1 && nav->top() == page();
}

// Finds the widget to compare with the navigator's top page: the nearest SettingsScreen ancestor,
// or this widget itself when it has none.
QWidget *TabbedSettings::page() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (w->inherits("SettingsScreen"))
            return w;
    }
    return const_cast<TabbedSettings *>(this);
}

// Sections go to the tab of their area in the order given. Items that carry only a view are
// collected as rows of a single About section, which is added after the loop and so comes last in
// its area.
QList<SettingsTab> TabbedSettings::group(const QList<SettingsItem> &items)
{
    QList<SettingsTab> tabs;
    // The returned reference points into the list and is valid only until the next append, so it
    // is used at once and not kept.
    auto tabFor = [&tabs](const QString &name) -> SettingsTab & {
        for (SettingsTab &tab : tabs) {
            if (tab.name == name)
                return tab;
        }
        tabs << SettingsTab{name, settingsAreaIcon(name), {}};
        return tabs.last();
    };
    SettingsSection about;
    about.title = kAboutSection;
    for (const SettingsItem &item : items) {
        if (item.section) {
            // The area is looked up by the original title, but the section is stored under its
            // title within the area. From here on the stored title is what identifies a section:
            // for the open section, the card cache and search hits.
            SettingsSection inArea = *item.section;
            inArea.title = settingsTitleInArea(item.section->title);
            tabFor(settingsAreaFor(item.section->title)).items << inArea;
        } else if (item.view) {
            about.rows << item.view;
        }
    }
    if (!about.rows.isEmpty())
        tabFor(kHelpSupportArea).items << about;
    // The stable sort keeps areas with equal positions in the order in which they were first met.
    std::stable_sort(tabs.begin(), tabs.end(), [](const SettingsTab &a, const SettingsTab &b) {
        return settingsAreaPosition(a.name) < settingsAreaPosition(b.name);
    });
    return tabs;
}

// Can be called again with a new list: the user's place is kept as long as its area and section
// still exist. The requested target is handled once, on the first call, even if its area is not
// found, so a later refresh never pulls the user back to it.
void TabbedSettings::show(const QList<SettingsItem> &items)
{
    m_tabs = group(items);
    if (!m_targetHandled && openedForTarget()) {
        m_targetHandled = true;
        for (int i = 0; i < m_tabs.size(); ++i) {
            if (m_tabs[i].name == m_args.area) {
                m_selected = i;
                m_areaOpen = true;
                // The section is remembered even if the area does not contain it; sync() leaves it
                // alone while the notice is showing.
                m_openSection = m_args.section.isEmpty() ? std::nullopt : std::optional<QString>(m_args.section);
                // Read by showEvent(), which then keeps this place the first time it would
                // otherwise return to the overview.
                m_openedDirectly = true;
                break;
            }
        }
    }
    sync();
}

bool TabbedSettings::showsTargetNotice() const
{
    if (!m_areaOpen || m_args.section.isEmpty() || m_selected >= m_tabs.size())
        return false;
    const QList<SettingsSection> &items = m_tabs[m_selected].items;
    return std::none_of(items.begin(), items.end(), [this](const SettingsSection &s) { return s.title == m_args.section; });
}

// Every change of place ends here. The state is corrected first because the header and both pages
// read it. Only the page about to be shown is refreshed, so the overview can lag behind while an
// area is open.
void TabbedSettings::sync()
{
    if (m_selected >= m_tabs.size())
        m_selected = 0;
    if (m_openSection && !showsTargetNotice()) {
        // value() gives an empty tab for an index out of range, so a section that no longer exists
        // is dropped in that case as well.
        const QList<SettingsSection> &items = m_tabs.value(m_selected).items;
        if (std::none_of(items.begin(), items.end(), [this](const SettingsSection &s) { return s.title == *m_openSection; }))
            m_openSection.reset();
    }
    syncHeader();
    if (m_areaOpen) {
        syncBody();
        m_pages->setCurrentWidget(m_body);
    } else {
        syncOverview();
        m_pages->setCurrentWidget(m_overviewScroll);
    }
}

// With a section open, the section is the title and its area the subtitle; with a whole area open,
// the area is the title and its description the subtitle. Also run on each resize, because the
// gutter and the find button depend on the width.
void TabbedSettings::syncHeader()
{
    const double gutter = Ui::u(Layout::gutter(this));
    m_header->layout()->setContentsMargins(qRound(gutter), qRound(Ui::u(10)), qRound(gutter), qRound(Ui::u(4)));
    const SettingsTab *tab = m_areaOpen && m_selected < m_tabs.size() ? &m_tabs[m_selected] : nullptr;
    if (tab) {
        m_back->setVisible(true);
        m_back->setToolTip(Luro::tr(openedForTarget() ? QStringLiteral("Back to guide") : QStringLiteral("Back")));
        m_title->setText(Luro::tr(m_openSection ? *m_openSection : tab->name));
        m_subtitle->setText(Luro::tr(m_openSection ? tab->name : settingsAreaDescription(tab->name)));
    } else {
        // On the overview Back is shown only if it leads somewhere: to a page below this one or to
        // the supplied onBack.
        m_back->setVisible(canPop() || bool(m_args.onBack));
        m_back->setToolTip(Luro::tr(QStringLiteral("Back")));
        m_title->setText(Luro::tr(QStringLiteral("Settings")));
        m_subtitle->setText(Luro::tr(QStringLiteral("Choose what you want to change")));
    }
    // Below 520 units the find button shrinks to a borderless icon. The tooltip and accessible
    // name keep the label that the text no longer shows.
    const bool wide = Layout::logicalWidth(this) >= 520;
    const QString label = Luro::tr(QStringLiteral("Find a setting"));
    m_find->setText(wide ? label : QString());
    m_find->setToolTip(label);
    m_find->setAccessibleName(label);
    QPixmap icon(qRound(Ui::u(20)), qRound(Ui::u(20)));
    icon.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to QIcon; a pixmap must not
        // be copied while it is still being painted on.
        QPainter p(&icon);
        IconGlyphs::paint(p, QRectF(icon.rect()), Glyph{QStringLiteral("search"), GlyphStyle::rounded},
                          wide ? N3::accent() : N3::text());
    }
    m_find->setIcon(QIcon(icon));
    m_find->setIconSize(icon.size());
    const int ring = qMax(2, qRound(Layout::focusRing()));
    // Each arg() call fills the lowest placeholder still open, so the calls must stay in the order
    // of the numbers. A wide button gets radius 10, padding 9 by 16 and font size 14, each scaled.
    m_find->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:%3px;"
                       "padding:%4px %5px;font-size:%6px;font-weight:700;}"
                       "QPushButton:focus{border:%7px solid %8;}")
            .arg(N3::accent().name(), wide ? N3::line().name() : QStringLiteral("transparent"))
            .arg(qRound(Ui::u(wide ? 10 : 20)))
            .arg(qRound(Ui::u(9)))
            .arg(qRound(Ui::u(wide ? 16 : 9)))
            .arg(qRound(Ui::u(14)))
            .arg(ring)
            .arg(N3::accent().name()));
}

// The tiles form a pool that grows and does not shrink: with fewer areas the surplus tiles are
// hidden and used again later. A tile's tap is bound to its index, so tile i must always show
// m_tabs[i].
void TabbedSettings::syncOverview()
{
    while (m_cards.size() < m_tabs.size()) {
        auto *tile = new FocusTile(m_overview);
        auto *face = new AreaCardFace;
        tile->setContent(face);
        tile->setFocusedScale(1.015);
        tile->setRadius(Ui::u(18));
        tile->setRingWidth(Layout::focusRing());
        connect(tile, &FocusTile::litChanged, face, [face](bool lit) { face->setLit(lit); });
        const int index = int(m_cards.size());
        tile->setOnTap([this, index] { openArea(index); });
        m_cards << tile;
    }
    for (int i = 0; i < m_cards.size(); ++i) {
        FocusTile *tile = m_cards[i];
        if (i >= m_tabs.size()) {
            tile->hide();
            continue;
        }
        const SettingsTab &tab = m_tabs[i];
        // The cast holds because each tile in the pool was given an AreaCardFace as its content
        // above.
        static_cast<AreaCardFace *>(tile->content())->set(tab.name, tab.icon);
        // With a single area the first test wins, so that tile is named as the first tab and not
        // the last.
        tile->setObjectName(i == 0 ? QStringLiteral("Settings first tab")
                                   : i == m_tabs.size() - 1 ? QStringLiteral("Settings last tab")
                                                            : QStringLiteral("settings-area-") + tab.name);
        tile->setAccessibleName(Luro::tr(tab.name) + QStringLiteral(". ") + Luro::tr(settingsAreaDescription(tab.name)));
        tile->setAccessibleDescription(QStringLiteral("button"));
        tile->show();
    }
    layoutOverview();
}

// Calculates in unscaled units and multiplies by the scale when placing. Example: 7 areas in a
// 1200 by 400 viewport give 3 columns and (7 + 2) / 3 = 3 rows; the cards are (400 - 16 - 24) / 3
// = 120 high, and the total of 4 + 360 + 24 + 12 = 400 fills the viewport without scrolling.
void TabbedSettings::layoutOverview()
{
    const double s = Ui::scale();
    const double w = m_overviewScroll->viewport()->width() / s;
    const double h = m_overviewScroll->viewport()->height() / s;
    const double gutter = Layout::gutter(this);
    const int count = int(m_tabs.size());
    m_columns = w >= 1180 ? 3 : w >= 680 ? 2 : 1;
    const int rows = count == 0 ? 0 : (count + m_columns - 1) / m_columns;
    const double cardWidth = (w - 2 * gutter - (m_columns - 1) * 12) / m_columns;
    double cardHeight = 92;
    // The 16 is the top margin of 4 plus the bottom margin of 12. A single column keeps the
    // minimum height of 92 and scrolls instead. The h > 0 check skips a viewport that has no size
    // yet.
    if (m_columns > 1 && rows > 0 && h > 0)
        cardHeight = std::clamp((h - 16 - (rows - 1) * 12) / rows, 92.0, 132.0);
    m_cardHeight = qRound(cardHeight);
    const double bottom = cardHeight >= 132 ? 28 : 12;
    // There can be fewer cards than areas: when the page opens straight into an area, the overview
    // has not been filled before the first resize arrives.
    for (int i = 0; i < count && i < m_cards.size(); ++i) {
        const int row = i / m_columns;
        const int col = i % m_columns;
        // From the reading start: right to left the first card stands at the right.
        const int x = qRound((gutter + col * (cardWidth + 12)) * s);
        const int width = qRound(cardWidth * s);
        m_cards[i]->setGeometry(isRightToLeft() ? m_overviewScroll->viewport()->width() - x - width : x,
                                qRound((4 + row * (cardHeight + 12)) * s), width, qRound(cardHeight * s));
    }
    m_overview->setMinimumHeight(qRound((4 + rows * cardHeight + qMax(0, rows - 1) * 12 + bottom) * s));
}

// Cards are kept by shown title across all areas, so titles must differ between areas as well. A
// card that has been destroyed reads as null here and is replaced by a new one.
SettingsSectionCard *TabbedSettings::cardFor(const QString &shownTitle)
{
    if (SettingsSectionCard *card = m_sectionCards.value(shownTitle))
        return card;
    auto *card = new SettingsSectionCard(m_column);
    m_sectionCards.insert(shownTitle, card);
    return card;
}

// Needs m_selected to be a valid index. The cards of all areas stay in the one column, and opening
// an area or a section only changes which of them are visible.
void TabbedSettings::syncBody()
{
    const double gutter = Ui::u(Layout::gutter(this));
    m_column->layout()->setContentsMargins(qRound(gutter), qRound(Ui::u(4)), qRound(gutter), qRound(Ui::u(24)));
    const SettingsTab &tab = m_tabs[m_selected];
    // Names the place in view, such as "Area:Section", or "Area:" when the whole area is open.
    const QString id = tab.name + QLatin1Char(':') + m_openSection.value_or(QString());
    const bool notice = showsTargetNotice();
    m_notice->setVisible(notice);

    QList<SettingsSectionCard *> order;
    for (const SettingsTab &t : std::as_const(m_tabs)) {
        for (const SettingsSection &section : t.items)
            order << cardFor(section.title);
    }
    // The layout is rebuilt only when the order has changed. removeWidget() takes a card out of
    // the layout but leaves it a child of the column, so it can be inserted again after the
    // notice.
    if (order != m_cardOrder) {
        for (SettingsSectionCard *card : std::as_const(m_cardOrder))
            m_rows->removeWidget(card);
        for (int i = 0; i < order.size(); ++i)
            m_rows->insertWidget(i + 1, order[i]);
        m_cardOrder = order;
    }
    QList<SettingsSectionCard *> shown;
    for (const SettingsSection &section : tab.items) {
        // While the notice is up no section is shown; with a section open, just that one.
        if (notice || (m_openSection && section.title != *m_openSection))
            continue;
        SettingsSectionCard *card = cardFor(section.title);
        card->show(section, section.title);
        shown << card;
    }
    // Goes through the whole cache and not just the current order, because cards of sections that
    // have gone are still children of the column and must be hidden too.
    for (auto it = m_sectionCards.cbegin(); it != m_sectionCards.cend(); ++it) {
        if (*it)
            (*it)->setVisible(shown.contains(it->data()));
    }
    // The scroll position returns to the top only when the place changes, so a refresh of the same
    // area leaves the user where they were.
    if (id != m_bodyId) {
        m_bodyId = id;
        m_body->setObjectName(id);
        m_body->verticalScrollBar()->setValue(0);
    }
}

QList<SettingsSectionCard *> TabbedSettings::shownCards() const
{
    QList<SettingsSectionCard *> shown;
    if (!m_areaOpen)
        return shown;
    for (SettingsSectionCard *card : m_cardOrder) {
        // isHidden() looks at the card's own flag, so the result is right even while the page
        // itself is not on screen.
        if (!card->isHidden())
            shown << card;
    }
    return shown;
}

// Cards without a focusable row are passed over. Null means there is nothing to focus, and
// eventFilter() then leaves the Down key to the header group.
QWidget *TabbedSettings::firstRow() const
{
    for (SettingsSectionCard *card : shownCards()) {
        if (QWidget *row = card->firstFocusable())
            return row;
    }
    return nullptr;
}

void TabbedSettings::openArea(int index)
{
    m_selected = index;
    m_areaOpen = true;
    // A section left open earlier must not narrow the newly opened area.
    m_openSection.reset();
    sync();
    focusBackSoon();
}

// Waits for the next turn of the event loop, when the page switch or show that led here has
// finished. The state is checked again then, because the area may have been closed or the page
// hidden in between.
void TabbedSettings::focusBackSoon()
{
    QPointer<TabbedSettings> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_areaOpen && self->isVisible())
            self->m_back->setFocus(Qt::OtherFocusReason);
    });
}

// The counterpart for the overview. It goes to the first card whichever area was open before.
void TabbedSettings::focusFirstCardSoon()
{
    QPointer<TabbedSettings> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self && !self->m_areaOpen && !self->m_cards.isEmpty() && self->isVisible())
            self->m_cards.first()->setFocus(Qt::OtherFocusReason);
    });
}

// A page opened for a target is left in one step, back to the page that opened it, even with a
// section open. If it cannot be popped, Back goes up one level as usual.
void TabbedSettings::goBack()
{
    if (openedForTarget() && canPop()) {
        if (Navigator *nav = Navigator::of(this); nav && nav->top() == page()) {
            nav->pop();
            return;
        }
    }
    handleBack();
}

// Goes up one level per call: from a section to its area, from the area to the overview. On the
// overview it returns false and changes nothing, which tells the caller that Back was not used
// here.
bool TabbedSettings::handleBack()
{
    if (!m_areaOpen)
        return false;
    if (m_openSection)
        m_openSection.reset();
    else
        m_areaOpen = false;
    sync();
    if (m_areaOpen)
        focusBackSoon();
    else
        focusFirstCardSoon();
    return true;
}

void TabbedSettings::find()
{
    QStringList shown;
    for (const SettingsTab &tab : std::as_const(m_tabs)) {
        for (const SettingsSection &section : tab.items)
            shown << section.title;
    }
    QPointer<TabbedSettings> self = this;
    // The lambda captures nothing and takes its values as parameters: parameters are copied into
    // the coroutine's frame, while captures would be gone once find() returns and its closure is
    // destroyed.
    auto steps = [](QPointer<TabbedSettings> self, QStringList shown) -> QCoro::Task<void> {
        auto asking = SettingsFindDialog::ask(self, shown);
        const std::optional<SettingsHit> hit = co_await std::move(asking);
        // The page may have been destroyed while the dialog was waiting, so the guarded pointer is
        // checked after the await.
        if (hit && self)
            self->openHit(*hit);
    };
    detach(steps(self, shown), QStringLiteral("Finding a setting"));
}

// Searches the present areas, which may have changed while the dialog was open. The hit's title is
// first converted to the stored form; the first area that has it is opened at that section, and
// without a match the place stays as it is.
void TabbedSettings::openHit(const SettingsHit &hit)
{
    const QString inArea = settingsTitleInArea(hit.section);
    for (int i = 0; i < m_tabs.size(); ++i) {
        const QList<SettingsSection> &items = m_tabs[i].items;
        if (std::none_of(items.begin(), items.end(), [&](const SettingsSection &s) { return s.title == inArea; }))
            continue;
        m_selected = i;
        m_areaOpen = true;
        m_openSection = inArea;
        sync();
        focusBackSoon();
        return;
    }
}

bool TabbedSettings::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed and still passed on.
    if (watched == m_overviewScroll->viewport() && event->type() == QEvent::Resize)
        layoutOverview();
    if (watched == m_headerGroup && event->type() == QEvent::KeyPress && m_areaOpen && m_back->hasFocus()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down) {
            // The key is consumed only if a row could take the focus.
            if (QWidget *row = firstRow()) {
                row->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The first show, or one after the window system hid the window, only sets the focus. After a real
// hide there are three cases: a page that was covered by another keeps its place and focus, a page
// opened straight at its target keeps its place once, and otherwise the settings start again from
// the overview.
void TabbedSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutOverview();
    if (!m_wasHidden) {
        if (m_areaOpen)
            focusBackSoon();
        else
            focusFirstCardSoon();
        return;
    }
    m_wasHidden = false;
    if (m_covered)
        return;
    if (m_openedDirectly) {
        m_openedDirectly = false;
        return;
    }
    if (m_areaOpen || m_selected != 0) {
        m_selected = 0;
        m_areaOpen = false;
        m_openSection.reset();
        sync();
    }
    focusFirstCardSoon();
}

void TabbedSettings::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised,
    // and does not count as leaving the settings.
    if (event->spontaneous())
        return;
    m_wasHidden = true;
    Navigator *nav = Navigator::of(this);
    // Decided at the moment of hiding, because by the next show this page may be on top again.
    m_covered = nav && !nav->isTop(this);
}

void TabbedSettings::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutOverview();
    syncHeader();
}
