#include "services/settings/settings_store.h"

#include "platform/clock.h"
#include "platform/secure/secure_store.h"

#include <QDebug>

namespace {

const QString kProfile = QStringLiteral("profile");
const QString kPalette = QStringLiteral("palette");
const QString kKidsPrevPalette = QStringLiteral("kidsPrevPalette");
const QString kKidsTheme = QStringLiteral("kidsTheme");
const QString kInterfaceSize = QStringLiteral("interfaceSize");

QCoro::Task<bool> refused()
{
    co_return false;
}

} // namespace

SettingsStore::SettingsStore(std::shared_ptr<SecureStore> secure, const Clock &clock, QString preferencesPath)
    : m_secure(std::move(secure)), m_clock(clock), m_preferencesPath(std::move(preferencesPath))
{
}

SettingsStore::~SettingsStore() = default;

// ---- typed access ----------------------------------------------------------------------------

namespace {

void warnNotOpen(const QString &key)
{
    qWarning().noquote() << "SettingsStore: preference" << key << "used before init; the default applies";
}

} // namespace

bool SettingsStore::boolOr(const QString &key, bool fallback) const
{
    if (!m_prefs) {
        warnNotOpen(key);
        return fallback;
    }
    return m_prefs->getBool(key).value_or(fallback);
}

qint64 SettingsStore::intOr(const QString &key, qint64 fallback) const
{
    if (!m_prefs) {
        warnNotOpen(key);
        return fallback;
    }
    return m_prefs->getInt(key).value_or(fallback);
}

double SettingsStore::doubleOr(const QString &key, double fallback) const
{
    if (!m_prefs) {
        warnNotOpen(key);
        return fallback;
    }
    if (const std::optional<double> d = m_prefs->getDouble(key))
        return *d;
    // A whole number restored from elsewhere is still a number.
    if (const std::optional<qint64> i = m_prefs->getInt(key))
        return double(*i);
    return fallback;
}

QString SettingsStore::textOr(const QString &key, const QString &fallback) const
{
    return text(key).value_or(fallback);
}

std::optional<QString> SettingsStore::text(const QString &key) const
{
    if (!m_prefs) {
        warnNotOpen(key);
        return std::nullopt;
    }
    return m_prefs->getString(key);
}

std::optional<QStringList> SettingsStore::list(const QString &key) const
{
    if (!m_prefs) {
        warnNotOpen(key);
        return std::nullopt;
    }
    return m_prefs->getStringList(key);
}

TextSet SettingsStore::setOf(const QString &key) const
{
    return TextSet::fromList(list(key).value_or(QStringList()));
}

bool SettingsStore::has(const QString &key) const
{
    return m_prefs && m_prefs->containsKey(key);
}

QCoro::Task<bool> SettingsStore::put(const QString &key, PreferenceValue value)
{
    if (!m_prefs) {
        warnNotOpen(key);
        return refused();
    }
    return m_prefs->setValue(key, std::move(value));
}

QCoro::Task<bool> SettingsStore::drop(const QString &key)
{
    if (!m_prefs) {
        warnNotOpen(key);
        return refused();
    }
    return m_prefs->remove(key);
}

// ---- start-up --------------------------------------------------------------------------------

QCoro::Task<void> SettingsStore::init()
{
    auto opening = PreferencesStore::open(m_preferencesPath);
    m_prefs = co_await std::move(opening);
    co_await runStartupMigrations();
    m_ready = true;
    const std::weak_ptr<PreferencesStore> prefs = m_prefs;
    Ui::setInterfaceSizeSource([prefs] {
        const std::shared_ptr<PreferencesStore> open = prefs.lock();
        if (!open)
            return InterfaceSize::standard;
        return interfaceSizeFromName(open->getString(kInterfaceSize).value_or(QString()));
    });
}

QCoro::Task<void> SettingsStore::runStartupMigrations()
{
    // Each migration gives the same result when run twice, so a marker that did not reach the
    // disk only means the migration runs again at the next start.
    const QString visualRefresh = QStringLiteral("luroVisualRefreshV1");
    if (!boolOr(visualRefresh, false)) {
        auto onyx = put(kPalette, QStringLiteral("luro_onyx"));
        co_await std::move(onyx);
        const std::optional<QString> theme = text(kKidsTheme);
        if (theme == u"kids_rainbow") {
            auto renamed = put(kKidsTheme, QStringLiteral("kids_storybook"));
            co_await std::move(renamed);
        } else if (theme == u"kids_jurassic") {
            auto renamed = put(kKidsTheme, QStringLiteral("kids_dinosaur"));
            co_await std::move(renamed);
        }
        auto marker = put(visualRefresh, true);
        co_await std::move(marker);
    }

    const QStringList glassKeys{kPalette, kKidsPrevPalette};
    for (const QString &key : glassKeys) {
        if (text(key) == u"luro_glass") {
            auto renamed = put(key, QStringLiteral("luro_glass_carbon"));
            co_await std::move(renamed);
        }
    }

    const QString onyxDefault = QStringLiteral("luroOnyxV1");
    if (!boolOr(onyxDefault, false)) {
        const QStringList retired{QStringLiteral("luro_graphite"), QStringLiteral("teal"), QStringLiteral("luro_midnight")};
        if (retired.contains(textOr(kPalette, QStringLiteral("luro_graphite")))) {
            auto onyx = put(kPalette, QStringLiteral("luro_onyx"));
            co_await std::move(onyx);
        }
        if (const std::optional<QString> previous = text(kKidsPrevPalette); previous && retired.contains(*previous)) {
            auto onyx = put(kKidsPrevPalette, QStringLiteral("luro_onyx"));
            co_await std::move(onyx);
        }
        auto marker = put(onyxDefault, true);
        co_await std::move(marker);
    }

    const QString cabinetFirst = QStringLiteral("cabinetFirstV1");
    if (!boolOr(cabinetFirst, false)) {
        const QStringList browseKeys{QStringLiteral("movieBrowseView"), QStringLiteral("seriesBrowseView")};
        for (const QString &key : browseKeys) {
            if (text(key) == u"cascade") {
                auto removed = drop(key);
                co_await std::move(removed);
            }
        }
        auto marker = put(cabinetFirst, true);
        co_await std::move(marker);
    }
}

QCoro::Task<void> SettingsStore::latestFirstOnce()
{
    const QString marker = QStringLiteral("vodSortLatest1");
    if (boolOr(marker, false))
        co_return;
    auto newest = put(QStringLiteral("vodSort"), vodSortName(VodSort::newest));
    co_await std::move(newest);
    auto marked = put(marker, true);
    co_await std::move(marked);
}

// ---- profile scope ---------------------------------------------------------------------------

std::optional<QString> SettingsStore::currentProfile() const
{
    return text(kProfile);
}

QCoro::Task<bool> SettingsStore::setCurrentProfile(QString id)
{
    return put(kProfile, std::move(id));
}

QString SettingsStore::profilePart() const
{
    return text(kProfile).value_or(QStringLiteral("main"));
}

QString SettingsStore::cascadePresentationKey(const QString &kind) const
{
    return QStringLiteral("cascadePresentation_") + kind + u'_' + profilePart();
}

QString SettingsStore::cascadeHomeCardsKey() const
{
    return QStringLiteral("cascadeHomeCards_") + profilePart();
}

QString SettingsStore::myTeamsKey() const
{
    return QStringLiteral("myTeams_") + profilePart();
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
    if (profileId.isEmpty())
        return false;
    if (key == QStringLiteral("cascadePresentation_movie_") + profileId
        || key == QStringLiteral("cascadePresentation_series_") + profileId
        || key == QStringLiteral("cascadeHomeCards_") + profileId || key == QStringLiteral("myTeams_") + profileId)
        return true;
    for (const QString &prefix : scopePrefixes()) {
        if (key.startsWith(prefix + profileId + u'|'))
            return true;
    }
    return false;
}

QCoro::Task<bool> SettingsStore::forgetProfile(QString profileId)
{
    if (!m_prefs || profileId.isEmpty())
        co_return profileId.isEmpty();
    bool allStored = true;
    const QStringList keys = m_prefs->keys();
    for (const QString &key : keys) {
        if (!belongsToProfile(key, profileId))
            continue;
        auto removal = drop(key);
        if (!co_await std::move(removal))
            allStored = false;
    }
    co_return allStored;
}
