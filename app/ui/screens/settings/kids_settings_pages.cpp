#include "ui/screens/settings/kids_settings_pages.h"

#include "i18n.h"
#include "state/app_state.h"
#include "state/kids_mode.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/screens/kids/kid_pickers.h"
#include "ui/screens/kids/kids_home_settings.h"
#include "ui/screens/kids/kids_mode_entry.h"

#include <QPointer>

namespace {

QCoro::Task<void> pushPage(QWidget *context, QWidget *page)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav) {
        delete page;
        co_return;
    }
    auto pushing = nav->push(page, fadeRoute(page->objectName()));
    co_await std::move(pushing);
}

} // namespace

namespace KidsSettingsPages {

QCoro::Task<void> openChannelPicker(QWidget *context)
{
    return pushPage(context, new KidChannelPicker);
}

QCoro::Task<void> openVodGroupPicker(QWidget *context)
{
    return pushPage(context, new KidVodGroupPicker);
}

QCoro::Task<void> openHomeSettings(QWidget *context)
{
    return pushPage(context, new KidsHomeSettings);
}

QCoro::Task<void> startKidsMode(QWidget *context, AppState &)
{
    return KidsModeEntry::startKidsMode(context);
}

} // namespace KidsSettingsPages
