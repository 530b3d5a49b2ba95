#pragma once

#include <QList>

// The living owners of one piece of shared state, newest last, for the static read views that
// consult the newest. An owner adds itself when made and removes itself when destroyed, so a
// test's own owner stands in for the program's for as long as it lives. Each kind of owner keeps
// its stack in its own .cpp file, so that the library and the program that links it share one.
// Owners on the UI thread only.
template<typename Owner>
class OwnerStack
{
public:
    void add(Owner *owner) { m_owners.append(owner); }
    void remove(Owner *owner) { m_owners.removeOne(owner); }
    Owner *newest() const { return m_owners.isEmpty() ? nullptr : m_owners.last(); }

private:
    QList<Owner *> m_owners;
};
