/*
 * Drives the film-and-series step against fake servers and compares what the screen shows with
 * what ends up stored. A test signs in a main Xtream login where it needs one, opens the step
 * without waiting for its result, and then works the page through small helpers that find widgets
 * by object name. Two tasks matter: the one from opening the step, which ends when the user leaves
 * it, and the one from each save, which can end while the page stays open. Stored results are read
 * back from the rig's settings and secure store. The main login's films are looked up
 * asynchronously, so tests that depend on the answer wait for it first.
 */
#include "sign_in_rig.h"
#include "support/fake_media_server.h"
#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "services/settings/setup_preferences.h"
#include "state/accounts.h"
#include "state/sources.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/sign_in/film_step.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_widgets.h"
#include "ui/screens/sign_in/vod_login_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString kNoFilms = QStringLiteral("Your Live TV login doesn't seem to include movies. You can add a separate "
                                        "login, or skip this.");
const QString kHasFilms = QStringLiteral("Good news: your Live TV login already includes movies and TV shows.");

// A signed-in main Xtream login on the panel, with or without film and series categories.
void signInMain(SignInRig &rig, FakeXtreamServer &panel, bool films)
{
    // Only the case without films replaces replies, and it does so before the login, so that both
    // lists are already empty whenever the panel is asked for them.
    if (!films) {
        panel.setReply(QStringLiteral("get_vod_categories"), "[]");
        panel.setReply(QStringLiteral("get_series_categories"), "[]");
    }
    const Awaited<void> signedIn = awaitTask(
        rig.state->accounts().loginSource(ProviderConfig::xtream(panel.server(), panel.username(), panel.password())));
    // QVERIFY2 leaves only this helper when it fails; the calling test is marked as failed but
    // runs on to its next line.
    QVERIFY2(signedIn.ok(), qPrintable(signedIn.errorMessage()));
}

// An open step and its pending result. The page pointer turns null once the page is destroyed, so
// testing it tells whether the page is still there. The result is shared with the running task,
// which fills it in when the step closes.
struct Opened
{
    QPointer<VodLoginScreen> page;
    std::shared_ptr<Awaited<bool>> result;
};

// Starts the step's task rather than awaiting it, because it ends only when the step is left. The
// page is read after settling and is null if something other than a VodLoginScreen is on top of
// the stack.
Opened openStep(SignInRig &rig, FilmStepFlags flags)
{
    rig.showEmptyStack();
    Opened opened{nullptr, startTask(openFilmStep(rig.nav, flags))};
    SignInRig::settle();
    opened.page = qobject_cast<VodLoginScreen *>(rig.nav->top());
    return opened;
}

QString line(const VodLoginScreen *page)
{
    return page->findChild<QLabel *>(QStringLiteral("vod-check-line"))->text();
}

// A hidden label counts as no message, whatever text it still holds. isVisibleTo() asks about the
// label relative to the page, so the answer does not depend on the window itself being on screen.
QString message(const VodLoginScreen *page)
{
    auto *label = page->findChild<QLabel *>(QStringLiteral("vod-message"));
    return label->isVisibleTo(page) ? label->text() : QString();
}

// Sets the texts directly, without key presses. The three fields must exist, as nothing here
// checks for null.
void fill(VodLoginScreen *page, const QString &server, const QString &user, const QString &password)
{
    page->findChild<ServerAddressField *>()->field()->setText(server);
    page->findChild<TvTextField *>(QStringLiteral("vod-username"))->setText(user);
    page->findChild<TvTextField *>(QStringLiteral("vod-password"))->setText(password);
}

void activate(VodLoginScreen *page, const QString &key)
{
    page->findChild<FocusTile *>(key)->activate();
    SignInRig::settle();
}

// A key that was never stored comes out as an empty string, so isEmpty() on the result stands for
// "nothing stored".
QString secureEntry(SignInRig &rig, const QString &key)
{
    return rig.secure->entries().value(key);
}

} // namespace

// The film-and-series step: the check's answer, the options, the form and each way a save ends.
class VodLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Which option the check's answer leaves selected for each way in and stored mode.
    void checkAnswerSelects_data()
    {
        // An empty "stored" means that no mode is set before the step opens. The two "stored off"
        // rows belong together: after a sign-in the stored "off" gives way to the check's answer,
        // while from settings it stays selected even though the login has films.
        QTest::addColumn<bool>("afterSignIn");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("films");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("after sign-in, films") << true << QString() << true << "same" << kHasFilms;
        QTest::newRow("after sign-in, no films") << true << QString() << false << "separate" << kNoFilms;
        QTest::newRow("after sign-in, stored off") << true << "off" << false << "separate" << kNoFilms;
        QTest::newRow("settings, stored off") << false << "off" << true << "off" << kHasFilms;
        QTest::newRow("settings, nothing stored") << false << QString() << true << "same" << kHasFilms;
    }
    void checkAnswerSelects()
    {
        QFETCH(bool, afterSignIn);
        QFETCH(QString, stored);
        QFETCH(bool, films);
        QFETCH(QString, mode);
        QFETCH(QString, shown);
        FakeXtreamServer panel;
        SignInRig rig;
        signInMain(rig, panel, films);
        // The mode has to be in the settings before openStep(), so that the page finds it when it
        // opens.
        if (!stored.isEmpty())
            QVERIFY(awaitTask(rig.state->settings().setup().setVodMode(stored)).ok());
        Opened opened = openStep(rig, {.afterSignIn = afterSignIn});
        QVERIFY(opened.page);
        // has_value() means that the check has answered, not that there are films; the answer
        // itself may be false.
        QVERIFY(SignInRig::waitFor([&] { return opened.page->mainHasVod().has_value(); }));
        QCOMPARE(opened.page->mode(), mode);
        QCOMPARE(line(opened.page), shown);
        // Compares two booleans: the Back button exists exactly when the step does not follow a
        // sign-in.
        QCOMPARE(opened.page->findChild<QWidget *>(QStringLiteral("vod-back")) != nullptr, !afterSignIn);
        // Focus is separate from selection. It is expected on the "same" option in each row, also
        // where the selected mode is "separate" or "off".
        QVERIFY(focusIsIn(QStringLiteral("vod-option-same")));
        QCOMPARE(opened.page->findChild<PageButton *>(QStringLiteral("vod-continue"))->text(),
                 mode == u"off" ? QStringLiteral("Continue with Live TV only") : QStringLiteral("Continue"));
    }

    // A card chosen while the check runs keeps its choice when the answer comes; the line follows.
    void lateAnswerKeepsTheChosenCard()
    {
        FakeXtreamServer panel;
        SignInRig rig;
        signInMain(rig, panel, false);
        // Held only after signInMain(), which awaits the panel's replies and could not finish
        // against a panel that keeps them back.
        panel.setMode(FakeXtreamServer::Mode::Held);
        Opened opened = openStep(rig, {.afterSignIn = true});
        QVERIFY(SignInRig::waitFor([&] { return !panel.requests().isEmpty(); }));
        QCOMPARE(line(opened.page), QStringLiteral("Checking whether your Live TV login also has movies…"));
        activate(opened.page, QStringLiteral("vod-option-library"));
        // Back to normal before the release, so that a request made afterwards is answered and not
        // held in its turn.
        panel.setMode(FakeXtreamServer::Mode::Normal);
        panel.releaseHeld();
        QVERIFY(SignInRig::waitFor([&] { return opened.page->mainHasVod().has_value(); }));
        // Left alone, the answer "no films" would select "separate", as in the table above.
        // Finding "library" here shows that the user's choice won, while the line below still
        // takes the new text.
        QCOMPARE(opened.page->mode(), QStringLiteral("library"));
        QCOMPARE(line(opened.page), kNoFilms);
    }

    // Each way a save of the separate login ends, and what it stores.
    void separateLogin()
    {
        // Two panels with different logins: the main one has no films, so the check leads to
        // "separate", and the other one accepts only the login set here.
        FakeXtreamServer main;
        FakeXtreamServer films;
        films.setLogin(QStringLiteral("films"), QStringLiteral("reel"));
        SignInRig rig;
        signInMain(rig, main, false);
        Opened opened = openStep(rig, {});
        QVERIFY(SignInRig::waitFor([&] { return opened.page->mainHasVod().has_value(); }));
        QCOMPARE(opened.page->mode(), QStringLiteral("separate"));

        // Nothing typed: the message, nothing stored.
        awaitTask(opened.page->save());
        QCOMPARE(message(opened.page),
                 QStringLiteral("Enter the server address, username and password - or paste the playlist link into the server box."));

        // Plain HTTP to another machine asks first; Cancel keeps the form and stores nothing.
        fill(opened.page, QStringLiteral("http://films.example:8080"), QStringLiteral("films"), QStringLiteral("reel"));
        // Started, not awaited: the save cannot end until the question is answered, and the click
        // that answers it comes further down in this same function.
        auto saving = startTask(opened.page->save());
        // Searched from the rig's scope instead of the page, so the question is found wherever in
        // the window it hangs.
        QVERIFY(SignInRig::waitFor([&] { return rig.scope->findChild<QPushButton *>(QStringLiteral("cleartext-cancel")); }));
        rig.scope->findChild<QPushButton *>(QStringLiteral("cleartext-cancel"))->click();
        QVERIFY(SignInRig::waitFor([&] { return saving->finished; }));
        QVERIFY(opened.page);
        QVERIFY(!opened.page->busy());
        QCOMPARE(opened.page->findChild<TvTextField *>(QStringLiteral("vod-password"))->text(), QStringLiteral("reel"));
        // The page has had "separate" selected since the check answered. Selecting a mode does not
        // store it; that takes a save that succeeds.
        QVERIFY(rig.state->settings().setup().vodMode() != u"separate");
        QVERIFY(secureEntry(rig, QStringLiteral("xtream_vod")).isEmpty());

        // A refused login.
        fill(opened.page, films.server(), QStringLiteral("films"), QStringLiteral("wrong"));
        // Awaited outright, because no clear-text question is expected for the fake server's own
        // address.
        awaitTask(opened.page->save());
        QCOMPARE(message(opened.page), QStringLiteral("Username or password was rejected by the provider"));
        QVERIFY(!opened.page->busy());

        // The right login: stored, and the step closes with true.
        fill(opened.page, films.server(), QStringLiteral("films"), QStringLiteral("reel"));
        awaitTask(opened.page->save());
        // The end of the save and the end of the step are separate tasks, so the step's result
        // gets its own wait.
        QVERIFY(SignInRig::waitFor([&] { return opened.result->finished; }));
        // Compared as an optional, so a step that ended without a value fails here too.
        QCOMPARE(opened.result->value, std::optional<bool>(true));
        QCOMPARE(rig.state->settings().setup().vodMode(), QStringLiteral("separate"));
        QVERIFY(secureEntry(rig, QStringLiteral("xtream_vod")).contains(QStringLiteral("films")));
    }

    // The media server alone: each answer of the server, then the lock that refuses to start.
    void libraryOnly_data()
    {
        // An empty "shown" marks the row that succeeds; the other rows name the message that the
        // page must show while it stays open.
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("signed in") << true << false << QString();
        QTest::newRow("refused") << false << false << QStringLiteral("The server did not accept that username and password.");
        QTest::newRow("household locked") << true << true << QStringLiteral("Unlock the household before starting.");
    }
    void libraryOnly()
    {
        QFETCH(bool, rightPassword);
        QFETCH(bool, locked);
        QFETCH(QString, shown);
        FakeMediaServer server;
        const QString typed = rightPassword ? server.password() : QStringLiteral("wrong");
        SignInRig rig;
        if (locked)
            awaitTask(rig.state->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true));
        Opened opened = openStep(rig, {.libraryOnly = true});
        QVERIFY(opened.page);
        // With the media server alone there is nothing to choose between and no main login to
        // check, so the option tiles are absent and the check line is hidden.
        QVERIFY(opened.page->findChildren<FocusTile *>(QRegularExpression(QStringLiteral("^vod-option-"))).isEmpty());
        QVERIFY(!opened.page->findChild<QLabel *>(QStringLiteral("vod-check-line"))->isVisibleTo(opened.page));
        QVERIFY(chipFaceOf(opened.page->findChild<FocusTile *>(QStringLiteral("vod-jellyfin")))->isSelected());

        // Runs in the locked row too: empty fields are reported before the lock comes into play.
        awaitTask(opened.page->save());
        QCOMPARE(message(opened.page), QStringLiteral("Enter the server address and your username."));

        fill(opened.page, server.address(), server.username(), typed);
        // Counted just before the save, so that the locked row can show that the number did not
        // grow. If it is 0 here, it must still be 0 after the refusal.
        const qsizetype asked = server.requests().size();
        awaitTask(opened.page->save());
        if (shown.isEmpty()) {
            QVERIFY(SignInRig::waitFor([&] { return opened.result->finished; }));
            QCOMPARE(opened.result->value, std::optional<bool>(true));
            QVERIFY(secureEntry(rig, QStringLiteral("vod_source")).contains(server.token()));
            QCOMPARE(rig.state->settings().setup().vodMode(), QStringLiteral("library"));
            // Holds although the media server is now stored.
            QVERIFY(rig.state->sources().examplesOrEmpty());
            return;
        }
        QCOMPARE(message(opened.page), shown);
        QVERIFY(!opened.page->busy());
        // A refused save leaves the typed password in place, so the user can correct it or try
        // again.
        QCOMPARE(opened.page->findChild<TvTextField *>(QStringLiteral("vod-password"))->text(), typed);
        QVERIFY(secureEntry(rig, QStringLiteral("vod_source")).isEmpty());
        QVERIFY(rig.state->settings().setup().vodMode().isEmpty());
        if (locked)
            QCOMPARE(server.requests().size(), asked); // refused before any sign-in
    }

    // "off" needs no form; Back leaves with false unless the step follows a sign-in.
    void offAndBack()
    {
        FakeXtreamServer panel;
        SignInRig rig;
        signInMain(rig, panel, true);
        Opened opened = openStep(rig, {});
        QVERIFY(SignInRig::waitFor([&] { return opened.page->mainHasVod().has_value(); }));
        activate(opened.page, QStringLiteral("vod-option-off"));
        QVERIFY(!opened.page->findChild<ServerAddressField *>()->isVisibleTo(opened.page));
        QCOMPARE(opened.page->findChild<PageButton *>(QStringLiteral("vod-continue"))->text(),
                 QStringLiteral("Continue with Live TV only"));
        press(Qt::Key_Escape);
        QVERIFY(SignInRig::waitFor([&] { return opened.result->finished; }));
        // value_or(true) makes a missing value fail the comparison; with value_or(false) it would
        // pass as an answer.
        QCOMPARE(opened.result->value.value_or(true), false);

        // The same key on a step that follows a sign-in must do nothing: the page still exists and
        // is still on top of the stack.
        Opened after = openStep(rig, {.afterSignIn = true});
        press(Qt::Key_Escape);
        QVERIFY(after.page);
        QCOMPARE(rig.nav->top(), after.page.data());
    }

    void libraryWithErrorPictures_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void libraryWithErrorPictures()
    {
        QFETCH(QSize, window);
        FakeXtreamServer panel;
        SignInRig rig(FormFactor::desktop, window);
        signInMain(rig, panel, false);
        Opened opened = openStep(rig, {});
        QVERIFY(SignInRig::waitFor([&] { return opened.page->mainHasVod().has_value(); }));
        // Chosen by hand, because a main login without films makes the check select "separate".
        activate(opened.page, QStringLiteral("vod-option-library"));
        // Saving the empty form is the quickest way to an error message, which must be on screen
        // before the picture is taken.
        awaitTask(opened.page->save());
        QCOMPARE(message(opened.page), QStringLiteral("Enter the server address and your username."));
        const QImage shot = shoot(rig.scope.get(), QStringLiteral("vod-login-library-error-%1").arg(window.width()));
        // The message in the danger colour somewhere on its line.
        QVERIFY(colourInside(shot, rig.scope.get(), opened.page->findChild<QLabel *>(QStringLiteral("vod-message")),
                             N3::danger()));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file; it
// must come after the class.
LURO_TEST(VodLogin)
#include "tst_vod_login.moc"
