/*
 * Lets the user search what the device may show and opens the item picked. The sheet hosts a
 * content browser whose requests are served locally by answer: searches go to the sheet's own
 * library, and a play request closes the sheet and opens the item. The content scope noted at
 * construction ties the sheet to the state it was opened in. openAvailableContentSearch shows it
 * and reports the outcome once it has closed.
 */
#include "ui/screens/link/available_content_search.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/profile_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/content_library.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/kids/kids_skin.h"
#include "ui/screens/kids/kids_world_surface.h"

#include <QVBoxLayout>

// ---- The sheet -----------------------------------------------------------------------------------

AvailableContentSheet::AvailableContentSheet(AppState &state, QWidget *parent)
    : BottomSheet(kHeightShare, parent), m_state(&state), m_library(std::make_unique<ContentLibrary>(state)),
      m_scope(state.catalogues().remoteContentScope())
{
    setObjectName(QStringLiteral("available-sheet"));
    const std::optional<Profile> profile = state.currentProfile();
    ContentBrowserArgs args;
    // The browser does its searching and playing through this one function, so the checks in
    // answer cover both.
    args.request = [this](QJsonObject request) { return answer(std::move(request)); };
    args.profileId = profile ? profile->id() : QString();
    args.accountId = state.sources().activeAccountId().value_or(QString());
    args.deviceLabel = profile ? profile->name() : Luro::tr(QStringLiteral("This device"));
    args.kidsMode = state.kidsMode();
    if (args.kidsMode)
        args.skin = KidsSkin::of(state.settings().kids().kidsTheme());
    args.searchAvailable = true;
    args.startVoice = false; // no voice input on this platform
    // The picture function can outlive the state it draws from, so it holds a guarded pointer.
    // When the state, the item or its icon is missing, the caller still gets a picture widget,
    // just without an address.
    const QPointer<AppState> app(&state);
    args.picture = [app](const QString &key, QWidget *parent) -> QWidget * {
        auto *image = new NetImage(parent);
        image->setFit(NetImage::Fit::contain);
        image->setAlignment(Qt::AlignCenter);
        if (app) {
            if (const std::optional<MediaItem> item = app->catalogues().byKey(key); item && item->icon())
                image->setUrl(*item->icon());
        }
        return image;
    };
    m_browser = new RemoteContentBrowser(std::move(args));
    if (state.kidsMode()) {
        const KidsSkin &skin = KidsSkin::of(state.settings().kids().kidsTheme());
        // The themed surface brings its own margins, so the sheet's are removed to let the scene
        // reach the edges.
        content()->setContentsMargins(0, 0, 0, 0);
        content()->addWidget(new KidsWorldSurface(skin, m_browser), 1);
    } else {
        content()->addWidget(m_browser, 1);
    }
}

AvailableContentSheet::~AvailableContentSheet() = default;

// The null test must stay first, as the rest goes through the pointer. A changed scope, a lost
// profile choice or a locked household each make the open sheet stale.
bool AvailableContentSheet::stillCurrent() const
{
    return m_state && m_state->catalogues().remoteContentScope() == m_scope && m_state->phase() == AppPhase::ready &&
           m_state->viewers().profileChosen() && !m_state->householdLocked();
}

QCoro::Task<LinkReply> AvailableContentSheet::answer(QJsonObject request)
{
    if (!stillCurrent())
        co_return LinkReply::refused(QStringLiteral("expired"));
    if (request.value(QStringLiteral("do")).toString() != QStringLiteral("remote-library-play")) {
        // Anything that is not a play request is treated as a search.
        auto searching = m_library->searchAvailable(std::move(request));
        const LinkReply reply = co_await std::move(searching);
        co_return reply;
    }
    const QJsonValue key = request.value(QStringLiteral("key"));
    const std::optional<MediaItem> item =
        m_state->catalogues().byKey(key.isString() ? key.toString() : key.isDouble() ? QString::number(key.toDouble()) : QString());
    // The item is looked up again and put to the library's filter, so a key for something this
    // device may not show gets the same refusal as an unknown one.
    if (!item || !m_library->availableItem(*item))
        co_return LinkReply::refused(QStringLiteral("not_found"));
    // Once the sheet is closing, a further pick is refused, so a double press does not open two
    // pages.
    if (!isShowing())
        co_return LinkReply::refused(QStringLiteral("expired"));
    // Must be set before close, because the waiting function reads it as soon as the sheet has
    // gone.
    m_chosen = true;
    // Opened from within the closing sheet: its page stack is still there.
    const QPointer<QWidget> view(parentWidget());
    // After this call only locals are used, since closing may end the sheet's life.
    close();
    if (view)
        Nav::openItem(view, *item);
    co_return LinkReply{.ok = true, .why = QString(), .data = {}};
}

QCoro::Task<bool> openAvailableContentSearch(QWidget *context)
{
    AppState &state = AppScope::read(context);
    auto *sheet = new AvailableContentSheet(state);
    const QPointer<AvailableContentSheet> self(sheet);
    auto waiting = BottomSheet::presentAndWait(sheet, context, sheet->browser()->field());
    co_await std::move(waiting);
    // A sheet already destroyed when the wait ends counts as nothing chosen.
    co_return self && self->chosen();
}
