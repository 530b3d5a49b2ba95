/*
 * Turns the stored slot entries of the kids home into cards and carries out what a card does when
 * pressed. Slots come from the settings, are matched by key against the loaded kid channels, and
 * become picks that open() sends to the player, to "play now" or to an outside address. The link
 * path is a coroutine that asks for the PIN, so it tests the widget, the mode and the slots again
 * after its waits. A separate filter picks the resume points that Kids mode may show.
 */
#include "ui/screens/kids/kids_picks.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/kids/kids_shows.h"
#include "services/settings/settings_store.h"
#include "services/updates/app_launcher.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "state/viewers.h"
#include "services/storage/library_store.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>

namespace {

const QString kChannelPrefix = QStringLiteral("channel:");
const QString kLinkPrefix = QStringLiteral("link:");

// False also when the widget has gone or has no app state, so callers that test this after a wait
// need no separate null check on the view.
bool kidsModeOn(const QPointer<QWidget> &view)
{
    AppState *state = view ? AppScope::tryOf(view) : nullptr;
    return state && state->settings().kids().kidsMode();
}

// Reads the slots afresh and compares parsed addresses, so a link that was removed or blanked
// while the PIN was being typed is refused.
bool stillPicked(const QPointer<QWidget> &view, const QString &url)
{
    AppState *state = view ? AppScope::tryOf(view) : nullptr;
    if (!state)
        return false;
    for (const QString &slot : KidsPicks::currentSlots(*state)) {
        if (slot.startsWith(kLinkPrefix) && KidsLink::parse(slot).url() == url)
            return true;
    }
    return false;
}

} // namespace

namespace KidsPicks {

// Removes one tag of two to four capitals followed by "|", ":" or "-": "UK | News" becomes "News",
// while "Kids | News" stays as it is because of its small letters.
QString withoutCountryTag(const QString &name)
{
    static const QRegularExpression tag(QStringLiteral("^[A-Z]{2,4}\\s*[|:-]\\s*"));
    QString out = name;
    const QRegularExpressionMatch match = tag.match(out);
    if (match.hasMatch())
        out.remove(0, match.capturedLength());
    return out;
}

// Looks at the first six entries. A slot whose channel isn't loaded is skipped rather than left
// blank, so a pick's index needn't match its slot number.
QList<KidsPick> resolve(const QStringList &entries, const QList<MediaItem> &kidChannels)
{
    QHash<QString, qsizetype> byKey;
    byKey.reserve(kidChannels.size());
    for (qsizetype i = 0; i < kidChannels.size(); ++i)
        byKey.insert(kidChannels.at(i).key(), i);
    QList<KidsPick> picks;
    for (const QString &slot : entries.mid(0, 6)) {
        if (slot.startsWith(kChannelPrefix)) {
            const auto found = byKey.constFind(slot.mid(kChannelPrefix.size()));
            if (found == byKey.constEnd())
                continue;
            const MediaItem &channel = kidChannels.at(*found);
            // Just the label loses its country tag; the item keeps its full name and key for the
            // player.
            picks << KidsPick{withoutCountryTag(channel.name()), channel, false, {}};
        } else if (slot.startsWith(kLinkPrefix)) {
            const KidsLink link = KidsLink::parse(slot);
            picks << KidsPick{link.name(), std::nullopt, true, link.url()};
        }
    }
    return picks;
}

QStringList currentSlots(const AppState &state)
{
    return KidsShows::homePicks(state.settings(), state.catalogues().remoteContentScope());
}

QList<KidsPick> resolve(AppState &state)
{
    return resolve(currentSlots(state), state.catalogues().kidsLive().result);
}

void playKidChannel(QWidget *context, const MediaItem &channel)
{
    AppState *state = context ? AppScope::tryOf(context) : nullptr;
    if (!state)
        return;
    QList<MediaItem> all = state->catalogues().kidsLive().result;
    const QString key = channel.key();
    const bool listed = std::any_of(all.cbegin(), all.cend(), [&](const MediaItem &c) { return c.key() == key; });
    Nav::openItem(context, channel, listed ? all : QList<MediaItem>{channel});
}

// The address is taken by value and the widget held in a QPointer because both are used after
// waits, when the caller's string or the widget may be gone.
QCoro::Task<void> openLink(QWidget *context, QString url)
{
    const QPointer<QWidget> view(context);
    if (kidsModeOn(view)) {
        std::optional<QString> pin;
        try {
            auto reading = AppScope::read(view).settings().grownUpsPin().pin();
            pin = co_await std::move(reading);
        } catch (...) {
            // Unreadable: the PIN question below says so.
            pin = QStringLiteral("?");
        }
        if (!view)
            co_return;
        if (!pin || pin->isEmpty()) {
            SnackBar::show(view, Luro::tr(QStringLiteral("Set a Kids PIN before opening links.")));
            co_return;
        }
        auto asking = OverlayDialog::ask(
            view, Luro::tr(QStringLiteral("Grown-ups only")),
            Luro::tr(QStringLiteral("This opens YouTube or another app. Luro Kids controls do not apply there.")),
            {DialogChoice{QStringLiteral("no"), Luro::tr(QStringLiteral("Cancel")), QStringLiteral("kids-link-cancel")},
             DialogChoice{QStringLiteral("yes"), Luro::tr(QStringLiteral("Enter parent PIN")),
                          QStringLiteral("kids-link-pin"), true, true}},
            QStringLiteral("kids-link-question"));
        const std::optional<QString> answer = co_await std::move(asking);
        if (answer != QStringLiteral("yes") || !kidsModeOn(view))
            co_return;
        auto checking = askPin(view, std::nullopt, QStringLiteral("Open YouTube outside Kids controls"));
        const bool unlocked = co_await std::move(checking);
        // Each step before this can take as long as the grown-up likes, so the mode and the slot
        // are tested once more right before the launch.
        if (!unlocked || !kidsModeOn(view) || !stillPicked(view, url))
            co_return;
    }
    if (AppLauncher::openLink(url) || !view)
        co_return;
    SnackBar::hide(view);
    SnackBar::show(view, Luro::tr(QStringLiteral("That couldn't be opened. Ask a grown-up.")));
}

// The link test comes first because a link has no item. A pick that is neither a link nor has an
// item does nothing.
void open(QWidget *context, const KidsPick &pick)
{
    if (pick.isLink) {
        detach(openLink(context, pick.url), QStringLiteral("Kids link"));
    } else if (pick.item && pick.playsNow) {
        detach(Nav::playNow(context, *pick.item), QStringLiteral("Kids pick"));
    } else if (pick.item) {
        playKidChannel(context, *pick.item);
    }
}

} // namespace KidsPicks

namespace KidsPicks {

// Keeps the order of continueWatching(). A lock can be stored under the title's own key or under
// its category, so both are looked up.
QList<ResumeEntry> allowedResumes(AppState &state, bool liveToo)
{
    QList<ResumeEntry> out;
    const LiveLists &lists = state.liveLists();
    const KidsRule rule = state.kids().kidsRule();
    for (const ResumeEntry &entry : state.viewers().continueWatching()) {
        const std::optional<MediaItem> item = state.catalogues().byKey(entry.itemKey);
        if (!item || (!liveToo && item->kind() == MediaKind::live) || !rule.allows(*item))
            continue;
        if (lists.isLockedGroup(item->key()) || lists.isLockedGroup(item->categoryId()))
            continue;
        out << entry;
    }
    return out;
}

} // namespace KidsPicks
