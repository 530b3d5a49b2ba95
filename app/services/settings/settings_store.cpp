/*
 * Opens the preferences file, brings old stored values up to date and turns key changes into
 * signals. init() must come first: it hands the opened file to the shared access object, which
 * every preference part reads through, then runs the migrations and only then reports ready. Each
 * write made through that object comes back synchronously to notePreferenceChanged, so migrations
 * send notices as well. The rest finds and removes the keys that belong to one profile.
 */
#include "services/settings/settings_store.h"

#include <QPointer>

#include "platform/clock.h"
#include "platform/secure/secure_store.h"

namespace {

const QString kProfile = QStringLiteral("profile");
const QString kPalette = QStringLiteral("palette");
const QString kKidsPrevPalette = QStringLiteral("kidsPrevPalette");
const QString kKidsTheme = QStringLiteral("kidsTheme");
const QString kInterfaceSize = QStringLiteral("interfaceSize");
const QString kLanguage = QStringLiteral("language");

} // namespace

// Members are built in the order the header declares them, so m_access and m_secure exist before
// the parts that are given references to them. Keep those two ahead of the parts when adding
// members. The notice captures this, but it runs only on a change, which needs an open file.
SettingsStore::SettingsStore(std::shared_ptr<SecureStore> secure, const Clock &clock, QString preferencesPath,
                             QObject *parent)
    : QObject(parent),
      m_access([this](const QString &key) { notePreferenceChanged(key); }),
      m_secure(std::move(secure)),
      m_preferencesPath(std::move(preferencesPath)),
      m_pin(m_access, m_secure, clock),
      m_kidsTime(m_access, clock)
{
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::notePreferenceChanged(const QString &key)
{
    // The general notice goes out before the specific ones. All of them run inside the put or drop
    // that caused them, before its caller gets the task back.
    Q_EMIT changed(key);
    // The size is read back through m_looks, which works because the new value is already in
    // memory; listeners get the value as the getter reads it, defaults included.
    if (key == kInterfaceSize)
        Q_EMIT interfaceSizeChanged(m_looks.interfaceSize());
    else if (key == kLanguage)
        Q_EMIT languageChanged(m_looks.language().value_or(QString()));
    // Tested apart from the chain above, so a key handled there can raise this signal too.
    if (LookPreferences::isThemeKey(key))
        Q_EMIT themeChanged();
}

// ---- start-up --------------------------------------------------------------------------------

QCoro::Task<void> SettingsStore::init()
{
    // The file opens on a worker: the store may be gone (the program closing) when it is back.
    const QPointer<SettingsStore> self(this);
    auto opening = PreferencesStore::open(m_preferencesPath);
    std::shared_ptr<PreferencesStore> opened = co_await std::move(opening);
    if (!self)
        co_return;
    // The file must be handed over before the migrations start, or their reads would give defaults
    // and their writes would be refused.
    m_access.open(std::move(opened));
    auto migrations = runStartupMigrations();
    co_await std::move(migrations);
    // Checked again because the migrations also return early when the store has gone; setting the
    // flag then would touch a destroyed object.
    if (self)
        m_ready = true;
}

QCoro::Task<void> SettingsStore::runStartupMigrations()
{
    // Every write waits for the disk; the store may be gone (the program closing) when it is back.
    const QPointer<SettingsStore> self(this);
    // Each migration gives the same result when run twice, so a marker that did not reach the
    // disk only means the migration runs again at the next start.
    const QString visualRefresh = QStringLiteral("luroVisualRefreshV1");
    // This step sets the palette whatever was stored, and on an empty file too, so the palette
    // steps further down find "luro_onyx" on the start that runs it.
    if (!m_access.boolOr(visualRefresh, false)) {
        auto onyx = m_access.put(kPalette, QStringLiteral("luro_onyx"));
        co_await std::move(onyx);
        if (!self)
            co_return;
        const std::optional<QString> theme = m_access.text(kKidsTheme);
        // An empty optional equals no text, so a missing kids look skips both renames.
        if (theme == u"kids_rainbow") {
            auto renamed = m_access.put(kKidsTheme, QStringLiteral("kids_storybook"));
            co_await std::move(renamed);
            if (!self)
                co_return;
        } else if (theme == u"kids_jurassic") {
            auto renamed = m_access.put(kKidsTheme, QStringLiteral("kids_dinosaur"));
            co_await std::move(renamed);
            if (!self)
                co_return;
        }
        auto marker = m_access.put(visualRefresh, true);
        co_await std::move(marker);
        if (!self)
            co_return;
    }

    // No marker is needed here: the new name no longer matches, so the check at later starts finds
    // nothing to do.
    const QStringList glassKeys{kPalette, kKidsPrevPalette};
    for (const QString &key : glassKeys) {
        if (m_access.text(key) == u"luro_glass") {
            auto renamed = m_access.put(key, QStringLiteral("luro_glass_carbon"));
            co_await std::move(renamed);
            if (!self)
                co_return;
        }
    }

    const QString onyxDefault = QStringLiteral("luroOnyxV1");
    if (!m_access.boolOr(onyxDefault, false)) {
        const QStringList retired{QStringLiteral("luro_graphite"), QStringLiteral("teal"), QStringLiteral("luro_midnight")};
        // A missing palette reads as "luro_graphite", which is in the retired list, so "luro_onyx"
        // is stored for it as well.
        if (retired.contains(m_access.textOr(kPalette, QStringLiteral("luro_graphite")))) {
            auto onyx = m_access.put(kPalette, QStringLiteral("luro_onyx"));
            co_await std::move(onyx);
            if (!self)
                co_return;
        }
        // Here a missing key stays missing; only a stored retired name is replaced.
        if (const std::optional<QString> previous = m_access.text(kKidsPrevPalette); previous && retired.contains(*previous)) {
            auto onyx = m_access.put(kKidsPrevPalette, QStringLiteral("luro_onyx"));
            co_await std::move(onyx);
            if (!self)
                co_return;
        }
        auto marker = m_access.put(onyxDefault, true);
        co_await std::move(marker);
        if (!self)
            co_return;
    }

    const QString cabinetFirst = QStringLiteral("cabinetFirstV1");
    if (!m_access.boolOr(cabinetFirst, false)) {
        const QStringList browseKeys{QStringLiteral("movieBrowseView"), QStringLiteral("seriesBrowseView")};
        for (const QString &key : browseKeys) {
            // The key is dropped, not rewritten, so the view falls back to the getter's default.
            // Any other stored choice stays.
            if (m_access.text(key) == u"cascade") {
                auto removed = m_access.drop(key);
                co_await std::move(removed);
                if (!self)
                    co_return;
            }
        }
        auto marker = m_access.put(cabinetFirst, true);
        co_await std::move(marker);
        if (!self)
            co_return;
    }
}

QCoro::Task<void> SettingsStore::latestFirstOnce()
{
    const QString marker = QStringLiteral("vodSortLatest1");
    if (m_access.boolOr(marker, false))
        co_return;
    // The order is stored before the marker, so stopping between the two repeats the step at the
    // next call. Once the marker is stored, a sort order chosen later is left alone.
    auto newest = m_access.put(QStringLiteral("vodSort"), vodSortName(VodSort::newest));
    co_await std::move(newest);
    auto marked = m_access.put(marker, true);
    co_await std::move(marked);
}

// ---- profile scope ---------------------------------------------------------------------------

std::optional<QString> SettingsStore::currentProfile() const
{
    // Gives nothing when no profile was ever set, unlike profilePart(), which reads as "main" in
    // that case.
    return m_access.text(kProfile);
}

QCoro::Task<bool> SettingsStore::setCurrentProfile(QString id)
{
    return m_access.put(kProfile, std::move(id));
}

const QStringList &SettingsStore::scopePrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("remoteVodPicks:"),   QStringLiteral("remoteCategoryPicks:"), QStringLiteral("kidsPlaylistPicks:"),
        QStringLiteral("kidsStartersSeen:"), QStringLiteral("kidsHiddenShows:"),     QStringLiteral("kidsVideoShows:"),
    };
    return prefixes;
}

bool SettingsStore::belongsToProfile(const QString &key, const QString &profileId)
{
    // With an empty id the tests below would match keys such as "myTeams_" or
    // "kidsHiddenShows:|x", which name no profile.
    if (profileId.isEmpty())
        return false;
    if (key == QStringLiteral("cascadePresentation_movie_") + profileId
        || key == QStringLiteral("cascadePresentation_series_") + profileId
        || key == QStringLiteral("cascadeHomeCards_") + profileId || key == QStringLiteral("myTeams_") + profileId)
        return true;
    // The id must be followed by "|", so for profile "p1" the key "kidsHiddenShows:p1|x" matches
    // and "kidsHiddenShows:p10|x" does not. The keys above are compared whole for the same reason.
    for (const QString &prefix : scopePrefixes()) {
        if (key.startsWith(prefix + profileId + u'|'))
            return true;
    }
    return false;
}

QCoro::Task<bool> SettingsStore::forgetProfile(QString profileId)
{
    // An empty id has nothing to remove and counts as success; a real id before init() gives
    // false.
    if (!m_access.store() || profileId.isEmpty())
        co_return profileId.isEmpty();
    bool allStored = true;
    // The loop walks its own list of keys, taken before the first removal, so the drops do not
    // disturb it.
    const QStringList keys = m_access.keys();
    for (const QString &key : keys) {
        if (!belongsToProfile(key, profileId))
            continue;
        auto removal = m_access.drop(key);
        // A failed removal is remembered but does not stop the loop, so the remaining keys are
        // still dropped.
        if (!co_await std::move(removal))
            allStored = false;
    }
    co_return allStored;
}
