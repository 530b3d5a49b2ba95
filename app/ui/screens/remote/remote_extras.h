#pragma once

#include <QString>

class QWidget;
class RemoteScreen;

// What the remote page offers beyond its own controls and sheets: the favourites and
// parent-controls sheets, adding content, the favourites strip of the portrait block and the
// content browser behind search. The page calls these and nothing else of them; until the
// real ones arrive each is a small stand-in sheet or label. UI thread only.
namespace RemoteExtras {

// The favourites sheet, or the parent-controls sheet with parents.
void showExtras(RemoteScreen &page, bool parents);
// Add content in its library form.
void addContent(RemoteScreen &page);
// The strip under the favourites title of the portrait block; rebuilt by the page on every
// status change through refreshStrip.
QWidget *favouritesStrip(RemoteScreen &page);
void refreshStrip(RemoteScreen &page, QWidget *strip);
// The content browser in its library mode with voice search at once, sending through the
// page's request; label: the profile name, " · " and the device name.
void openBrowser(RemoteScreen &page, const QString &profile, const QString &account, const QString &label, bool kids);

} // namespace RemoteExtras
