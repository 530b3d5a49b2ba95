/*
 * Removes private data from a text before it is stored or sent. The known login values go first,
 * in plain and encoded form; general patterns then catch what the program cannot know, such as
 * addresses, keys, tokens, e-mails and IP numbers. The patterns run in list order, each on the
 * result of the one before.
 */
#include "services/updates/report_scrubber.h"

#include "platform/ecma_regex.h"

#include <QUrl>

#include <array>

namespace {

// Shared by three rules: double-quoted pairs, single-quoted pairs and plain "key=value" text. A
// name added here takes effect in all of them.
constexpr QLatin1StringView kSecretKeys(
    "username|password|passwd|pwd|user|pass|token|access_token|refresh_token|api_key|apikey|key|auth|secret|"
    "signature|sig");

struct Rule
{
    QRegularExpression pattern;
    QString replacement;
};

Rule rule(const QString &pattern, Ecma::Flags flags, QString replacement)
{
    return Rule{Ecma::regex(pattern, flags), std::move(replacement)};
}

// Whole addresses come first. The path rule then handles paths without a scheme:
// "/live/anna/pw1/7.ts" becomes "/live/…/…/7.ts". The plain key rule hides the rest of the line,
// as a value may contain spaces.
const std::array<Rule, 9> &rules()
{
    static const QString keys = QString(kSecretKeys);
    static const std::array<Rule, 9> all{
        rule(QStringLiteral("(?<![a-z0-9+.-])[a-z][a-z0-9+.-]*(://|%3A%2F%2F)\\S+"), Ecma::IgnoreCase,
             QStringLiteral("(address hidden)")),
        rule(QStringLiteral("(?:/|%2f)(live|movie|series|timeshift)(?:/|%2f)(?:(?!%2f)[^/\\s])+(?:/|%2f)(?:(?!%2f)[^/\\s])+"),
             Ecma::IgnoreCase, QStringLiteral("/\\1/\u2026/\u2026")),
        rule(QStringLiteral("\"(") + keys + QStringLiteral(")\"\\s*:\\s*\"(?:\\\\.|[^\"\\\\])*\""), Ecma::IgnoreCase,
             QStringLiteral("\"\\1\":\"\u2026\"")),
        rule(QStringLiteral("'(") + keys + QStringLiteral(")'\\s*:\\s*'(?:\\\\.|[^'\\\\])*'"), Ecma::IgnoreCase,
             QStringLiteral("'\\1':'\u2026'")),
        rule(QStringLiteral("\\b(") + keys + QStringLiteral(")[ \\t]*(?:=|:|%3D|%3A)[ \\t]*[^\\r\\n]+"), Ecma::IgnoreCase,
             QStringLiteral("\\1=\u2026")),
        rule(QStringLiteral("\\b(bearer|basic)\\b\\s+[^\\s,;\"']+"), Ecma::IgnoreCase, QStringLiteral("\\1 \u2026")),
        rule(QStringLiteral("\\beyJ[\\w-]+\\.[\\w-]+\\.[\\w-]*"), Ecma::NoFlags, QStringLiteral("(token hidden)")),
        rule(QStringLiteral("(?<![\\w.+-])[\\w.+-]+@[\\w-]+(\\.[\\w-]+)+"), Ecma::NoFlags, QStringLiteral("(email hidden)")),
        rule(QStringLiteral("\\b\\d{1,3}(\\.\\d{1,3}){3}(:\\d+)?\\b"), Ecma::NoFlags, QStringLiteral("(ip hidden)")),
    };
    return all;
}

// encodeURIComponent: letters, digits and - _ . ! ~ * ' ( ) stay; the rest as UTF-8 %XX.
QString uriComponent(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!~*'()"));
}

// The form encoding: letters, digits and - . _ ~ stay, a space is "+", the rest as UTF-8 %XX.
QString formComponent(const QString &value)
{
    // A real "+" is already "%2B" when the spaces are replaced, so the two stay distinct: "a b+c"
    // becomes "a+b%2Bc".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, " ").replace(' ', '+'));
}

} // namespace

QString scrubReport(QString text, const QStringList &loginValues)
{
    static const QString hidden = QStringLiteral("(hidden)");
    for (const QString &value : loginValues) {
        // Replacing a value of one or two characters would tear up ordinary words throughout the
        // text.
        if (value.trimmed().size() < 3)
            continue;
        QStringList forms{value};
        // A value with nothing to encode gives the same text again and is searched once.
        for (const QString &encoded : {uriComponent(value), formComponent(value)}) {
            if (!forms.contains(encoded))
                forms << encoded;
        }
        for (const QString &form : forms)
            text.replace(form, hidden);
    }
    for (const Rule &step : rules())
        text.replace(step.pattern, step.replacement);
    return text;
}
