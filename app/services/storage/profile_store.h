#pragma once

#include "services/storage/kv_store.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;

// The changes copyWith applies; an empty field keeps the profile's value.
struct ProfileChanges
{
    std::optional<int> colour;
    std::optional<bool> kids;
    std::optional<bool> locked;
    std::optional<QString> name;
    std::optional<QString> palette;
};

// One viewer profile. Immutable; changes make a new value through copyWith. An id is always
// of the generated form (6 characters of the id alphabet), so the store suffix built from it
// is a safe part of a store file name. Any thread.
class Profile
{
public:
    static constexpr int kIdLength = 6;

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    int colour() const { return m_colour; }
    bool kids() const { return m_kids; }
    bool locked() const { return m_locked; }
    const std::optional<QString> &palette() const { return m_palette; }
    bool legacy() const { return m_legacy; }
    qint64 created() const { return m_created; }
    qint64 updated() const { return m_updated; }

    // A profile from its stored object, or nullopt when the value is not an object, its name is
    // not non-empty text, a field has the wrong type, or the id is not of the generated form.
    static std::optional<Profile> fromJson(const QString &id, const QJsonValue &value);
    QJsonObject toJson() const;
    // The given fields replace the profile's; updated becomes now.
    Profile copyWith(const ProfileChanges &changes, const Clock &clock) const;
    Profile copyWith(const ProfileChanges &changes = {}) const;

    // Empty for the legacy profile, else "__p_" and the id.
    QString storeSuffix() const;

    // Whether the id has the form newId makes.
    static bool isValidId(const QString &id);
    // Whether a text is a suffix a profile can have ("" or "__p_" and a valid id).
    static bool isValidStoreSuffix(const QString &suffix);

private:
    friend class ProfileStore;
    Profile() = default;

    QString m_id;
    QString m_name;
    int m_colour = 0;
    bool m_kids = false;
    bool m_locked = false;
    std::optional<QString> m_palette;
    bool m_legacy = false;
    qint64 m_created = 0;
    qint64 m_updated = 0;
};

// The household's profiles in the store "profiles_v1". Every change writes the store at once
// and notifies. UI thread only.
class ProfileStore final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxProfiles = 6;
    static constexpr int kMaxNameLength = 20;

    // idSource draws new ids (newId unless given).
    ProfileStore(const Clock &clock, std::function<QString()> idSource, QObject *parent = nullptr);
    explicit ProfileStore(const Clock &clock, QObject *parent = nullptr);
    explicit ProfileStore(QObject *parent = nullptr);
    ~ProfileStore() override;

    // Loads the store; one without any readable profile gets the first (legacy) profile, named
    // as given, beside whatever unreadable entries it keeps.
    QCoro::Task<void> init(QString firstProfileName);

    // Every readable profile, oldest first, equal times by id.
    QList<Profile> all() const;
    std::optional<Profile> byId(const QString &id) const;

    // Stores the profile (cleaned name, updated now) when its id is stored.
    QCoro::Task<void> save(Profile profile);
    QCoro::Task<Profile> add(int colour, QString name, bool kids = false);
    // Removes a stored profile unless it is the last one.
    QCoro::Task<bool> remove(QString id);

    // A random id; add() and init() draw again while the id is already stored.
    static QString newId();
    // Trimmed, inner white space runs as one space, at most 20 characters.
    static QString cleanName(const QString &name);

    bool canAdd() const;
    bool usable(const Profile &profile) const;

Q_SIGNALS:
    void changed();

private:
    QString unusedId() const;

    const Clock &m_clock;
    std::function<QString()> m_idSource;
    std::unique_ptr<KvStore> m_store;
};
