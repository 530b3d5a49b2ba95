#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// The one record of store writes that failed, which the storage banner shows with a retry. The
// application state makes one and keeps it; the stores record through record(), which uses the
// newest living one, so a test that makes its own starts from a clean record. UI thread only.
class StorageHealth final : public QObject
{
    Q_OBJECT
public:
    using Operation = std::function<QCoro::Task<void>()>;
    // A retry keeps its identity: a store hands the same one to every save.
    using Retry = std::shared_ptr<const Operation>;

    explicit StorageHealth(QObject *parent = nullptr);
    ~StorageHealth() override;

    // The record the stores write to, or null.
    static StorageHealth *current();
    // save() on the current record; with none, the write only runs and a failure is logged.
    // Never throws.
    static QCoro::Task<void> record(QString name, Operation write, Retry retry);

    // Runs one write of the named store and keeps the name's failure record up to date: the
    // newest save of a name decides. Never throws.
    QCoro::Task<void> save(QString name, Operation write, Retry retry);

    bool hasFailures() const { return !m_failures.isEmpty(); }
    bool retrying() const { return m_retrying; }
    QStringList failedNames() const { return m_order; }

    // Runs the recorded retry of every failed store once; nothing while a pass runs.
    QCoro::Task<void> retry();

Q_SIGNALS:
    void changed();

private:
    void setFailure(const QString &name, Retry retry);
    bool removeFailure(const QString &name);

    QHash<QString, quint64> m_generation;
    QHash<QString, Retry> m_failures;
    QStringList m_order; // failure names in the order they were recorded
    bool m_retrying = false;
};
