/*
 * Builds a channel browser from two lists: a tap in the group list chooses the group whose
 * channels fill the other. refresh() copies groups and channels from the app state and sets a
 * list's count anew when its data has changed; the binders fill the row tiles from those copies.
 * showGroup() sets the open group and runs refresh(), while openGroup() puts the PIN question in
 * front of it. A channel tap runs play(), which resolves a playlist and hands it to the player.
 * The PIN and playlist steps suspend, so the view may be gone when they resume.
 */
#include "ui/live/live_stand_in_view.h"

#include "i18n.h"
#include "platform/detach.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/live/ask_pin.h"
#include "ui/live/channel_badge.h"
#include "ui/shell/shell_services.h"
#include "ui/theme/n3.h"
#include "ui/theme/layout.h"
#include "ui/ui_scale.h"
#include "ui/widgets/focus_tile.h"
#include "ui/widgets/icon_glyph.h"
#include "ui/widgets/tv_focus.h"
#include "ui/widgets/virtual_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The painted row of a group or a channel: an icon or badge at the left, a label, a count.
class RowBody final : public QWidget
{
public:
    using QWidget::QWidget;

    // Replaces the icon, label, count and current mark together, so a tile bound again keeps none
    // of them from its earlier row. An empty glyph or a missing count is simply not painted.
    void set(QString glyph, QString label, std::optional<int> count, bool current)
    {
        m_glyph = std::move(glyph);
        m_label = std::move(label);
        m_count = count;
        m_current = current;
        update();
    }
    void setBadge(QWidget *badge)
    {
        // A tile can be bound many times, and without this delete the old badges would pile up
        // inside the row. The widget passed in must be a new one, not the badge already held.
        delete m_badge;
        m_badge = badge;
        if (m_badge) {
            m_badge->setParent(this);
            // A child added to a parent that is already visible stays hidden until it is shown.
            m_badge->show();
            placeBadge();
        }
    }
    void setLit(bool lit)
    {
        m_lit = lit;
        update();
    }

protected:
    QRectF iconBox() const
    {
        // The box is a square with 7 units above and below: in a row 52 high at scale 1 it is 38
        // by 38 and spans x 10 to 48.
        const qreal side = height() - Ui::u(14);
        return QRectF(Ui::u(10), Ui::u(7), side, side);
    }
    void placeBadge()
    {
        if (m_badge)
            m_badge->setGeometry(iconBox().toRect());
    }
    void resizeEvent(QResizeEvent *) override { placeBadge(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = N3::accent();
        // Lit wins over current, so the open group's row shows the lit fill while focused and
        // falls back to surface2 afterwards.
        QColor fill = m_lit ? N3::mix(N3::surface(), accent, 0.2) : m_current ? N3::surface2() : N3::surface();
        p.setPen(QPen(m_lit ? accent : N3::line(), m_lit ? 2 : 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Ui::u(10), Ui::u(10));
        const QRectF icon = iconBox();
        if (!m_glyph.isEmpty())
            IconGlyphs::paint(p, icon.adjusted(Ui::u(4), Ui::u(4), -Ui::u(4), -Ui::u(4)),
                              Glyph{m_glyph, GlyphStyle::rounded}, m_current ? accent : N3::muted());
        // right is the edge the label may reach, and a count moves it left. At scale 1 in a row
        // 400 wide it starts at 388; a count 16 wide takes 372 to 388 and leaves 362, so with a
        // row 52 high the label runs from 58 to 362 and is elided beyond that.
        qreal right = width() - Ui::u(12);
        if (m_count) {
            p.setFont(Layout::textFont(13, 600));
            p.setPen(N3::muted());
            const QString count = QString::number(*m_count);
            const qreal w = p.fontMetrics().horizontalAdvance(count);
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, count);
            right -= w + Ui::u(10);
        }
        const qreal left = icon.right() + Ui::u(10);
        p.setFont(Layout::textFont(15, m_current ? 800 : 600));
        p.setPen(N3::text());
        p.drawText(QRectF(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(m_label, Qt::ElideRight, int(right - left)));
    }

private:
    QString m_glyph;
    QString m_label;
    std::optional<int> m_count;
    bool m_current = false;
    bool m_lit = false;
    QWidget *m_badge = nullptr;
};

FocusTile *makeRowTile()
{
    auto *tile = new FocusTile;
    auto *body = new RowBody;
    tile->setContent(body);
    tile->setFocusedScale(1);
    // body is the connection's context object, so the connection ends with it and the lambda can't
    // reach a deleted body.
    QObject::connect(tile, &FocusTile::litChanged, body, [body](bool lit) { body->setLit(lit); });
    return tile;
}

// The cast is unchecked: it holds for tiles from makeRowTile(), which both lists use as their
// factory.
RowBody *bodyOf(FocusTile *tile)
{
    return static_cast<RowBody *>(tile->content());
}

QString sheet()
{
    const QColor accent = N3::accent();
    return QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:16px;"
                          "padding:6px 16px;font-weight:700;}QPushButton:focus{border:3px solid %1;}")
        .arg(N3::text().name(), accent.name());
}

} // namespace

// The view keeps a reference to services, which must therefore outlive it. The name is stored
// untranslated and goes through Luro::tr() when the title is set.
LiveStandInView::LiveStandInView(ShellServices &services, QString name, std::optional<QString> group,
                                 LiveGroupOrder order, LiveViewActions actions, QWidget *parent)
    : QWidget(parent), m_services(services), m_name(std::move(name)), m_order(order), m_actions(std::move(actions)),
      m_title(new QLabel), m_groupList(new VirtualList), m_channelList(new VirtualList)
{
    setObjectName(QStringLiteral("live-view"));
    TvFocusPolicy::markScope(this);
    auto *column = new QVBoxLayout(this);
    const int gutter = qRound(Ui::u(24));
    column->setContentsMargins(gutter, qRound(Ui::u(18)), gutter, qRound(Ui::u(12)));
    column->setSpacing(qRound(Ui::u(12)));

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    m_title->setObjectName(QStringLiteral("live-view-title"));
    m_title->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(24))));
    headerRow->addWidget(m_title, 1);
    const auto addButton = [&](const QString &key, const QString &text, const std::function<void()> &action) {
        // An action left empty gives no button, which is how the callers in live_views.cpp choose
        // what the header offers.
        if (!action)
            return;
        auto *button = new QPushButton(Luro::tr(text));
        button->setObjectName(key);
        button->setStyleSheet(sheet());
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QPushButton::clicked, this, [action] { action(); });
        headerRow->addWidget(button);
    };
    addButton(QStringLiteral("live-view-guide"), QStringLiteral("TV Guide"), m_actions.openGuide);
    addButton(QStringLiteral("live-view-pick"), QStringLiteral("View"), m_actions.pickView);
    column->addWidget(new TvGroup(header));

    auto *lists = new QHBoxLayout;
    lists->setSpacing(qRound(Ui::u(16)));
    for (VirtualList *list : {m_groupList, m_channelList}) {
        list->setUniformExtent(qRound(Ui::u(52)));
        list->setSpacing(qRound(Ui::u(6)));
        list->setFrameShape(QFrame::NoFrame);
        list->setFactory(makeRowTile);
        list->viewport()->setAutoFillBackground(false);
        list->setStyleSheet(QStringLiteral("background:transparent;"));
    }
    m_groupList->setObjectName(QStringLiteral("live-groups"));
    m_channelList->setObjectName(QStringLiteral("live-channels"));
    m_groupList->setBinder([this](FocusTile *tile, int index) { bindGroup(tile, index); });
    m_channelList->setBinder([this](FocusTile *tile, int index) { bindChannel(tile, index); });
    lists->addWidget(m_groupList, 2);
    lists->addWidget(m_channelList, 3);
    column->addLayout(lists, 1);

    m_state = &AppScope::of(this);
    // No group is open yet, so this call loads just the group list, which the next line needs to
    // find the first group.
    refresh();
    const QString first = m_groups.isEmpty() ? QStringLiteral("*") : m_groups.first().id;
    showGroup(first);
    // A requested group goes through openGroup() and so past the PIN when locked. The first group
    // is already on show by then and stays if the PIN is refused.
    if (group && *group != first)
        detach(openGroup(*group), QStringLiteral("Opening a channel group"));
}

void LiveStandInView::refresh()
{
    if (!m_state)
        return;
    const QList<LiveGroup> groups = m_state->liveGroupList(m_order);
    if (groups != m_groups) {
        m_groups = groups;
        m_groupList->setCount(int(m_groups.size()));
    }
    if (!m_groupId)
        return;
    const QList<MediaItem> channels = m_state->liveGroupChannels(*m_groupId);
    // Compares the data pointer and size instead of each channel: Qt lists share their data, so an
    // unchanged list handed out again has the same pointer and the rows are left alone.
    if (channels.constData() != m_channels.constData() || channels.size() != m_channels.size()) {
        m_channels = channels;
        m_channelList->setCount(int(m_channels.size()));
    }
    const QString title = m_state->liveGroupTitle(*m_groupId);
    // Built-in titles are translated, others are shown as they come with bidi handling. An id that
    // is not in m_groups counts as not built in.
    const bool builtIn = std::any_of(m_groups.cbegin(), m_groups.cend(),
                                     [&](const LiveGroup &g) { return g.builtIn && g.id == *m_groupId; });
    m_title->setText(Luro::tr(m_name) + QStringLiteral("  \u00b7  ") + (builtIn ? Luro::tr(title) : Luro::bidi(title)));
}

void LiveStandInView::showGroup(const QString &id)
{
    m_groupId = id;
    // Dropping the old channels makes refresh() see a change when the new group has any.
    m_channels.clear();
    refresh();
    // Needed for an empty group: cleared and new list may then compare equal in refresh(), which
    // would leave the former group's rows standing.
    m_channelList->setCount(int(m_channels.size()));
    // The current mark is worked out in bindGroup(), so the rows are bound again to move it from
    // the old group to the new one.
    for (int i = 0; i < m_groups.size(); ++i)
        m_groupList->rebind(i);
}

QCoro::Task<void> LiveStandInView::openGroup(QString id)
{
    if (m_groupId == id)
        co_return;
    // The view can be destroyed while the PIN dialog is open; after the wait members are reached
    // through this pointer, which is then null.
    QPointer<LiveStandInView> self = this;
    if (m_state && m_state->isLockedGroup(id)) {
        auto asking = askPin(this, std::nullopt, QString());
        const bool allowed = co_await std::move(asking);
        if (!allowed || !self || !self->m_state)
            co_return;
        self->m_state->unlockGroups();
    }
    if (self)
        self->showGroup(id);
}

void LiveStandInView::bindGroup(FocusTile *tile, int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    const LiveGroup &group = m_groups[index];
    bodyOf(tile)->set(liveGroupGlyph(group), liveGroupLabel(group), group.count, m_groupId == group.id);
    tile->setObjectName(QStringLiteral("live-group-") + group.id);
    // The tap keeps the id, not the index or a reference, since refresh() may replace m_groups
    // before the tap comes.
    const QString id = group.id;
    QPointer<LiveStandInView> self = this;
    tile->setOnTap([self, id] {
        if (self)
            detach(self->openGroup(id), QStringLiteral("Opening a channel group"));
    });
}

void LiveStandInView::bindChannel(FocusTile *tile, int index)
{
    if (index < 0 || index >= m_channels.size())
        return;
    const MediaItem &channel = m_channels[index];
    RowBody *body = bodyOf(tile);
    body->set(QString(), Luro::bidi(channel.name()), std::nullopt, false);
    body->setBadge(new ChannelBadge(channel, 22, true, body));
    tile->setObjectName(QStringLiteral("live-channel-") + channel.key());
    QPointer<LiveStandInView> self = this;
    // The tap carries the row's index, which play() checks against m_channels as it is at that
    // moment.
    tile->setOnTap([self, index] {
        if (self)
            detach(self->play(index), QStringLiteral("Playing a channel"));
    });
}

QCoro::Task<void> LiveStandInView::play(int index)
{
    if (!m_state || index < 0 || index >= m_channels.size())
        co_return;
    QPointer<LiveStandInView> self = this;
    // This copy lives in the coroutine, so a refresh() that replaces m_channels during the wait
    // does not touch the list being resolved. Copying is cheap because Qt shares the data.
    const QList<MediaItem> channels = m_channels;
    auto resolving = m_services.resolveLivePlaylist(*m_state, channels, channels[index]);
    LivePlaylist playlist = co_await std::move(resolving);
    if (!self)
        co_return;
    auto playing = self->m_services.openPlayer(self, std::move(playlist));
    co_await std::move(playing);
}
