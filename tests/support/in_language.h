#pragma once

#include "support/await.h"

#include "i18n.h"

#include <QString>

// The interface in a language for the life of a test's scope, and in English again after it
// whatever the test's outcome, so that a failed check leaves no language to the tests after it.
// UI thread only.
class InLanguage
{
public:
    explicit InLanguage(const QString &code) { m_loaded = awaitTask(m_i18n.load(code)).ok(); }
    ~InLanguage() { awaitTask(m_i18n.load(QStringLiteral("en"))); }
    InLanguage(const InLanguage &) = delete;
    InLanguage &operator=(const InLanguage &) = delete;

    // Whether the load completed.
    bool loaded() const { return m_loaded; }

private:
    I18n m_i18n;
    bool m_loaded = false;
};
