/*
 * Collects the texts that identify or open an account, so that a caller can look for them in other
 * text. ofSource finds the concrete type of a source and passes its credentials or description to
 * ofXtream or ofConfig, and ofConfig chooses by kind which fields count. The lists may hold
 * repeated or empty entries, because a host that cannot be read is added as an empty string; a
 * caller must skip those.
 */
#include "state/sign_in_secrets.h"

#include "services/sources/m3u_provider.h"
#include "services/sources/media_server_provider.h"
#include "services/sources/provider_config.h"
#include "services/sources/stalker_provider.h"
#include "services/sources/xtream_credentials.h"
#include "services/sources/xtream_provider.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

QString hostOf(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}

// The login parts of an address: its user info and every query value.
void addAddressSecrets(QStringList &out, const QString &address)
{
    const QUrl url(address);
    if (!url.isValid())
        return;
    const QString user = url.userName(QUrl::FullyDecoded);
    // The parts are taken in decoded form: a password written as "a%40b" in the address is listed
    // as "a@b".
    const QString password = url.password(QUrl::FullyDecoded);
    if (!user.isEmpty())
        out << user;
    if (!password.isEmpty())
        out << password;
    const QUrlQuery query(url);
    // Every value is taken whatever its name, since playlist addresses may carry the login under
    // any parameter.
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (!item.second.isEmpty())
            out << item.second;
    }
}

} // namespace

namespace SignInSecrets {

QStringList ofXtream(const XtreamCredentials &login)
{
    return {login.username, login.password, hostOf(login.server)};
}

QStringList ofConfig(const ProviderConfig &config)
{
    QStringList out;
    switch (config.kind()) {
    case ProviderKind::xtream:
        return {config.username(), config.password(), hostOf(config.address())};
    case ProviderKind::m3u:
        addAddressSecrets(out, config.address());
        if (config.xmltv())
            addAddressSecrets(out, *config.xmltv());
        out << hostOf(config.address());
        break;
    case ProviderKind::stalker:
        if (config.mac()) {
            out << *config.mac();
            // The second spelling is added only when it differs: "00:1A" also gives "00:1a", while
            // an address already in lower case is listed once.
            if (config.mac()->toLower() != *config.mac())
                out << config.mac()->toLower();
        }
        out << hostOf(config.address());
        break;
    case ProviderKind::jellyfin:
    case ProviderKind::emby:
    case ProviderKind::plex:
        if (config.token() && !config.token()->isEmpty())
            out << *config.token();
        if (!config.username().isEmpty())
            out << config.username();
        out << hostOf(config.address());
        break;
    case ProviderKind::local:
        break;
    }
    return out;
}

QStringList ofSource(const CatalogProvider &source)
{
    // Xtream sources hold bare credentials rather than a description, so they take a path of their
    // own. A source matching none of these types gives an empty list.
    if (const auto *x = dynamic_cast<const XtreamProvider *>(&source))
        return ofXtream(x->credentials());
    if (const auto *m = dynamic_cast<const M3uProvider *>(&source))
        return ofConfig(m->config());
    if (const auto *s = dynamic_cast<const StalkerProvider *>(&source))
        return ofConfig(s->config());
    if (const auto *j = dynamic_cast<const JellyfinProvider *>(&source))
        return ofConfig(j->config());
    return {};
}

} // namespace SignInSecrets
