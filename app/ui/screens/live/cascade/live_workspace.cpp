/*
 * Shows one channel in detail: its preview, badge, name, current and next programme, and four
 * action buttons. The constructor builds the widgets once, and showChannel() then moves them to
 * another channel or size, redoing just what changed. Programme texts come from
 * refreshProgramme(), which runs after showChannel() and whenever the watched listing reports a
 * change. Button presses and focus go out through the hooks as a row and column, so the owner
 * decides what they do. The preview's height is worked out from the widget's size, the size form
 * and the text scale.
 */
#include "ui/screens/live/cascade/live_workspace.h"

#include "i18n.h"
#include "services/guide/epg_service.h"
#include "state/app_state.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/live/shared/channel_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Makes a label for text from outside, such as channel names and programme titles. Plain text
// format keeps markup in a title from being interpreted and shows it as it is written.
QLabel *workspaceLabel(QRgb colour, qreal size, int weight)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(Layout::textFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    // With the width ignored, a long title cannot widen the column; the label takes what the
    // layout gives it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Both times are wrapped on their own, so each keeps its left-to-right order inside a
// right-to-left interface. Without a programme the result is empty.
QString workspaceSpanOf(const std::optional<EpgProgramme> &p)
{
    if (!p)
        return {};
    return Luro::ltrText(hhmm(p->start)) + QStringLiteral(" \u2013 ") + Luro::ltrText(hhmm(p->end));
}

} // namespace

// Takes the smallest of three limits: a share of the width, 47% of the height, and the height left
// after the room kept for the rest of the workspace. At scale 1, a large 900 by 800 area with text
// factor 1 gives about 433, 376 and 488, so 376. With factor 1.5 the kept room grows from 312 to
// 468, the third limit drops to 332 and wins.
qreal LiveWorkspace::previewHeight(qreal width, qreal height, bool large, qreal textFactor)
{
    const qreal c = large ? 312 : 280;
    const qreal t = std::clamp<qreal>(textFactor, 1, 2);
    // The floor applies to this limit alone; the other two can still give less. For an unbounded
    // height the last two limits are infinite and the width decides.
    const qreal third = std::isfinite(height) ? std::max(height - c * Ui::scale() * t, Ui::u(96))
                                              : std::numeric_limits<qreal>::infinity();
    return std::min({width / 2.08, 0.47 * height, third});
}

LiveWorkspace::LiveWorkspace(AppState &state, MediaItem channel, LivePreviewParts parts, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_state(state), m_channel(channel), m_hooks(std::move(hooks)), m_scroll(new QScrollArea(this)),
      m_body(new QWidget), m_column(new QVBoxLayout(m_body)), m_frame(new CascadeSurface),
      m_preview(new LivePreview(state, channel, [this] { if (m_hooks.onWatch) m_hooks.onWatch(); }, std::move(parts))),
      m_badgeBox(new QWidget), m_heading(Zodovad::heading(Luro::tr(QStringLiteral("Now playing")))),
      m_name(workspaceLabel(Zodovad::kHeading, 28, 900)), m_now(workspaceLabel(Zodovad::kSecondary, 17, QFont::Normal)),
      m_progressLine(new QWidget), m_start(workspaceLabel(Zodovad::kSecondary, 11.5, QFont::Bold)),
      m_end(workspaceLabel(Zodovad::kSecondary, 11.5, QFont::Bold)), m_bar(new CascadeBar(0, 5))
{
    setObjectName(QStringLiteral("cascade-workspace"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not take the focus itself, or the arrow keys could land on it instead
    // of on a button.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_body->setObjectName(QStringLiteral("cascade-workspace-body"));
    // Neither the viewport nor the body paints a background, so what lies behind the workspace
    // stays visible.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_body);
    m_body->setAutoFillBackground(false); // after setWidget, which turns it on
    FocusTile::markHost(m_body);

    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_heading);
    m_column->addSpacing(qRound(Ui::u(9)));

    m_frame->setObjectName(QStringLiteral("cascade-preview-frame"));
    m_frame->setDecoration(Zodovad::frame());
    auto *frameBox = new QVBoxLayout(m_frame);
    const int edge = qRound(Ui::u(2));
    frameBox->setContentsMargins(edge, edge, edge, edge);
    frameBox->addWidget(m_preview);
    m_frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column->addWidget(m_frame);
    m_column->addSpacing(qRound(Ui::u(16)));

    // The channel line: badge, name over the programme on now, and "Watch full screen".
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(m_badgeBox);
    line->addSpacing(qRound(Ui::u(16)));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(m_name);
    names->addWidget(m_now);
    line->addLayout(names, 1);
    line->addSpacing(qRound(Ui::u(10)));
    m_buttons[0] = new CascadeButton(Luro::tr(QStringLiteral("Watch full screen")), QStringLiteral("play_arrow"),
                                     CascadeButtonKind::accent, [this] { if (m_hooks.onAction) m_hooks.onAction(0, 0); },
                                     [this] { if (m_hooks.onFocus) m_hooks.onFocus(0, 0); });
    m_buttons[0]->setObjectName(QStringLiteral("cascade-watch"));
    line->addWidget(m_buttons[0]);
    m_column->addLayout(line);

    auto *progress = new QHBoxLayout(m_progressLine);
    progress->setContentsMargins(0, qRound(Ui::u(14)), 0, 0);
    progress->setSpacing(qRound(Ui::u(9)));
    // workspaceLabel() ignores the width of its text, which would let these labels collapse beside
    // the stretching bar. Here they ask for the width of the time they show, and the bar gets the
    // rest.
    m_start->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_end->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    progress->addWidget(m_start);
    progress->addWidget(m_bar, 1);
    progress->addWidget(m_end);
    m_column->addWidget(m_progressLine);

    m_column->addSpacing(qRound(Ui::u(14)));
    auto *panels = new QHBoxLayout;
    panels->setSpacing(qRound(Ui::u(9)));
    m_nowPanel = makePanel(Luro::tr(QStringLiteral("Now")), true);
    m_nextPanel = makePanel(Luro::tr(QStringLiteral("Next")), false);
    m_nowPanel.box->setObjectName(QStringLiteral("cascade-now-panel"));
    m_nextPanel.box->setObjectName(QStringLiteral("cascade-next-panel"));
    panels->addWidget(m_nowPanel.box, 1);
    panels->addWidget(m_nextPanel.box, 1);
    m_column->addLayout(panels);
    m_column->addSpacing(qRound(Ui::u(14)));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(qRound(Ui::u(8)));
    const QStringList names3{QStringLiteral("cascade-favourite"), QStringLiteral("cascade-guide"),
                             QStringLiteral("cascade-multiview")};
    const QStringList labels{QStringLiteral("Favourite"), QStringLiteral("Guide"), QStringLiteral("Multiview")};
    const QStringList icons{QStringLiteral("star_border"), QStringLiteral("list"), QStringLiteral("grid_view")};
    // Column c of row 1 is stored at index c + 1, after the watch button. Multiview is column 2,
    // reports (1, 2) and sits at index 3; CascadeWorkspaceStack::focusButton() relies on the same
    // order.
    for (int c = 0; c < 3; ++c) {
        auto *button = new CascadeButton(Luro::tr(labels[c]), icons[c], CascadeButtonKind::quiet,
                                         [this, c] { if (m_hooks.onAction) m_hooks.onAction(1, c); },
                                         [this, c] { if (m_hooks.onFocus) m_hooks.onFocus(1, c); });
        button->setObjectName(names3[c]);
        // Ignoring the label's width and giving equal stretch makes the three buttons equally
        // wide, however long a translation is.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_buttons[size_t(c + 1)] = button;
        buttons->addWidget(button, 1);
    }
    m_column->addLayout(buttons);
    m_column->addStretch(1);

    m_badgeBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The first call finds no badge, which counts as both a new channel and a new size, so it
    // creates the badge, follows the listing and applies the sizes. The favourite mark and size
    // passed here are starting values that the next showChannel() replaces.
    showChannel(channel, false, true);
}

// Builds the shell of a panel with its colours and label. The margins come later from applySizes()
// and the texts from refreshProgramme(), so a panel is not complete until showChannel() has run.
LiveWorkspace::Panel LiveWorkspace::makePanel(const QString &label, bool current)
{
    Panel panel;
    panel.box = new CascadeSurface;
    CascadeDecoration d;
    d.radius = Ui::u(12);
    if (current) {
        d.fill = {{0.0, N3::withOpacity(Zodovad::argb(0xFF174C46), 0.5)}};
        d.border = BorderSide{Zodovad::accent(), Ui::u(1.6)};
    } else {
        d.fill = {{0.0, N3::withOpacity(N3::surface2(), 0.7)}};
        d.border = BorderSide{N3::line(), Ui::u(1)};
    }
    panel.box->setDecoration(d);
    auto *column = new QVBoxLayout(panel.box);
    column->setSpacing(qRound(Ui::u(1)));
    panel.label = workspaceLabel(current ? Zodovad::kAccent : Zodovad::kSecondary, 12, 900);
    QFont labelFont = panel.label->font();
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(0.4));
    panel.label->setFont(labelFont);
    panel.label->setText(label);
    panel.title = workspaceLabel(Zodovad::kHeading, 15, 800);
    panel.times = workspaceLabel(Zodovad::kMutedGrey, 12, QFont::Normal);
    column->addWidget(panel.label);
    column->addWidget(panel.title);
    column->addWidget(panel.times);
    return panel;
}

// Safe to call again with the same values: it then renews just the favourite label and the
// programme texts, leaving preview, badge and listing alone.
void LiveWorkspace::showChannel(const MediaItem &channel, bool favourite, bool large)
{
    const bool newChannel = channel.key() != m_channel.key() || !m_badge;
    const bool resized = large != m_large || !m_badge;
    m_favourite = favourite;
    m_large = large;
    // Tests the key and not newChannel, because on the first call the preview has already been
    // made with this channel and need not be set again.
    if (channel.key() != m_channel.key()) {
        m_channel = channel;
        m_preview->setChannel(channel);
    }
    if (newChannel || resized) {
        // The badge is made for one channel and one size, so it is replaced when either changes.
        // On the first call the pointer is null and the delete does nothing.
        delete m_badge;
        const qreal side = Ui::u(large ? 70 : 52);
        m_badgeBox->setFixedSize(qRound(side), qRound(side));
        m_badge = new ChannelBadge(m_channel, large ? 34 : 26, true, m_badgeBox);
        m_badge->setGeometry(0, 0, qRound(side), qRound(side));
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_badge->show();
        follow();
    }
    m_buttons[1]->setLabel(Luro::tr(favourite ? QStringLiteral("Favourited") : QStringLiteral("Favourite")),
                           favourite ? QStringLiteral("star") : QStringLiteral("star_border"));
    if (resized)
        applySizes();
    refreshProgramme();
}

void LiveWorkspace::applySizes()
{
    const bool large = m_large;
    m_name->setFont(Layout::textFont(large ? 28 : 22, 900));
    m_now->setFont(Layout::textFont(large ? 17 : 14));
    for (Panel *panel : {&m_nowPanel, &m_nextPanel}) {
        const int pad = qRound(Ui::u(large ? 14 : 10));
        panel->box->layout()->setContentsMargins(pad, pad, pad, pad);
        // The small form sets the minimum back to 0, otherwise the height from an earlier large
        // form would remain.
        panel->box->setMinimumHeight(large ? qRound(Ui::u(82)) : 0);
        QFont labelFont = Layout::textFont(large ? 12 : 10.5, 900);
        // textFont() returns a new font, so the spacing given in makePanel() has to be applied
        // again.
        labelFont.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(0.4));
        panel->label->setFont(labelFont);
        panel->title->setFont(Layout::textFont(large ? 15 : 13, 800));
        panel->times->setFont(Layout::textFont(large ? 12 : 10.5));
    }
    // The preview height depends on m_large, which can change while the widget's size does not,
    // and then Qt sends no resize event. The handler ignores its argument, so null is fine.
    resizeEvent(nullptr);
}

// Drops the connection to the previous listing first, so changes to a channel no longer shown do
// not refresh the texts. If there is no notifier for the channel, no new connection is made.
void LiveWorkspace::follow()
{
    disconnect(m_listing);
    ListingNotifier *listing = m_state.epg().watch(m_channel);
    if (listing)
        m_listing = connect(listing, &ListingNotifier::changed, this, &LiveWorkspace::refreshProgramme);
}

// The next programme is looked up from the current one. In a gap with nothing on now, both panels
// therefore read "Not listed", and the line under the name and the progress row are hidden.
void LiveWorkspace::refreshProgramme()
{
    const EpgService &epg = m_state.epg();
    const std::optional<EpgProgramme> now = epg.nowOn(m_channel);
    const std::optional<EpgProgramme> next = now ? epg.nextAfter(m_channel, *now) : std::nullopt;
    m_name->setText(Luro::bidi(m_channel.name()));
    m_now->setText(now ? Luro::bidi(now->title) : QString());
    m_now->setVisible(now.has_value());
    m_progressLine->setVisible(now.has_value());
    if (now) {
        m_start->setText(Luro::ltrText(hhmm(now->start)));
        m_end->setText(Luro::ltrText(hhmm(now->end)));
        // The progress is taken at this moment; the bar moves on when this method runs again.
        m_bar->setValue(now->progressAt(m_state.clock().now()));
    }
    const QString notListed = Luro::tr(QStringLiteral("Not listed"));
    m_nowPanel.title->setText(now ? Luro::bidi(now->title) : notListed);
    m_nowPanel.times->setText(workspaceSpanOf(now));
    m_nextPanel.title->setText(next ? Luro::bidi(next->title) : notListed);
    m_nextPanel.times->setText(workspaceSpanOf(next));
}

QWidget *LiveWorkspace::frame() const
{
    return m_frame;
}

// The focus usually sits on a tile inside a button, so descendants count as the button. Index 0 is
// the watch button, 1 to 3 are the row below, and null or a foreign widget gives -1.
int LiveWorkspace::buttonIndexOf(const QWidget *focused) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (focused && (focused == m_buttons[i] || m_buttons[i]->isAncestorOf(focused)))
            return int(i);
    }
    return -1;
}

// Returns the text as displayed, so it can be the translated "Not listed" instead of a title. The
// times below are empty in that case.
QString LiveWorkspace::nowTitle() const
{
    return m_nowPanel.title->text();
}

QString LiveWorkspace::nextTitle() const
{
    return m_nextPanel.title->text();
}

QString LiveWorkspace::nowTimes() const
{
    return m_nowPanel.times->text();
}

QString LiveWorkspace::nextTimes() const
{
    return m_nextPanel.times->text();
}

void LiveWorkspace::resizeEvent(QResizeEvent *)
{
    const QSize room = size();
    const qreal h = previewHeight(room.width(), room.height(), m_large, Ui::textScale());
    // The frame keeps at least one pixel: with a height of 0 the calculation gives 0, which
    // becomes 1.
    m_frame->setFixedHeight(std::max(1, qRound(h)));
}
