// The look of the interface, the clock format, the region and the interface language.
#include "state/appearance.h"

#include "i18n.h"
#include "services/settings/settings_store.h"
#include "services/storage/profile_store.h"
#include "state/app_state.h"
#include "ui/kit/theme/n3.h"

Appearance::Appearance(AppState &state) : m_state(state) {}

Appearance::~Appearance() = default;

// Tells both audiences, those connected to this object and those listening to the whole state. The
// setters call it last, so listeners find the new values already applied.
void Appearance::notify()
{
    Q_EMIT appearanceChanged();
    m_state.notifyListeners();
}

// The program's theme is looked up on every call because it may be made after the fallback was;
// from then on it takes precedence.
ThemeState &Appearance::theme()
{
    if (ThemeState *current = ThemeState::current())
        return *current;
    if (!m_ownTheme)
        m_ownTheme = std::make_unique<ThemeState>();
    return *m_ownTheme;
}

// An owner given through useLanguage() wins even if a fallback has already been made.
I18n &Appearance::language()
{
    if (m_language)
        return *m_language;
    if (!m_ownLanguage)
        m_ownLanguage = std::make_unique<I18n>();
    return *m_ownLanguage;
}

// Shows the order the setters here share: store, check the token after the wait, apply, then
// notify. If storing throws, the interface keeps its old look. In kids mode the palette is stored,
// but neither the profile nor the visible theme takes it.
QCoro::Task<void> Appearance::setPalette(QString id)
{
    const CancelToken alive = m_state.life();
    auto store = m_state.settings().looks().setPalette(id);
    co_await std::move(store);
    alive.throwIfCancelled();
    const std::optional<Profile> profile = m_state.currentProfile();
    if (profile && !m_state.kidsMode()) {
        ProfileChanges changes;
        changes.palette = id;
        auto save = m_state.profiles().save(profile->copyWith(changes, m_state.clock()));
        co_await std::move(save);
        alive.throwIfCancelled();
    }
    // Kids mode is asked again because it may have changed while the profile was being saved.
    if (!m_state.kidsMode())
        theme().use(id);
    notify();
}

// Both switches are set every time, so flat and glass are never on together, and any other look
// turns both off.
void Appearance::applyLookSwitches()
{
    const QString look = m_state.settings().looks().look();
    theme().setFlat(look == u"flat");
    theme().setGlass(look == u"glass");
}

QCoro::Task<void> Appearance::setLook(QString look)
{
    const CancelToken alive = m_state.life();
    auto store = m_state.settings().looks().setLook(look);
    co_await std::move(store);
    alive.throwIfCancelled();
    applyLookSwitches();
    notify();
}

QCoro::Task<void> Appearance::setFlatMode(bool on)
{
    const CancelToken alive = m_state.life();
    auto store = m_state.settings().looks().setFlatMode(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    // The switches are taken from the stored look and not from the argument, so glass is brought
    // up to date along with flat.
    applyLookSwitches();
    notify();
}

QCoro::Task<void> Appearance::setHighContrast(bool on)
{
    const CancelToken alive = m_state.life();
    auto store = m_state.settings().looks().setHighContrast(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    theme().setHighContrast(on);
    notify();
}

QCoro::Task<void> Appearance::setColourSafe(bool on)
{
    const CancelToken alive = m_state.life();
    auto store = m_state.settings().looks().setColourSafe(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    theme().setColourSafe(on);
    notify();
}

QCoro::Task<void> Appearance::setHighlight(QString id)
{
    const CancelToken alive = m_state.life();
    auto store = m_state.settings().looks().setHighlight(id);
    co_await std::move(store);
    alive.throwIfCancelled();
    // Stays empty for an empty id, an unknown id or a highlight without a colour, and the theme is
    // then given no highlight colour.
    std::optional<QColor> colour;
    for (const Highlight &highlight : N3::highlights()) {
        if (!id.isEmpty() && highlight.key == id && highlight.colour)
            colour = QColor::fromRgba(*highlight.colour);
    }
    theme().setHighlight(colour);
    notify();
}

QCoro::Task<void> Appearance::setClock24(bool on)
{
    const CancelToken alive = m_state.life();
    auto store = m_state.settings().looks().setClock24(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    setUse24HourClock(on);
    notify();
}

// Does not call notify(), so appearanceChanged() is not sent for a language that is only being
// tried.
QCoro::Task<void> Appearance::tryLanguage(QString code)
{
    auto load = language().load(std::move(code));
    co_await std::move(load);
}

QCoro::Task<void> Appearance::restoreLanguage()
{
    // Until the settings are ready they are not read, and the device's language is loaded.
    const std::optional<QString> stored =
        m_state.settings().ready() ? m_state.settings().looks().language() : std::optional<QString>();
    auto load = language().load(stored.value_or(I18n::deviceDefault()));
    co_await std::move(load);
}

// Region and language are both stored before the language is loaded, so a load that throws leaves
// the new choice stored but sends no notification.
QCoro::Task<void> Appearance::applyRegion(QString region, QString language, bool rebuild)
{
    const CancelToken alive = m_state.life();
    LookPreferences &looks = m_state.settings().looks();
    auto storeRegion = looks.setRegion(region);
    co_await std::move(storeRegion);
    auto storeLanguage = looks.setLanguage(language);
    co_await std::move(storeLanguage);
    alive.throwIfCancelled();
    // The parameter hides the method of the same name, hence the explicit this.
    auto load = this->language().load(language);
    co_await std::move(load);
    alive.throwIfCancelled();
    // The clock format is read back from the settings, since the caller passes none.
    setUse24HourClock(looks.clock24());
    if (rebuild)
        this->language().advanceEpoch();
    notify();
}
