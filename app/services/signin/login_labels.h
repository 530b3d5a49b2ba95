#pragma once

#include <QString>

#include <optional>

// The vocabulary shared by the login-details readers: which texts label the server, the user
// name and the password, which are headings of a provider's web panel, and the repairs of what
// text recognition gets wrong in login details. Pure text functions, none fails on any input;
// the patterns are compiled once, on first use. Any thread.
namespace LoginLabels {

inline const QString kServer = QStringLiteral("server");
inline const QString kUsername = QStringLiteral("username");
inline const QString kPassword = QStringLiteral("password");

// The field key ("server", "username", "password") of a text that is only a label, with an
// optional ":" or "=" after it; none otherwise.
std::optional<QString> labelOf(const QString &text);
// Whether the trimmed text is a heading or button of a provider's panel ("Status", "Expiry", ...).
bool isHeading(const QString &text);
// The text with a label word at its start that is one or two letters off a known label replaced
// by its canonical word ("Passward:" becomes "Password:").
QString mendName(const QString &text);
// The Levenshtein distance of two texts.
int distance(const QString &a, const QString &b);
// The text with every misread "http://" or "https://" written correctly.
QString mendProtocol(const QString &text);
// The text with an address whose dots were read as blanks rebuilt ("http:// abc test 8080"
// becomes "http://abc.test:8080").
QString mendAddress(const QString &text);
// A server value without blanks around its dots and port colon, doubled dots and a misread "I"
// after "://".
QString serverValue(const QString &text);
// A value without the icons and bullets around it; empty when it holds no two letters or
// digits in a row.
QString scannedValue(const QString &text);
// Whether the text can be a server address: a host of two or more dotted labels, or "localhost".
bool plausibleServer(const QString &text);

} // namespace LoginLabels
