#pragma once

#include "settings_rig.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>

// The settings page's world with pages pushed over its page stack in the fade route, the state's
// language owner made first (so it is the one the translation reads) and the English interface.
struct HelpRig : SettingsRig
{
    explicit HelpRig(QSizeF window = QSizeF(1280, 720), FormFactor form = FormFactor::desktop);
    ~HelpRig();

    // Pushes the page and shows the window.
    QWidget *push(QWidget *page);
    template<typename T>
    T *pushed(T *page)
    {
        push(page);
        return page;
    }
    QWidget *top() const { return nav->top(); }
    // Makes a language current as the screens do, and waits for it.
    void language(const QString &code);
};

// A temporary asset root with small translation tables for de, fr, es, pt and ar, in force while
// the object lives.
class TestTables
{
public:
    TestTables();
    ~TestTables();
    TestTables(const TestTables &) = delete;
    TestTables &operator=(const TestTables &) = delete;

    // The translations of a table.
    static const QHash<QString, QString> &table(const QString &code);

private:
    QTemporaryDir m_dir;
    QString m_shipped;
};
