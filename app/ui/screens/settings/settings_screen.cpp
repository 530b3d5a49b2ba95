/*
 * Builds the settings page from a table of sections followed by a fixed set of "About" items, and
 * hands both to a tabbed view. Nothing can be built until an AppState is found from the widget
 * tree, which happens in the constructor or at a later show or refresh. After that refresh() goes
 * through the whole list again, while the row kit hands back the row widgets it already keeps. The
 * PIN read, the update check and the cache clearing run as coroutines; they hold a QPointer to the
 * page and test it before using the page again, since it may be closed during a wait.
 */
#include "ui/screens/settings/settings_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "services/updates/update_service.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/pending_page.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/settings/licence_page.h"
#include "ui/screens/settings/player_live_sections.h"
#include "ui/screens/settings/settings_areas.h"
#include "ui/screens/settings/tabbed_settings.h"
#include "ui/screens/updates/update_offer.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

const QString SettingsScreen::kVersion = QStringLiteral("1.0.75");
const QString SettingsScreen::kProductName = QStringLiteral("Luro Player");

namespace {


// A button beside its note when there is room (760 units), else above it.
class ButtonWithNote final : public QWidget
{
public:
    // The layout makes the button and the note children of this widget, so both may be passed in
    // without a parent. The note has the only stretch and takes the room the button leaves.
    ButtonWithNote(QPushButton *button, QLabel *note, QWidget *parent = nullptr)
        : QWidget(parent), m_box(new QBoxLayout(QBoxLayout::TopToBottom, this))
    {
        m_box->setContentsMargins(qRound(Ui::u(16)), qRound(Ui::u(14)), qRound(Ui::u(16)), qRound(Ui::u(16)));
        m_box->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
        m_box->addWidget(note, 1);
        // A width of 0 gives the stacked form until the first resize event brings the real one.
        arrange(0);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(width());
    }

private:
    void arrange(int width)
    {
        // Compared in design units, not pixels: at a scale of 2, a width of 1600 pixels is 800
        // units and puts the note beside the button, while 1400 pixels is 700 units and stacks
        // them.
        const bool side = width / Ui::scale() >= 760;
        m_box->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_box->setSpacing(qRound(Ui::u(side ? 16 : 10)));
    }

    QBoxLayout *m_box;
};

// The side is in pixels and is rounded here just as the callers round their icon size, so the
// button draws the picture without rescaling it.
QPixmap settingsGlyphPixmap(const QString &name, const QColor &colour, qreal side)
{
    QPixmap icon(qRound(side), qRound(side));
    // A new QPixmap has undefined contents, so it must be cleared before the glyph is painted.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    IconGlyphs::paint(p, QRectF(icon.rect()), Glyph{name, GlyphStyle::rounded}, colour);
    return icon;
}

QLabel *settingsSmallText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Layout::textFont(12.5));
    // The colour is written with its alpha part, because the plain name() would drop the 0.8
    // opacity.
    label->setStyleSheet(QStringLiteral("color:%1;").arg(N3::withOpacity(N3::muted(), 0.8).name(QColor::HexArgb)));
    label->setContentsMargins(qRound(Ui::u(16)), 0, qRound(Ui::u(16)), 0);
    return label;
}

// A gap is a real widget because the "About" items are kept as a list of widgets, where a layout
// spacer has no place.
QWidget *settingsGap(qreal units, QWidget *parent)
{
    auto *space = new QWidget(parent);
    space->setFixedHeight(qRound(Ui::u(units)));
    space->setFocusPolicy(Qt::NoFocus);
    return space;
}

} // namespace

SettingsScreen::SettingsScreen(SettingsScreenArgs args, QWidget *parent)
    : SettingsScreen(std::move(args), sectionTable(), parent)
{
}

// The row kit gets refresh() as its way to rebuild the page, so a rebuild it asks for passes
// through the same checks as the others.
SettingsScreen::SettingsScreen(SettingsScreenArgs args, QList<SettingsSectionEntry> sections, QWidget *parent)
    : QWidget(parent), m_args(std::move(args)), m_sections(std::move(sections)), m_rows(this, [this] { refresh(); })
{
    setObjectName(QStringLiteral("SettingsScreen"));
    TvFocusPolicy::markScope(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    TabbedSettingsArgs areaArgs;
    areaArgs.onBack = m_args.onBack;
    areaArgs.backController = m_args.backController;
    areaArgs.area = m_args.area;
    areaArgs.section = m_args.section;
    m_areas = new TabbedSettings(areaArgs, this);
    column->addWidget(new TvGroup(m_areas, this));
    // Must come before the first build(), which updates m_updateRow and adds the m_about widgets
    // to the list.
    makeAboutItems();
    // The page may not be in the widget tree yet, and then no AppState is found; showEvent() does
    // the first build instead.
    if (follow())
        build();
}

SettingsScreen::~SettingsScreen() = default;

// Valid only once follow() has found an AppState. The section callbacks can rely on it, as build()
// runs them only after that.
AppState &SettingsScreen::state() const
{
    return *m_state;
}

// Looks the AppState up until it is found, then keeps it. Returns null while there is none, so
// callers can simply try again later.
AppState *SettingsScreen::follow()
{
    if (m_state)
        return m_state;
    m_state = AppScope::tryOf(this);
    if (m_state && !m_readsStarted) {
        // m_state is already set at this point, as it has to be: a QCoro task runs at once up to
        // its first real wait, and startReads() uses m_state straight away.
        m_readsStarted = true;
        detach(startReads(), QStringLiteral("Settings start-up"));
    }
    return m_state;
}

void SettingsScreen::showEvent(QShowEvent *event)
{
    // Taken before follow(), which sets m_state. Only the show that finds the AppState builds
    // here; later shows keep the page as it is.
    const bool first = !m_state;
    if (follow() && first)
        build();
    QWidget::showEvent(event);
}

void SettingsScreen::refresh()
{
    if (follow())
        build();
}

// Only stores the answer; a caller that wants the rows built again has to call refresh() itself.
void SettingsScreen::setPinSet(bool on)
{
    m_pinSet = on;
}

QCoro::Task<void> SettingsScreen::startReads()
{
    // The platform has no picture-in-picture and no outside players: both answers are "none".
    // The stored PIN is read in the background.
    QPointer<SettingsScreen> self = this;
    auto reading = m_state->settings().grownUpsPin().pin();
    const std::optional<QString> pin = co_await std::move(reading);
    // The page may have been destroyed during the wait, and its members with it.
    if (!self)
        co_return;
    // A missing PIN and an empty one both count as not set.
    self->m_pinSet = pin && !pin->isEmpty();
    self->refresh();
}

// Lists the built-in player under the empty id, then the reported players, then the stored one if
// it would otherwise be absent, so that the current choice still has an option to match.
QList<ChoiceOption> SettingsScreen::playerOptions() const
{
    QList<ChoiceOption> options{{QString(), QStringLiteral("Built-in player")}};
    for (auto it = m_players.cbegin(); it != m_players.cend(); ++it)
        options << ChoiceOption{it.key(), it.value()};
    const QString stored = m_state ? m_state->settings().playback().externalPlayer() : QString();
    // "ask" is no player of its own; a player the device no longer reports keeps its name.
    if (!stored.isEmpty() && stored != u"ask" && !m_players.contains(stored)) {
        // A stored id with no known name is shown as the id itself.
        const QString known = PlayerLiveSections::knownPlayerName(stored);
        options << ChoiceOption{stored, known.isEmpty() ? stored : known};
    }
    return options;
}

// Needs m_state to be set, so the callers go through follow() first.
void SettingsScreen::build()
{
    // A refresh asked for during a build is dropped, not queued.
    if (m_building)
        return;
    m_building = true;
    ++m_builds;
    // Comes before the sections, since the kit needs the stored choice to decide which advanced
    // rows to hide.
    m_rows.beginBuild(m_state->settings().looks().showAdvanced());
    QList<SettingsItem> items;
    for (const SettingsSectionEntry &entry : std::as_const(m_sections)) {
        // An entry without a "shown" test is part of each build.
        if (entry.shown && !entry.shown(*this))
            continue;
        // The entry's rows are made inside section(), because the kit files kept rows under the
        // section being built. An entry without a row callback gives an empty section.
        items << SettingsItem{m_rows.section(entry.title, [&] { return entry.rows ? entry.rows(*this) : QList<QWidget *>{}; }),
                              nullptr};
    }
    syncUpdateRow();
    for (QWidget *view : std::as_const(m_about))
        items << SettingsItem{std::nullopt, view};
    m_areas->show(items);
    // Cleared only after show(), so a refresh set off while the view takes the items is ignored
    // too.
    m_building = false;
}

// Called once, from the constructor. The order of adding to m_about is the order on the page, and
// of these items only the update row changes later, in syncUpdateRow().
void SettingsScreen::makeAboutItems()
{
    m_updateRow = new SettingsListRow(this);
    m_updateRow->setObjectName(QStringLiteral("settings-check-updates"));
    m_updateRow->setOnActivate([this] { detach(checkForUpdates(), QStringLiteral("Update check")); });
    m_about << m_updateRow;
    m_about << settingsGap(20, this);
    // The name and version fill one placeholder together, as "Luro Player 1.0.75".
    auto *attribution = settingsSmallText(
        Luro::tr(QStringLiteral("{0} · Film & TV data from TMDB. This product uses the TMDB API but is not endorsed or "
                                "certified by TMDB."),
                 {QString(kProductName + QLatin1Char(' ') + kVersion)}),
        this);
    attribution->setObjectName(QStringLiteral("settings-attribution"));
    m_about << attribution;
    m_about << settingsGap(6, this);
    auto *disclaimer = settingsSmallText(Luro::tr(QStringLiteral("{0} is a media player. It does not include or provide any "
                                                         "channels, films or TV shows; you add your own playlist or "
                                                         "subscription."),
                                          {kProductName}),
                                 this);
    disclaimer->setObjectName(QStringLiteral("settings-disclaimer"));
    m_about << disclaimer;
    auto *licences = new QPushButton(Luro::tr(QStringLiteral("Open-source licences")), this);
    licences->setObjectName(QStringLiteral("settings-licences"));
    licences->setIcon(QIcon(settingsGlyphPixmap(QStringLiteral("description"), N3::accent(), Ui::u(20))));
    licences->setIconSize(QSize(qRound(Ui::u(20)), qRound(Ui::u(20))));
    licences->setFocusPolicy(Qt::StrongFocus);
    // %1 is the accent in both rules, so six arg() calls fill seven places. The focus ring stays
    // at least 2 pixels wide at small scales.
    licences->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid transparent;"
                                           "border-radius:%2px;padding:%3px %4px;font-size:%5px;font-weight:700;"
                                           "text-align:left;}QPushButton:focus{border:%6px solid %1;}")
                                .arg(N3::accent().name())
                                .arg(qRound(Ui::u(10)))
                                .arg(qRound(Ui::u(8)))
                                .arg(qRound(Ui::u(12)))
                                .arg(qRound(Ui::u(14)))
                                .arg(qMax(2, qRound(Layout::focusRing()))));
    connect(licences, &QPushButton::clicked, this, [this] {
        // Looked up on the click, as the page may have no navigator above it while the button is
        // being made.
        if (Navigator *nav = Navigator::of(this))
            detach(nav->push(new LicencePage, fadeRoute(QStringLiteral("LicensePage"))),
                   QStringLiteral("Licences"));
    });
    m_about << licences;
    // Out of sight until the "About" card takes them.
    for (QWidget *view : std::as_const(m_about))
        view->hide();
}

// An offer takes precedence over the note about an unanswered check. A running check changes only
// the trailing part, not the texts.
void SettingsScreen::syncUpdateRow()
{
    const std::optional<UpdateInfo> offer = m_state ? m_state->updates().offer() : std::nullopt;
    if (offer) {
        m_updateRow->setIcon(Glyph{QStringLiteral("system_update"), GlyphStyle::rounded}, N3::accent());
        m_updateRow->setTitle(QStringLiteral("Update Luro now"));
        m_updateRow->setSubtitle(Luro::tr(
            QStringLiteral("Luro {0} is ready. Your login, profiles and settings stay as they are."), {offer->version}));
    } else {
        // Leaving out the colour also takes away the accent that an earlier offer gave the icon.
        m_updateRow->setIcon(Glyph{QStringLiteral("update"), GlyphStyle::rounded});
        m_updateRow->setTitle(QStringLiteral("Check for updates"));
        m_updateRow->setSubtitle(
            m_updateUnanswered
                ? Luro::tr(QStringLiteral("Couldn't check for updates. Try again later."))
                : Luro::tr(QStringLiteral("You have Luro {0}. Luro also checks by itself twice a day."), {kVersion}));
    }
    // A busy row can't be activated, which agrees with the m_updateBusy test in checkForUpdates().
    m_updateRow->setTrailing(m_updateBusy ? SettingsListRow::Trailing::busy : SettingsListRow::Trailing::chevron);
}

// One check runs at a time: a second call returns at once while m_updateBusy is set.
QCoro::Task<void> SettingsScreen::checkForUpdates()
{
    if (m_updateBusy || !m_state)
        co_return;
    QPointer<SettingsScreen> self = this;
    m_updateBusy = true;
    // Puts the busy ring on the row before the wait begins.
    refresh();
    UpdateService &updates = m_state->updates();
    auto checking = updates.check();
    co_await std::move(checking);
    if (!self)
        co_return;
    self->m_updateBusy = false;
    const std::optional<UpdateInfo> offer = updates.offer();
    // A check that got no answer says so, rather than telling of the newest version.
    self->m_updateUnanswered = !offer && !updates.lastCheckAnswered();
    // Rebuilds before any dialog or message, so the row behind it already shows the result and has
    // lost its ring.
    self->refresh();
    if (offer) {
        auto offering = showUpdateOffer(self, *offer);
        co_await std::move(offering);
    } else if (self->m_updateUnanswered) {
        SnackBar::show(self, Luro::tr(QStringLiteral("Couldn't check for updates. Try again later.")));
    } else {
        SnackBar::show(self, Luro::tr(QStringLiteral("You have the latest version of Luro ({0})."), {kVersion}));
    }
}

// The button and note are made on the first build only; later builds get the same widget back, so
// whatever is set inside the callback is not updated again.
QList<QWidget *> SettingsScreen::storageRows()
{
    auto *row = m_rows.reuse<QWidget>(QStringLiteral("Clear cache"), [this]() -> QWidget * {
        m_clearCache = new QPushButton(Luro::tr(QStringLiteral("Clear cache")));
        m_clearCache->setObjectName(QStringLiteral("settings-clear-cache"));
        m_clearCache->setIcon(QIcon(settingsGlyphPixmap(QStringLiteral("cleaning_services"), N3::onAccent(), Ui::u(20))));
        m_clearCache->setIconSize(QSize(qRound(Ui::u(20)), qRound(Ui::u(20))));
        m_clearCache->setStyleSheet(dialogButtonSheet(true));
        m_clearCache->setFocusPolicy(Qt::StrongFocus);
        connect(m_clearCache, &QPushButton::clicked, this, [this] { detach(clearCache(), QStringLiteral("Clear cache")); });
        auto *note = new QLabel(Luro::tr(QStringLiteral("Removes saved channel lists, the TV guide, artwork and images, "
                                                        "then reloads from your provider. Logins, favourites and settings "
                                                        "are kept.")));
        note->setWordWrap(true);
        note->setFont(Layout::textFont(13));
        note->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
        // The button and note had no parent until here; the new widget takes them, and the page
        // owns that widget.
        auto *made = new ButtonWithNote(m_clearCache, note, this);
        made->setObjectName(QStringLiteral("settings-storage"));
        return made;
    });
    return {row};
}

QCoro::Task<void> SettingsScreen::clearCache()
{
    if (!m_state)
        co_return;
    QPointer<SettingsScreen> self = this;
    SnackBar::show(this, Luro::tr(QStringLiteral("Clearing cache and reloading…")));
    AppState &state = *m_state;
    try {
        ArtCache &art = artCache();
        art.clear();
        auto emptied = art.diskIdle();
        // Waits for the artwork's disk work to settle before the catalogues are cleared.
        co_await std::move(emptied);
        if (!self)
            co_return;
        auto clearing = state.catalogues().clearCache();
        co_await std::move(clearing);
    } catch (...) {
        // The catalogues tell their own failure; the first message times out by itself.
        qInfo("Clear cache: the run ended early");
        // Leaves before the closing message, so a failed run never reports "Cache cleared".
        co_return;
    }
    if (!self)
        co_return;
    SnackBar::hide(self);
    SnackBar::show(self, Luro::tr(QStringLiteral("Cache cleared")));
}

QList<QWidget *> SettingsScreen::standInRows(const QString &title)
{
    auto *note = m_rows.reuse<QLabel>(QStringLiteral("stand-in"), [this, title] {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("settings-stand-in-") + title);
        label->setWordWrap(true);
        label->setFont(Layout::textFont(13));
        label->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
        label->setContentsMargins(qRound(Ui::u(16)), qRound(Ui::u(12)), qRound(Ui::u(16)), qRound(Ui::u(12)));
        return label;
    });
    // Set on each build, for a kept label as well as a new one.
    note->setText(Luro::tr(QStringLiteral("Nothing to set here yet.")));
    return {note};
}

// Back first closes an open area, then pops the page; other keys go to the base class.
void SettingsScreen::keyPressEvent(QKeyEvent *event)
{
    if (!TvKeys::isBack(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Without the shell's Back slot, Back inside an area steps back in the page first.
    if (!m_args.backController && m_areas->areaOpen() && m_args.area.isEmpty()) {
        event->accept();
        m_areas->goBack();
        return;
    }
    // Pops only when this page is on top, so that Back can't close a different page.
    if (Navigator *nav = Navigator::of(this); nav && nav->top() == this) {
        event->accept();
        nav->pop();
        return;
    }
    // An ignored key event travels on to the parent widget.
    event->ignore();
}

// The page is returned without a parent, so the caller has to place it or hand it on. Its AppState
// may then be found only when it is shown.
QWidget *makeSettingsPage(SettingsScreenArgs args)
{
    return new SettingsScreen(std::move(args));
}

// Does nothing without a context or a navigator above it. The strings are taken by value because a
// coroutine's reference parameters could dangle after a wait.
QCoro::Task<void> pushSettingsPage(QWidget *context, QString area, QString section)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    SettingsScreenArgs args;
    args.area = std::move(area);
    args.section = std::move(section);
    auto pushing = nav->push(makeSettingsPage(std::move(args)), fadeRoute(QStringLiteral("SettingsScreen")));
    co_await std::move(pushing);
}
