#pragma once

#include "platform/async_wait.h"
#include "platform/cancel_token.h"
#include "services/async_lane.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class SecureStore;

// Link id to route record, in the order the records were added: at most 16, kept whole as one
// JSON object in one secure entry. The entry is read once, at the first load(); every later
// caller waits for that read. A read that fails leaves nothing loaded and the entry as it is, so
// the next load() reads again and nothing is written over records never seen. UI thread only.
class FamilyRouteTable
{
public:
    using Records = QList<QPair<QString, QJsonObject>>;
    static constexpr int kMaxRecords = 16;

    FamilyRouteTable(SecureStore &store, QString entry);

    // True once the entry has been read (also when absent or malformed); false when the read
    // failed.
    QCoro::Task<bool> load();
    bool loaded() const { return m_loaded; }

    const Records &records() const { return m_records; }
    qsizetype indexOf(const QString &id) const;

    // Writes next as the entry, after the writes asked before; on success next becomes the
    // table. False when the store refused it.
    QCoro::Task<bool> replace(Records next);
    // Takes the record of id out of the table, none when it holds none; save() writes that.
    std::optional<QJsonObject> take(const QString &id);
    // Takes every record out of the table.
    Records takeAll();
    // Writes the table as it stands when its turn comes; false when the store refused it.
    QCoro::Task<bool> save();

    // The first 16 members of a JSON object in text order, each a text key and an object
    // value; the reading stops at the first fault, keeping the records read before it.
    static Records parse(const QByteArray &utf8);
    // The records as one compact JSON object, in their order.
    static QByteArray text(const Records &records);

private:
    // Writes the text made at its turn.
    QCoro::Task<bool> write(std::function<QByteArray()> utf8);

    SecureStore &m_store;
    const QString m_entry;
    Records m_records;
    bool m_loaded = false;
    std::optional<SharedOutcome<bool>> m_loading;
    AsyncLane m_writes;
    CancelSource m_life;
};
