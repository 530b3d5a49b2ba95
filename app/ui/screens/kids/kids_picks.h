#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppState;
class QWidget;

// One Top pick as a card shows it: its label, the kid channel it plays or the address it opens.
struct KidsPick
{
    QString label;
    std::optional<MediaItem> item; // the channel; none for a link
    bool isLink = false;
    QString url; // a link's address
    // A further pick from the phone's favourites: it opens through "play now".
    bool playsNow = false;
};

// The kids home's Top picks: resolving the six slots against the kid channels, playing a kid
// channel within every kid channel, and opening a link behind the grown-ups question and PIN.
// UI thread only.
namespace KidsPicks {

// The name without a leading country tag ("UK | ", "FR: ", "USA - ").
QString withoutCountryTag(const QString &name);
// The picks of the slot entries in slot order: a "channel:" slot whose channel is among the kid
// channels, every "link:" slot; other slots give none.
QList<KidsPick> resolve(const QStringList &entries, const QList<MediaItem> &kidChannels);
// The slots the kids home shows now (the child's hidden and gone videos blanked).
QStringList currentSlots(const AppState &state);
QList<KidsPick> resolve(AppState &state);

// The player with every kid channel as its playlist, on this channel (alone when it is not
// one of them); not waiting.
void playKidChannel(QWidget *context, const MediaItem &channel);
// Opens the address outside the program. In Kids mode only with a PIN set, after "Grown-ups
// only" and the PIN, while Kids mode stays on and the address is still one of the slots.
QCoro::Task<void> openLink(QWidget *context, QString url);
// Runs the pick's open action; not waiting.
void open(QWidget *context, const KidsPick &pick);

} // namespace KidsPicks

struct ResumeEntry;

namespace KidsPicks {

// The resume points Kids mode may show, newest first: the title is loaded, the Kids rule takes
// it and neither it nor its group is locked; live channels only when asked.
QList<ResumeEntry> allowedResumes(AppState &state, bool liveToo);

} // namespace KidsPicks
