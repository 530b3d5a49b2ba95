/*
 * Builds the chooser's widgets once, then refills them from the profile store whenever the viewers
 * or the app state signal a change. follow() finds the state, from the constructor or from the
 * first show, and makes those connections; refresh() sets texts and buttons and hands the profiles
 * to rebuildTiles(), which reuses the tiles it has. A tap starts a coroutine that asks for the PIN
 * where needed and then edits, picks or deletes. The screen can be destroyed while such a
 * coroutine waits, so a QPointer to it is tested before its members are used again.
 */
#include "ui/screens/profiles/who_is_watching_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/kit/widgets/wrap_layout.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/profiles/profile_avatar.h"
#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Sizes before scaling: they go through Ui::u() where they are used, so the proportions hold at
// other interface scales.
constexpr qreal kAvatar = 96;
constexpr qreal kTileWidth = 132;
constexpr qreal kTileHeight = 150;
constexpr qreal kBadge = 30;
const QString kAddKey = QStringLiteral("add");

// The face of a chooser tile: the round picture (a profile's avatar with its badge, or the
// outlined plus of "Add profile") and the name under it, heaviest while the tile has focus.
class ChooserTileFace final : public QWidget
{
public:
    // No profile makes this the face of "Add profile"; the badge is then not painted.
    ChooserTileFace(std::optional<Profile> profile, QString badge, QWidget *parent = nullptr)
        : QWidget(parent), m_profile(std::move(profile)), m_badge(std::move(badge))
    {
        // Clicks pass through the face to the tile under it, which is what handles the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setProfile(const Profile &profile, const QString &badge)
    {
        m_profile = profile;
        m_badge = badge;
        update();
    }

protected:
    // Positions follow from the circle, so a change to its size moves badge and name too. In
    // unscaled units, a face 132 wide puts the 96 circle at x = (132 - 96) / 2 = 18 and y = 8,
    // ending at 114 and 104.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = Ui::u(kAvatar);
        const QRectF circle((width() - side) / 2, Ui::u(8), side, side);
        if (m_profile) {
            ProfileAvatar::paint(p, circle, m_profile->name(), m_profile->colour());
            if (!m_badge.isEmpty()) {
                const qreal b = Ui::u(kBadge);
                // The badge overhangs the circle by 15% of its own size to the right and below.
                // With the circle ending at 114 and 104 and a badge of 30, it starts at 88.5 and
                // 78.5 and ends at 118.5 and 108.5.
                const QRectF badge(circle.right() - b * 0.85, circle.bottom() - b * 0.85, b, b);
                p.setPen(Qt::NoPen);
                p.setBrush(N3::surface2());
                p.drawEllipse(badge);
                // A fifth is taken off at each side, so a badge of 30 holds an icon of 18.
                IconGlyphs::paint(p, badge.adjusted(b * 0.2, b * 0.2, -b * 0.2, -b * 0.2),
                                  Glyph{m_badge, GlyphStyle::rounded}, N3::text());
            }
        } else {
            const qreal line = Ui::u(2);
            p.setPen(QPen(N3::line(), line));
            p.setBrush(Qt::NoBrush);
            // A pen draws half its width to either side of the path; pulling the path in by that
            // half keeps the outline as large as an avatar.
            p.drawEllipse(circle.adjusted(line / 2, line / 2, -line / 2, -line / 2));
            const qreal plus = side * 0.4;
            IconGlyphs::paint(p, QRectF(circle.center().x() - plus / 2, circle.center().y() - plus / 2, plus, plus),
                              Glyph{QStringLiteral("add"), GlyphStyle::rounded}, N3::muted());
        }
        // The face keeps no focus flag of its own but asks the tile around it while painting;
        // without a tile it paints as unfocused.
        const FocusTile *tile = FocusTile::tileOf(this);
        const bool focused = tile && tile->isFocusedTile();
        const QFont font = Layout::textFont(16, focused ? QFont::Black : QFont::DemiBold);
        p.setFont(font);
        p.setPen(N3::text());
        const QFontMetricsF m(font);
        const QString label = m_profile ? m_profile->name() : Luro::tr(QStringLiteral("Add profile"));
        // The name gets one line, 10 under the circle and 4 in from both edges: 124 of 132. A
        // longer name ends in an ellipsis instead of running into the next tile.
        const QRectF line(Ui::u(4), circle.bottom() + Ui::u(10), width() - Ui::u(8), m.height());
        p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, m.elidedText(label, Qt::ElideRight, line.width()));
    }

private:
    std::optional<Profile> m_profile;
    QString m_badge;
};

// Tiles are keyed by id, so a renamed or recoloured profile is still matched to its old tile.
QString profileKey(const Profile &profile)
{
    return profile.id();
}

} // namespace

// Title, count and the manage button start without text, because refresh() fills them and needs
// the state. If the state can't be reached yet, the page stays without tiles until showEvent()
// tries again.
WhoIsWatchingScreen::WhoIsWatchingScreen(bool manage, QWidget *parent)
    : QWidget(parent), m_openedToManage(manage), m_manage(manage)
{
    setObjectName(QStringLiteral("WhoIsWatchingScreen"));
    TvFocusPolicy::markScope(this);
    auto *content = new PageBackdrop(false);
    QVBoxLayout *column = SignInLook::centredColumn(content, 960, 24, 18);
    column->addStretch(1);
    column->addWidget(new Wordmark(Ui::u(30), content), 0, Qt::AlignHCenter);
    m_title = SignInLook::text(QString(), 30, content, false, QFont::Black);
    m_title->setObjectName(QStringLiteral("profiles-title"));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);

    m_tileBox = new QWidget(content);
    m_tileBox->setObjectName(QStringLiteral("profile-tiles"));
    m_wrap = new WrapLayout(qRound(Ui::u(18)), qRound(Ui::u(18)), m_tileBox);
    m_wrap->setCentredAcross(true);
    m_wrap->setContentsMargins(0, qRound(Ui::u(10)), 0, qRound(Ui::u(10)));
    column->addWidget(new TvGroup(m_tileBox, content));

    m_count = SignInLook::text(QString(), 15, content, true);
    m_count->setObjectName(QStringLiteral("profile-count"));
    m_count->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_count);

    auto *buttons = new QWidget(content);
    auto *buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(qRound(Ui::u(10)));
    m_manageButton = new PageButton(QString(), PageButton::Look::outlined, buttons);
    m_manageButton->setObjectName(QStringLiteral("manage-profiles"));
    // The mode is read at the click, so this one button both starts and ends managing.
    connect(m_manageButton, &QPushButton::clicked, this, [this] { setManaging(!m_manage); });
    buttonColumn->addWidget(m_manageButton, 0, Qt::AlignHCenter);
    m_deleteAll = new PageButton(Luro::tr(QStringLiteral("Delete all profiles")), PageButton::Look::text, buttons,
                                 Glyph{QStringLiteral("delete_sweep"), GlyphStyle::rounded});
    m_deleteAll->setObjectName(QStringLiteral("delete-all-profiles"));
    m_deleteAll->setTint(N3::danger());
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { detach(deleteAll(), QStringLiteral("Delete all profiles")); });
    buttonColumn->addWidget(m_deleteAll, 0, Qt::AlignHCenter);
    column->addWidget(new TvGroup(buttons, content));
    column->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = SignInLook::scrollArea(content, this);
    scroll->setFocusPolicy(Qt::NoFocus);
    page->addWidget(new TvGroup(scroll, this));
    setStyleSheet(QStringLiteral("WhoIsWatchingScreen{background:%1;}").arg(N3::bg().name()));

    // Comes last because a successful follow() refreshes at once and uses the widgets made above.
    follow();
}

// Can be called repeatedly: once the state is found it returns early, so the signals are connected
// a single time and one change doesn't refresh the page twice.
bool WhoIsWatchingScreen::follow()
{
    if (m_state)
        return true;
    // Made under the root's scope, or pushed without a parent and under it once shown.
    m_state = parentWidget() ? AppScope::tryOf(this) : nullptr;
    if (!m_state)
        return false;
    connect(&m_state->viewers(), &Viewers::profilesChanged, this, &WhoIsWatchingScreen::refresh);
    connect(m_state, &AppState::changed, this, &WhoIsWatchingScreen::refresh);
    // The signals tell of later changes only; this call shows what the store holds already.
    refresh();
    return true;
}

WhoIsWatchingScreen::~WhoIsWatchingScreen() = default;

// Needs a successful follow() first, as the pointer is dereferenced unchecked. Callers test
// m_state before they come here.
AppState &WhoIsWatchingScreen::state() const
{
    return *m_state;
}

QString WhoIsWatchingScreen::title() const
{
    return m_manage ? Luro::tr(QStringLiteral("Profiles")) : Luro::tr(QStringLiteral("Who's watching?"));
}

QList<FocusTile *> WhoIsWatchingScreen::tiles() const
{
    QList<FocusTile *> all = m_order;
    if (m_addTile)
        all << m_addTile;
    return all;
}

QString WhoIsWatchingScreen::countText() const
{
    return m_count->text();
}

// Asks whether the button is shown relative to this screen, so the answer is right even while the
// screen itself is not on display.
PageButton *WhoIsWatchingScreen::deleteAllButton() const
{
    return m_deleteAll->isVisibleTo(const_cast<WhoIsWatchingScreen *>(this)) ? m_deleteAll : nullptr;
}

// One badge at most, the first match winning: managing marks a profile "edit" whatever it is, and
// a Kids profile that is also locked shows "child_care", not "lock".
QString WhoIsWatchingScreen::badgeOf(const Profile &profile) const
{
    if (m_manage)
        return QStringLiteral("edit");
    if (profile.kids())
        return QStringLiteral("child_care");
    if (profile.locked())
        return QStringLiteral("lock");
    return {};
}

void WhoIsWatchingScreen::setManaging(bool on)
{
    if (m_manage == on)
        return;
    m_manage = on;
    refresh();
}

// Does nothing before the state is known. It can run on any state change, also one that leaves the
// profiles alone; rebuildTiles() then stops early.
void WhoIsWatchingScreen::refresh()
{
    if (!m_state)
        return;
    AppState &st = state();
    const QList<Profile> profiles = st.profiles().all();
    const int count = int(profiles.size());
    m_title->setText(title());
    m_count->setText(Luro::tr(QStringLiteral("{0} of {1} profiles"),
                              {QString::number(count), QString::number(Viewers::kProfileLimit)}));
    if (m_manage) {
        m_manageButton->setText(Luro::tr(QStringLiteral("Done")));
        m_manageButton->setIcon(Glyph{QStringLiteral("check"), GlyphStyle::rounded});
    } else {
        m_manageButton->setText(Luro::tr(QStringLiteral("Manage profiles")));
        m_manageButton->setIcon(Glyph{QStringLiteral("edit"), GlyphStyle::rounded});
    }
    // With a single profile left the button stays hidden, and Kids mode hides it even while
    // managing.
    m_deleteAll->setVisible(m_manage && count > 1 && !st.kidsMode());
    rebuildTiles(profiles, count < Viewers::kProfileLimit);
}

// Brings the tiles in line with the list in three steps: reuse or make one per profile, drop what
// is left over, then lay them out again in order.
void WhoIsWatchingScreen::rebuildTiles(const QList<Profile> &profiles, bool offerAdd)
{
    // A text key of what the tiles show, compared with the last one. With room for more, a profile
    // with id "a", name "Ann", colour 2 and no badge gives "+|a:Ann:2:". An equal key leaves
    // tiles, layout and focus untouched.
    QString shape = offerAdd ? QStringLiteral("+") : QString();
    for (const Profile &profile : profiles)
        shape += QStringLiteral("|%1:%2:%3:%4").arg(profile.id(), profile.name()).arg(profile.colour()).arg(badgeOf(profile));
    if (shape == m_shape)
        return;
    m_shape = shape;

    // A profile's tile stays (and with it the focus, and the focus a dialog hands back to it);
    // only its face follows the profile. Tiles of profiles that went are removed.
    QWidget *focus = QApplication::focusWidget();
    // Set when a tile removed below held the focus. The focused widget is read before any tile is
    // hidden, because Qt moves the focus away from a widget that gets hidden.
    bool focusLost = false;
    QHash<QString, FocusTile *> kept;
    for (const Profile &profile : profiles) {
        // Taking the tile out of m_tiles leaves there, after the loop, just the tiles whose
        // profile is gone.
        FocusTile *tile = m_tiles.take(profileKey(profile));
        if (!tile)
            tile = makeTile(profileKey(profile), new ChooserTileFace(profile, badgeOf(profile)));
        // The cast holds because the tiles in m_tiles are made a few lines above, with a
        // ChooserTileFace as their content.
        static_cast<ChooserTileFace *>(tile->content())->setProfile(profile, badgeOf(profile));
        tile->setAccessibleName(profile.name());
        tile->setOnTap([this, profile] { detach(openProfile(profile), QStringLiteral("Profile")); });
        kept.insert(profileKey(profile), tile);
    }
    for (FocusTile *gone : std::as_const(m_tiles)) {
        focusLost = focusLost || (focus && (focus == gone || gone->isAncestorOf(focus)));
        m_wrap->removeWidget(gone);
        gone->hide();
        // Deletion waits for the event loop, so a tile whose own handler led to this rebuild is
        // not destroyed while that code still runs.
        gone->deleteLater();
    }
    m_tiles = kept;
    // The add tile is kept apart from m_tiles, so the loop above doesn't take it for a profile
    // that went. It is made or removed only when the limit is crossed.
    if (offerAdd && !m_addTile) {
        m_addTile = makeTile(kAddKey, new ChooserTileFace(std::nullopt, QString()));
        m_addTile->setObjectName(QStringLiteral("add-profile"));
        m_addTile->setAccessibleName(Luro::tr(QStringLiteral("Add profile")));
        m_addTile->setOnTap([this] { detach(addProfile(), QStringLiteral("Add profile")); });
    } else if (!offerAdd && m_addTile) {
        focusLost = focusLost || focus == m_addTile;
        m_wrap->removeWidget(m_addTile);
        m_addTile->hide();
        m_addTile->deleteLater();
        m_addTile = nullptr;
    }

    // The layout in the store's order, "Add profile" last.
    m_order.clear();
    for (const Profile &profile : profiles)
        m_order << m_tiles.value(profileKey(profile));
    // Everything is taken out and added again because new widgets go to the end. With A, B and
    // "Add profile" laid out, a new C would otherwise land behind "Add profile".
    for (FocusTile *tile : tiles())
        m_wrap->removeWidget(tile);
    for (FocusTile *tile : tiles())
        m_wrap->addWidget(tile);
    if (!m_order.isEmpty())
        m_order.first()->setAutofocus(true);
    m_wrap->invalidate();
    m_tileBox->updateGeometry();
    // The focus moves to the first profile only if its tile was removed; otherwise the user stays
    // where they were.
    if (focusLost && !m_order.isEmpty())
        m_order.first()->setFocus(Qt::OtherFocusReason);
}

// Takes over the face, which comes without a parent, and returns a tile that is visible but not
// yet in the layout; rebuildTiles() places it.
FocusTile *WhoIsWatchingScreen::makeTile(const QString &key, QWidget *face)
{
    auto *tile = new FocusTile(m_tileBox);
    tile->setObjectName(QStringLiteral("profile-") + key);
    tile->setFocusedScale(1.06);
    tile->setRadius(Ui::u(18));
    tile->setRing(true);
    face->setParent(tile);
    tile->setContent(face);
    // After the content: the tile takes its size limits from it.
    tile->setFixedSize(qRound(Ui::u(kTileWidth)), qRound(Ui::u(kTileHeight)));
    // The name's weight depends on the tile's focus, so the face repaints when that changes. With
    // the face as context, the connection ends when the face is destroyed.
    connect(tile, &FocusTile::focusChanged, face, [face] { face->update(); });
    // Shown before the layout measures it: a hidden item measures as nothing.
    tile->show();
    return tile;
}

// The profile is taken by value, since the coroutine outlives the tap and the list the profile
// came from. Managing leads to the editor; otherwise the way is PIN, Kids warning, pick.
QCoro::Task<void> WhoIsWatchingScreen::openProfile(Profile profile)
{
    if (!m_state)
        co_return;
    QPointer<WhoIsWatchingScreen> self(this);
    AppState &st = state();
    if (m_manage) {
        // A locked profile's editor could switch its lock off: it opens only with the PIN.
        if (profile.locked()) {
            auto asking = askPin(this);
            const bool allowed = co_await std::move(asking);
            if (!allowed || !self)
                co_return;
        }
        auto editing = showProfileEditor(this, profile);
        co_await std::move(editing);
        co_return;
    }
    if (profile.locked()) {
        auto asking = askPin(this);
        const bool allowed = co_await std::move(asking);
        if (!allowed)
            co_return;
    }
    // Tests self first, because isVisible() would touch a destroyed screen. A screen hidden during
    // the PIN question drops the pick, so a late answer doesn't switch profiles.
    if (!self || !isVisible())
        co_return;
    if (profile.kids()) {
        // Told on the window, which stays when the root puts the shell in the chooser's place.
        auto warning = warnIfNoPin(window());
        co_await std::move(warning);
        if (!self)
            co_return;
    }
    // Copied before the pick, which can destroy this screen; afterwards members are out of reach
    // unless self still stands.
    const bool closeAfter = m_openedToManage;
    auto picking = st.viewers().pickProfile(profile);
    co_await std::move(picking);
    if (self && closeAfter)
        Navigator::popIfTop(self);
}

// An empty profile tells the editor to make a new one. Nothing is refreshed here: the new tile
// comes through the profilesChanged signal.
QCoro::Task<void> WhoIsWatchingScreen::addProfile()
{
    auto editing = showProfileEditor(this, std::nullopt);
    co_await std::move(editing);
}

// Asks twice before anything is removed: first the question, then the PIN, whether or not a
// profile is locked. Stopping at either leaves the profiles as they were.
QCoro::Task<void> WhoIsWatchingScreen::deleteAll()
{
    if (!m_state)
        co_return;
    QPointer<WhoIsWatchingScreen> self(this);
    AppState &st = state();
    auto asking = askDestructive(
        this, QStringLiteral("delete-all"), Luro::tr(QStringLiteral("Delete every profile on this device?")),
        Luro::tr(QStringLiteral("Every profile's favourites, Continue watching, My List and history are removed, and so "
                                "is the saved master copy. Your TV logins and this device's settings stay. You start "
                                "again with one empty profile.")),
        Luro::tr(QStringLiteral("Cancel")), Luro::tr(QStringLiteral("Delete all")));
    const std::optional<bool> confirmed = co_await std::move(asking);
    // No answer counts as a no.
    if (!confirmed.value_or(false) || !self)
        co_return;
    auto pin = askPin(this);
    const bool allowed = co_await std::move(pin);
    if (!allowed || !self)
        co_return;
    try {
        auto deleting = st.viewers().deleteAllProfiles();
        co_await std::move(deleting);
    } catch (...) {
        if (self)
            SnackBar::show(self, Luro::tr(QStringLiteral("The profiles could not be deleted. Try again.")));
        co_return;
    }
    if (!self)
        co_return;
    // Back to choosing, also when the screen was opened to manage; the page itself stays open.
    setManaging(false);
    SnackBar::show(self, Luro::tr(QStringLiteral("All profiles deleted. This is a new, empty profile.")));
}

// follow() runs first because it may fill m_order, from which the tile to focus is taken. For a
// screen pushed without a parent, this is where the state is found.
void WhoIsWatchingScreen::showEvent(QShowEvent *event)
{
    follow();
    QWidget::showEvent(event);
    if (!m_order.isEmpty())
        focusWhenShown(this, m_order.first());
}

// Back closes the page only if it was opened to manage and is on top. At start there is nothing to
// go back to here, so the key goes on to the base class.
void WhoIsWatchingScreen::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isBack(event->key()) && m_openedToManage) {
        if (Navigator *nav = Navigator::of(this); nav && nav->isTop(this)) {
            event->accept();
            nav->pop();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
