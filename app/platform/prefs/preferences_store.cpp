#include "platform/prefs/preferences_store.h"

#include "platform/app_paths.h"
#include "platform/background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtDebug>

#include <cmath>
#include <coroutine>
#include <utility>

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

QByteArray encodeFile(const ValueMap &values)
{
    QJsonObject entries;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries.insert(it.key(), encodePreferenceValue(it.value()));
    QJsonObject root;
    root.insert(kVersionKey, kFormatVersion);
    root.insert(kValuesKey, entries);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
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
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        file.close();
        setAside(path);
        return {};
    }
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    std::optional<ValueMap> values = readFailed ? std::nullopt : decodeFile(bytes);
    if (!values) {
        setAside(path);
        return {};
    }
    return std::move(*values);
}

// Creates every missing folder of the path, each one private to the user.
bool ensureFolder(const QString &folder)
{
    const QDir dir(folder);
    if (dir.exists())
        return true;
    const QString parent = QFileInfo(dir.absolutePath()).path();
    if (parent == dir.absolutePath() || !ensureFolder(parent))
        return false;
    return QDir().mkdir(dir.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        || dir.exists();
}

// Runs on the background worker. QSaveFile writes a temporary file beside the target and renames
// it over the target on commit, so readers see the old file or the new one, never a part.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!ensureFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

// One change waiting for the file write that holds it. The write may end before the change's
// coroutine gets to suspend (the worker can finish first), so the outcome is kept here.
struct PreferencesStore::PendingWrite
{
    quint64 version = 0;
    bool done = false;
    bool ok = false;
    std::coroutine_handle<> waiting;
};

class PreferencesStore::WriteAwaiter
{
public:
    explicit WriteAwaiter(std::shared_ptr<PendingWrite> pending) : m_pending(std::move(pending)) {}

    bool await_ready() const noexcept { return m_pending->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { m_pending->waiting = handle; }
    bool await_resume() const noexcept { return m_pending->ok; }

private:
    std::shared_ptr<PendingWrite> m_pending;
};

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
    : m_filePath(std::move(filePath)), m_values(std::move(values))
{
}

PreferencesStore::~PreferencesStore() = default;

std::optional<PreferenceValue> PreferencesStore::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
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
    return typed<bool>(m_values, key);
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const
{
    return typed<qint64>(m_values, key);
}

std::optional<double> PreferencesStore::getDouble(const QString &key) const
{
    return typed<double>(m_values, key);
}

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    return typed<QString>(m_values, key);
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const
{
    return typed<QStringList>(m_values, key);
}

bool PreferencesStore::containsKey(const QString &key) const
{
    return m_values.contains(key);
}

QStringList PreferencesStore::keys() const
{
    return m_values.keys();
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
    m_values.insert(std::move(key), std::move(value));
    return persistChange();
}

QCoro::Task<bool> PreferencesStore::remove(QString key)
{
    m_values.remove(key);
    return persistChange();
}

QCoro::Task<bool> PreferencesStore::clear()
{
    m_values.clear();
    return persistChange();
}

QCoro::Task<bool> PreferencesStore::persistChange()
{
    // Keeps the store alive until the file holding this change has been written.
    const std::shared_ptr<PreferencesStore> self = shared_from_this();
    auto pending = std::make_shared<PendingWrite>();
    pending->version = ++m_version;
    m_pending.push_back(pending);
    if (!m_writing) {
        m_writing = true;
        writeLoop(); // runs on by itself; its frame goes away when the loop ends
    }
    WriteAwaiter written(std::move(pending));
    co_return co_await written;
}

QCoro::Task<void> PreferencesStore::writeLoop()
{
    const std::shared_ptr<PreferencesStore> self = shared_from_this();
    for (;;) {
        const quint64 version = m_version;
        const QByteArray bytes = encodeFile(m_values);
        bool ok = false;
        try {
            auto write = runInBackground([path = m_filePath, bytes] { return writeFile(path, bytes); });
            ok = co_await std::move(write);
        } catch (const std::exception &e) {
            qWarning("Preferences file could not be written: %s", e.what());
        }
        if (!ok)
            qWarning("Preferences file could not be written: %s", qPrintable(m_filePath));

        std::vector<std::shared_ptr<PendingWrite>> done;
        std::erase_if(m_pending, [&](const std::shared_ptr<PendingWrite> &p) {
            if (p->version > version)
                return false;
            p->done = true;
            p->ok = ok;
            done.push_back(p);
            return true;
        });
        const bool more = m_version != version;
        if (!more)
            m_writing = false;
        // Resumed callers may change the store again: with `more` this loop takes their changes,
        // otherwise their change has started a new loop.
        for (const std::shared_ptr<PendingWrite> &p : done) {
            if (p->waiting)
                std::exchange(p->waiting, nullptr).resume();
        }
        if (!more)
            co_return;
    }
}
