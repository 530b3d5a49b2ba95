/*
 * Brings sign-in details from a picture, a file or a phone into the sign-in page and, when they
 * are complete, starts the sign-in there. Each way in is a coroutine that does nothing while the
 * page is busy and watches the page through a QPointer, because it may be closed during a wait.
 * Problems are shown as the page's message, and the two phone functions also report a result to
 * their caller. For details that come with more users, keepCopiedUsers() is set up before the
 * sign-in and the function it returns is called after it.
 */
#include "ui/screens/sign_in/login_inputs.h"

#include "i18n.h"
#include "platform/background.h"
#include "platform/detach.h"
#include "platform/local_file.h"
#include "platform/ocr/text_recognizer.h"
#include "platform/platform_services.h"
#include "services/signin/login_details.h"
#include "services/signin/picture_reader.h"
#include "services/sources/json_source.h"
#include "services/sources/source_errors.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/friendly_error.h"
#include "state/sources.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/sign_in/login_form.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// A chooser given by the caller goes before the platform's own. The result can be null, which the
// callers treat as nothing to do.
FileChooser *chooserOf(const LoginInputPlatform &platform)
{
    if (platform.chooser)
        return platform.chooser;
    return PlatformServices::get<FileChooser>(PlatformServices::Slot::FileChooser);
}

std::shared_ptr<TextRecognizer> recognizerOf(const LoginInputPlatform &platform)
{
    if (platform.recognizer)
        return platform.recognizer;
    return std::make_shared<ProcessTextRecognizer>();
}

// The first set-up code among the QR texts, and the first format error met before it.
struct CodeFound
{
    // Empty when no text was a set-up code.
    std::optional<SetupCode> code;
    // Matters only if neither a code nor readable login details are found, and is then shown to
    // the user.
    std::optional<QString> formatError;
};

// A text can be a code, be something else, or be a broken code that throws. A broken one does not
// end the search: for a broken, an unrelated and a good text, the result holds the good code and
// the first one's error. Texts after the first good code are not read.
CodeFound firstCode(const QStringList &texts)
{
    CodeFound out;
    for (const QString &text : texts) {
        try {
            out.code = parseSetupCode(text);
        } catch (const FormatError &error) {
            if (!out.formatError)
                out.formatError = error.message();
            continue;
        }
        if (out.code)
            break;
    }
    return out;
}

// The Xtream form, unless it is shown already.
void showXtreamForm(LoginScreen &page)
{
    if (page.kind() != ProviderKind::xtream)
        page.selectProviderKind(ProviderKind::xtream);
}

// The link of a code without a source description: the Xtream server box, or else the link box.
void fillLink(LoginScreen &page, const QString &link)
{
    if (page.kind() == ProviderKind::xtream)
        page.serverAddress().setText(link);
    else
        page.form()->link->setText(link);
}

// Writes only the parts that were read, so a picture with just a user name leaves a typed server
// and password as they are.
void fillDetails(LoginScreen &page, const LoginDetails &details)
{
    showXtreamForm(page);
    if (!details.server.isEmpty())
        page.serverAddress().setText(details.server);
    if (!details.username.isEmpty())
        page.form()->username->setText(details.username);
    if (!details.password.isEmpty())
        page.form()->password->setText(details.password);
}

// Must have the same form as the state's active account id, since keepCopiedUsers() compares the
// two. Server S and user anna give "S|anna"; with any difference the copied users would not be
// remembered.
QString phoneAccountId(const QString &server, const QString &username)
{
    return server + u'|' + username;
}

QList<Accounts::ExtraLogin> accountLogins(const QList<ExtraLogin> &more)
{
    QList<Accounts::ExtraLogin> out;
    out.reserve(more.size());
    for (const ExtraLogin &login : more)
        out.append({login.config, login.name});
    return out;
}

} // namespace

namespace LoginInputs {

QCoro::Task<void> chooseCodePicture(LoginScreen &page, SignInServices &services, LoginInputPlatform platform)
{
    auto picking = pickCodePicture(page, services, std::move(platform), SetupCodePictureSource::savedPicture);
    co_await std::move(picking);
}

// Tries the picture in a fixed order: a set-up code with a full configuration signs in at once, a
// code with just a link fills in the address, and otherwise the text in the picture is searched
// for login details. A source other than a saved picture ends without doing anything.
QCoro::Task<void> pickCodePicture(LoginScreen &page, SignInServices &services, LoginInputPlatform platform,
                                  SetupCodePictureSource source)
{
    // The page is a plain reference and may be gone after any wait, so this pointer has to be
    // asked before the page is touched again.
    QPointer<LoginScreen> self(&page);
    FileChooser *chooser = source == SetupCodePictureSource::savedPicture ? chooserOf(platform) : nullptr;
    if (!chooser || page.busy())
        co_return;
    auto choosing = chooser->chooseFile(&page, Luro::tr(QStringLiteral("Use a picture of your details or a set-up code")),
                                        {QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.gif *.bmp)")});
    const QString path = co_await std::move(choosing);
    if (path.isEmpty() || !self)
        co_return;
    // The size is tested before loading, so a huge file is refused without being read. A file that
    // has vanished gives a size of 0 and gets past this test; reading it is then left to
    // readLocalFile(), which has the same limit.
    if (QFileInfo(path).size() > kMaxPictureBytes) {
        page.setMessage(Luro::tr(QStringLiteral("That picture is too large. Choose one under 20 MB.")));
        co_return;
    }
    page.setMessage(std::nullopt);
    // From here on each way out with a living page has to clear the busy flag, or the form would
    // stay locked. Both handlers and the normal path below do so.
    page.setBusy(true);
    PictureReading reading;
    try {
        // Read off the UI thread, so a slow disk does not freeze the page. The lambda has its own
        // copy of the path.
        auto loading = runInBackground([path] { return readLocalFile(path, kMaxPictureBytes); });
        const QByteArray bytes = co_await std::move(loading);
        if (!self)
            co_return;
        auto read = readPicture(bytes, recognizerOf(platform));
        reading = co_await std::move(read);
    } catch (const FormatError &error) {
        // A format error brings its own wording for the user. Other failures go through
        // friendlyError() in the next handler.
        if (self) {
            page.setBusy(false);
            page.setMessage(error.message());
        }
        co_return;
    } catch (...) {
        if (self) {
            page.setBusy(false);
            page.setMessage(friendlyError(std::current_exception()));
        }
        co_return;
    }
    if (!self)
        co_return;
    page.setBusy(false);

    // Codes come before the recognised text, because they hold exact values while letters read
    // from a picture can be wrong.
    const CodeFound found = firstCode(reading.codes);
    if (found.code && found.code->config) {
        auto signing = page.signIn(found.code->config);
        co_await std::move(signing);
        co_return;
    }
    if (found.code && found.code->link) {
        fillLink(page, *found.code->link);
        page.setMessage(std::nullopt);
        services.showSnack(&page, Luro::tr(QStringLiteral(
                                      "The address is filled in from the picture. Now add your username and password.")));
        co_return;
    }

    const LoginDetails details = readLoginDetails(reading.text, reading.words);
    // The messages go from the most exact to the most general: a broken set-up code, a code of
    // another sort, then nothing found at all.
    if (!details.anyFound()) {
        if (found.formatError)
            page.setMessage(*found.formatError);
        else if (!reading.codes.isEmpty())
            page.setMessage(Luro::tr(
                QStringLiteral("That code is not a Luro set-up code. It needs to hold your TV service details.")));
        else
            page.setMessage(Luro::tr(QStringLiteral("No login details or set-up code were found in that picture. Try "
                                                    "a sharper, closer picture with all of the details in it.")));
        co_return;
    }
    fillDetails(page, details);
    // The password shows, so that it can be compared with the picture.
    page.setPasswordHidden(false);
    page.setMessage(std::nullopt);
    // Signs in by itself only with all the details. The message was cleared just above, so one
    // that is present afterwards comes from this attempt and means it failed.
    if (details.allFound()) {
        auto signing = page.signIn();
        co_await std::move(signing);
        if (self && page.message())
            services.showSnack(&page, Luro::tr(QStringLiteral("That sign-in did not work. Check these details against "
                                                              "your picture, put right any wrong letter, then sign in.")));
        co_return;
    }
    // Something is missing here, so the user finishes the form. A missing server has its own hint,
    // since that box cannot be compared with the picture.
    services.showSnack(&page, details.server.isEmpty()
                                  ? Luro::tr(QStringLiteral("The picture had no server address. Type it in the first "
                                                            "box, check the rest, then sign in."))
                                  : Luro::tr(QStringLiteral("Check these details against your picture, then sign in.")));
}

// A login file signs in directly, while a playlist file only has its path put in the link box for
// the user to confirm.
QCoro::Task<void> pickPlaylist(LoginScreen &page, SignInServices &, LoginInputPlatform platform)
{
    QPointer<LoginScreen> self(&page);
    FileChooser *chooser = chooserOf(platform);
    if (!chooser || page.busy())
        co_return;
    auto choosing = chooser->chooseFile(&page, Luro::tr(QStringLiteral("Choose a playlist or login file")),
                                        {QStringLiteral("Playlists and login files (*.m3u *.m3u8 *.json)")});
    const QString path = co_await std::move(choosing);
    if (path.isEmpty() || !self)
        co_return;
    try {
        // A JSON file that is over the limit or holds no configuration is not refused: it goes on
        // to the link box like a playlist.
        if (path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) && QFileInfo(path).size() <= kMaxLoginFileBytes) {
            auto loading = runInBackground([path] {
                return parseLoginFile(QString::fromUtf8(readLocalFile(path, kMaxLoginFileBytes)));
            });
            const QList<ProviderConfig> configs = co_await std::move(loading);
            if (!self)
                co_return;
            if (!configs.isEmpty()) {
                // Only the first configuration of the file is used.
                auto signing = page.signIn(configs.first());
                co_await std::move(signing);
                co_return;
            }
        }
        page.form()->link->setText(path);
    } catch (const FormatError &error) {
        if (self)
            page.setMessage(error.message());
    } catch (...) {
        if (self)
            page.setMessage(friendlyError(std::current_exception()));
    }
}

// Returns false without touching the form when the page is busy. Otherwise it overwrites the three
// boxes, even with empty values, and signs in from them.
QCoro::Task<bool> fromPhone(LoginScreen &page, PhoneLogin login)
{
    if (page.busy())
        co_return false;
    QPointer<LoginScreen> self(&page);
    showXtreamForm(page);
    page.serverAddress().setText(login.login.server);
    page.form()->username->setText(login.login.username);
    page.form()->password->setText(login.login.password);
    // The watch has to start before the sign-in, because the account can become ready while that
    // is still running.
    const std::function<void()> finishing =
        keepCopiedUsers(AppScope::read(&page), phoneAccountId(login.login.server, login.login.username), login.name,
                        login.more);
    auto signing = page.signIn();
    co_await std::move(signing);
    // Called even if the page has closed meanwhile, as it works on the app state and not on the
    // page.
    finishing();
    // A message left on the page means the sign-in failed. The page is read only if it still
    // exists.
    co_return self && !page.message();
}

// A code with just a link fills in the server and returns true, which means the code was accepted
// and not that anyone is signed in. With a configuration it signs in and reports the outcome.
QCoro::Task<bool> fromPhoneOverWifi(LoginScreen &page, SetupCode code)
{
    if (page.busy())
        co_return false;
    QPointer<LoginScreen> self(&page);
    if (!code.config) {
        showXtreamForm(page);
        page.serverAddress().setText(code.link.value_or(QString()));
        page.setMessage(std::nullopt);
        co_return true;
    }
    const std::function<void()> finishing = keepCopiedUsers(
        AppScope::read(&page), phoneAccountId(code.config->address(), code.config->username()), code.name, code.more);
    auto signing = page.signIn(code.config);
    co_await std::move(signing);
    finishing();
    co_return self && !page.message();
}

// Waits for the given account to become the active one and then saves its name and the other
// copied users, at most once. The caller must run the returned function after the sign-in, which
// ends the wait. With no name and no users there is nothing to save and that function does
// nothing.
std::function<void()> keepCopiedUsers(AppState &state, QString accountId, QString name, QList<ExtraLogin> more)
{
    if (name.isEmpty() && more.isEmpty())
        return [] {};
    struct Watch
    {
        QPointer<AppState> state;
        QString accountId;
        QString name;
        QList<Accounts::ExtraLogin> logins;
        QMetaObject::Connection connection;
        bool fired = false;

        void check()
        {
            // All of this must hold: not saved yet, the state alive and ready, and the active
            // account the copied one. If the sign-in fails while another account is active,
            // nothing is saved under the wrong account.
            if (fired || !state || state->phase() != AppPhase::ready
                || state->sources().activeAccountId() != std::optional<QString>(accountId))
                return;
            // Set before the saving starts, because saving may change the state and lead straight
            // back into this function.
            fired = true;
            QObject::disconnect(connection);
            detach(state->accounts().rememberCopiedUsers(name, logins), QStringLiteral("Remembering the copied sign-ins"));
        }
    };
    // Shared by the signal's lambda and the returned function, so it lives until both have let go
    // of it.
    auto watch = std::make_shared<Watch>();
    watch->state = &state;
    watch->accountId = std::move(accountId);
    watch->name = std::move(name);
    watch->logins = accountLogins(more);
    watch->connection = QObject::connect(&state, &AppState::changed, &state, [watch] { watch->check(); });
    // The last check catches an account that became ready without a further change signal.
    // Disconnecting then ends the watch, so a later sign-in to the same account does not save
    // these users.
    return [watch] {
        watch->check();
        QObject::disconnect(watch->connection);
    };
}

} // namespace LoginInputs
