/*
 * Gathers the licence notices into one list, awaiting the registered producers one after another.
 * collect() starts from the fixed entries of builtWith() and gives each producer a callback that
 * appends to the same list, so the order of registration is the order of the result. Names and
 * producers are appended together, which keeps the two lists in step.
 */
#include "platform/licence_registry.h"

#include <QDebug>

LicenceRegistry &LicenceRegistry::instance()
{
    static LicenceRegistry registry;
    return registry;
}

LicenceRegistry::LicenceRegistry() = default;

void LicenceRegistry::addProducer(const QString &name, Producer producer)
{
    // An empty function is refused here, since calling one during collection would throw.
    if (!producer || m_names.contains(name))
        return;
    m_names << name;
    m_producers << std::move(producer);
}

QList<LicenceEntry> LicenceRegistry::builtWith()
{
    const QString lgpl = QStringLiteral("GNU Lesser General Public License 3.");
    return {
        {{QStringLiteral("Qt")},
         QStringLiteral("Luro uses the Qt toolkit (Core, Gui, Widgets, Network, Concurrent and OpenGL)\n"
                        "as shared libraries under the GNU Lesser General Public License 3.\n"
                        "Copyright (C) The Qt Company Ltd. and other contributors.\n\n"
                        "You may replace the Qt libraries with modified versions of your own.\n")
             + lgpl},
        {{QStringLiteral("QtKeychain")},
         QStringLiteral("QtKeychain keeps sign-ins in the system's credential store.\n"
                        "Copyright (C) Frank Osterfeld and the QtKeychain contributors.\n\n"
                        "Redistribution and use in source and binary forms, with or without modification,\n"
                        "are permitted under the terms of the modified BSD licence (BSD-3-Clause).")},
        {{QStringLiteral("QCoro")},
         QStringLiteral("QCoro gives Qt's asynchronous calls the form of C++ coroutines.\n"
                        "Copyright (C) Daniel Vrátil and the QCoro contributors.\n\n"
                        "Permission is granted under the MIT licence: the software is provided \"as is\",\n"
                        "without warranty of any kind.")},
        {{QStringLiteral("OpenSSL")},
         QStringLiteral("OpenSSL provides the cryptography of sealed backups, the device link and signed updates.\n"
                        "Copyright (C) The OpenSSL Project Authors.\n\n"
                        "Licensed under the Apache License 2.0.")},
    };
}

QCoro::Task<QList<LicenceEntry>> LicenceRegistry::collect() const
{
    QList<LicenceEntry> entries = builtWith();
    // A copy: a producer registered while this collection runs waits for the next one.
    const QList<Producer> producers = m_producers;
    for (const Producer &producer : producers) {
        // The try covers both the call and the wait, so a producer that throws before its first
        // suspension is handled like one that fails later.
        try {
            // The callback refers to the list in this coroutine's frame, so a producer may call it
            // only until its task is finished.
            auto producing = producer([&entries](LicenceEntry entry) { entries << std::move(entry); });
            // Awaiting inside the loop keeps producers from running side by side and mixing their
            // entries.
            co_await std::move(producing);
        } catch (const std::exception &error) {
            qInfo("Licences: a producer stopped: %s", error.what());
        } catch (...) {
            qInfo("Licences: a producer stopped");
        }
    }
    co_return entries;
}
