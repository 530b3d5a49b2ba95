#pragma once

#include <QJsonObject>
#include <QString>

class QWidget;
class RemoteScreen;

// What the remote page offers beyond its own controls and sheets: the favourites and
// parent-controls sheets, adding content to the child's profile on the TV, playing a favourite,
// the parent commands, the favourites strip of the portrait block and the content browser behind
// search. The page calls these and nothing else of them. UI thread only.
namespace RemoteExtras {

// The favourites sheet, or the parent-controls sheet with parents; each opens after a status
// refresh (at once while one is on its way) and follows every later status.
void showExtras(RemoteScreen &page, bool parents);
// Add content in its library form: the content grant asked with the PIN when the TV is in Kids
// mode, the browser in add mode, "remote-content-lock" and a refresh when it closes.
void addContent(RemoteScreen &page);
// Plays one of the TV's favourites.
void playFavourite(RemoteScreen &page, const QString &key);
// One parent command; its failure stays in the status as "parentError" until the next refresh.
void parentAction(RemoteScreen &page, QJsonObject command);
// Asks the PIN and unlocks parent approval for the open request.
void unlockParent(RemoteScreen &page);
// The strip under the favourites title of the portrait block; rebuilt by the page on every
// status change through refreshStrip.
QWidget *favouritesStrip(RemoteScreen &page);
void refreshStrip(RemoteScreen &page, QWidget *strip);
// The content browser in its library mode with voice search at once, sending through the
// page's request; label: the profile name, " · " and the device name.
void openBrowser(RemoteScreen &page, const QString &profile, const QString &account, const QString &label, bool kids);

} // namespace RemoteExtras
