#pragma once

#include <QCoro/QCoroTask>
#include <QList>

class QWidget;
class SettingsScreen;

// The settings section "Profiles": "Switch profile", "Manage profiles", "Watch history" and,
// where automatic backups exist and the examples are not in use, "Update master profile now"
// and "Load master profile". Rows are kept from one build of the page to the next.
// UI thread only.
QList<QWidget *> profilesSectionRows(SettingsScreen &screen);

// "Update master profile now": the library written out, then the backup file written even when
// unchanged (not while the household is locked, outside the ready phase or for the examples),
// and the outcome told at the foot of the page.
QCoro::Task<void> saveBackup(SettingsScreen &screen);

// "Load master profile": the PIN, the household lock, the automatic backup (else a file the user
// picks), its password copies unlocked, the question with its date and profiles, then the restore,
// which starts the program again. Its failures are told at the foot of the page.
QCoro::Task<void> loadBackup(SettingsScreen &screen);
