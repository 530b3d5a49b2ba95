#pragma once

#include "services/sources/catalog_provider.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

class AppState;
class QWidget;
class SettingsScreen;

// What the account row of "Account" says: its title and subtitle, translated.
struct AccountRowText
{
    QString title;
    QString subtitle;
};

// The rows of "Account" and "Help & guides", and signing out from "Account". UI thread only.
namespace AccountSection {

// A date as day/month/year, day and month of two digits ("05/03/2026").
QString date(const QDate &day);
// The account row for the state's main source.
AccountRowText accountRow(const AppState &state);
// The subtitles of "TV accounts", "Movies & TV Shows login" and "Users", translated.
QString tvAccountsLine(const AppState &state);
QString filmLoginLine(const AppState &state);
QString usersLine(const AppState &state);
// Whether the main source is the built-in examples.
bool showingExamples(const AppState &state);

// "Leave demo mode" with the examples active (a plain sign-out when leaving fails); otherwise
// the master-profile question, the grown-ups PIN when one is set, and signing out with the
// master copy kept or removed as answered. A removal that fails or is refused is told at the
// foot of the screen. Ends quietly once the screen has gone.
QCoro::Task<void> signOut(QPointer<SettingsScreen> screen);

} // namespace AccountSection

QList<QWidget *> accountSectionRows(SettingsScreen &screen);
QList<QWidget *> helpSectionRows(SettingsScreen &screen);
