/*
 * Reads a server, user name and password out of free text by running several passes over its
 * mended lines. The text is normalised and mended line by line, then tried as a set-up code, and
 * only without a usable code do the passes run. They share one result and a few notes, such as
 * which lines hold several labels and whether any label was seen. Most passes fill only empty
 * fields, while line-start labels and a link carrying a full login overwrite, so the order of the
 * passes decides which finding wins.
 */
#include "services/signin/login_text_reader.h"

#include "platform/ecma_regex.h"
#include "services/signin/login_labels.h"
#include "services/signin/pattern_match.h"
#include "services/signin/setup_code.h"
#include "luro_error.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace {


// position is where the label word begins and end is where its value begins, both counted in the
// line. weak marks a label joined to its value by "is" rather than by a sign.
struct LineLabel
{
    qsizetype position = 0;
    QString key;
    qsizetype end = 0;
    bool weak = false;
};

struct KeyedPattern
{
    QString key;
    QRegularExpression pattern;
};

// Group 1 is the character before the label; groups 2 to 5 tell server, password, user name and
// port apart, and group 6 is set for "is". Password stands before user name so that "account
// password:" is not read as an account. A dash counts only with a blank after it, so "host-abc" is
// no label.
const QRegularExpression &namedLabel()
{
    static const QRegularExpression re = Ecma::regex(
        u"(^|[^A-Za-z0-9])(?:(server(?:\\s+(?:url|address|name))?|portal(?:\\s+(?:url|address))?|host(?:\\s*name)?|dns|"
        u"domain|playlist(?:\\s+link)?|(?:web\\s+|ip\\s+)?address|url|link)|((?:account\\s+)?pass\\s*word|pass\\s*code|"
        u"pass|pwd)|(user\\s*name|user(?:\\s*id)?|login(?:\\s+name)?|account(?:\\s+name)?(?!\\s+pass))|(port))[*_]{0,2}"
        u"(?:(\\s+is\\s+)|\\s*[:=|]\\s*|\\s*[-\\u2013\\u2014]+>?\\s+)",
        Ecma::IgnoreCase);
    return re;
}

// Unlike namedLabel, these start at the beginning of the line and capture all the rest of it,
// blanks included.
const QList<KeyedPattern> &lineStartLabels()
{
    static const QList<KeyedPattern> rows{
        {LoginLabels::kServer, Ecma::regex(u"^(?:server(?:\\s+(?:url|address))?|portal(?:\\s+url)?|url|host|dns|address)\\s*[:=]\\s*(.+)$",
                              Ecma::IgnoreCase)},
        {LoginLabels::kUsername, Ecma::regex(u"^(?:user(?:\\s*name)?|login|account)\\s*[:=]\\s*(.+)$", Ecma::IgnoreCase)},
        {LoginLabels::kPassword, Ecma::regex(u"^(?:pass(?:\\s*word)?|pwd)\\s*[:=]\\s*(.+)$", Ecma::IgnoreCase)},
    };
    return rows;
}

// For a label and its value with only a blank between them. Exactly one word may follow, so that
// an ordinary sentence starting with "user" or "login" does not match.
const QList<KeyedPattern> &spacedLabels()
{
    static const QList<KeyedPattern> rows{
        {LoginLabels::kServer, Ecma::regex(u"^(?:server(?:\\s+(?:url|address))?|portal(?:\\s+url)?|url|host|dns)\\s+(\\S+)$",
                              Ecma::IgnoreCase)},
        {LoginLabels::kUsername, Ecma::regex(u"^(?:user\\s?name|user|login)\\s+(\\S+)$", Ecma::IgnoreCase)},
        {LoginLabels::kPassword, Ecma::regex(u"^(?:pass\\s?word|pass|pwd)\\s+(\\S+)$", Ecma::IgnoreCase)},
    };
    return rows;
}

QString firstWordOf(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace())
            return text.left(i);
    }
    return text;
}

// Opening marks only; labelValue strips closing marks just when it found one of these in front of
// the value.
bool isDecoration(QChar c)
{
    return c == u'*' || c == u'_' || c == u'`' || c == u'"' || c == u'\'' || c == u'<' || c == u'[' || c == u'(';
}

bool isBareLabel(const QString &line)
{
    return LoginLabels::labelOf(line).has_value();
}

// The labels of one line that pass 5 keeps.
QList<LineLabel> lineLabels(const QString &line)
{
    static const QRegularExpression linkPattern = Ecma::regex(u"https?://\\S+", Ecma::IgnoreCase);
    static const QRegularExpression emailBefore = Ecma::regex(u"e-?mail\\s*$", Ecma::IgnoreCase);

    // The places of the links are collected first, because "username=" in a link's query looks
    // like a label. Such values are left to the links pass, which decodes them.
    QList<std::pair<qsizetype, qsizetype>> links;
    for (const QRegularExpressionMatch &m : PatternMatch::all(linkPattern, line))
        links.append({m.capturedStart(), m.capturedEnd()});

    QList<LineLabel> out;
    for (const QRegularExpressionMatch &m : PatternMatch::all(namedLabel(), line)) {
        // Group 1 may hold the blank or sign in front of the label; skipping it puts the position
        // on the label's first letter, where the value of the label before it stops.
        const qsizetype position = m.capturedStart() + m.capturedLength(1);
        bool inLink = false;
        for (const auto &[start, end] : links)
            inLink = inLink || (position > start && position < end);
        // In "e-mail address: ..." the word "address" would otherwise count as a server label.
        if (inLink || PatternMatch::test(emailBefore, line.left(position)))
            continue;
        QString key = QStringLiteral("port");
        if (m.capturedLength(2) > 0)
            key = LoginLabels::kServer;
        else if (m.capturedLength(3) > 0)
            key = LoginLabels::kPassword;
        else if (m.capturedLength(4) > 0)
            key = LoginLabels::kUsername;
        // An unmatched group has the start -1, so only a label followed by "is" becomes weak.
        out.append({position, key, m.capturedEnd(), m.capturedStart(6) >= 0});
    }
    return out;
}

// The value a kept label gives (pass 5, steps 4 to 7).
QString labelValue(const QString &line, const QList<LineLabel> &labels, qsizetype index)
{
    static const QRegularExpression trailingSeparators = Ecma::regex(u"[,;|]+$");
    static const QRegularExpression trailingClosers = Ecma::regex(u"[>\\])\"'`*_]+$");
    static const QRegularExpression trailingStops = Ecma::regex(u"\\.+$");

    const LineLabel &label = labels[index];
    // A value ends where the next label begins: in "User: ab12 | Pass: cd34" the first one is cut
    // to "ab12 |" and later to its first word.
    const qsizetype stop = index + 1 < labels.size() ? labels[index + 1].position : line.size();
    QString value = line.mid(label.end, qMax<qsizetype>(0, stop - label.end)).trimmed();
    qsizetype run = 0;
    while (run < value.size() && isDecoration(value[run]))
        ++run;
    const bool decorated = run > 0;
    value = value.mid(run).trimmed();
    // Must come before the cut to the first word: "abc . test" would otherwise shrink to "abc".
    if (label.key == LoginLabels::kServer)
        value = LoginLabels::serverValue(value);
    // A lone user name or password label with a sign keeps the whole rest, so "Password: ab cd"
    // retains its blank. After "is", or beside other labels, more words are probably prose, and
    // only the first is used.
    const bool wholeRest = labels.size() == 1 && !label.weak && (label.key == LoginLabels::kUsername || label.key == LoginLabels::kPassword);
    if (!wholeRest)
        value = firstWordOf(value);
    value = PatternMatch::replaced(trailingSeparators, value, QString());
    // Closing marks go only if an opening one was there, so a plain password "ab12*" keeps its
    // star. Separators are stripped a second time for a value like "ab12;" in quotes, where the
    // ";" comes to the end only once the quote is gone.
    if (decorated) {
        value = PatternMatch::replaced(trailingClosers, value, QString());
        value = PatternMatch::replaced(trailingSeparators, value, QString());
    }
    // A full stop may belong to a password given after a sign, so "Password: abc." keeps it, while
    // "User: abc." gives "abc".
    if (!(label.key == LoginLabels::kPassword && !label.weak))
        value = PatternMatch::replaced(trailingStops, value, QString());
    return value;
}

// Holds the state of one reading: construct it with the mended text and call run once. The passes
// build on each other's results, so moving one changes which value wins.
class TextPasses
{
public:
    // Blank lines are dropped here, so "the next line" in the later passes means the next line
    // with text.
    explicit TextPasses(QString mended) : m_mended(std::move(mended))
    {
        for (const QString &line : m_mended.split(u'\n')) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                m_lines << trimmed;
        }
        // Labels standing alone on a line have no separator and value for inLineLabels to find, so
        // they are noted here.
        for (const QString &line : std::as_const(m_lines))
            m_labelSeen = m_labelSeen || isBareLabel(line);
    }

    LoginDetails run()
    {
        inLineLabels();
        lineStart();
        static const QRegularExpression webScheme = Ecma::regex(u"^https?://", Ecma::IgnoreCase);
        static const QRegularExpression blanks = Ecma::regex(u"\\s+");
        // lineStart takes the whole rest of a line, blanks included; a server that has a scheme is
        // closed up here, before later passes test whether it is plausible.
        if (PatternMatch::test(webScheme, m_result.server))
            m_result.server = PatternMatch::replaced(blanks, m_result.server, QString());
        labelAndWord();
        labelsAbove();
        links();
        threeLines();
        port();
        splitValues();
        return m_result;
    }

private:
    // The first value with a sign wins for each field. Values after "is" wait until all lines are
    // read and fill only what is still empty: "username is below" followed by "Username: ab12"
    // gives "ab12".
    void inLineLabels()
    {
        static const QRegularExpression portShape = Ecma::regex(u"^\\d{2,5}$");
        QList<std::pair<QString, QString>> weak;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const QString &line = m_lines[i];
            const QList<LineLabel> labels = lineLabels(line);
            // lineStart must skip these lines, since its pattern would take the second label as
            // part of the first value.
            if (labels.size() >= 2)
                m_multiLabel.insert(i);
            if (!labels.isEmpty())
                m_labelSeen = true;
            for (qsizetype k = 0; k < labels.size(); ++k) {
                QString value = labelValue(line, labels, k);
                if (value.isEmpty())
                    continue;
                const QString &key = labels[k].key;
                if (key == LoginLabels::kServer) {
                    value = LoginLabels::serverValue(value);
                    // An implausible server is passed over, which leaves the field open for a
                    // later line.
                    if (!LoginLabels::plausibleServer(value))
                        continue;
                }
                if (key == u"port") {
                    if (m_port.isEmpty() && PatternMatch::test(portShape, value))
                        m_port = value;
                    // Needed because field() knows no port: it would hand out the password for
                    // this key.
                    continue;
                }
                if (labels[k].weak)
                    weak.append({key, value});
                else if (m_result.field(key).isEmpty())
                    m_result.field(key) = value;
            }
        }
        for (const auto &[key, value] : weak) {
            if (m_result.field(key).isEmpty())
                m_result.field(key) = value;
        }
    }

    // Overwrites what inLineLabels found, and the last matching line wins. The server is not
    // tested here; if it is not plausible, the links pass may still replace it.
    void lineStart()
    {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_multiLabel.contains(i))
                continue;
            for (const KeyedPattern &row : lineStartLabels()) {
                const QRegularExpressionMatch m = PatternMatch::first(row.pattern, m_lines[i]);
                if (!m.hasMatch())
                    continue;
                m_result.field(row.key) = row.key == LoginLabels::kServer ? LoginLabels::serverValue(m.captured(1)) : m.captured(1).trimmed();
            }
        }
    }

    // Handles "User ab12". The value must have two letters or digits in a row and be neither a
    // heading nor a label, so "user name" does not yield the user name "name".
    void labelAndWord()
    {
        static const QRegularExpression twoInARow = Ecma::regex(u"[A-Za-z0-9]{2}");
        for (const QString &line : std::as_const(m_lines)) {
            for (const KeyedPattern &row : spacedLabels()) {
                if (!m_result.field(row.key).isEmpty())
                    continue;
                const QRegularExpressionMatch m = PatternMatch::first(row.pattern, line);
                if (!m.hasMatch())
                    continue;
                QString value = m.captured(1);
                if (!PatternMatch::test(twoInARow, value) || LoginLabels::isHeading(value) || LoginLabels::labelOf(value))
                    continue;
                if (row.key == LoginLabels::kServer)
                    value = LoginLabels::serverValue(value);
                m_result.field(row.key) = value;
            }
        }
    }

    // For a label on its own line, looks at up to five lines below it and takes the first usable
    // value. Another label ends the search, as what follows may belong to that one. Under
    // "Server", a line with only "*" is skipped and "abc.test" after it is taken.
    void labelsAbove()
    {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const std::optional<QString> key = LoginLabels::labelOf(m_lines[i]);
            if (!key || !m_result.field(*key).isEmpty())
                continue;
            for (qsizetype j = i + 1; j < m_lines.size() && j <= i + 5; ++j) {
                if (isBareLabel(m_lines[j]))
                    break;
                QString value = LoginLabels::scannedValue(m_lines[j]);
                if (*key == LoginLabels::kServer)
                    value = LoginLabels::serverValue(value);
                if (value.isEmpty() || (*key == LoginLabels::kServer && !LoginLabels::plausibleServer(value)))
                    continue;
                m_result.field(*key) = value;
                break;
            }
        }
    }

    // A link with both username and password in its query outranks every earlier finding: all
    // three fields are set from it and the search stops. Otherwise a link only replaces a server
    // that is empty or not plausible.
    void links()
    {
        static const QRegularExpression linkPattern = Ecma::regex(u"https?://[^\\s<>\"']+", Ecma::IgnoreCase);
        static const QRegularExpression trailing = Ecma::regex(u"[.,;]+$");
        for (const QRegularExpressionMatch &m : PatternMatch::all(linkPattern, m_mended)) {
            const QString link = PatternMatch::replaced(trailing, m.captured(0), QString());
            const QUrl url(link);
            if (!url.isValid() || url.authority().isEmpty())
                continue;
            const std::optional<QMap<QString, QString>> query = SetupCodes::decodedQuery(url);
            // A link without a decoded query is skipped altogether; it does not serve as the
            // server either.
            if (!query)
                continue;
            const QString username = query->value(LoginLabels::kUsername);
            const QString password = query->value(LoginLabels::kPassword);
            if (!username.isEmpty() && !password.isEmpty()) {
                m_result.server = SetupCodes::origin(url, true);
                m_result.username = username;
                m_result.password = password;
                return;
            }
            if (!LoginLabels::plausibleServer(m_result.server))
                m_result.server = link;
        }
    }

    // For text without any label: the line holding the server, then the user name, then the
    // password. It has to follow the links pass, which finds the server in such text, and
    // inLineLabels, which completes m_labelSeen.
    void threeLines()
    {
        if (m_labelSeen || m_result.server.isEmpty() || m_lines.size() < 3)
            return;
        qsizetype at = -1;
        for (qsizetype i = 0; i < m_lines.size() && at < 0; ++i) {
            if (m_lines[i].contains(m_result.server))
                at = i;
        }
        if (at < 0 || at + 2 >= m_lines.size())
            return;
        // A line with a colon is more likely a caption or another address than a name or password.
        const auto fits = [this](qsizetype i) { return !isBareLabel(m_lines[i]) && !m_lines[i].contains(u':'); };
        if (m_result.username.isEmpty() && fits(at + 1))
            m_result.username = m_lines[at + 1];
        if (m_result.password.isEmpty() && fits(at + 2))
            m_result.password = m_lines[at + 2];
    }

    // Runs after all the passes that can set the server, so the port reaches whichever was found:
    // "Host: abc.test" and "Port: 8080" give "abc.test:8080". A server that already names a port
    // keeps it.
    void port()
    {
        static const QRegularExpression scheme = Ecma::regex(u"^https?://", Ecma::IgnoreCase);
        static const QRegularExpression namedPort = Ecma::regex(u":\\d+(?:/|$)");
        if (m_port.isEmpty() || m_result.server.isEmpty())
            return;
        const QString bare = PatternMatch::replaced(scheme, m_result.server, QString());
        const QString withPort = m_result.server + u':' + m_port;
        if (!PatternMatch::test(namedPort, bare) && LoginLabels::plausibleServer(withPort))
            m_result.server = withPort;
    }

    // Takes a value that was read as two words, such as "Password ab cd", and keeps the blank;
    // LoginDetailsReader::finish deals with values of two parts. It comes last and fills only
    // empty fields, because a pair of words is the least certain finding.
    void splitValues()
    {
        static const QRegularExpression split = Ecma::regex(
            u"^(user\\s?name|user|login|pass\\s?word|pass|pwd)\\s+(\\S+)\\s+(\\S+)$", Ecma::IgnoreCase);
        static const QRegularExpression plain = Ecma::regex(u"^[A-Za-z0-9]+$");
        static const QRegularExpression labelWord = Ecma::regex(u"^(?:name|word)$", Ecma::IgnoreCase);
        for (const QString &line : std::as_const(m_lines)) {
            const QRegularExpressionMatch m = PatternMatch::first(split, line);
            if (!m.hasMatch() || !PatternMatch::test(plain, m.captured(2) + m.captured(3)))
                continue;
            const QString key = m.captured(1).startsWith(u'p', Qt::CaseInsensitive) ? LoginLabels::kPassword : LoginLabels::kUsername;
            // In "user name ab12" the pattern can fall back to "user" and take "name" as the first
            // word; this test refuses that.
            if (m_result.field(key).isEmpty() && !PatternMatch::test(labelWord, m.captured(2)))
                m_result.field(key) = m.captured(2) + u' ' + m.captured(3);
        }
    }

    const QString m_mended;
    QStringList m_lines;
    // Set by a bare label or an inline one; it switches threeLines off.
    bool m_labelSeen = false;
    // Indexes into m_lines, which therefore must not change after the constructor.
    QSet<qsizetype> m_multiLabel;
    // The first value of two to five digits after a port label, kept as text until port() appends
    // it.
    QString m_port;
    LoginDetails m_result;
};

} // namespace

// Any key other than server and username gives the password, so callers must pass only the three
// field keys.
QString &LoginDetails::field(const QString &key)
{
    if (key == LoginLabels::kServer)
        return server;
    if (key == LoginLabels::kUsername)
        return username;
    return password;
}

// The cast is harmless because field() only picks a reference and changes nothing.
const QString &LoginDetails::value(const QString &key) const
{
    return const_cast<LoginDetails *>(this)->field(key);
}

QJsonObject LoginDetails::toJson() const
{
    return QJsonObject{{LoginLabels::kServer, server}, {LoginLabels::kUsername, username}, {LoginLabels::kPassword, password}};
}

namespace LoginTextReader {

// Cleans the characters, cuts the length, mends each line and then tries the set-up code before
// the passes. Text that is blank after trimming gives empty details.
LoginDetails fromText(const QString &input)
{
    QString text = input;
    // The patterns look for the plain ":" and for "\n" line ends, so the full-width colon, the
    // no-break space and carriage returns are evened out first.
    text.replace(QChar(0xFF1A), u':');
    text.replace(QChar(0x00A0), u' ');
    text.remove(u'\r');
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    // Cut before the patterns run, which bounds their work on a long paste.
    if (text.size() > kMaxText)
        text.truncate(kMaxText);

    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = LoginLabels::mendAddress(LoginLabels::mendProtocol(LoginLabels::mendName(line.trimmed())));
    const QString mended = lines.join(u'\n');

    try {
        const std::optional<SetupCode> code = parseSetupCode(mended);
        // Only a code with an xtream login answers at once; any other result goes on to the
        // passes.
        if (code && code->config && code->config->kind() == ProviderKind::xtream)
            return {code->config->address(), code->config->username(), code->config->password()};
    } catch (const LuroError &) { // a rejected set-up code is no code
    }
    return TextPasses(mended).run();
}

} // namespace LoginTextReader
