#pragma once

#include "ui/kit/widgets/choice_dialog.h"
#include "ui/screens/settings/settings_rows.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class AppState;
class QPushButton;
class SettingsBackController;
class SettingsListRow;
class SettingsScreen;
class TabbedSettings;

// One section of the page: its title, when it is shown and the builder of its rows (run with
// the page's row builders at every build).
struct SettingsSectionEntry
{
    QString title;
    std::function<bool(const SettingsScreen &screen)> shown;
    std::function<QList<QWidget *>(SettingsScreen &screen)> rows;
};

// What the settings page is opened with, all optional.
struct SettingsScreenArgs
{
    std::function<void()> onBack;                     // the shell's: select its first page
    SettingsBackController *backController = nullptr; // the shell's Back slot
    QString area;                                     // open at this area (a help article)...
    QString section;                                  // ...with only this section
};

// The settings page: every section of the table whose condition holds, built with the row
// builders, then the check for updates, the attribution and disclaimer and the licences, all
// handed to the area view. It builds again on every notice of the state, bringing the kept rows
// up to date in place. Results that arrive after the page has gone are dropped. UI thread only.
class SettingsScreen final : public QWidget
{
    Q_OBJECT
public:
    static const QString kVersion;     // "1.0.75"
    static const QString kProductName; // "Luro Player"

    explicit SettingsScreen(SettingsScreenArgs args = {}, QWidget *parent = nullptr);
    // With another section table (tests, benchmarks).
    SettingsScreen(SettingsScreenArgs args, QList<SettingsSectionEntry> sections, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    // The page's sections in build order.
    static QList<SettingsSectionEntry> sectionTable();

    // The result of the last movie-database key test while the page is open.
    enum class KeyTest { none, passed, failed };

    SettingsRowKit &rows() { return m_rows; }
    AppState &state() const;
    TabbedSettings *areas() const { return m_areas; }
    const QMap<QString, QString> &installedPlayers() const { return m_players; }
    bool pinSet() const { return m_pinSet; }
    void setPinSet(bool on);
    bool pipSupported() const { return m_pip; }
    KeyTest tmdbTest() const { return m_tmdbTest; }
    void setTmdbTest(KeyTest result) { m_tmdbTest = result; }
    // The options of "Play videos with": the built-in player, the installed ones, then a stored
    // id that is neither (and not "ask"), named by the known players or by itself.
    QList<ChoiceOption> playerOptions() const;
    int builds() const { return m_builds; }
    bool updateBusy() const { return m_updateBusy; }
    SettingsListRow *updateRow() const { return m_updateRow; }
    QPushButton *clearCacheButton() const { return m_clearCache; }

    // The rows of "Storage".
    QList<QWidget *> storageRows();
    // A section's rows until its section is built: a short note.
    QList<QWidget *> standInRows(const QString &title);

public Q_SLOTS:
    // Builds the page again.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AppState *follow();
    void build();
    void makeAboutItems();
    void syncUpdateRow();
    QCoro::Task<void> startReads();
    QCoro::Task<void> checkForUpdates();
    QCoro::Task<void> clearCache();

    SettingsScreenArgs m_args;
    QList<SettingsSectionEntry> m_sections;
    SettingsRowKit m_rows;
    TabbedSettings *m_areas;
    AppState *m_state = nullptr;
    bool m_readsStarted = false;
    QMap<QString, QString> m_players;
    bool m_pinSet = false;
    bool m_pip = false;
    KeyTest m_tmdbTest = KeyTest::none;
    int m_builds = 0;
    bool m_building = false;

    SettingsListRow *m_updateRow = nullptr;
    bool m_updateBusy = false;
    bool m_updateUnanswered = false;
    QPushButton *m_clearCache = nullptr;
    QList<QWidget *> m_about;
};

// The settings page as the program opens it: in the shell (with its first-page operation and
// Back slot) or pushed over the page stack.
QWidget *makeSettingsPage(SettingsScreenArgs args);
// Pushes the settings page in a fade route over the context's page stack; completes when it
// has been popped.
QCoro::Task<void> pushSettingsPage(QWidget *context, QString area = {}, QString section = {});
