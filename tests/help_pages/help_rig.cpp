/*
 * Drives the settings pages for the help tests and swaps the app's translations for small known
 * tables. The rig pushes pages, switches language and waits until the interface has settled. The
 * tables work by redirecting the asset root, so a TestTables object must exist before a language
 * is loaded from it and must outlive the rig that uses it. Declaring it before the rig gives both.
 */
#include "help_rig.h"

#include "platform/app_paths.h"
#include "platform/detach.h"
#include "state/appearance.h"
#include "ui/kit/navigation/player_page.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

HelpRig::HelpRig(QSizeF window, FormFactor form) : SettingsRig(window, form)
{
    state->appearance().language();
    language(QStringLiteral("en"));
}

HelpRig::~HelpRig()
{
    // Takes the pushed pages down while the base rig still stands, since its destructor runs only
    // after this body.
    nav->popToFirst();
    settle();
}

QWidget *HelpRig::push(QWidget *page)
{
    // The push is handed to detach and not awaited, so the caller gets the page back while it is
    // still on the stack.
    detach(nav->push(page, fadeRoute(page->metaObject()->className())), QStringLiteral("Test page"));
    show();
    return page;
}

void HelpRig::language(const QString &code)
{
    awaitTask(state->appearance().tryLanguage(code));
    settle();
}

// Keys are the English texts. Two German entries differ in their colons from the English on
// purpose of the key line tests: one has none, the other has two.
const QHash<QString, QString> &TestTables::table(const QString &code)
{
    static const QHash<QString, QHash<QString, QString>> tables{
        {QStringLiteral("de"),
         {{QStringLiteral("Where are you?"), QStringLiteral("Wo bist du?")},
          {QStringLiteral("Choose your language"), QStringLiteral("Wähle deine Sprache")},
          {QStringLiteral("Germany"), QStringLiteral("Deutschland")},
          {QStringLiteral("Display"), QStringLiteral("Anzeige")},
          {QStringLiteral("Open {0} settings"), QStringLiteral("Einstellungen für {0} öffnen")},
          {QStringLiteral("Choose Check for updates."), QStringLiteral("Wähle Nach Updates suchen.")},
          {QStringLiteral("Back: Go back one step."), QStringLiteral("Zurück – einen Schritt zurück.")},
          {QStringLiteral("OK: Show the controls, for pause, subtitles, sound and more."),
           QStringLiteral("Während der Wiedergabe OK: Steuerung: Pause und mehr.")}}},
        {QStringLiteral("fr"),
         {{QStringLiteral("Where are you?"), QStringLiteral("Où êtes-vous ?")},
          {QStringLiteral("Choose your language"), QStringLiteral("Choisissez votre langue")}}},
        {QStringLiteral("es"),
         {{QStringLiteral("Where are you?"), QStringLiteral("¿Dónde estás?")},
          {QStringLiteral("Choose your language"), QStringLiteral("Elige tu idioma")}}},
        {QStringLiteral("pt"),
         {{QStringLiteral("Where are you?"), QStringLiteral("Onde você está?")},
          {QStringLiteral("Choose your language"), QStringLiteral("Escolha o seu idioma")}}},
        {QStringLiteral("ar"),
         {{QStringLiteral("Where are you?"), QStringLiteral("أين أنت؟")},
          {QStringLiteral("Choose your language"), QStringLiteral("اختر لغتك")}}},
    };
    // Static, because the function returns a reference: an unknown code must still yield something
    // that outlives the call.
    static const QHash<QString, QString> none;
    const auto it = tables.constFind(code);
    return it == tables.cend() ? none : *it;
}

// Remembers the current root before replacing it, so the destructor can put it back.
TestTables::TestTables() : m_shipped(AppPaths::assetRoot())
{
    QDir(m_dir.path()).mkpath(QStringLiteral("i18n"));
    for (const char *name : {"de", "fr", "es", "pt", "ar"}) {
        const QString code = QString::fromLatin1(name);
        QJsonObject object;
        const QHash<QString, QString> &entries = table(code);
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            object.insert(it.key(), it.value());
        QFile file(m_dir.filePath(QStringLiteral("i18n/") + code + QStringLiteral(".json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(object).toJson());
    }
    // The other assets (the brand pictures, ...) stay those shipped.
    for (const QString &entry : QDir(m_shipped).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The i18n folder is left out because the temporary root already has its own. Linking it
        // would bring in the shipped translations.
        if (entry != u"i18n")
            QFile::link(QDir(m_shipped).filePath(entry), m_dir.filePath(entry));
    }
    AppPaths::setAssetRoot(m_dir.path());
}

TestTables::~TestTables()
{
    // Runs before the members are destroyed, so the root no longer points at the temporary folder
    // when that is deleted.
    AppPaths::setAssetRoot(m_shipped);
}
