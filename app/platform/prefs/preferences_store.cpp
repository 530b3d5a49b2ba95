#include "platform/prefs/preferences_store.h"

#include "platform/app_paths.h"
#include "platform/async_wait.h"
#include "platform/background.h"
#include "platform/local_file.h"
#include "platform/detach.h"
#include "platform/release_over_turns.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// A JSON value other than text written as its JSON text.
QString jsonText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.sliced(1, wrapped.size() - 2));
}

} // namespace

QJsonArray encodePreferenceValue(const PreferenceValue &value)
{
    return std::visit(
        [](const auto &v) -> QJsonArray {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return {QStringLiteral("b"), v};
            else if constexpr (std::is_same_v<T, qint64>)
                return {QStringLiteral("i"), QJsonValue(v)};
            else if constexpr (std::is_same_v<T, double>)
                return {QStringLiteral("d"), v};
            else if constexpr (std::is_same_v<T, QString>)
                return {QStringLiteral("s"), v};
            else
                return {QStringLiteral("l"), QJsonArray::fromStringList(v)};
        },
        value);
}

std::optional<PreferenceValue> decodePreferenceValue(const QJsonValue &entry, ListElements elements)
{
    if (!entry.isArray())
        return std::nullopt;
    const QJsonArray pair = entry.toArray();
    if (pair.size() != 2 || !pair.at(0).isString())
        return std::nullopt;
    const QString type = pair.at(0).toString();
    const QJsonValue v = pair.at(1);
    if (type == u"b" && v.isBool())
        return PreferenceValue(v.toBool());
    if (type == u"i" && v.isDouble()) {
        // toInteger gives its default for anything fractional or out of range: two defaults
        // tell a real whole number from that.
        const qint64 whole = v.toInteger(0);
        if (whole != v.toInteger(1))
            return std::nullopt;
        return PreferenceValue(whole);
    }
    if (type == u"d" && v.isDouble())
        return PreferenceValue(v.toDouble());
    if (type == u"s" && v.isString())
        return PreferenceValue(v.toString());
    if (type == u"l" && v.isArray()) {
        QStringList list;
        for (const QJsonValue &item : v.toArray()) {
            if (item.isString())
                list.append(item.toString());
            else if (elements == ListElements::AsText)
                list.append(jsonText(item));
            else
                return std::nullopt;
        }
        return PreferenceValue(list);
    }
    return std::nullopt;
}

namespace {

constexpr int kFormatVersion = 1;
const QLatin1String kVersionKey("version");
const QLatin1String kValuesKey("values");

using ValueMap = QMap<QString, PreferenceValue>;

// A JSON string: quotes, backslashes and control characters escaped, the rest as UTF-8.
void appendJsonString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The file's text, written out directly and compact: building a JSON document of every channel
// order of a large account first costs several times as much, and its indented form of 200,000
// channel keys would pass kMaxFileBytes. Texts and lists are the bulk; the other values go
// through the JSON writer.
QByteArray encodeFile(const ValueMap &values)
{
    QByteArray out;
    out += "{\"values\":{";
    bool first = true;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!first)
            out += ',';
        first = false;
        appendJsonString(out, it.key());
        out += ':';
        if (const auto *list = std::get_if<QStringList>(&it.value())) {
            out += "[\"l\",[";
            for (qsizetype i = 0; i < list->size(); ++i) {
                if (i > 0)
                    out += ',';
                appendJsonString(out, list->at(i));
            }
            out += "]]";
        } else if (const auto *text = std::get_if<QString>(&it.value())) {
            out += "[\"s\",";
            appendJsonString(out, *text);
            out += ']';
        } else {
            out += jsonText(QJsonValue(encodePreferenceValue(it.value()))).toUtf8();
        }
    }
    out += "},\"version\":";
    out += QByteArray::number(kFormatVersion);
    out += '}';
    return out;
}

std::optional<ValueMap> decodeFile(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (root.value(kVersionKey) != QJsonValue(kFormatVersion) || !root.value(kValuesKey).isObject())
        return std::nullopt;
    ValueMap values;
    const QJsonObject entries = root.value(kValuesKey).toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        std::optional<PreferenceValue> value = decodePreferenceValue(it.value(), ListElements::TextOnly);
        if (!value)
            return std::nullopt;
        values.insert(it.key(), std::move(*value));
    }
    return values;
}

// Moves a file that could not be loaded out of the way so that the next write does not
// destroy what may still be recovered by hand. Runs on the background worker.
void setAside(const QString &path)
{
    const QString aside = path + QStringLiteral(".corrupt");
    QFile::remove(aside);
    if (QFile::rename(path, aside))
        qWarning("Preferences file could not be read; moved aside to %s", qPrintable(aside));
    else
        qWarning("Preferences file could not be read and could not be moved aside: %s", qPrintable(path));
}

// Runs on the background worker.
ValueMap loadFile(const QString &path)
{
    if (!QFile::exists(path))
        return {};
    std::optional<ValueMap> values;
    try {
        values = decodeFile(readLocalFile(path, PreferencesStore::kMaxFileBytes));
    } catch (const LocalFileError &e) {
        qWarning("%s", qPrintable(e.message()));
    }
    if (!values) {
        setAside(path);
        return {};
    }
    return std::move(*values);
}

// Runs on the background worker.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    return writeLocalFileOrLog(path, bytes, FileAccess::Private, "Preferences");
}

} // namespace

namespace {

// One change waiting for the file write that holds it.
struct PendingWrite
{
    quint64 version = 0;
    SharedOutcome<bool> written;
};

} // namespace

struct PreferencesStore::Core
{
    QString filePath;
    QMap<QString, PreferenceValue> values;
    quint64 version = 0; // changes made in memory
    bool writing = false;
    std::vector<std::shared_ptr<PendingWrite>> pending; // oldest first
};

namespace {

QCoro::Task<void> writeLoop(std::shared_ptr<PreferencesStore::Core> core);

// Records a change made in memory and completes when a file write holding it has ended.
QCoro::Task<bool> persistChange(std::shared_ptr<PreferencesStore::Core> core)
{
    auto pending = std::make_shared<PendingWrite>();
    pending->version = ++core->version;
    core->pending.push_back(pending);
    if (!core->writing) {
        core->writing = true;
        detach(writeLoop(core), QStringLiteral("Preferences write"));
    }
    auto written = pending->written.wait();
    pending.reset();
    co_return co_await written;
}

QCoro::Task<void> writeLoop(std::shared_ptr<PreferencesStore::Core> core)
{
    for (;;) {
        const quint64 version = core->version;
        bool ok = false;
        try {
            // The values are shared, not copied, until the UI thread changes them again.
            auto write = runInBackground(
                [path = core->filePath, values = core->values] { return writeFile(path, encodeFile(values)); });
            ok = co_await std::move(write);
        } catch (const std::exception &e) {
            qWarning("Preferences file could not be written: %s", e.what());
        }
        if (!ok)
            qWarning("Preferences file could not be written: %s", qPrintable(core->filePath));

        std::vector<std::shared_ptr<PendingWrite>> done;
        std::erase_if(core->pending, [&](const std::shared_ptr<PendingWrite> &p) {
            if (p->version > version)
                return false;
            done.push_back(p);
            return true;
        });
        const bool more = core->version != version;
        if (!more)
            core->writing = false;
        // Resumed callers may change the store again: with `more` this loop takes their changes,
        // otherwise their change starts a new loop.
        for (const std::shared_ptr<PendingWrite> &p : done)
            p->written.succeed(ok);
        if (!more)
            co_return;
    }
}

} // namespace

QString PreferencesStore::defaultPath()
{
    return AppPaths::applicationSupport() + QStringLiteral("/preferences.json");
}

QCoro::Task<std::shared_ptr<PreferencesStore>> PreferencesStore::open(QString filePath)
{
    ValueMap values;
    try {
        auto load = runInBackground([filePath] { return loadFile(filePath); });
        values = co_await std::move(load);
    } catch (const std::exception &e) {
        qWarning("Preferences file could not be loaded: %s", e.what());
    }
    co_return std::shared_ptr<PreferencesStore>(new PreferencesStore(std::move(filePath), std::move(values)));
}

PreferencesStore::PreferencesStore(QString filePath, QMap<QString, PreferenceValue> values)
    : m_core(std::make_shared<Core>())
{
    m_core->filePath = std::move(filePath);
    m_core->values = std::move(values);
}

QString PreferencesStore::filePath() const
{
    return m_core->filePath;
}

PreferencesStore::~PreferencesStore() = default;

std::optional<PreferenceValue> PreferencesStore::value(const QString &key) const
{
    const auto it = m_core->values.constFind(key);
    if (it == m_core->values.cend())
        return std::nullopt;
    return *it;
}

namespace {

template<typename T>
std::optional<T> typed(const QMap<QString, PreferenceValue> &values, const QString &key)
{
    const auto it = values.constFind(key);
    if (it == values.cend() || !std::holds_alternative<T>(*it))
        return std::nullopt;
    return std::get<T>(*it);
}

} // namespace

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    return typed<bool>(m_core->values, key);
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const
{
    return typed<qint64>(m_core->values, key);
}

std::optional<double> PreferencesStore::getDouble(const QString &key) const
{
    return typed<double>(m_core->values, key);
}

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    return typed<QString>(m_core->values, key);
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const
{
    return typed<QStringList>(m_core->values, key);
}

bool PreferencesStore::containsKey(const QString &key) const
{
    return m_core->values.contains(key);
}

QStringList PreferencesStore::keys() const
{
    return m_core->values.keys();
}

QCoro::Task<bool> PreferencesStore::setBool(QString key, bool value)
{
    return setValue(std::move(key), value);
}

QCoro::Task<bool> PreferencesStore::setInt(QString key, qint64 value)
{
    return setValue(std::move(key), value);
}

QCoro::Task<bool> PreferencesStore::setDouble(QString key, double value)
{
    return setValue(std::move(key), value);
}

QCoro::Task<bool> PreferencesStore::setString(QString key, QString value)
{
    return setValue(std::move(key), std::move(value));
}

QCoro::Task<bool> PreferencesStore::setStringList(QString key, QStringList value)
{
    return setValue(std::move(key), std::move(value));
}

namespace {

QCoro::Task<bool> refused()
{
    co_return false;
}

} // namespace

QCoro::Task<bool> PreferencesStore::setValue(QString key, PreferenceValue value)
{
    // JSON has no NaN or infinity; storing one would lose the key at the next start.
    if (const double *d = std::get_if<double>(&value); d && !std::isfinite(*d))
        return refused();
    m_core->values.insert(std::move(key), std::move(value));
    return persistChange(m_core);
}

QCoro::Task<bool> PreferencesStore::remove(QString key)
{
    return removeKeys({std::move(key)});
}

// The removed values are let go of over a few turns: the channel orders of a large account hold
// hundreds of thousands of texts, and freeing them at once would hold the UI thread.
QCoro::Task<bool> PreferencesStore::removeKeys(QStringList keys)
{
    std::vector<PreferenceValue> removed;
    for (const QString &key : std::as_const(keys)) {
        const auto it = m_core->values.find(key);
        if (it == m_core->values.end())
            continue;
        removed.push_back(std::move(*it));
        m_core->values.erase(it);
    }
    releaseOverTurns(std::move(removed));
    return persistChange(m_core);
}

QCoro::Task<bool> PreferencesStore::clear()
{
    releaseInBackground(std::exchange(m_core->values, {}));
    return persistChange(m_core);
}

