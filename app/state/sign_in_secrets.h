#pragma once

#include <QStringList>

class CatalogProvider;
class ProviderConfig;
struct XtreamCredentials;

// The texts of a sign-in that must never reach a crash report or a feedback text. Any thread.
namespace SignInSecrets {

// User name, password and the host of the server address (empty when it does not parse).
QStringList ofXtream(const XtreamCredentials &login);
// What a description of any kind holds that identifies or opens the account: an Xtream login
// as above; a playlist's login, password and query values with its host; a portal's MAC
// address (as stored and in lower case) with its host; a media server's token, user name and
// host. Empty for a local file.
QStringList ofConfig(const ProviderConfig &config);
// The secrets of a source object of any kind; empty for the examples and the empty source.
QStringList ofSource(const CatalogProvider &source);

} // namespace SignInSecrets
