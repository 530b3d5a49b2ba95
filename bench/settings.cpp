// luro-bench-settings: the settings page built offscreen with every section shown under a full
// translation table. Sections whose rows are not built yet get switch rows, as many as they
// will have. Times the first build, a build after a state notice, opening an area, making the
// search's folded texts and 200 typed queries of one to six characters, each up to the
// dialog's repaint. Prints one JSON line.

#include "bench_catalog.h"
#include "i18n.h"
#include "platform/app_paths.h"
#include "platform/detach.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/settings/settings_areas.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/screens/settings/settings_search.h"
#include "ui/screens/settings/tabbed_settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

double msOf(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The titles a section will hold: those the search knows, with the advanced rows of the three
// sections that have them.
QStringList titlesOf(const QString &section)
{
    QStringList titles;
    for (const SettingsSearchSection &entry : settingsSearchTable()) {
        if (entry.section == section)
            titles = entry.titles;
    }
    if (section == u"Player")
        titles << QStringLiteral("Allow invalid home certificates") << QStringLiteral("User agent");
    if (section == u"Live TV")
        titles << QStringLiteral("Show hidden channels");
    if (section == u"Artwork & info")
        titles << QStringLiteral("TMDB connection") << QStringLiteral("Change TMDB key")
               << QStringLiteral("Re-fetch all artwork");
    if (titles.isEmpty())
        titles << section;
    return titles;
}

// Stands in for the write of a switch row: it finishes at once and changes nothing, so the rows
// need no setting behind them.
QCoro::Task<void> noWrite(bool)
{
    co_return;
}

// Every English text of the page translated (reversed, marked), in i18n/de.json below root.
void writeTable(const QString &root, const QList<SettingsSectionEntry> &sections)
{
    QStringList english;
    for (const SettingsSearchSection &entry : settingsSearchTable())
        english << entry.section << entry.titles;
    for (const SettingsAreaInfo &area : settingsAreas())
        english << area.name << area.description << area.sections;
    for (const SettingsSectionEntry &entry : sections)
        english << entry.title << titlesOf(entry.title);
    english << SettingsRowKit::advancedTitles() << QStringLiteral("Advanced") << QStringLiteral("All settings")
            << QStringLiteral("Show") << QStringLiteral("Hide") << QStringLiteral("Settings") << QStringLiteral("Find a setting");
    QJsonObject table;
    // "Show" becomes "ÜwohS": one character longer than the English and clearly different from it,
    // so an untranslated text stands out. A text listed twice overwrites its entry with the same
    // value.
    for (const QString &text : std::as_const(english)) {
        QString other = text;
        std::reverse(other.begin(), other.end());
        table.insert(text, QStringLiteral("Ü") + other);
    }
    // The folder and file name must fit what run() does next, which is to set `root` as the asset
    // root and load "de".
    QDir(root).mkpath(QStringLiteral("i18n"));
    QFile file(root + QStringLiteral("/i18n/de.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(table).toJson());
}

// Compared with the section titles letter by letter. A section missing here has its real rows
// replaced with switch rows, and a name that matches no section has no effect.
const QStringList &builtSections()
{
    static const QStringList titles{QStringLiteral("Language & region"), QStringLiteral("Artwork & info"),
                                    QStringLiteral("Library"),           QStringLiteral("Feedback"),
                                    QStringLiteral("Privacy"),           QStringLiteral("Legal"),
                                    QStringLiteral("Recording"),         QStringLiteral("Storage")};
    return titles;
}

// Starts from the page's own table, so its order and titles are kept, and changes only which
// sections are shown and where their rows come from.
QList<SettingsSectionEntry> benchSections()
{
    QList<SettingsSectionEntry> sections = SettingsScreen::sectionTable();
    for (SettingsSectionEntry &entry : sections) {
        // Overrides each section's own condition, so the page always has its full size whatever
        // the platform or state.
        entry.shown = [](const SettingsScreen &) { return true; };
        // The sections whose rows are built keep their own.
        if (builtSections().contains(entry.title))
            continue;
        const QStringList titles = titlesOf(entry.title);
        // The titles are captured by value because the page calls this later, when the loop's
        // variable is gone. The rows are made by the row kit of the screen that asks for them.
        entry.rows = [titles](SettingsScreen &screen) {
            QList<QWidget *> rows;
            for (const QString &title : titles)
                rows << screen.rows().switchRow(QStringLiteral("tune"), noWrite, title, false,
                                                QStringLiteral("What this setting changes"));
            return rows;
        };
    }
    return sections;
}

// The order of the setup matters: the translation table is written and loaded, and the advanced
// rows are switched on, before the page is made, so the first build already includes both.
QCoro::Task<void> run()
{
    QTemporaryDir folder;
    UiScale ui;
    ui.pretend(FormFactor::desktop, 1, QSizeF(1920, 1080));
    ThemeState theme;
    // Made once and used twice, for the translation table and for the page, so that both see the
    // same titles.
    const QList<SettingsSectionEntry> sections = benchSections();
    writeTable(folder.path(), sections);
    // Has to come after the table is written and before load(), which finds the file through the
    // asset root.
    AppPaths::setAssetRoot(folder.path());
    I18n language;
    auto loading = language.load(QStringLiteral("de"));
    co_await std::move(loading);

    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = folder.filePath(QStringLiteral("preferences.json"));
    AppState state(std::move(parts));
    auto init = state.settings().init();
    co_await std::move(init);
    // Without this the advanced rows would not be part of the measured page, although titlesOf
    // counts their titles in.
    auto advanced = state.settings().looks().setShowAdvanced(true);
    co_await std::move(advanced);
    AppScope scope(state);
    scope.resize(1920, 1080);
    auto *nav = new Navigator;
    scope.layout()->addWidget(nav);
    nav->setRoot(new QWidget);
    scope.show();
    QCoreApplication::processEvents();

    QElapsedTimer t;
    // The first figure covers constructing the page, pushing it, opening one area and drawing it.
    t.start();
    auto *page = new SettingsScreen({}, sections);
    // The task that push() returns is handed on rather than awaited, since waiting for it here
    // would hold up the measuring.
    detach(nav->push(page), QStringLiteral("Settings page"));
    page->areas()->openArea(3);
    QCoreApplication::processEvents();
    page->repaint();
    const double buildMs = msOf(t);
    // Goes back out of the area, so that each round below starts from the same view.
    page->areas()->handleBack();
    QCoreApplication::processEvents();

    // Counts the rows over all tabs, not just the open area, so that the times can be read against
    // the size of the page.
    int rows = 0;
    for (const SettingsTab &tab : page->areas()->tabs()) {
        for (const SettingsSection &section : tab.items)
            rows += int(section.rows.size());
    }

    QList<double> areaTimes;
    QList<double> rebuildTimes;
    // Each round takes two times: opening the area, then a build after a state notice while that
    // area is still open. Going back is left out of both. The middle value of the five is
    // reported, so one slow round does not set the figure.
    for (int i = 0; i < 5; ++i) {
        t.restart();
        page->areas()->openArea(3);
        QCoreApplication::processEvents();
        page->repaint();
        areaTimes << msOf(t);
        t.restart();
        state.notifyListeners();
        QCoreApplication::processEvents();
        page->repaint();
        rebuildTimes << msOf(t);
        page->areas()->handleBack();
        QCoreApplication::processEvents();
    }

    t.restart();
    // The result is dropped, as only the time counts. It has to be the first search of the run:
    // once the folded texts are made, a later call would no longer include making them. It
    // therefore stands before the dialog.
    findSettings(QStringLiteral("a"), {});
    const double indexMs = msOf(t);

    // The dialog gets the titles of the sections on the page, gathered over all tabs by a lambda
    // that is called on the spot. It lives on the stack with the navigator as its parent, so it
    // must be declared after the scope and be destroyed first; otherwise the parent would delete
    // it.
    SettingsFindDialog dialog(page->areas()->tabs().isEmpty() ? QStringList{} : [&] {
        QStringList shown;
        for (const SettingsTab &tab : page->areas()->tabs()) {
            for (const SettingsSection &section : tab.items)
                shown << section.title;
        }
        return shown;
    }(), nav);
    dialog.resize(nav->size());
    dialog.show();
    QCoreApplication::processEvents();
    const QString letters = QStringLiteral("abcdefghiklmnoprstuvwy ");
    // A fixed seed gives the same 200 queries on every run. They are random letters and spaces,
    // not starts of titles, so a query may well find nothing.
    QRandomGenerator random(68);
    QList<double> queries;
    for (int i = 0; i < 200; ++i) {
        QString query;
        const int length = 1 + int(random.bounded(6));
        for (int c = 0; c < length; ++c)
            query += letters[int(random.bounded(qsizetype(letters.size())))];
        t.restart();
        // The time runs from the new query to the finished drawing, since repaint() draws before
        // it returns.
        dialog.setQuery(query);
        dialog.repaint();
        queries << msOf(t);
    }

    std::printf("{\"sections\":%lld,\"rows\":%d,\"build_ms\":%.2f,\"rebuild_ms\":%.2f,\"area_open_ms\":%.2f,"
                "\"index_ms\":%.3f,\"query_p50_ms\":%.3f,\"query_p99_ms\":%.3f}\n",
                qint64(sections.size()), rows, buildMs, BenchCatalog::percentile(rebuildTimes, 0.5), BenchCatalog::percentile(areaTimes, 0.5), indexMs,
                BenchCatalog::percentile(queries, 0.5), BenchCatalog::percentile(queries, 0.99));
    std::fflush(stdout);
    // The page is removed while the navigator, state, theme and translations are still there;
    // those are locals of this coroutine and go when it ends.
    delete page;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // These variables are set before QApplication is constructed, so that it and everything after
    // it sees the temporary home and the chosen platform.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::optional<QCoro::Task<void>> task;
    // The callback runs once exec() has started, so the quit() at the end of run() finds a loop to
    // stop. The task is kept outside the callback because run() can suspend and go on after the
    // callback has returned.
    QTimer::singleShot(0, &app, [&task] { task.emplace(run()); });
    return QApplication::exec();
}
