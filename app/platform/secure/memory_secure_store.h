#pragma once

#include "platform/secure/secure_store.h"

#include <QMap>

// A secure store held in memory, for tests. Operations complete on a later turn of the event
// loop, like the real store's. It can be told to fail, so callers' error paths can be tested.
//
// UI thread only.
class MemorySecureStore final : public SecureStore
{
public:
    QCoro::Task<SecureRead> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    // While set, reads give Failed.
    void setFailReads(bool fail) { m_failReads = fail; }
    // While set, writes and removals give false and change nothing.
    void setFailWrites(bool fail) { m_failWrites = fail; }

    // What is stored now, for checks.
    QMap<QString, QString> entries() const { return m_entries; }
    // How many writes and removals were asked of the store, taken or refused (a real store may
    // ask its owner on each).
    int changesAsked() const { return m_changesAsked; }

private:
    QMap<QString, QString> m_entries;
    bool m_failReads = false;
    bool m_failWrites = false;
    int m_changesAsked = 0;
};
