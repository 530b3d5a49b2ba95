/*
 * Turns one saved account into JSON and back, and keeps its optional parts within their rules.
 * Reading is strict about the source and the texts, where a fault throws, but lenient about the
 * library source and the live number, where a bad value is dropped and the account survives. Both
 * paths end in the constructor, which enforces the same rules for accounts built directly in code.
 */
#include "services/settings/saved_account.h"

#include "models/media.h"

#include <cmath>
#include <limits>

namespace {

// A member that must be text when present; missing gives the empty text.
QString optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    // Only a missing member is excused: a JSON null is not undefined, so it falls through to the
    // text check and throws.
    if (v.isUndefined())
        return {};
    if (!v.isString())
        throw RecordFormatError(QStringLiteral("SavedAccount: \"%1\" is not text").arg(key).toStdString());
    return v.toString();
}

std::optional<ProviderConfig> librarySource(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    // A library that cannot be read, or is of a kind that cannot serve as one, becomes no library.
    // Letting the exception out would make the whole account unreadable.
    try {
        ProviderConfig config = ProviderConfig::fromJson(value.toObject());
        if (SavedAccount::isLibraryKind(config.kind()))
            return config;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// A whole number from 1; anything else counts as no number.
std::optional<int> storedLiveNumber(const QJsonValue &value)
{
    const double n = value.toDouble(0);
    // The range is tested before the cast, because converting a double beyond int is undefined. So
    // 3 is taken, while 0, 2.5, 3000000000 and the text "3" all give no number.
    if (!value.isDouble() || n < 1 || n > std::numeric_limits<int>::max() || n != std::trunc(n))
        return std::nullopt;
    return int(n);
}

} // namespace

SavedAccount::SavedAccount(QString name, ProviderConfig source, QString vodMode,
                           std::optional<XtreamCredentials> vodLogin, std::optional<ProviderConfig> vodSource,
                           std::optional<int> liveNumber)
    : m_name(std::move(name)), m_source(std::move(source)), m_vodMode(std::move(vodMode)),
      m_vodLogin(std::move(vodLogin)), m_vodSource(std::move(vodSource)), m_liveNumber(liveNumber)
{
    // These two checks are what the accessors' promises rest on: whoever builds the account,
    // vodSource() is a library kind or empty, and liveNumber() is at least 1 or empty.
    if (m_vodSource && !isLibraryKind(m_vodSource->kind()))
        m_vodSource.reset();
    if (m_liveNumber && *m_liveNumber < 1)
        m_liveNumber.reset();
}

SavedAccount SavedAccount::withLiveNumber(int number) const
{
    // The copy passes through the constructor's checks, so a number below 1 gives an account
    // without one.
    return SavedAccount(m_name, m_source, m_vodMode, m_vodLogin, m_vodSource, number);
}

bool SavedAccount::isLibraryKind(ProviderKind kind)
{
    return kind == ProviderKind::jellyfin || kind == ProviderKind::emby || kind == ProviderKind::plex
        || kind == ProviderKind::local;
}

QString SavedAccount::id() const
{
    if (m_source.kind() == ProviderKind::xtream)
        return m_source.address() + u'|' + m_source.username();
    // The password is not part of an Xtream id, so an account keeps its id when only the password
    // changes.
    return m_source.id();
}

XtreamCredentials SavedAccount::creds() const
{
    if (m_source.kind() != ProviderKind::xtream)
        throw NotXtreamAccountError();
    return XtreamCredentials{m_source.address(), m_source.username(), m_source.password()};
}

QJsonObject SavedAccount::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("name"), m_name);
    json.insert(QStringLiteral("source"), m_source.toJson());
    // The login is repeated as flat members beside "source". fromJson ignores these copies
    // whenever "source" is an object. The kind test also keeps creds() from throwing here.
    if (m_source.kind() == ProviderKind::xtream) {
        const XtreamCredentials login = creds();
        json.insert(QStringLiteral("server"), login.server);
        json.insert(QStringLiteral("username"), login.username);
        json.insert(QStringLiteral("password"), login.password);
    }
    // Empty parts are left out, and fromJson reads a missing member back as empty, so the round
    // trip keeps them.
    if (!m_vodMode.isEmpty())
        json.insert(QStringLiteral("vodMode"), m_vodMode);
    if (m_vodLogin)
        json.insert(QStringLiteral("vod"), m_vodLogin->toJson());
    if (m_vodSource)
        json.insert(QStringLiteral("vodSource"), m_vodSource->toJson());
    if (m_liveNumber)
        json.insert(QStringLiteral("liveNumber"), *m_liveNumber);
    return json;
}

SavedAccount SavedAccount::fromJson(const QJsonObject &json)
{
    const QJsonValue sourceValue = json.value(QStringLiteral("source"));
    // Without a "source" object the whole account object is read as the configuration; that is how
    // the flat form gets in.
    ProviderConfig source = ProviderConfig::fromJson(sourceValue.isObject() ? sourceValue.toObject() : json);
    QString name = optionalText(json, QStringLiteral("name"));
    QString vodMode = optionalText(json, QStringLiteral("vodMode"));
    std::optional<XtreamCredentials> vodLogin;
    // A "vod" that is not an object counts as no separate login.
    if (const QJsonValue vod = json.value(QStringLiteral("vod")); vod.isObject())
        vodLogin = XtreamCredentials::fromJson(vod.toObject());
    return SavedAccount(std::move(name), std::move(source), std::move(vodMode), std::move(vodLogin),
                        librarySource(json.value(QStringLiteral("vodSource"))),
                        storedLiveNumber(json.value(QStringLiteral("liveNumber"))));
}
