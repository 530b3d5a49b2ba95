/*
 * Keeps the route records in memory and mirrors them to one secure entry as JSON text. load()
 * fills the table; replace() writes first and changes the table afterwards, while take() and
 * takeAll() change it first and leave the writing to save(). Both ways of writing go through
 * write(), whose lane lets them reach the store one at a time. A coroutine that needs members
 * after a wait checks a token of m_life first, so it stops there if the table has gone.
 */
#include "services/link/family_routes.h"

#include "platform/json_scanner.h"
#include "platform/json_writer.h"
#include "platform/secure/secure_store.h"

#include <QJsonDocument>

#include <algorithm>

FamilyRouteTable::FamilyRouteTable(SecureStore &store, QString entry) : m_store(store), m_entry(std::move(entry)) {}

QCoro::Task<bool> FamilyRouteTable::load()
{
    if (m_loaded)
        co_return true;
    // A call made during the read shares its outcome, a failure included, instead of reading a
    // second time.
    if (m_loading) {
        auto waiting = m_loading->wait();
        const bool read = co_await waiting;
        co_return read;
    }
    SharedOutcome<bool> loading;
    // Set before the first wait, so that a call arriving meanwhile finds it. The local copy still
    // reaches the waiting callers after the member is reset.
    m_loading = loading;
    const CancelToken life = m_life.token();
    SecureRead read = SecureRead::failure(QStringLiteral("not read"));
    try {
        auto reading = m_store.read(m_entry);
        read = co_await std::move(reading);
    } catch (const std::exception &) {
        // Counts as a failed read.
    }
    life.throwIfCancelled();
    // Cleared on failure too; otherwise later calls would get the old failure and never read
    // again.
    m_loading.reset();
    if (read.failed()) {
        loading.succeed(false);
        co_return false;
    }
    if (read.found())
        m_records = parse(read.value.toUtf8());
    m_loaded = true;
    loading.succeed(true);
    co_return true;
}

qsizetype FamilyRouteTable::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_records.size(); ++i)
        if (m_records.at(i).first == id)
            return i;
    return -1;
}

QCoro::Task<bool> FamilyRouteTable::replace(Records next)
{
    const CancelToken life = m_life.token();
    // The lambda refers to next in this coroutine's frame, so next may be moved from only after
    // the write has ended.
    auto writing = write([&next] { return text(next); });
    const bool written = co_await std::move(writing);
    life.throwIfCancelled();
    if (written)
        m_records = std::move(next);
    co_return written;
}

std::optional<QJsonObject> FamilyRouteTable::take(const QString &id)
{
    const qsizetype at = indexOf(id);
    if (at < 0)
        return std::nullopt;
    return m_records.takeAt(at).second;
}

FamilyRouteTable::Records FamilyRouteTable::takeAll()
{
    return std::exchange(m_records, {});
}

QCoro::Task<bool> FamilyRouteTable::save()
{
    // The text is made at the write's turn, so a record taken out while this save waits is already
    // missing from what it writes.
    return write([this] { return text(m_records); });
}

QCoro::Task<bool> FamilyRouteTable::write(std::function<QByteArray()> utf8)
{
    const CancelToken life = m_life.token();
    auto turning = m_writes.enter();
    // Held until the coroutine ends, which keeps the next write out until the store has answered
    // this one.
    AsyncLane::Turn turn = co_await turning;
    life.throwIfCancelled();
    auto writing = m_store.write(m_entry, QString::fromUtf8(utf8()));
    const bool written = co_await std::move(writing);
    co_return written;
}

FamilyRouteTable::Records FamilyRouteTable::parse(const QByteArray &utf8)
{
    using JsonScan::Scalar;
    Records records;
    struct Full
    {
    };
    try {
        JsonScan::Scanner scan(utf8.constData(), utf8.constData() + utf8.size());
        scan.skipBlanks();
        if (scan.peek() != '{')
            return records;
        scan.members(0, [&](const Scalar &name) {
            // Counts distinct ids and runs before the id is looked up, so with 16 records held
            // even a repeated id ends the reading.
            if (records.size() >= kMaxRecords)
                throw Full{};
            const qsizetype from = scan.offset();
            if (scan.peek() != '{')
                scan.fail("not an object");
            scan.value(1);
            // The scanner only finds where the value ends; Qt parses that slice. In {"a":{"x":1}}
            // the value runs from offset 5 to 12, so 7 bytes are parsed.
            const QJsonObject record = QJsonDocument::fromJson(utf8.mid(from, scan.offset() - from)).object();
            const QString id = JsonScan::decodeString(name);
            const auto same = std::find_if(records.begin(), records.end(), [&id](const auto &r) { return r.first == id; });
            // A repeated id keeps its first place and takes the later record: a, b, a gives two
            // records, a before b.
            if (same != records.end())
                same->second = record;
            else
                records.append({id, record});
        });
    } catch (...) {
        // The records read before the fault stay.
    }
    return records;
}

QByteArray FamilyRouteTable::text(const Records &records)
{
    // Joined by hand because QJsonObject sorts its keys, which would lose the order of the
    // records.
    JsonWriter json;
    json.raw('{');
    bool first = true;
    for (const auto &[id, record] : records) {
        if (!first)
            json.raw(',');
        first = false;
        json.string(id);
        json.raw(':');
        const QByteArray value = QJsonDocument(record).toJson(QJsonDocument::Compact);
        json.raw(std::string_view(value.constData(), size_t(value.size())));
    }
    json.raw('}');
    return json.take();
}
