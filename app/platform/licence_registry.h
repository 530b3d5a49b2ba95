#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One open-source notice: the packages it covers and its text, line breaks kept.
struct LicenceEntry
{
    QStringList packages;
    QString text;
};

// The program's open-source notices as the licence page lists them: the entries of the
// libraries the program is built with, then what each registered producer adds. A producer runs
// each time the entries are collected (so files it reads are read then); one that fails keeps the
// entries it added before the failure, and the next producer runs. UI thread only.
class LicenceRegistry
{
public:
    using Add = std::function<void(LicenceEntry entry)>;
    using Producer = std::function<QCoro::Task<void>(Add add)>;

    // The registry of the process, with the build's own entries.
    static LicenceRegistry &instance();

    LicenceRegistry();

    // Adds a producer under a name; a name already registered keeps its first producer, so the
    // same notices are never listed twice.
    void addProducer(const QString &name, Producer producer);
    int producerCount() const { return int(m_producers.size()); }
    // The build's own entries, then those of every producer, in registration order.
    QCoro::Task<QList<LicenceEntry>> collect() const;

    // Qt, QtKeychain, QCoro and OpenSSL.
    static QList<LicenceEntry> builtWith();

private:
    QStringList m_names;
    QList<Producer> m_producers;
};
