/*
 * Holds the interface language as a read-only snapshot of code and table, and answers translation
 * calls from it. A load reads the table in the background and then swaps in a whole new snapshot
 * under one lock shared by all owners. The static readers copy the newest owner's snapshot pointer
 * under that lock and do their lookup after releasing it. Signals are sent with the lock released,
 * since a slot that asks for a translation takes the same lock. The Luro helpers at the end go
 * through the same readers.
 */
#include "i18n.h"

#include "platform/app_paths.h"
#include "platform/background.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include <memory>

namespace {

constexpr QLatin1StringView kEnglish("en");
constexpr QLatin1StringView kArabic("ar");

using Table = QHash<QString, QString>;

// The living owners, oldest first, and the lock that guards them and their snapshots and epochs.
struct Owners
{
    QMutex mutex;
    QList<I18n *> list;
};

// Built on first use, so an I18n created during static initialisation still finds a ready lock and
// list.
Owners &owners()
{
    static Owners o;
    return o;
}

// The match is exact: "pt" passes, "PT" and "pt-BR" do not. load() relies on it to let only listed
// codes into the asset path.
bool isSupported(const QString &code)
{
    for (const I18n::Language &language : I18n::languages()) {
        if (language.code == code)
            return true;
    }
    return false;
}

// Any failure gives an empty table: a missing file, bad JSON, a top level that is not an
// object, or a value that is not text.
Table readTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    Table table;
    table.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

// The job owns its path, so the reading does not depend on the caller's string or on the I18n
// object that asked.
QCoro::Task<Table> readTableInBackground(QString path)
{
    return runInBackground([path = std::move(path)] { return readTable(path); });
}

// Fills "{i}" placeholders in one left-to-right pass. A placeholder is "{", an index written in
// plain decimal (no leading zero) and "}".
QString fill(const QString &text, const Luro::TextArgs &args)
{
    if (args.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text[i] == u'{') {
            qsizetype j = i + 1;
            // Stops after nine digits, so the index cannot overflow. In "{12}" j ends at i + 3 and
            // digits is 2; with ten digits text[j] is still a digit, not "}", and the brace is
            // copied as plain text.
            while (j < n && j - i <= 9 && text[j] >= u'0' && text[j] <= u'9')
                ++j;
            const qsizetype digits = j - i - 1;
            if (digits > 0 && j < n && text[j] == u'}' && (digits == 1 || text[i + 1] != u'0')) {
                const qsizetype index = QStringView(text).mid(i + 1, digits).toLongLong();
                if (index < args.size()) {
                    out += args[index].text();
                    i = j + 1;
                    continue;
                }
            }
        }
        // Copies one character only, so the scan goes on inside a rejected placeholder: "{{0}"
        // with the argument "x" gives "{x".
        out += text[i];
        ++i;
    }
    return out;
}

} // namespace

// The current language and its table, replaced together as one snapshot.
struct I18n::Snapshot
{
    QString code = kEnglish;
    Table table;
};

const std::shared_ptr<const I18n::Snapshot> &I18n::englishSnapshot()
{
    static const std::shared_ptr<const Snapshot> english = std::make_shared<const Snapshot>();
    return english;
}

// Returns a shared pointer by value, so the snapshot outlives the lock even if a load replaces it
// or its owner is destroyed meanwhile.
std::shared_ptr<const I18n::Snapshot> I18n::newestSnapshot()
{
    QMutexLocker lock(&owners().mutex);
    return owners().list.isEmpty() ? englishSnapshot() : owners().list.last()->m_snapshot;
}

// A new owner starts in English and is the newest at once, so the readers give English until its
// first load finishes.
I18n::I18n(QObject *parent) : QObject(parent), m_snapshot(englishSnapshot())
{
    QMutexLocker lock(&owners().mutex);
    owners().list.append(this);
}

I18n::~I18n()
{
    QMutexLocker lock(&owners().mutex);
    owners().list.removeOne(this);
}

QCoro::Task<void> I18n::load(QString code)
{
    if (!isSupported(code))
        code = kEnglish;
    // Counted for English too, so a switch to English also overrules a table still being read.
    const quint64 generation = ++m_loadGeneration;
    const QPointer<I18n> self(this);

    // The reading task is a named local: GCC 12 mishandles lambda temporaries inside co_await.
    Table table;
    if (code != kEnglish) {
        QCoro::Task<Table> reading = readTableInBackground(AppPaths::asset(QStringLiteral("i18n/") + code + QStringLiteral(".json")));
        table = co_await std::move(reading);
    }
    if (!self || generation != m_loadGeneration)
        co_return; // gone, or a later load has been started and decides

    bool changed = false;
    {
        QMutexLocker lock(&owners().mutex);
        changed = m_snapshot->code != code;
        // An unreadable table still makes the code current: current() then says "de" while t()
        // returns the English text.
        m_snapshot = std::make_shared<const Snapshot>(Snapshot{code, std::move(table)});
    }
    // Loading the current code again replaces its table without a signal.
    if (changed)
        Q_EMIT this->changes(code);
}

QString I18n::t(const QString &text, const Luro::TextArgs &args)
{
    const auto current = newestSnapshot();
    const auto it = current->table.constFind(text);
    // An empty translation counts as missing. The lookup uses the text with its placeholders, so
    // arguments are filled in only afterwards.
    if (it != current->table.cend() && !it->isEmpty())
        return fill(*it, args);
    return fill(text, args);
}

QString I18n::current()
{
    return newestSnapshot()->code;
}

QHash<QString, QString> I18n::table()
{
    return newestSnapshot()->table;
}

int I18n::epoch()
{
    QMutexLocker lock(&owners().mutex);
    return owners().list.isEmpty() ? 0 : owners().list.last()->m_epoch;
}

void I18n::setEpoch(int epoch)
{
    bool changed = false;
    {
        QMutexLocker lock(&owners().mutex);
        changed = m_epoch != epoch;
        m_epoch = epoch;
    }
    if (changed)
        Q_EMIT epochChanged(epoch);
}

void I18n::advanceEpoch()
{
    int next = 0;
    {
        QMutexLocker lock(&owners().mutex);
        next = m_epoch + 1;
    }
    // Called after the lock is released because setEpoch() takes it again and the mutex is not
    // recursive.
    setEpoch(next);
}

QString I18n::deviceDefault(const QLocale &device)
{
    // QLocale already maps retired codes ("iw", "in", ...) to their current languages.
    const QString code = QLocale::languageToCode(device.language());
    // The region plays no part: Swiss German gives "de", and Japanese, not being listed, gives
    // "en".
    return isSupported(code) ? code : kEnglish;
}

const QList<I18n::Language> &I18n::languages()
{
    static const QList<Language> list = {
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
    };
    return list;
}

QStringList I18n::supportedCodes()
{
    QStringList codes;
    for (const Language &language : languages())
        codes << language.code;
    return codes;
}

QList<QLocale> I18n::supported()
{
    QList<QLocale> locales;
    for (const Language &language : languages())
        locales << QLocale(language.code);
    return locales;
}

QLocale I18n::locale()
{
    return QLocale(current());
}

bool I18n::rtl()
{
    return current() == kArabic;
}

namespace Luro {

// Uses the fewest digits that read back as the same number: 0.5 gives "0.5" and 1e6 gives
// "1000000".
TextArg::TextArg(double number) : m_text(QString::number(number, 'f', QLocale::FloatingPointShortest)) {}

QString tr(const QString &text, const TextArgs &args)
{
    return I18n::t(text, args);
}

// Zero takes the second form, "0 channels". Each form is its own key in the table.
QString trChannels(qint64 count)
{
    if (count == 1)
        return I18n::t(QStringLiteral("1 channel"));
    return I18n::t(QStringLiteral("{0} channels"), {count});
}

QString bidi(const QString &text)
{
    if (text.isEmpty() || I18n::current() != kArabic)
        return text;
    return QChar(0x2068) + text + QChar(0x2069);
}

// Without the isolate, a range such as "17:30 – 18:00" in right-to-left text would show its start
// on the right.
QString ltrText(const QString &text)
{
    if (text.isEmpty() || !I18n::rtl())
        return text;
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace Luro
