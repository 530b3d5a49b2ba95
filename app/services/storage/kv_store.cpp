#include "services/storage/kv_store.h"

#include "platform/async_wait.h"
#include "platform/background.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/storage_health.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

#include <optional>


namespace {

struct Decoded
{
    QStringList keys;
    QHash<QString, QJsonValue> values;
};

void appendEscaped(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += "0123456789abcdef"[c >> 4];
                out += "0123456789abcdef"[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

QString decodeKeyToken(const QByteArray &token)
{
    if (!token.contains('\\'))
        return QString::fromUtf8(token.mid(1, token.size() - 2));
    const QJsonDocument doc = QJsonDocument::fromJson('[' + token + ']');
    return doc.array().at(0).toString();
}

// The top-level keys of a valid JSON object text, in the order they are written.
QStringList topLevelKeys(const QByteArray &json)
{
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = json[i];
        if (c == '"') {
            qsizetype j = i + 1;
            while (j < n && json[j] != '"')
                j += json[j] == '\\' ? 2 : 1;
            if (depth == 1 && expectKey) {
                keys.append(decodeKeyToken(json.mid(i, j - i + 1)));
                expectKey = false;
            }
            i = j;
        } else if (c == '{' || c == '[') {
            ++depth;
            if (depth == 1)
                expectKey = c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

// Throws StorageReadException for anything but UTF-8 text of a JSON object; an empty file is an
// empty store.
Decoded decodeStore(const QByteArray &utf8)
{
    Decoded out;
    if (utf8.isEmpty())
        return out;
    if (!QUtf8StringView(utf8).isValidUtf8())
        throw StorageReadException();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw StorageReadException();
    const QJsonObject object = doc.object();
    for (const QString &key : topLevelKeys(utf8)) {
        if (out.values.contains(key))
            continue;
        out.keys.append(key);
        out.values.insert(key, object.value(key));
    }
    return out;
}

QSet<KvStore::Core *> &liveCores()
{
    static QSet<KvStore::Core *> cores;
    return cores;
}

void watchQuit()
{
    static bool connected = false;
    QCoreApplication *app = QCoreApplication::instance();
    if (connected || !app)
        return;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &KvStore::flushAllNow);
    connected = true;
}

} // namespace

struct KvStore::Core : std::enable_shared_from_this<KvStore::Core>
{
    Core(QString n, Options o) : name(std::move(n)), options(o)
    {
        timer.setSingleShot(true);
        liveCores().insert(this);
        watchQuit();
    }
    ~Core() { liveCores().remove(this); }

    QString name;
    Options options;
    QStringList order;
    QHash<QString, QJsonValue> values;
    bool loaded = false;
    std::optional<SharedOutcome<>> loading; // the load every caller shares while it runs
    bool flushSkipped = false; // a flush came before the load finished
    quint64 changeGeneration = 0;
    quint64 savedGeneration = 0; // the change generation last written successfully
    quint64 queuedGeneration = 0; // the newest change generation handed to the backend
    // The write-back wait: on the timers of the options when given, else on the store's own
    // timer, which stops with the store instead of waiting on after it.
    QTimer timer;
    bool writeDue = false; // a wait runs; a flush or the quit ends it
    quint64 lastWait = 0;  // on the given timers every change starts a wait: the last one writes
    std::weak_ptr<const StorageHealth::Operation> retry;
    bool committing = false; // a commit's write runs
    std::optional<SharedOutcome<>> nextCommit; // the callers of commit() waiting for the next one

    bool unsaved() const { return changeGeneration != savedGeneration; }

    // Restarts the write-back wait.
    void changed();
    void stopWaiting()
    {
        writeDue = false;
        timer.stop();
    }
};

namespace {

// A write that gave way to newer content, which then failed.
class StoreNotWrittenError : public LuroError
{
public:
    StoreNotWrittenError() : LuroError(QStringLiteral("Saved data couldn't be written.")) {}
};

// The text is made on a worker from copies of the map (its values are shared, not copied). Writes
// whose encoding finishes late give way: content older than what was handed to the backend (or
// written at quit) already is never written over it; such a write ends when the newer content is
// on disk, and fails when that write fails.
QCoro::Task<void> writeCore(std::shared_ptr<KvStore::Core> core, QStringList order,
                            QHash<QString, QJsonValue> values, quint64 generation)
{
    auto encode = runInBackground([order = std::move(order), values = std::move(values)] {
        return KvStore::encodeOrdered(order, values);
    });
    QByteArray bytes = co_await std::move(encode);
    if (generation < std::max(core->queuedGeneration, core->savedGeneration)) {
        if (generation > core->savedGeneration) {
            auto queued = backendWritesDone(core->name);
            co_await std::move(queued);
            if (generation > core->savedGeneration)
                throw StoreNotWrittenError();
        }
        co_return;
    }
    core->queuedGeneration = generation;
    auto write = writeBackendBytes(core->name, std::move(bytes));
    co_await std::move(write);
    if (generation > core->savedGeneration)
        core->savedGeneration = generation;
}

QCoro::Task<void> flushCore(std::shared_ptr<KvStore::Core> core);

// The store's retry for StorageHealth: the same object as long as someone holds it.
StorageHealth::Retry retryOf(const std::shared_ptr<KvStore::Core> &core)
{
    StorageHealth::Retry retry = core->retry.lock();
    if (!retry) {
        retry = std::make_shared<const StorageHealth::Operation>([core] { return flushCore(core); });
        core->retry = retry;
    }
    return retry;
}

// writeCore that also keeps its failure for the caller.
QCoro::Task<void> writeNoting(std::shared_ptr<KvStore::Core> core, QStringList order, QHash<QString, QJsonValue> values,
                              quint64 generation, std::shared_ptr<std::exception_ptr> failure)
{
    try {
        auto write = writeCore(std::move(core), std::move(order), std::move(values), generation);
        co_await std::move(write);
    } catch (...) {
        *failure = std::current_exception();
        throw;
    }
}

// The failure of a write, or none.
struct WriteOutcome
{
    std::exception_ptr failure;
};

// Writes the whole loaded store as it is now, through StorageHealth.
QCoro::Task<WriteOutcome> writeNow(std::shared_ptr<KvStore::Core> core)
{
    core->stopWaiting();
    core->flushSkipped = false;
    const quint64 generation = core->changeGeneration;
    auto failure = std::make_shared<std::exception_ptr>();
    StorageHealth::Operation write = [core, order = core->order, values = core->values, generation, failure] {
        return writeNoting(core, order, values, generation, failure);
    };
    StorageHealth::Retry retry = retryOf(core);
    co_await StorageHealth::record(core->name, std::move(write), std::move(retry));
    co_return WriteOutcome{*failure};
}

QCoro::Task<void> flushCore(std::shared_ptr<KvStore::Core> core)
{
    if (!core->loaded) {
        core->stopWaiting();
        core->flushSkipped = true;
        co_return;
    }
    auto write = writeNow(std::move(core));
    co_await std::move(write);
}

// Makes the commits' writes one after another while callers wait for one.
QCoro::Task<void> runCommits(std::shared_ptr<KvStore::Core> core)
{
    core->committing = true;
    while (core->nextCommit) {
        SharedOutcome<> waiting = std::move(*core->nextCommit);
        core->nextCommit.reset();
        auto write = writeNow(core);
        const WriteOutcome outcome = co_await std::move(write);
        if (outcome.failure)
            waiting.fail(outcome.failure);
        else
            waiting.succeed();
    }
    core->committing = false;
}

QCoro::Task<void> loadCore(std::shared_ptr<KvStore::Core> core);

QCoro::Task<void> commitCore(std::shared_ptr<KvStore::Core> core)
{
    if (!core->loaded) {
        auto load = loadCore(core);
        co_await std::move(load);
    }
    if (!core->nextCommit)
        core->nextCommit.emplace();
    SharedOutcome<> mine = *core->nextCommit;
    if (!core->committing)
        detach(runCommits(core), QStringLiteral("Store write"));
    auto written = mine.wait();
    co_await written;
}

QCoro::Task<void> loadCore(std::shared_ptr<KvStore::Core> core)
{
    if (core->loaded)
        co_return;
    if (core->loading) {
        auto running = core->loading->wait();
        co_await running;
        co_return;
    }
    SharedOutcome<> share;
    core->loading = share;
    std::exception_ptr failure;
    try {
        // The bytes as they are: a text form of the file is never made, only the JSON document.
        const std::optional<QByteArray> bytes = co_await readBackendBytes(core->name);
        if (bytes && !bytes->isEmpty()) {
            auto job = [content = *bytes] { return decodeStore(content); };
            Decoded decoded = co_await runInBackground(std::move(job));
            // A clear() while the file was being read wins over the file's content.
            if (!core->loaded && core->values.isEmpty()) {
                core->order = std::move(decoded.keys);
                core->values = std::move(decoded.values);
            } else if (!core->loaded) {
                for (const QString &key : std::as_const(decoded.keys)) {
                    if (!core->values.contains(key))
                        core->order.append(key);
                    core->values.insert(key, decoded.values.value(key));
                }
            }
        }
    } catch (...) {
        if (!core->options.recoverUnreadable)
            failure = std::make_exception_ptr(StorageReadException());
    }
    core->loading.reset();
    if (!failure)
        core->loaded = true;
    if (failure)
        share.fail(failure);
    else
        share.succeed();
    if (failure)
        std::rethrow_exception(failure);
    if (core->flushSkipped)
        detach(flushCore(core), QStringLiteral("Store write")); // failures go to StorageHealth
}

// Writes the store once a wait on the given timers has passed, unless a later change started
// another wait, a flush came first or the store is gone.
QCoro::Task<void> writeBackLater(std::weak_ptr<KvStore::Core> weak, Timers &timers,
                                 std::chrono::milliseconds delay, quint64 wait)
{
    auto sleeping = timers.sleep(delay);
    co_await std::move(sleeping);
    const std::shared_ptr<KvStore::Core> core = weak.lock();
    if (!core || !core->writeDue || core->lastWait != wait)
        co_return;
    detach(flushCore(core), QStringLiteral("Store write"));
}

} // namespace

void KvStore::Core::changed()
{
    ++changeGeneration;
    writeDue = true;
    if (options.timers)
        detach(writeBackLater(weak_from_this(), *options.timers, options.writeBackDelay, ++lastWait),
               QStringLiteral("Store write"));
    else
        timer.start(options.writeBackDelay);
}

KvStore::KvStore(QString name, Options options) : m_core(std::make_shared<Core>(std::move(name), options))
{
    std::weak_ptr<Core> weak = m_core;
    QObject::connect(&m_core->timer, &QTimer::timeout, [weak] {
        if (std::shared_ptr<Core> core = weak.lock())
            detach(flushCore(core), QStringLiteral("Store write"));
    });
}

KvStore::~KvStore()
{
    if (m_core->writeDue)
        detach(flushCore(m_core), QStringLiteral("Store write"));
}

const QString &KvStore::name() const
{
    return m_core->name;
}

bool KvStore::isLoaded() const
{
    return m_core->loaded;
}

QCoro::Task<void> KvStore::load()
{
    return loadCore(m_core);
}

QJsonValue KvStore::get(const QString &key) const
{
    return m_core->values.value(key, QJsonValue(QJsonValue::Null));
}

const QStringList &KvStore::keys() const
{
    return m_core->order;
}

bool KvStore::contains(const QString &key) const
{
    return m_core->values.contains(key);
}

void KvStore::put(const QString &key, const QJsonValue &value)
{
    Core &core = *m_core;
    if (!core.values.contains(key))
        core.order.append(key);
    core.values.insert(key, value);
    core.changed();
}

void KvStore::remove(const QString &key)
{
    Core &core = *m_core;
    if (core.values.remove(key))
        core.order.removeOne(key);
    core.changed();
}

QCoro::Task<void> KvStore::flush()
{
    return flushCore(m_core);
}

QCoro::Task<void> KvStore::commit()
{
    return commitCore(m_core);
}

QCoro::Task<void> KvStore::clear()
{
    Core &core = *m_core;
    core.loaded = true;
    core.order.clear();
    core.values.clear();
    ++core.changeGeneration;
    return flushCore(m_core);
}

void KvStore::flushAllNow()
{
    if (backendClosed())
        return;
    for (Core *core : std::as_const(liveCores())) {
        if (!core->loaded || !core->unsaved())
            continue;
        core->stopWaiting();
        core->flushSkipped = false;
        try {
            writeBackendNow(core->name, encodeOrdered(core->order, core->values));
            core->savedGeneration = core->changeGeneration;
        } catch (const std::exception &) {
            // The program is ending; nothing is left that could show or retry the failure.
        }
    }
}

QStringList KvStore::orderedKeys(const QByteArray &json)
{
    return topLevelKeys(json);
}

QByteArray KvStore::encodeOrdered(const QStringList &keys, const QHash<QString, QJsonValue> &values)
{
    QByteArray out;
    out += '{';
    bool first = true;
    for (const QString &key : keys) {
        if (!first)
            out += ',';
        first = false;
        appendEscaped(out, key);
        out += ':';
        const QByteArray wrapped = QJsonDocument(QJsonArray{values.value(key)}).toJson(QJsonDocument::Compact);
        out += QByteArrayView(wrapped).sliced(1, wrapped.size() - 2);
    }
    out += '}';
    return out;
}
