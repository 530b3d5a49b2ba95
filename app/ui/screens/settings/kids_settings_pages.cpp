/*
 * Pushes a titled pending page, with the fade route, onto the navigator around the given widget,
 * and hands the start of Kids mode to its own entry. The three openers differ only in route name
 * and title and return the push's own task, so awaiting one waits for that push to complete.
 */
#include "ui/screens/settings/kids_settings_pages.h"

#include "i18n.h"
#include "state/app_state.h"
#include "state/kids_mode.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/widgets/pending_page.h"
#include "ui/screens/kids/kids_mode_entry.h"

#include <QPointer>

namespace {

QCoro::Task<void> pushPending(QWidget *context, QString name, QString title)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    // No context, or no navigator around it, ends the task before a page is created.
    if (!nav)
        co_return;
    auto pushing = nav->push(new PendingPage(name, Luro::tr(title)), fadeRoute(name));
    co_await std::move(pushing);
}

} // namespace

namespace KidsSettingsPages {

QCoro::Task<void> openChannelPicker(QWidget *context)
{
    return pushPending(context, QStringLiteral("KidChannelPicker"), QStringLiteral("Choose kids' channels"));
}

QCoro::Task<void> openVodGroupPicker(QWidget *context)
{
    return pushPending(context, QStringLiteral("KidVodGroupPicker"), QStringLiteral("Choose films & series for kids"));
}

QCoro::Task<void> openHomeSettings(QWidget *context)
{
    return pushPending(context, QStringLiteral("KidsHomeSettings"), QStringLiteral("Kids home: tiles and Top picks"));
}

QCoro::Task<void> startKidsMode(QWidget *context, AppState &)
{
    return KidsModeEntry::startKidsMode(context);
}

} // namespace KidsSettingsPages
