#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class QWidget;
class SettingsScreen;

// The rows of the sections "Language & region", "Artwork & info", "Library", "Feedback",
// "Privacy", "Legal" and "Recording", built with the page's row builders on every build.
// UI thread only.
namespace GeneralSections {

QList<QWidget *> languageRows(SettingsScreen &screen);
QList<QWidget *> artworkRows(SettingsScreen &screen);
QList<QWidget *> libraryRows(SettingsScreen &screen);
QList<QWidget *> feedbackRows(SettingsScreen &screen);
QList<QWidget *> privacyRows(SettingsScreen &screen);
QList<QWidget *> legalRows(SettingsScreen &screen);
QList<QWidget *> recordingRows(SettingsScreen &screen);
// Whether "Privacy" is shown: the crash reports go to a secure address.
bool privacyShown(const SettingsScreen &screen);

// What the rows run, for the keys and the tests.
// The region screen's completion: the same language as stored closes it and applies the region;
// another language applies both with a full rebuild.
QCoro::Task<void> completeRegion(SettingsScreen *screen, QWidget *regionScreen, QString region, QString language);
// Tests the movie-database key and shows the result on "TMDB connection".
QCoro::Task<void> testTmdbKey(SettingsScreen *screen);
// "Change TMDB key": the key editor, then the test, not awaited.
QCoro::Task<void> editTmdbKey(SettingsScreen *screen);
// "Re-fetch all artwork".
QCoro::Task<void> refetchArtwork(SettingsScreen *screen);
// "Clear Continue watching & My List": asks first, clears, then tells.
QCoro::Task<void> clearLibrary(SettingsScreen *screen);
// "Live rewind": on a TV a long rewind needs removable storage, else it is refused with a dialog.
QCoro::Task<void> writeLiveRewind(SettingsScreen *screen, int minutes);

} // namespace GeneralSections
