/*
 * Opens the remote page's bottom sheets (favourites, parent controls, content browser) and sends
 * the commands behind their buttons. The sheets and the parent commands run as detached
 * coroutines, so the public calls return at once while the work waits for replies, a PIN or a
 * closing sheet. The page may close during a wait, so the coroutines hold it through a QPointer
 * and test it again before they go on using it. Each sheet is a RemoteSheet around one body
 * widget. The favourites and parent sheets stay connected to the page's statusChanged and redraw
 * from its status.
 */
#include "ui/screens/remote/remote_extras.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/bottom_sheet.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/kids/kids_world_surface.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/remote/remote_content_browser.h"
#include "ui/screens/remote/remote_favourites_strip.h"
#include "ui/screens/remote/remote_parent_controls.h"
#include "ui/screens/remote/remote_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The share each sheet hands to BottomSheet: 0.65 for the favourites and parent sheets, 0.9 for
// the two content browser sheets.
constexpr qreal kExtrasShare = 0.65;
constexpr qreal kBrowserShare = 0.9;

// Used by both PIN dialogs: the one before adding content on a kids profile and the one for a
// pending parent request.
const QString kUnlockTitle = QStringLiteral("Unlock parent controls");
const QString kUnlockLabel = QStringLiteral("Unlock");

// A QPointer turns null only when the page is destroyed; a page that is closed but still exists
// must count as gone too.
bool gone(const QPointer<RemoteScreen> &page)
{
    return !page || page->isClosed();
}

// A missing key or a value that is not a string gives an empty string, which callers can test with
// isEmpty().
QString text(const QJsonObject &status, const QString &key)
{
    return status.value(key).toString();
}

// The browser's request function: the page's chain while the page is there.
std::function<QCoro::Task<LinkReply>(QJsonObject)> requestThrough(QPointer<RemoteScreen> page)
{
    // The captured page lives in the function object, not in the coroutine's frame, so it is read
    // only before the wait. After co_await only the local reply is used; reading page there would
    // need the function object to outlive the request.
    return [page](QJsonObject command) -> QCoro::Task<LinkReply> {
        // The browser gets an ordinary refused reply with the reason "offline", so it needs no
        // knowledge of the page's lifetime.
        if (gone(page))
            co_return LinkReply::refused(QStringLiteral("offline"));
        auto asking = page->request(std::move(command));
        LinkReply reply = co_await std::move(asking);
        co_return reply;
    };
}

// A sheet of the remote page: its content stands on the kids world surface while the TV's status
// has a kids look, and moves on or off it when the look changes.
class RemoteSheet final : public BottomSheet
{
public:
    // The inner widget comes without a place in the sheet; the call to setLook puts it there for
    // the first time.
    RemoteSheet(const QString &key, qreal share, QWidget *inner, const std::optional<KidsSkin> &look)
        : BottomSheet(share), m_inner(inner)
    {
        setObjectName(key);
        setLook(look);
    }

    // Moves the same inner widget between the bare sheet and a kids surface, so its contents and
    // state survive a change of look. Only the look's id is compared: a call with the same id
    // changes nothing.
    void setLook(const std::optional<KidsSkin> &look)
    {
        const QString id = look ? look->id : QString();
        // Without m_placed, a first call with no look would compare an empty id with the still
        // empty m_lookId, return here, and never add the inner widget.
        if (m_placed && id == m_lookId)
            return;
        m_placed = true;
        m_lookId = id;
        // Noted before the move, because taking a widget out of its window costs it the focus.
        // isAncestorOf covers the widgets inside the body, not the body itself.
        QWidget *focused = QApplication::focusWidget();
        const bool hadFocus = focused && m_inner->isAncestorOf(focused);
        QWidget *old = m_surface;
        content()->removeWidget(old ? old : m_inner);
        // The inner widget must leave the old surface before that surface is deleted below, since
        // a QWidget deletes its children with it. Losing its parent also hides it, hence the
        // show() after the move.
        m_inner->setParent(nullptr);
        if (look) {
            content()->setContentsMargins(0, 0, 0, 0);
            m_surface = new KidsWorldSurface(*look, m_inner);
            content()->addWidget(m_surface, 1);
        } else {
            m_surface = nullptr;
            content()->addWidget(m_inner, 1);
        }
        // Null on the first placing and when the previous look was none; deleting null does
        // nothing.
        delete old;
        m_inner->show();
        if (hadFocus && focused)
            focused->setFocus(Qt::OtherFocusReason);
    }

private:
    QWidget *m_inner;
    // Null while there is no kids look; the inner widget then sits directly in the sheet's layout.
    QWidget *m_surface = nullptr;
    QString m_lookId;
    bool m_placed = false;
};

// The favourites sheet's body: the title, "Search / voice" and "Add content", the strip.
class FavouritesBody final : public QWidget
{
public:
    // Both callbacks are handed straight to the buttons; closing the sheet first is the caller's
    // part, done by closeThen in favouritesSheet.
    FavouritesBody(RemoteScreen &page, std::function<void()> onSearch, std::function<void()> onAdd)
    {
        setObjectName(QStringLiteral("remote-favourites-body"));
        auto *column = new QVBoxLayout(this);
        const int gap = qRound(Ui::u(12));
        column->setContentsMargins(gap, gap, gap, gap);
        column->setSpacing(gap);
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("remote-favourites-title"));
        m_title->setFont(Layout::textFont(22, 800));
        m_title->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
        column->addWidget(m_title);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        m_search = new QPushButton(Luro::tr(QStringLiteral("Search / voice")), this);
        m_search->setIcon(QIcon(IconGlyphs::pixmap(Glyph{QStringLiteral("mic")}, N3::text(), Ui::u(20))));
        m_search->setObjectName(QStringLiteral("remote-favourites-search"));
        m_search->setStyleSheet(dialogButtonSheet(false));
        QObject::connect(m_search, &QPushButton::clicked, this, std::move(onSearch));
        buttons->addWidget(m_search);
        auto *add = new QPushButton(Luro::tr(QStringLiteral("Add content")), this);
        add->setIcon(QIcon(IconGlyphs::pixmap(Glyph{QStringLiteral("add")}, N3::text(), Ui::u(20))));
        add->setObjectName(QStringLiteral("remote-favourites-add"));
        add->setStyleSheet(dialogButtonSheet(false));
        QObject::connect(add, &QPushButton::clicked, this, std::move(onAdd));
        buttons->addWidget(add);
        buttons->addStretch(1);
        column->addLayout(buttons);
        // The strip keeps its callback for as long as it lives, so it holds the page weakly and
        // ignores a tap once the page is gone.
        const QPointer<RemoteScreen> self(&page);
        m_strip = new RemoteFavouritesStrip([self](QString key) {
            if (!gone(self))
                RemoteExtras::playFavourite(*self, key);
        });
        column->addWidget(m_strip, 1);
        update(page.status());
    }

    // Takes the title from the status as a translation source text, with "Favourites" when it is
    // missing or empty. The name hides QWidget::update(), so a plain repaint of this body has to
    // be written QWidget::update().
    void update(const QJsonObject &status)
    {
        const QString title = text(status, QStringLiteral("favouritesTitle"));
        m_title->setText(Luro::tr(title.isEmpty() ? QStringLiteral("Favourites") : title));
        m_strip->setStatus(status);
    }
    QWidget *first() const { return m_search; }

private:
    QLabel *m_title;
    QPushButton *m_search;
    RemoteFavouritesStrip *m_strip;
};

// The page must be alive on entry, as it is used before the first test. The refresh comes first so
// that the sheet opens on the current status.
QCoro::Task<void> favouritesSheet(QPointer<RemoteScreen> page)
{
    auto refreshing = page->refreshStatus();
    co_await std::move(refreshing);
    if (gone(page))
        co_return;
    // The body's callbacks need the sheet, but the sheet can only be built around a finished body.
    // This shared cell solves the circle: the callbacks capture it while empty and it is filled
    // below. Its QPointer turns null when the sheet is destroyed, so a late callback finds nothing
    // to close.
    const auto sheet = std::make_shared<QPointer<RemoteSheet>>();
    // Closes the sheet before the next step runs, so that a PIN dialog or the browser does not
    // open on top of it.
    const auto closeThen = [sheet, page](std::function<void(RemoteScreen &)> then) {
        if (*sheet)
            (*sheet)->close();
        if (!gone(page))
            then(*page);
    };
    auto *body = new FavouritesBody(
        *page, [closeThen] { closeThen([](RemoteScreen &p) { detach(p.searchAvailable(), QStringLiteral("Remote search")); }); },
        [closeThen] { closeThen([](RemoteScreen &p) { RemoteExtras::addContent(p); }); });
    *sheet = new RemoteSheet(QStringLiteral("remote-favourites-sheet"), kExtrasShare, body, page->look());
    // With body as the context object the connection ends when the body is destroyed, which is why
    // the raw body pointer can be captured here.
    QObject::connect(page.data(), &RemoteScreen::statusChanged, body, [body, sheet, page] {
        if (!page)
            return;
        body->update(page->status());
        if (*sheet)
            (*sheet)->setLook(page->look());
    });
    (*sheet)->present(page, body->first());
}

// Built like favouritesSheet, with the same shared cell for the sheet. Unlock, answer and lock
// leave the sheet open so that it can show the outcome; only "Add content" closes it.
QCoro::Task<void> parentSheet(QPointer<RemoteScreen> page)
{
    auto refreshing = page->refreshStatus();
    co_await std::move(refreshing);
    if (gone(page))
        co_return;
    const auto sheet = std::make_shared<QPointer<RemoteSheet>>();
    RemoteParentActions actions;
    actions.onUnlock = [page] {
        if (!gone(page))
            RemoteExtras::unlockParent(*page);
    };
    actions.onAnswer = [page](bool allow) {
        if (gone(page))
            return;
        // Read when the parent answers, not when the sheet opened, so the answer names the request
        // in the latest status. With no "parent" object the chain yields an undefined value
        // instead of failing.
        const QJsonValue request = page->status().value(QStringLiteral("parent")).toObject().value(QStringLiteral("request"));
        RemoteExtras::parentAction(*page, QJsonObject{{QStringLiteral("do"), QStringLiteral("parent-answer")},
                                                      {QStringLiteral("request"), request},
                                                      {QStringLiteral("allow"), allow}});
    };
    actions.onLock = [page] {
        if (!gone(page))
            RemoteExtras::parentAction(*page, QJsonObject{{QStringLiteral("do"), QStringLiteral("parent-lock")}});
    };
    actions.onAddContent = [sheet, page] {
        if (*sheet)
            (*sheet)->close();
        if (!gone(page))
            RemoteExtras::addContent(*page);
    };
    auto *panel = new RemoteParentControls(std::move(actions));
    panel->setStatus(page->status());
    *sheet = new RemoteSheet(QStringLiteral("remote-parent-sheet"), kExtrasShare, panel, page->look());
    // The panel is the context object, so updates stop when it is destroyed with its sheet.
    QObject::connect(page.data(), &RemoteScreen::statusChanged, panel, [panel, sheet, page] {
        if (!page)
            return;
        panel->setStatus(page->status());
        if (*sheet)
            (*sheet)->setLook(page->look());
    });
    (*sheet)->present(page, panel->firstFocus());
}

// Turns the reason of a refused unlock into a source text that the caller translates. A reason not
// listed here, such as "offline", gets the general text at the end.
QString unlockFailure(const QString &why)
{
    if (why == u"wrong_pin")
        return QStringLiteral("Wrong PIN. Tap Add content to try again.");
    if (why == u"locked")
        return QStringLiteral("Too many wrong PINs. Please wait before trying again.");
    if (why == u"no_pin")
        return QStringLiteral("Set a household PIN on the receiving device once, then approve content here.");
    if (why == u"expired")
        return QStringLiteral("The selected profile changed. Tap Add content again.");
    return QStringLiteral("Could not unlock content. Check the device connection and try again.");
}

// Runs the whole visit in order: refresh, PIN and unlock for a kids profile, browser, lock,
// refresh. The coroutine stays suspended while the browser is open, so what follows the wait is
// the clean-up.
QCoro::Task<void> addContentNow(QPointer<RemoteScreen> page)
{
    auto refreshing = page->refreshStatus();
    co_await std::move(refreshing);
    if (gone(page))
        co_return;
    // Tested before the PIN dialog, so nobody types a PIN for an unlock that cannot be sent.
    if (page->offline()) {
        SnackBar::show(page, Luro::tr(QStringLiteral("Reconnect to the receiving device, then try Add content again.")));
        co_return;
    }
    const QJsonObject status = page->status();
    // Copied before the dialog opens, so the unlock and the browser name the same profile and
    // account even if the status changes while the PIN is typed.
    const QString profile = text(status, QStringLiteral("profile"));
    const QString account = text(status, QStringLiteral("account"));
    // Only a JSON true counts; a missing key or a value of another type takes the path without a
    // PIN.
    const bool kids = status.value(QStringLiteral("kids")) == QJsonValue(true);
    if (kids) {
        auto asking = RemoteParentPinDialog::ask(page, kUnlockTitle, kUnlockLabel, page->look());
        const std::optional<QString> pin = co_await std::move(asking);
        // No value means the dialog ended without a PIN: nothing has been unlocked, so there is
        // nothing to lock again.
        if (!pin || gone(page))
            co_return;
        auto unlocking = page->request(QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-content-unlock")},
                                                   {QStringLiteral("pin"), *pin},
                                                   {QStringLiteral("profile"), profile},
                                                   {QStringLiteral("account"), account}});
        const LinkReply unlocked = co_await std::move(unlocking);
        if (gone(page))
            co_return;
        if (!unlocked.ok) {
            SnackBar::show(page, Luro::tr(unlockFailure(unlocked.why)));
            co_return;
        }
    }
    ContentBrowserArgs args;
    args.request = requestThrough(page);
    args.profileId = profile;
    args.accountId = account;
    // For example, the profile name "Kids" and a device named "Living room" give "Kids · Living
    // room".
    args.deviceLabel = text(status, QStringLiteral("profileName")) + QStringLiteral(" · ") + page->device().name;
    args.kidsMode = kids;
    // This path opens the browser without search or voice; openBrowser is the one that turns both
    // on.
    args.searchAvailable = false;
    args.startVoice = false;
    args.skin = page->look();
    auto *browser = new RemoteContentBrowser(std::move(args));
    auto *sheet = new RemoteSheet(QStringLiteral("remote-add-sheet"), kBrowserShare, browser, page->look());
    auto showing = BottomSheet::presentAndWait(sheet, page, browser->firstFocus());
    co_await std::move(showing);
    // Deliberately weaker than gone(): a page that is closed but still exists goes on to send the
    // lock, while a destroyed one has nothing to send it through.
    if (!page)
        co_return;
    // The grant ends as soon as the parent leaves the browser, also when none was asked.
    auto locking = page->request(QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-content-lock")}});
    co_await std::move(locking);
    if (gone(page))
        co_return;
    auto again = page->refreshStatus();
    co_await std::move(again);
}

// Sends one parent command, refreshes the status whether it succeeded or not, and on a refusal
// adds a message for the parent panel.
QCoro::Task<void> parentActionNow(QPointer<RemoteScreen> page, QJsonObject command)
{
    auto asking = page->request(std::move(command));
    const LinkReply reply = co_await std::move(asking);
    if (gone(page))
        co_return;
    QString error;
    if (!reply.ok) {
        if (reply.why == u"wrong_pin")
            error = QStringLiteral("Wrong PIN");
        else if (reply.why == u"locked")
            error = QStringLiteral("Too many wrong PINs. Please wait before trying again.");
        else if (reply.why == u"expired")
            error = QStringLiteral("That request has closed. Check for a new request.");
        else
            error = QStringLiteral("Parent controls are locked. Enter the TV household PIN on this phone.");
    }
    // The refresh comes before the error is stored, so the message is added to the newest status
    // and not to one the refresh may replace.
    auto refreshing = page->refreshStatus();
    co_await std::move(refreshing);
    if (gone(page) || error.isEmpty())
        co_return;
    // Works on a copy: "parentError" is added here and the whole object is handed back to the
    // page.
    QJsonObject status = page->status();
    status.insert(QStringLiteral("parentError"), error);
    page->setStatus(std::move(status));
}

// The request is read before the PIN dialog and sent along with the PIN, so the PIN belongs to the
// request that was open when the dialog appeared. If that one has closed meanwhile, the reply
// "expired" leads to the matching message in parentActionNow.
QCoro::Task<void> unlockParentNow(QPointer<RemoteScreen> page)
{
    const QJsonValue request = page->status().value(QStringLiteral("parent")).toObject().value(QStringLiteral("request"));
    // With no pending request there is nothing to unlock, so no PIN is asked for.
    if (request.isUndefined() || request.isNull())
        co_return;
    auto asking = RemoteParentPinDialog::ask(page, kUnlockTitle, kUnlockLabel, page->look());
    const std::optional<QString> pin = co_await std::move(asking);
    if (!pin || gone(page))
        co_return;
    auto acting = parentActionNow(page, QJsonObject{{QStringLiteral("do"), QStringLiteral("parent-unlock")},
                                                    {QStringLiteral("request"), request},
                                                    {QStringLiteral("pin"), *pin}});
    co_await std::move(acting);
}

} // namespace

namespace RemoteExtras {

// Returns before anything is visible; the sheet appears once the status refresh has finished.
void showExtras(RemoteScreen &page, bool parents)
{
    const QPointer<RemoteScreen> self(&page);
    if (parents)
        detach(parentSheet(self), QStringLiteral("Remote parent sheet"));
    else
        detach(favouritesSheet(self), QStringLiteral("Remote favourites sheet"));
}

void addContent(RemoteScreen &page)
{
    detach(addContentNow(QPointer<RemoteScreen>(&page)), QStringLiteral("Remote add content"));
}

// Sends the profile from the current status along with the key, and does not look at the outcome.
void playFavourite(RemoteScreen &page, const QString &key)
{
    page.send(QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-favourite")},
                          {QStringLiteral("key"), key},
                          {QStringLiteral("profile"), page.status().value(QStringLiteral("profile"))}});
}

// The command must be complete, including its "do" entry; only the sending and the error handling
// are added.
void parentAction(RemoteScreen &page, QJsonObject command)
{
    detach(parentActionNow(QPointer<RemoteScreen>(&page), std::move(command)), QStringLiteral("Remote parent command"));
}

void unlockParent(RemoteScreen &page)
{
    detach(unlockParentNow(QPointer<RemoteScreen>(&page)), QStringLiteral("Remote parent unlock"));
}

// The strip is returned without a parent and without a status: the caller places it in a layout,
// which takes ownership, and fills it through refreshStrip.
QWidget *favouritesStrip(RemoteScreen &page)
{
    const QPointer<RemoteScreen> self(&page);
    return new RemoteFavouritesStrip([self](QString key) {
        if (!gone(self))
            playFavourite(*self, key);
    });
}

void refreshStrip(RemoteScreen &page, QWidget *strip)
{
    // The cast gives null for a null pointer or another kind of widget, and the call then does
    // nothing.
    if (auto *favourites = qobject_cast<RemoteFavouritesStrip *>(strip))
        favourites->setStatus(page.status());
}

// Shows the browser for the profile and account the caller names. Unlike addContentNow it neither
// refreshes first nor waits for the sheet to close, and sends no unlock or lock of its own.
void openBrowser(RemoteScreen &page, const QString &profile, const QString &account, const QString &label, bool kids)
{
    const QPointer<RemoteScreen> self(&page);
    ContentBrowserArgs args;
    args.request = requestThrough(self);
    args.profileId = profile;
    args.accountId = account;
    args.deviceLabel = label;
    args.kidsMode = kids;
    args.searchAvailable = true;
    args.startVoice = true;
    args.skin = page.look();
    auto *browser = new RemoteContentBrowser(std::move(args));
    auto *sheet = new RemoteSheet(QStringLiteral("remote-browser-sheet"), kBrowserShare, browser, page.look());
    sheet->present(&page, browser->firstFocus());
}

} // namespace RemoteExtras
