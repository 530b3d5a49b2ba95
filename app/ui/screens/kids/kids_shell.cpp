/*
 * Runs the Kids mode screen: top bar, section pages, world buttons, and the page that replaces
 * them when time is up. The first show calls start(), which stores the app state, refreshes and
 * begins a loop that counts usage; each counted minute ends in refresh(). That method re-reads the
 * settings, decides between the finished page and the normal frame, then updates chip, buttons,
 * pages and positions in that order. The grown-ups entry is a long coroutine that asks for the
 * PIN, shows the time dialog and may go on to add content. Coroutines hold the shell through a
 * QPointer and test it after waits.
 */
#include "ui/screens/kids/kids_shell.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/kids/kids_time_policy.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/kids_time_records.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/asset_picture.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/overlay_base.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/kit/widgets/tv_bleed.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/kids/kids_focus.h"
#include "ui/screens/kids/kids_media_page.h"
#include "ui/screens/kids/kids_mode_entry.h"
#include "ui/screens/kids/kids_parent_time_dialog.h"
#include "ui/screens/kids/kids_pending_pages.h"
#include "ui/screens/kids/kids_time_bar.h"
#include "ui/screens/kids/kids_time_finished.h"
#include "ui/screens/kids/kids_world_button.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/link/available_content_search.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QString kHome = QStringLiteral("home");
const QString kLive = QStringLiteral("live");
const QString kVod = QStringLiteral("vod");
const QString kFav = QStringLiteral("fav");
const QString kRecent = QStringLiteral("recent");
const char *const kBehindPin = "kidsBehindPin";
// The favourites page is asked to focus its first tile 80 ms and again 400 ms after it opens.
constexpr std::chrono::milliseconds kFirstFocusAsk{80};
constexpr std::chrono::milliseconds kSecondFocusAsk{320};

// The order here is also the slot order of m_pages. The last number picks the button colours; Home
// and Live TV can share 0 because Home gets no world button.
QList<KidsSection> makeSections()
{
    return {
        KidsSection{kHome, QStringLiteral("Home"), QStringLiteral("Home"), Glyph{QStringLiteral("home")}, 0},
        KidsSection{kLive, QStringLiteral("Live TV"), QStringLiteral("TV"), Glyph{QStringLiteral("live_tv")}, 0},
        KidsSection{kVod, QStringLiteral("Movies & TV Shows"), QStringLiteral("Films"), Glyph{QStringLiteral("movie")}, 1},
        KidsSection{kFav, QStringLiteral("Favourites"), QStringLiteral("My stars"), Glyph{QStringLiteral("star")}, 2},
        KidsSection{kRecent, QStringLiteral("Recently watched"), QStringLiteral("Recently watched"), Glyph{QStringLiteral("history")}, 3},
    };
}

// An unknown id falls back to slot 0, which is Home.
int slotOf(const QString &id)
{
    const QList<KidsSection> &all = KidsSection::all();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).id == id)
            return i;
    }
    return 0;
}

// The arg() calls fill the lowest free placeholder, so their order must follow the numbers.
// QColor::name() gives #rrggbb, which drops any alpha in the colours.
QString buttonSheet(KidsButtonColours colours, QColor focus, int border, int radius)
{
    return QStringLiteral("QPushButton{background:%1;color:%2;border:%3px solid %4;border-radius:%5px;padding:0 %6px;}")
        .arg(QColor::fromRgba(colours.fill).name(), QColor::fromRgba(colours.label).name())
        .arg(border)
        .arg(focus.name())
        .arg(radius)
        .arg(qRound(Ui::u(14)));
}

} // namespace

const QList<KidsSection> &KidsSection::all()
{
    static const QList<KidsSection> sections = makeSections();
    return sections;
}

const KidsSection *KidsSection::of(const QString &id)
{
    for (const KidsSection &s : all()) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

// The backdrop colour and the look's scene covering the screen, held at the middle of its left
// edge; drawn once per size.
class KidsShell::Scene final : public BackdropLayer
{
public:
    explicit Scene(KidsShell *shell) : BackdropLayer(nullptr), m_shell(shell)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setSkin(const KidsSkin &skin)
    {
        // Compares ids alone. The drawing reads the shell's own skin, so the shell must assign
        // m_skin before it calls this, or the old look is painted again.
        if (skin.id == m_skinId)
            return;
        m_skinId = skin.id;
        invalidate();
        update();
    }

protected:
    void paintBackdrop(QPainter &p, QSizeF size) const override
    {
        const KidsSkin &skin = m_shell->m_skin;
        p.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgba(skin.backdrop));
        const QImage &scene = AssetPicture::of(skin.scene);
        if (scene.isNull())
            return;
        // Expanding covers the whole area and cuts the rest. A 1600 by 900 scene on a 1000 by 900
        // screen keeps its size and loses 600 on the right, as x starts at 0.
        const QSizeF covered = QSizeF(scene.size()).scaled(size, Qt::KeepAspectRatioByExpanding);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, (size.height() - covered.height()) / 2), covered), scene);
    }

private:
    KidsShell *m_shell;
    QString m_skinId;
};

// The Home tile's face: a circle in the accent with the look's buddy inside and a white border,
// thicker and fully white while focused.
class KidsShell::HomeFace final : public QWidget
{
public:
    HomeFace(KidsShell *shell, FocusTile *tile) : m_shell(shell), m_tile(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(tile, &FocusTile::focusChanged, this, [this] { update(); });
    }
    qreal diameter = 66;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const bool focused = m_tile->isFocusedTile();
        const qreal border = focused ? 5 : 3;
        const qreal d = std::min<qreal>(diameter, std::min(width(), height()));
        const QRectF circle(QPointF((width() - d) / 2, (height() - d) / 2), QSizeF(d, d));
        // A pen is drawn half on each side of its path, so the path is moved in by half the
        // border. With a diameter of 66 and a border of 5 the path is 61 wide and the stroke ends
        // exactly at 66.
        const QRectF inner = circle.adjusted(border / 2, border / 2, -border / 2, -border / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::withOpacity(QColor::fromRgba(m_shell->m_skin.accent), 0.7));
        p.drawEllipse(inner);
        const QImage &buddy = AssetPicture::of(m_shell->m_skin.buddy);
        if (!buddy.isNull()) {
            const QRectF box = circle.adjusted(7, 7, -7, -7);
            const QSizeF fitted = QSizeF(buddy.size()).scaled(box.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), buddy);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(focused ? QColor(Qt::white) : QColor(255, 255, 255, 179), border));
        p.drawEllipse(inner);
    }

private:
    KidsShell *m_shell;
    FocusTile *m_tile;
};

// The chip shown when no time limit applies, "kids-unlimited-time".
class KidsShell::UnlimitedPill final : public QWidget
{
public:
    explicit UnlimitedPill(KidsShell *shell) : m_shell(shell)
    {
        setObjectName(QStringLiteral("kids-unlimited-time"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool withText = true;

    // Must agree with paintEvent(): pad, icon and gap take 14 + 20 + 8 = 42 units on each side, so
    // the width is the text plus 84, and the text rectangle there takes the same 84 off again.
    QSize sizeHint() const override
    {
        const qreal icon = Ui::u(20);
        const qreal pad = Ui::u(14);
        qreal w = 2 * pad + 2 * icon + Ui::u(8);
        if (withText)
            w += QFontMetricsF(font()).horizontalAdvance(text()) + Ui::u(8);
        return QSize(qCeil(w), qRound(Ui::u(44)));
    }
    static QString text() { return Luro::tr(QStringLiteral("No time limit")); }
    static QFont font() { return Layout::textFont(Ui::u(15), 700); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_shell->m_skin.glass(QColor::fromRgba(KidsTimeColours::darkGlass), 24, KidsGlassOptions{0.6}).paint(p, rect());
        const qreal icon = Ui::u(20);
        const qreal pad = Ui::u(14);
        const qreal y = (height() - icon) / 2;
        IconGlyphs::paint(p, QRectF(pad, y, icon, icon), Glyph{QStringLiteral("wb_sunny")}, QColor::fromRgba(KidsTimeColours::sun));
        IconGlyphs::paint(p, QRectF(width() - pad - icon, y, icon, icon), Glyph{QStringLiteral("bedtime")},
                          QColor(255, 255, 255, 179));
        if (!withText)
            return;
        p.setFont(font());
        p.setPen(Qt::white);
        p.drawText(QRectF(pad + icon + Ui::u(8), 0, width() - 2 * (pad + icon + Ui::u(8)), height()), Qt::AlignCenter, text());
    }

private:
    KidsShell *m_shell;
};

KidsShell::KidsShell(std::function<void()> onExit, QWidget *parent)
    : QWidget(parent), m_onExit(std::move(onExit)), m_skin(KidsSkin::all().first()), m_scene(new Scene(this))
{
    setObjectName(QStringLiteral("kids-shell"));
    // Made before the frame, because later siblings are stacked on top and the scene has to stay
    // behind the controls.
    m_sceneHolder = TvBleed::wrap(m_scene, this);
    m_sceneHolder->setParent(this);
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("kids-frame"));
    FocusTile::markHost(m_frame);
    installEventFilter(new TvFocusPolicy(this));

    m_pageArea = new QWidget(m_frame);
    m_pageArea->setObjectName(QStringLiteral("kids-pages"));

    m_home = new FocusTile(m_frame);
    m_home->setObjectName(QStringLiteral("kids-home"));
    m_home->setToolTip(Luro::tr(QStringLiteral("Home")));
    m_home->setFocusedScale(1.03);
    m_home->setRing(false);
    m_home->setContent(new HomeFace(this, m_home));
    m_home->setOnTap([this] { openSection(kHome); });

    m_search = new QPushButton(Luro::tr(QStringLiteral("Search / voice")));
    m_search->setObjectName(QStringLiteral("kids-search"));
    m_search->setFocusPolicy(Qt::StrongFocus);
    m_search->setAutoDefault(true); // OK presses it
    m_search->setMinimumSize(qRound(Ui::u(48)), qRound(Ui::u(48)));
    m_search->setFont(Layout::textFont(Ui::u(16), 700));
    connect(m_search, &QPushButton::clicked, this, [this] { detach(openAvailableContentSearch(this), QStringLiteral("Kids search")); });
    // The search area: the middle of the top bar, which cuts what does not fit.
    m_searchArea = new QWidget(m_frame);
    m_searchArea->setObjectName(QStringLiteral("kids-search-area"));
    m_searchOutline = new KidsFocusOutline(m_search, 10, m_searchArea);

    m_parentButton = new QPushButton;
    m_parentButton->setObjectName(QStringLiteral("kids-parent-lock"));
    m_parentButton->setToolTip(Luro::tr(QStringLiteral("Grown-ups")));
    m_parentButton->setAccessibleName(Luro::tr(QStringLiteral("Grown-ups")));
    m_parentButton->setFocusPolicy(Qt::StrongFocus);
    m_parentButton->setAutoDefault(true); // OK presses it
    m_parentButton->setFixedSize(qRound(Ui::u(56)), qRound(Ui::u(56)));
    connect(m_parentButton, &QPushButton::clicked, this, [this] { detach(grownUpsEntry(), QStringLiteral("Grown-ups")); });
    m_parentOutline = new KidsFocusOutline(m_parentButton, 999, m_frame);

    m_pill = new UnlimitedPill(this);
    m_pill->setParent(m_frame);

    connect(qApp, &QGuiApplication::applicationStateChanged, this, &KidsShell::applicationStateChanged);
}

KidsShell::~KidsShell()
{
    // The usage loop holds a copy of this token and ends when it sees the cancel after its sleep.
    m_cancel.cancel();
}

// The order is fixed here and not by the stored tiles; the world buttons follow it. Home is
// offered whatever the settings say, and films need both their tile and kidsFilmsOffered().
QStringList KidsShell::offeredSections(const AppState &state)
{
    const QStringList tiles = state.settings().kids().kidsTiles();
    QStringList offered{kHome};
    if (tiles.contains(kLive))
        offered << kLive;
    if (tiles.contains(kVod) && state.kids().kidsFilmsOffered())
        offered << kVod;
    if (tiles.contains(kFav))
        offered << kFav;
    if (tiles.contains(kRecent))
        offered << kRecent;
    return offered;
}

void KidsShell::markBehindPin(QWidget *widget)
{
    if (widget)
        widget->setProperty(kBehindPin, true);
}

QWidget *KidsShell::page(const QString &id) const
{
    return m_pages.at(slotOf(id)).data();
}

KidsFavourites *KidsShell::favourites() const
{
    return m_favourites;
}

QWidget *KidsShell::unlimitedPill() const
{
    return m_pill;
}

bool KidsShell::finishedShown() const
{
    // isHidden() and not isVisible(): the page counts as shown even while the shell itself isn't
    // on screen.
    return m_finished && !m_finished->isHidden();
}

void KidsShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started)
        start();
    place();
    focusFrame();
}

void KidsShell::start()
{
    m_started = true;
    // Set before anything else because refresh() returns without a state and the usage coroutines
    // use it unchecked.
    m_state = &AppScope::of(this);
    if (Navigator *nav = Navigator::of(this))
        connect(nav, &Navigator::topChanged, this, [this] {
            // Once time is up, whatever comes on top of the shell is swept away again.
            if (!m_allowed)
                queueSweep();
        });
    refresh();
    detach(countUsage(m_cancel.token()), QStringLiteral("Kids usage"));
}

QString KidsShell::scopeNow() const
{
    return m_state ? m_state->catalogues().remoteContentScope() : QString();
}

// Takes 11% of the height, held between 42 and 92, but no more than the width allows. At 1280 by
// 720 with four buttons that is 79.2; at 360 by 800 the height gives 88 and the width cuts it to
// about 69. The result is at least 42, which place() relies on. updateButtons() repeats the
// formula with the count of buttons it is about to make.
qreal KidsShell::buttonSize() const
{
    const qreal h = height();
    const qreal count = std::max<qsizetype>(m_worldButtons.size(), 1);
    return std::min(std::clamp(0.11 * h, 42.0, 92.0), std::max(42.0, width() / count / 1.3));
}

void KidsShell::refresh()
{
    if (!m_state)
        return;
    AppState &state = *m_state;
    SettingsStore &settings = state.settings();
    const KidsSkin &skin = KidsSkin::of(settings.kids().kidsTheme());
    if (!(skin == m_skin)) {
        m_skin = skin;
        m_home->content()->update();
    }
    m_scene->setSkin(m_skin);
    const QDateTime now = state.clock().now();
    const KidsTimeInputs inputs = KidsTimeInputs::read(settings.kidsTime(), now);
    m_allowed = KidsTimePolicy::allowed(inputs);
    m_offered = offeredSections(state);
    // The base section is where Back leads, and where the shell stays by itself until a section is
    // opened. It is worked out before the time check, so it is current on the finished page too.
    m_base = m_offered.contains(kFav) && state.kids().hasVisibleKidsLinks() ? kFav : kHome;
    // Stops here when time is up: the chip, buttons and pages stay as they were behind the
    // finished page and are brought up to date by the first refresh that allows time again.
    if (!m_allowed) {
        showFinished();
        return;
    }
    hideFinished();
    // Follows a base that changes, for instance when the first link appears, until openSection()
    // clears the flag. The page isn't built yet at this point, so the focus request waits before
    // it looks for it.
    if (m_followBase && m_base != m_current) {
        m_current = m_base;
        m_visited.insert(m_base);
        if (m_base == kFav)
            detach(askFavouritesFocus(true), QStringLiteral("Kids favourites focus"));
    }
    if (!m_offered.contains(m_current))
        m_current = kHome;
    updateChip(KidsTimePolicy::minutesLeft(inputs));
    updateButtons();
    updatePages();
    place();
}

void KidsShell::showFinished()
{
    // Read before show(), so the focus moves just on the change to this page. Later refreshes run
    // with it already shown and leave the focus where it is.
    const bool wasShown = finishedShown();
    if (!m_finished) {
        QPointer<KidsShell> self = this;
        m_finished = new KidsTimeFinished(m_skin, [self] {
            if (self)
                detach(self->grownUpsEntry(), QStringLiteral("Grown-ups"));
        }, this);
    }
    m_finished->setSkin(m_skin);
    m_finished->setGeometry(rect());
    m_frame->hide();
    m_sceneHolder->hide();
    m_finished->show();
    m_finished->raise();
    if (!wasShown && isVisible())
        m_finished->grownUps()->setFocus(Qt::OtherFocusReason);
    queueSweep();
}

// Focus is handed back only when the finished page was really up, because its button held it; an
// ordinary refresh must not move it.
void KidsShell::hideFinished()
{
    if (!finishedShown()) {
        m_frame->show();
        m_sceneHolder->show();
        return;
    }
    m_finished->hide();
    m_sceneHolder->show();
    m_frame->show();
    focusFrame();
}

// Leaves the focus alone when a visible widget in the shell has it or an overlay is open;
// otherwise Home takes it.
void KidsShell::focusFrame()
{
    if (!isVisible() || finishedShown())
        return;
    QWidget *focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus) && focus->isVisible())
        return;
    if (Navigator *nav = Navigator::of(this); nav && nav->hasOverlay())
        return;
    m_home->setFocus(Qt::OtherFocusReason);
}

void KidsShell::focusAfterDialog()
{
    // Back to the Grown-ups button: the choosers inside the dialog leave the focus on a row that
    // has gone, from which the window passes it on to whatever comes next.
    if (Navigator *nav = Navigator::of(this); nav && (nav->hasOverlay() || nav->depth() > 1))
        return;
    if (finishedShown())
        m_finished->grownUps()->setFocus(Qt::OtherFocusReason);
    else
        m_parentButton->setFocus(Qt::OtherFocusReason);
}

// No value means no limit applies, and the pill takes the place of the time chip. One of the two
// is hidden at the end, and place() uses that to tell which one to lay out.
void KidsShell::updateChip(const std::optional<int> &minutesLeft)
{
    const int daily = m_state->settings().kidsTime().kidsDailyMinutes();
    if (minutesLeft) {
        if (!m_timeOverlay)
            m_timeOverlay = new KidsTimeOverlay(m_skin, *minutesLeft, daily, true, m_frame);
        m_timeOverlay->setValues(m_skin, *minutesLeft, daily);
        m_timeOverlay->show();
        m_pill->hide();
    } else {
        if (m_timeOverlay)
            m_timeOverlay->hide();
        m_pill->withText = !isShort();
        m_pill->show();
        m_pill->update();
    }
}

void KidsShell::updateButtons()
{
    const QString look = m_skin.id + (N3::colourSafe() ? QStringLiteral("|safe") : QString());
    // Icons and style sheets are set again only when the skin or the colour-safe setting changes,
    // as this method runs on each allowed refresh.
    if (look != m_barLook) {
        m_barLook = look;
        const KidsButtonSet &colours = m_skin.buttonsInForce();
        m_search->setIcon(QIcon(IconGlyphs::pixmap(Glyph{QStringLiteral("mic")}, QColor::fromRgba(colours.front().label), Ui::u(22))));
        m_search->setIconSize(QSize(qRound(Ui::u(22)), qRound(Ui::u(22))));
        m_search->setStyleSheet(buttonSheet(colours.front(), QColor::fromRgba(m_skin.focus), 2, qRound(Ui::u(10))));
        m_parentButton->setIcon(QIcon(IconGlyphs::pixmap(Glyph{QStringLiteral("lock")}, QColor::fromRgba(colours.back().label), 30)));
        m_parentButton->setIconSize(QSize(30, 30));
        // The added rule has the same selector and comes later, so its padding wins over the side
        // padding from buttonSheet().
        m_parentButton->setStyleSheet(buttonSheet(colours.back(), QColor::fromRgba(m_skin.focus), 3, m_parentButton->width() / 2)
                                      + QStringLiteral("QPushButton{padding:0;}"));
    }

    QStringList worlds = m_offered;
    worlds.removeAll(kHome);
    const qreal count = std::max<qsizetype>(worlds.size(), 1);
    const qreal size = std::min(std::clamp(0.11 * height(), 42.0, 92.0), std::max(42.0, width() / count / 1.3));
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(worlds.join(u','), m_skin.id)
                            .arg(qRound(size))
                            .arg(isShort())
                            .arg(N3::colourSafe());
    // The key holds what the buttons are built from. The current section is left out on purpose: a
    // change of section then keeps the widgets and their focus, and setSelected() below moves the
    // mark.
    if (key != m_buttonsKey) {
        m_buttonsKey = key;
        QString focusedId;
        for (KidsWorldButton *b : std::as_const(m_worldButtons)) {
            // The focus is noted before hide(), which would take it away. Deletion is deferred
            // because this can run inside the press of one of these very buttons.
            if (b->hasFocus())
                focusedId = b->objectName();
            b->hide();
            b->deleteLater();
        }
        m_worldButtons.clear();
        for (const QString &id : std::as_const(worlds)) {
            // Not null: the ids come from offeredSections(), and each id it can give is in
            // KidsSection::all().
            const KidsSection *section = KidsSection::of(id);
            auto *b = new KidsWorldButton({.compact = isShort(), .skin = m_skin, .icon = section->icon,
                                           .label = Luro::tr(section->buttonLabel), .onTap = [this, id] { openSection(id); },
                                           .selected = id == m_current, .colourIndex = section->variant, .size = size},
                                          m_frame);
            b->setObjectName(QStringLiteral("kids-nav-") + id);
            b->setToolTip(Luro::tr(section->label));
            b->show();
            m_worldButtons << b;
            if (b->objectName() == focusedId)
                b->setFocus(Qt::OtherFocusReason);
        }
    }
    for (KidsWorldButton *b : std::as_const(m_worldButtons))
        b->setSelected(b->objectName() == QStringLiteral("kids-nav-") + m_current);
}

QWidget *KidsShell::makePage(const QString &id)
{
    QPointer<KidsShell> self = this;
    const auto onOpen = [self](QString section) {
        if (self)
            self->openSection(section);
    };
    if (id == kLive)
        return new KidsHome(m_skin, onOpen, true);
    if (id == kVod)
        return new KidsMediaPage(m_skin);
    if (id == kFav) {
        auto *fav = new KidsFavourites(m_skin);
        m_favourites = fav;
        return fav;
    }
    if (id == kRecent)
        return new KidsRecent(m_skin);
    return new KidsHome(m_skin, onOpen, false);
}

// A page is built on the first visit to its section and then kept hidden, so it still has its
// state on return. Visibility is set just where it differs from what is wanted.
void KidsShell::updatePages()
{
    const QList<KidsSection> &all = KidsSection::all();
    for (int i = 0; i < all.size(); ++i) {
        const QString &id = all.at(i).id;
        if (!m_pages.at(i) && m_visited.contains(id)) {
            QWidget *made = makePage(id);
            made->setParent(m_pageArea);
            m_pages[i] = made;
        }
        if (QWidget *built = m_pages.at(i)) {
            const bool current = id == m_current;
            built->setGeometry(m_pageArea->rect());
            if (built->isHidden() == current)
                built->setVisible(current);
        }
    }
}

void KidsShell::resizeEvent(QResizeEvent *)
{
    // The narrow and short rules change the chip and the world buttons.
    if (m_state)
        refresh();
    // Needed on its own as well, since refresh() ends before its layout step when time is up and
    // isn't called without a state.
    place();
}

// Works from top to bottom: the bar, on narrow screens the search and chip rows under it, then the
// world buttons from the bottom edge up; the pages get what is left. "below" is the running lower
// edge of the top part. It reads the chip's visibility and the buttons' sizes, so updateChip() and
// updateButtons() must have run.
void KidsShell::place()
{
    const QRect area = rect();
    m_sceneHolder->setGeometry(area);
    m_frame->setGeometry(area);
    if (m_finished)
        m_finished->setGeometry(area);
    const int w = width();
    const int h = height();
    const bool narrowScreen = narrow();
    const bool shortScreen = isShort();
    const int padX = 20;
    const int padY = shortScreen ? 2 : 8;

    const int homeD = narrowScreen || shortScreen ? 48 : 66;
    const int homeBox = homeD + 6;
    if (auto *face = static_cast<HomeFace *>(m_home->content()))
        face->diameter = homeD;
    const QSize parentSize = m_parentOutline->sizeHint().expandedTo(QSize(52, 52));
    QWidget *chip = m_timeOverlay && !m_timeOverlay->isHidden() ? static_cast<QWidget *>(m_timeOverlay) : m_pill;
    const QSize chipSize = chip->sizeHint();
    // The time overlay can be taller than its bar because of the warning under it; counting the
    // whole height would stretch the top bar.
    const int chipBarHeight = chip == m_timeOverlay ? m_timeOverlay->bar()->height() : chipSize.height();
    const int barHeight = std::max({homeBox, parentSize.height(), narrowScreen ? 0 : chipBarHeight});
    const int barTop = padY;

    m_home->setGeometry(padX, barTop + (barHeight - homeBox) / 2, homeBox, homeBox);
    const int parentX = w - padX - parentSize.width();
    m_parentOutline->setGeometry(parentX, barTop + (barHeight - parentSize.height()) / 2, parentSize.width(), parentSize.height());
    const QSize searchSize = m_searchOutline->sizeHint().expandedTo(QSize(48, 48));
    int below = barTop + barHeight + padY;
    if (!narrowScreen) {
        const int chipRight = parentX - 12;
        chip->setGeometry(chipRight - chipSize.width(), barTop + (barHeight - chipBarHeight) / 2, chipSize.width(),
                          chipSize.height());
        // The warning hangs below the bar, so the search area ends where the bar begins.
        const int chipLeft = chipRight - (chip == m_timeOverlay ? m_timeOverlay->bar()->width() : chipSize.width());
        const int left = padX + homeBox;
        // Leaves 8 free on both sides. With Home ending at 92 and the chip starting at 1000, the
        // area is 892 wide and runs from 100 to 992.
        const int areaWidth = std::max(48, chipLeft - left - 16);
        m_searchArea->setGeometry(left + 8, barTop + (barHeight - searchSize.height()) / 2, areaWidth, searchSize.height());
        m_searchOutline->setGeometry(std::max(0, (areaWidth - searchSize.width()) / 2), 0, searchSize.width(), searchSize.height());
    } else {
        m_searchArea->setGeometry(padX, below + 10, std::max(48, w - 2 * padX), searchSize.height());
        m_searchOutline->setGeometry(std::max(0, (m_searchArea->width() - searchSize.width()) / 2), 0, searchSize.width(),
                                     searchSize.height());
        below += 10 + searchSize.height();
        chip->setGeometry((w - chipSize.width()) / 2, below + 6, chipSize.width(), chipSize.height());
        below += 6 + chipSize.height();
    }

    int pagesBottom = h - (shortScreen ? 2 : 10);
    if (!m_worldButtons.isEmpty()) {
        const qreal s = buttonSize();
        const int count = int(m_worldButtons.size());
        qreal slot = qreal(w) / count;
        if (!shortScreen)
            slot = std::clamp(slot, 60.0, std::max(1.7 * s, 180 * Ui::scale()));
        int rowHeight = 0;
        for (KidsWorldButton *b : std::as_const(m_worldButtons))
            rowHeight = std::max(rowHeight, b->height());
        const int rowTop = h - (shortScreen ? 2 : 10) - rowHeight;
        int widest = 0;
        int total = 0;
        for (KidsWorldButton *b : std::as_const(m_worldButtons)) {
            widest = std::max(widest, b->width());
            total += b->width();
        }
        const qreal x0 = (w - slot * count) / 2;
        // Buttons wider than their share (the compact ones beside their labels) are spread
        // evenly across the width instead, so that none leaves the screen.
        const bool spread = widest > slot && total <= w;
        // For 800 wide and buttons of 150, 150, 150 and 250, the share is 200 and the widest
        // exceeds it. The 100 left over makes five gaps of 20, so they start at 20, 190, 360 and
        // 530 and end at 780.
        const qreal gap = spread ? qreal(w - total) / (count + 1) : 0;
        qreal x = gap;
        for (int i = 0; i < count; ++i) {
            KidsWorldButton *b = m_worldButtons.at(i);
            const qreal left = spread ? x : x0 + slot * i + (slot - b->width()) / 2;
            b->move(qRound(left), rowTop + (rowHeight - b->height()) / 2);
            x += b->width() + gap;
        }
        pagesBottom = rowTop - 4;
    }
    m_pageArea->setGeometry(0, below + 4, w, std::max(0, pagesBottom - below - 4));
    for (const QPointer<QWidget> &built : m_pages) {
        if (built)
            built->setGeometry(m_pageArea->rect());
    }
    // The warning reaches down over the pages, and buttons made later would otherwise be stacked
    // above it.
    if (chip == m_timeOverlay)
        m_timeOverlay->raise();
}

// Clearing m_followBase has to come before refresh(), which would otherwise put the base section
// back. Marking the section visited first lets the same refresh build its page. An id that isn't
// offered ends up at Home.
void KidsShell::openSection(const QString &id)
{
    m_followBase = false;
    if (id == kFav && m_favourites)
        m_favourites->leaveFolder();
    m_current = id;
    m_visited.insert(id);
    refresh();
    if (id == kFav)
        detach(askFavouritesFocus(false), QStringLiteral("Kids favourites focus"));
}

QCoro::Task<void> KidsShell::askFavouritesFocus(bool whileFollowing)
{
    QPointer<KidsShell> self = this;
    Timers &timers = m_state->timers();
    for (int i = 0; i < 2; ++i) {
        auto waiting = timers.sleep(i == 0 ? kFirstFocusAsk : kSecondFocusAsk);
        co_await std::move(waiting);
        // Checked after each sleep, as the child may have moved on. An automatic request also
        // stops once a section was opened by hand, while one that came from openSection() doesn't
        // depend on that flag.
        if (!self || (whileFollowing && !self->m_followBase) || self->m_current != kFav || !self->m_favourites)
            co_return;
        self->m_favourites->focusFirst();
    }
}

void KidsShell::keyPressEvent(QKeyEvent *event)
{
    if (!TvKeys::isBack(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Back never leaves Kids mode: it closes a folder, then goes to the base section.
    event->accept();
    // The key is already accepted, so on the finished page Back is swallowed and does nothing.
    if (finishedShown())
        return;
    if (m_current == kFav && m_favourites && m_favourites->leaveFolder())
        return;
    if (m_current != m_base)
        openSection(m_base);
}

// ---- Usage count ------------------------------------------------------------------------------

QCoro::Task<void> KidsShell::countUsage(CancelToken token)
{
    QPointer<KidsShell> self = this;
    Timers &timers = m_state->timers();
    // The minute under way counts at once, so that leaving within each minute still counts.
    detach(countMinute(), QStringLiteral("Kids usage"));
    for (;;) {
        auto waiting = timers.sleepUnless(kUsageTick, token);
        co_await std::move(waiting);
        // The token is a copy in the coroutine, so it can be read after the shell has gone.
        if (token.cancelled() || !self)
            co_return;
        // Detached and not awaited, so that a slow store doesn't push back the next tick.
        detach(self->countMinute(), QStringLiteral("Kids usage"));
    }
}

QCoro::Task<void> KidsShell::countMinute()
{
    QPointer<KidsShell> self = this;
    AppState &state = *m_state;
    ++m_usageWrites;
    auto counting = state.settings().kidsTime().addKidsUsage(state.clock().now());
    co_await std::move(counting);
    if (!self)
        co_return;
    --self->m_usageWrites;
    // This refresh is how passing time reaches the screen: it updates the minutes left and
    // switches to the finished page when they run out.
    self->refresh();
}

// ---- Finished page sweep ----------------------------------------------------------------------

bool KidsShell::behindPin(QWidget *widget) const
{
    // Null counts as protected so that the popping loop in sweepAbove() stops when the navigator
    // has no top page.
    if (!widget)
        return true;
    if (widget->property(kBehindPin).toBool() || qobject_cast<PinDialog *>(widget)
        || qobject_cast<RemoteParentPinDialog *>(widget))
        return true;
    // The choosers the grown-ups dialog opens.
    return m_entryRunning && qobject_cast<OverlayBase *>(widget);
}

void KidsShell::queueSweep()
{
    if (m_sweepQueued)
        return;
    // Several requests in one pass of the event loop become one sweep, and it runs after the
    // navigator has finished the change that asked for it. The flag is cleared before sweeping so
    // that a change during the sweep can queue another.
    m_sweepQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_sweepQueued = false;
        sweepAbove();
    });
}

void KidsShell::sweepAbove()
{
    Navigator *nav = Navigator::of(this);
    // Tested again because a bonus may have been given between the request and this call.
    if (!nav || m_allowed)
        return;
    const QList<OverlayBase *> overlays = nav->findChildren<OverlayBase *>(Qt::FindDirectChildrenOnly);
    for (OverlayBase *overlay : overlays) {
        if (!overlay->isDismissed() && !behindPin(overlay))
            overlay->cancelFromOutside();
    }
    // Stops at the first page that belongs to the PIN flow, so pages under it stay until a later
    // sweep. The bottom page is kept.
    while (nav->depth() > 1 && !behindPin(nav->top()))
        nav->pop();
}

// ---- Grown-ups entry --------------------------------------------------------------------------

bool KidsShell::graceActive() const
{
    // The grace counts just for the content scope it was given in, and ends at the stored moment
    // itself.
    return m_state && m_graceEnd && m_graceScope == scopeNow() && m_state->clock().now() < *m_graceEnd;
}

void KidsShell::applicationStateChanged(Qt::ApplicationState state)
{
    // Anything but the active state ends the grace, so returning to the app asks for the PIN
    // again.
    if (state != Qt::ApplicationActive)
        m_graceEnd.reset();
}

// The period starts after the PIN has been read, not when it was typed. With no PIN, an empty one
// or a failed read there is no grace at all, so the next entry goes through askPin().
QCoro::Task<void> KidsShell::renewGrace()
{
    QPointer<KidsShell> self = this;
    AppState &state = *m_state;
    std::optional<QString> pin;
    try {
        auto reading = state.settings().grownUpsPin().pin();
        pin = co_await std::move(reading);
    } catch (const LuroError &) {
        pin.reset();
    }
    if (!self)
        co_return;
    if (pin && !pin->isEmpty())
        self->m_graceEnd = state.clock().now().addSecs(kGrace.count());
    else
        self->m_graceEnd.reset();
    self->m_graceScope = self->scopeNow();
}

QCoro::Task<void> KidsShell::leaveAfterPin()
{
    QPointer<KidsShell> self = this;
    auto asking = confirmExitKids(this);
    const bool allowed = co_await std::move(asking);
    if (allowed && self && self->m_onExit)
        self->m_onExit();
}

// Runs in steps: PIN unless the grace holds, the dialog, a new grace, then either the focus back
// or the favourites page with adding started. m_entryRunning keeps a second press from starting
// another run, and it also shields the dialog's choosers from the sweep. So each way out with the
// shell still alive must call finish(), or the button stays dead.
QCoro::Task<void> KidsShell::grownUpsEntry()
{
    if (m_entryRunning || !m_state)
        co_return;
    QPointer<KidsShell> self = this;
    AppState &state = *m_state;
    m_entryRunning = true;
    const auto finish = [self] {
        if (self)
            self->m_entryRunning = false;
    };
    // A dialog opened under the grace leaves it as it is: leaving Kids mode asks the PIN again
    // and adding content starts without a PIN typed for it.
    const bool underGrace = graceActive();
    if (!underGrace) {
        m_graceEnd.reset();
        auto asking = askPin(this);
        const bool passed = co_await std::move(asking);
        if (!passed || !self) {
            finish();
            co_return;
        }
    }
    bool addRequested = false;
    KidsParentTimeDialog::Actions actions;
    actions.changed = [self] {
        if (self)
            self->refresh();
    };
    if (underGrace)
        actions.leave = [self] {
            if (self)
                detach(self->leaveAfterPin(), QStringLiteral("Leaving Kids mode"));
        };
    else
        actions.leave = m_onExit;
    // Capturing a local by reference works because this coroutine waits until the dialog has
    // closed. The action just notes the wish; adding starts after that.
    if (m_offered.contains(kFav))
        actions.addContent = [&addRequested] { addRequested = true; };
    auto showing = KidsParentTimeDialog::open(this, KidsSkin::of(state.settings().kids().kidsTheme()), state.settings(), actions);
    co_await std::move(showing);
    if (!self)
        co_return;
    // Renewed only after a typed PIN, so opening the dialog again and again under the grace can't
    // prolong it.
    if (!underGrace) {
        auto renewing = renewGrace();
        co_await std::move(renewing);
        if (!self)
            co_return;
    }
    self->refresh();
    if (!addRequested) {
        self->focusAfterDialog();
        finish();
        co_return;
    }
    std::optional<QString> verified;
    if (!underGrace) {
        try {
            auto reading = state.settings().grownUpsPin().pin();
            verified = co_await std::move(reading);
        } catch (const LuroError &) {
            // A PIN that can't be read, like an empty one, counts as none: adding still starts,
            // but without a verified PIN.
            verified.reset();
        }
        if (!self)
            co_return;
        if (verified && verified->isEmpty())
            verified.reset();
    }
    self->openSection(kFav);
    // After the next frame: the favourites page has been laid out.
    QTimer nextFrame;
    nextFrame.setSingleShot(true);
    nextFrame.start(0);
    co_await nextFrame;
    if (!self)
        co_return;
    // The flag is dropped before adding begins, so overlays opened from here on lose their shield
    // and are swept if time runs out, unless they are PIN dialogs or marked.
    finish();
    // The page can be missing, for example when time is up and refresh() stopped before building
    // it; adding is then skipped.
    if (QPointer<KidsFavourites> favourites = self->m_favourites) {
        auto adding = favourites->addContent(verified);
        co_await std::move(adding);
    }
    // Adding can take longer than the grace given when the dialog closed, so the period starts
    // anew here.
    if (self && !underGrace) {
        auto renewing = self->renewGrace();
        co_await std::move(renewing);
    }
}
