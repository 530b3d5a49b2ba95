/*
 * Drives the sign-in, token and PIN calls of SettingsStore and checks both what they return and
 * which raw text ends up in the secure store's entries. Most tests run on SettingsFixture: start()
 * gives a store, restart() a second one over the same entries, and secure() lets a test plant text
 * behind the store's back or make reads and writes fail. The helpers wait for a coroutine task and
 * turn it into a plain value or failure message. A rule runs through the list tests: a store must
 * have read a list before it may save over it. The last class repeats the round trip on a real
 * keyring.
 */
#include "settings_fixture.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "models/media.h"
#include "platform/secure/keychain_secure_store.h"
#include "services/settings/settings_errors.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Text that does not parse, or whose root is not an object, gives an empty object. A comparison
// with expected members then fails by itself, with no separate parse check.
QJsonObject objectOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Anything that is not a JSON list gives an empty array, so a check for a size above zero also
// shows that the entry holds a list.
QJsonArray arrayOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// Waits for the task and unwraps its value. A failure leaves a warning in the log and a default T,
// such as an empty list or an empty optional. Where a test has to tell a failure from a truly
// empty value, it awaits the task itself or asks lastReadFailed().
template<typename T>
T valueOf(QCoro::Task<T> task)
{
    // A QCoro task can be moved but not copied, so it has to be handed on with std::move.
    Awaited<T> done = awaitTask(std::move(task));
    if (!done.ok()) {
        qWarning() << "task failed:" << done.errorMessage();
        return T();
    }
    return *done.value;
}

// The message of the task's failure; empty when it did not fail.
QString failureOf(QCoro::Task<void> task)
{
    // A task that did not finish gives an empty string as well, so comparing the result with a
    // real message fails both for a success and for a task that hangs.
    const Awaited<void> done = awaitTask(std::move(task));
    return done.finished && done.error ? done.errorMessage() : QString();
}

// All accounts made here share one server and differ by user. The password is derived from the
// user, "b" giving "pw-b", so a test can tell from a password which account it belongs to.
SavedAccount xtreamAccount(const QString &name, const QString &user)
{
    return SavedAccount(name, ProviderConfig::xtream("http://tv.example:8080", user, "pw-" + user));
}

// Built with an empty entry name, yet compared with failures of the accounts entry. The message
// text must therefore not contain the name; a test that needs the name reads it from the error's
// entry().
const QString kUnread = SecureEntryUnreadError(QString()).message();

} // namespace

// Each test that needs a store builds its own SettingsFixture, so nothing is carried from one test
// to the next and their order does not matter.
class TestSecureEntries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void savedAccountForms()
    {
        // The earlier flat form reads as an Xtream account.
        const QJsonObject flat{{"name", "Lounge"}, {"server", "http://tv.example"}, {"username", "amy"}, {"password", "secret"}};
        const SavedAccount account = SavedAccount::fromJson(flat);
        QCOMPARE(account.source().kind(), ProviderKind::xtream);
        QCOMPARE(account.creds().server, QStringLiteral("http://tv.example"));
        QCOMPARE(account.creds().password, QStringLiteral("secret"));
        // The id is the server and the user joined by a bar. The password is not part of it, so an
        // account keeps its id when its password changes.
        QCOMPARE(account.id(), QStringLiteral("http://tv.example|amy"));
        // Writing gives both forms at once: the nested source with its kind, and the flat server,
        // username and password. Film members that are not set are left out altogether, not
        // written as null.
        const QJsonObject again = account.toJson();
        QCOMPARE(again.value("source").toObject().value("kind").toString(), QStringLiteral("xtream"));
        QCOMPARE(again.value("server").toString(), QStringLiteral("http://tv.example"));
        QCOMPARE(again.value("username").toString(), QStringLiteral("amy"));
        QCOMPARE(again.value("password").toString(), QStringLiteral("secret"));
        QVERIFY(!again.contains("vodMode") && !again.contains("vod") && !again.contains("vodSource"));

        // A film library of a kind that is not a library is dropped; the rest stays.
        QJsonObject withVod = flat;
        withVod.insert("vodMode", "library");
        withVod.insert("vodSource", ProviderConfig::m3u("http://lists.example/a.m3u").toJson());
        withVod.insert("vod", QJsonObject{{"server", "http://vod.example"}, {"username", "v"}, {"password", "w"}});
        const SavedAccount library = SavedAccount::fromJson(withVod);
        QVERIFY(!library.vodSource());
        QCOMPARE(library.vodMode(), QStringLiteral("library"));
        QCOMPARE(library.vodLogin()->server, QStringLiteral("http://vod.example"));
        // Only the source differs from the record above, a media server in place of a playlist, so
        // the value being kept shows that the source decided the drop.
        withVod.insert("vodSource", ProviderConfig::mediaServer(ProviderKind::jellyfin, "http://jf.local", "tok", "kim").toJson());
        QCOMPARE(SavedAccount::fromJson(withVod).vodSource()->kind(), ProviderKind::jellyfin);

        // Other kinds: the source's own id, no flat members, no Xtream login.
        const SavedAccount playlist("Lists", ProviderConfig::m3u("http://lists.example/a.m3u"));
        QCOMPARE(playlist.id(), ProviderConfig::m3u("http://lists.example/a.m3u").id());
        QVERIFY(!playlist.toJson().contains("server"));
        // creds() throws for a source that is not Xtream, so callers have to look at the kind
        // before asking for a login.
        QVERIFY_THROWS_EXCEPTION(NotXtreamAccountError, playlist.creds());
        // A record with a number as its name and no username or password throws; it does not
        // become a half-filled account.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, SavedAccount::fromJson(QJsonObject{{"name", 5}, {"server", "x"}}));
    }

    // Follows the main source through two entries, provider_source and xtream. Loading can rebuild
    // an Xtream source from the second entry alone when the text in the first is of no use.
    void mainSourceAndItsFallback()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QCOMPARE(valueOf(store.signIns().loadProviderConfig()), std::nullopt);

        QVERIFY(completes(store.signIns().saveProviderConfig(ProviderConfig::xtream(" http://tv.example/// ", " amy ", " pw "))));
        QCOMPARE(objectOf(f.secure().entries().value("xtream")),
                 (QJsonObject{{"server", "http://tv.example"}, {"username", "amy"}, {"password", " pw "}}));
        QCOMPARE(valueOf(store.signIns().loadProviderConfig())->id(), QStringLiteral("xtream|http://tv.example|amy"));

        // A source text that is not JSON falls back to the Xtream login.
        QVERIFY(stored(f.secure().write("provider_source", "not json")));
        const std::optional<ProviderConfig> fallback = valueOf(store.signIns().loadProviderConfig());
        QVERIFY(fallback);
        QCOMPARE(fallback->kind(), ProviderKind::xtream);
        // The spaces around the password show that the source was rebuilt from the stored login,
        // with nothing trimmed on the way back.
        QCOMPARE(fallback->password(), QStringLiteral(" pw "));

        // Another kind removes the Xtream login; nothing removes both.
        QVERIFY(completes(store.signIns().saveProviderConfig(ProviderConfig::m3u("http://lists.example/a.m3u"))));
        // If the login stayed behind, a later unreadable provider_source would bring the old
        // Xtream account back through the fallback.
        QVERIFY(!f.secure().entries().contains("xtream"));
        QCOMPARE(valueOf(store.signIns().loadProviderConfig())->kind(), ProviderKind::m3u);
        QVERIFY(completes(store.signIns().saveProviderConfig(std::nullopt)));
        QVERIFY(f.secure().entries().isEmpty());
    }

    void filmLoginsAndLibrary()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(completes(store.signIns().saveVodCredentials(XtreamCredentials{"http://vod.example", "v", "w"})));
        QCOMPARE(valueOf(store.signIns().loadVodCredentials())->username, QStringLiteral("v"));
        // One member of the wrong type, here a number as username, makes the whole login read as
        // absent; server and password are not returned on their own.
        QVERIFY(stored(f.secure().write("xtream_vod", "{\"server\":\"x\",\"username\":3,\"password\":\"p\"}")));
        QCOMPARE(valueOf(store.signIns().loadVodCredentials()), std::nullopt);

        QVERIFY(completes(store.signIns().saveVodSource(ProviderConfig::local("/films"))));
        QCOMPARE(valueOf(store.signIns().loadVodSource())->address(), QStringLiteral("/films"));
        // The save completes, but the load gives nothing: an Xtream account does not count as a
        // film library. The local folder saved before it does not come back either.
        QVERIFY(completes(store.signIns().saveVodSource(ProviderConfig::xtream("http://tv.example", "a", "b"))));
        QCOMPARE(valueOf(store.signIns().loadVodSource()), std::nullopt);
        QVERIFY(completes(store.signIns().saveVodSource(std::nullopt)));
        QVERIFY(!f.secure().entries().contains("vod_source"));

        // The text is not JSON, so the removal below cannot depend on the entry being readable.
        QVERIFY(stored(f.secure().write("xtream_live", "old")));
        QVERIFY(completes(store.signIns().forgetLiveCredentials()));
        QVERIFY(!f.secure().entries().contains("xtream_live"));
    }

    void movieDatabaseKey()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QCOMPARE(valueOf(store.signIns().tmdbToken()), QString());
        QVERIFY(completes(store.signIns().setTmdbOverride("  key-123 \n")));
        QCOMPARE(f.secure().entries().value("tmdb"), QStringLiteral("key-123"));
        QCOMPARE(valueOf(store.signIns().tmdbToken()), QStringLiteral("key-123"));
        // The value is trimmed before it is judged: "  key-123 \n" was stored as "key-123", while
        // three spaces leave nothing and so remove the entry.
        QVERIFY(completes(store.signIns().setTmdbOverride("   ")));
        QVERIFY(!f.secure().entries().contains("tmdb"));
        f.secure().setFailReads(true);
        // Awaited directly, because valueOf() would turn the failure into an empty string, the
        // same answer as for a key that was never set.
        const Awaited<QString> failed = awaitTask(store.signIns().tmdbToken());
        QVERIFY(failed.finished && failed.error);
        QCOMPARE(failed.errorMessage(), secureStorageUnavailableMessage());
    }

    void failedWritesReachTheCaller()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // The list has to be read while reads still work. Without this the saveAccounts() below
        // would be refused for an unread list and give another message than the storage failure
        // under test. The then() step drops the list, as just the success matters.
        QVERIFY(completes(store.signIns().loadAccounts().then([](QList<SavedAccount>) {})));
        f.secure().setFailWrites(true);
        QCOMPARE(failureOf(store.signIns().saveProviderConfig(ProviderConfig::m3u("http://a.example/x.m3u"))),
                 secureStorageUnavailableMessage());
        QCOMPARE(failureOf(store.signIns().saveAccounts({xtreamAccount("A", "a")})), secureStorageUnavailableMessage());
        QCOMPARE(failureOf(store.grownUpsPin().setPin(QStringLiteral("1234"))), secureStorageUnavailableMessage());
        // None of the three failed calls may leave part of its data behind.
        QVERIFY(f.secure().entries().isEmpty());
    }

    void accountListsSurviveARestart()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Both lists are loaded first, since a store refuses to save a list that it has not read.
        // Missing entries count as read and give empty lists.
        QVERIFY(valueOf(store.signIns().loadAccounts()).isEmpty());
        QVERIFY(valueOf(store.signIns().loadLiveExtras()).isEmpty());
        const SavedAccount extra("Sport", ProviderConfig::stalker("00-1a-79-aa-bb-cc", "http://portal.example/c/"));
        QVERIFY(completes(store.signIns().saveAccounts({xtreamAccount("A", "a"), xtreamAccount("B", "b")})));
        QVERIFY(completes(store.signIns().saveLiveExtras({extra})));
        QVERIFY(completes(store.grownUpsPin().setPin(QStringLiteral("2468"))));

        // The second store starts with nothing in memory, so whatever it returns below has come
        // from the stored entries.
        SettingsStore &again = f.restart();
        const QList<SavedAccount> accounts = valueOf(again.signIns().loadAccounts());
        QCOMPARE(accounts.size(), 2);
        QCOMPARE(accounts.at(0).name(), QStringLiteral("A"));
        QCOMPARE(accounts.at(1).creds().password, QStringLiteral("pw-b"));
        const QList<SavedAccount> extras = valueOf(again.signIns().loadLiveExtras());
        QCOMPARE(extras.size(), 1);
        // The address was given as "00-1a-79-aa-bb-cc" and comes back with colons and capitals, so
        // differently typed forms of one address compare as equal.
        QCOMPARE(*extras.at(0).source().mac(), QStringLiteral("00:1A:79:AA:BB:CC"));
        QCOMPARE(valueOf(again.grownUpsPin().pin()), std::optional<QString>("2468"));

        // An empty list removes the entry.
        QVERIFY(completes(again.signIns().saveAccounts({})));
        QVERIFY(!f.secure().entries().contains("accounts"));
        QVERIFY(valueOf(again.signIns().loadAccounts()).isEmpty());
    }

    // Walks the accounts entry through its states: not yet read, read with a failure, read with
    // success. Saving is refused in the first two, because the caller's list would then lack the
    // stored accounts and wipe them out. Forgetting is allowed without a read.
    void failedReadIsNotAnEmptyList()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Written straight to the secure store, so the settings store has no knowledge of this
        // entry until it loads it.
        QVERIFY(stored(f.secure().write("accounts", QJsonDocument(QJsonArray{xtreamAccount("A", "a").toJson()}).toJson())));
        const QString before = f.secure().entries().value("accounts");

        // Saving before the list was ever read would replace it unseen.
        QCOMPARE(failureOf(store.signIns().saveAccounts({xtreamAccount("New", "n")})), kUnread);

        f.secure().setFailReads(true);
        // A failed read looks the same to the caller as an empty list. lastReadFailed() is what
        // tells the two apart.
        QVERIFY(valueOf(store.signIns().loadAccounts()).isEmpty());
        QVERIFY(store.signIns().lastReadFailed("accounts"));
        // The next sign-in's save is refused and says so; the stored list is untouched.
        const Awaited<void> refused = awaitTask(store.signIns().saveAccounts({xtreamAccount("New", "n")}));
        QVERIFY(refused.finished && refused.error);
        try {
            // The message does not say which entry was meant, so the error is thrown again to
            // reach its type and entry name. An error of another type would get past this catch
            // and fail the test.
            refused.rethrow();
        } catch (const SecureEntryUnreadError &e) {
            QCOMPARE(e.entry(), QStringLiteral("accounts"));
        }
        // An empty list would amount to a removal and is refused too; forgetAccounts() is the call
        // for removing a list that could not be read.
        QCOMPARE(failureOf(store.signIns().saveAccounts({})), kUnread);
        QCOMPARE(f.secure().entries().value("accounts"), before);

        // Once a read succeeds the list can be saved again.
        f.secure().setFailReads(false);
        QList<SavedAccount> accounts = valueOf(store.signIns().loadAccounts());
        QVERIFY(!store.signIns().lastReadFailed("accounts"));
        QCOMPARE(accounts.size(), 1);
        // The list now holds the stored account A, so adding one gives the two elements expected
        // below. Nothing that was stored is lost.
        accounts.append(xtreamAccount("New", "n"));
        QVERIFY(completes(store.signIns().saveAccounts(accounts)));
        QCOMPARE(arrayOf(f.secure().entries().value("accounts")).size(), 2);

        // Forgetting every sign-in needs no read.
        f.secure().setFailReads(true);
        // This failed load puts live_more in the state in which a save would be refused, so the
        // forgetLiveExtras() below is tried in the hardest case.
        QVERIFY(valueOf(store.signIns().loadLiveExtras()).isEmpty());
        QVERIFY(stored(f.secure().write("live_more", "[]")));
        QVERIFY(completes(store.signIns().forgetLiveExtras()));
        QVERIFY(completes(store.signIns().forgetAccounts()));
        QVERIFY(f.secure().entries().isEmpty());
    }

    void entryThatIsNoListIsNotReplacedUnseen()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Valid JSON, but an object where a list belongs. The load gives an empty list and the
        // entry still counts as unread, so the next save cannot overwrite it.
        QVERIFY(stored(f.secure().write("accounts", "{\"name\": \"not a list\"}")));
        QVERIFY(valueOf(store.signIns().loadAccounts()).isEmpty());
        QCOMPARE(failureOf(store.signIns().saveAccounts({xtreamAccount("New", "n")})), kUnread);
        QCOMPARE(f.secure().entries().value("accounts"), QStringLiteral("{\"name\": \"not a list\"}"));
        QVERIFY(completes(store.signIns().forgetAccounts()));
        // No load is needed in between: after forgetAccounts() there is nothing stored that this
        // save could replace unseen.
        QVERIFY(completes(store.signIns().saveAccounts({xtreamAccount("New", "n")})));
        QCOMPARE(arrayOf(f.secure().entries().value("accounts")).size(), 1);
    }

    void otherEntriesTellAFailedRead()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // A missing entry is an ordinary empty answer, not a failed read. The same nullopt comes
        // back once reads fail, and then just the flag differs.
        QCOMPARE(valueOf(store.signIns().loadProviderConfig()), std::nullopt);
        QVERIFY(!store.signIns().lastReadFailed("provider_source"));
        f.secure().setFailReads(true);
        QCOMPARE(valueOf(store.signIns().loadProviderConfig()), std::nullopt);
        QVERIFY(store.signIns().lastReadFailed("provider_source"));
        // The failed read of provider_source went on to the fallback, which failed in turn, so
        // both entries are marked.
        QVERIFY(store.signIns().lastReadFailed("xtream"));
        // Unlike the source, the PIN passes its read failure on to the caller, since an empty
        // answer would look as if no PIN were set. The then() step drops the value because
        // failureOf() takes a task without one.
        QCOMPARE(failureOf(store.grownUpsPin().pin().then([](std::optional<QString>) {})), secureStorageUnavailableMessage());
    }

    void unreadableElementIsKeptAndWrittenBack()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Three elements that cannot be read as accounts are planted among two good ones: an
        // unknown kind, a stalker source with the short MAC "00:11", and a bare string. One bad
        // element must not make the whole list unreadable.
        const QJsonObject futureKind{{"name", "Cloud"}, {"source", QJsonObject{{"v", 1}, {"kind", "cloudtv"}, {"address", "x"}}}};
        const QJsonObject badMac{{"name", "Box"}, {"source", QJsonObject{{"v", 1}, {"kind", "stalker"}, {"address", "http://p"}, {"mac", "00:11"}}}};
        const QJsonArray storedList{xtreamAccount("A", "a").toJson(), futureKind, QJsonValue("stray text"),
                                    xtreamAccount("B", "b").toJson(), badMac};
        QVERIFY(stored(f.secure().write("live_more", QString::fromUtf8(QJsonDocument(storedList).toJson()))));

        QList<SavedAccount> extras = valueOf(store.signIns().loadLiveExtras());
        QCOMPARE(extras.size(), 2);
        QCOMPARE(extras.at(0).name(), QStringLiteral("A"));
        QCOMPARE(extras.at(1).name(), QStringLiteral("B"));

        extras.removeFirst();
        extras.append(xtreamAccount("C", "c"));
        QVERIFY(completes(store.signIns().saveLiveExtras(extras)));
        const QJsonArray written = arrayOf(f.secure().entries().value("live_more"));
        // A was removed and C added, which leaves B and C, and the three unreadable elements
        // follow them: 2 + 3 = 5. They keep their order among themselves and are written back
        // unchanged, member for member.
        QCOMPARE(written.size(), 5);
        QCOMPARE(written.at(0).toObject().value("name").toString(), QStringLiteral("B"));
        QCOMPARE(written.at(1).toObject().value("name").toString(), QStringLiteral("C"));
        QCOMPARE(written.at(2).toObject(), futureKind);
        QCOMPARE(written.at(3), QJsonValue("stray text"));
        QCOMPARE(written.at(4).toObject(), badMac);

        // Removing every readable one still keeps the unreadable ones.
        SettingsStore &again = f.restart();
        QCOMPARE(valueOf(again.signIns().loadLiveExtras()).size(), 2);
        QVERIFY(completes(again.signIns().saveLiveExtras({})));
        // An empty list does not remove the entry here, because the three kept elements still have
        // to be stored somewhere.
        QCOMPARE(arrayOf(f.secure().entries().value("live_more")).size(), 3);
    }

    // Numbers are given once and go on counting up, whatever the list looks like. Saving returns
    // the list with the new numbers filled in, so a caller should go on working with the returned
    // list, as extras does here.
    void extraAccountsKeepTheirNumbers()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Gives each account as "name=number". One without a number shows as 0, which no expected
        // list contains.
        const auto numbers = [](const QList<SavedAccount> &accounts) {
            QStringList out;
            for (const SavedAccount &account : accounts)
                out << account.name() + u'=' + QString::number(account.liveNumber().value_or(0));
            return out;
        };
        // Stored before accounts carried numbers: each keeps its position, written back at once.
        const QJsonArray legacy{xtreamAccount("A", "a").toJson(), xtreamAccount("B", "b").toJson(),
                                xtreamAccount("C", "c").toJson()};
        QVERIFY(stored(f.secure().write("live_more", QString::fromUtf8(QJsonDocument(legacy).toJson()))));
        QList<SavedAccount> extras = valueOf(store.signIns().loadLiveExtras());
        QCOMPARE(numbers(extras), (QStringList{"A=1", "B=2", "C=3"}));
        // Looks at the raw entry to show that the load itself stored the numbers, with no save in
        // between: the third account carries 3.
        QCOMPARE(arrayOf(f.secure().entries().value("live_more")).at(2).toObject().value("liveNumber").toInt(), 3);

        // Removing the first renumbers nobody; a new account never takes a number given before.
        extras.removeFirst();
        extras = valueOf(store.signIns().saveLiveExtras(extras));
        QCOMPARE(numbers(extras), (QStringList{"B=2", "C=3"}));
        extras.append(xtreamAccount("D", "d"));
        extras = valueOf(store.signIns().saveLiveExtras(extras));
        QCOMPARE(numbers(extras), (QStringList{"B=2", "C=3", "D=4"}));
        extras.removeLast();
        QVERIFY(completes(store.signIns().saveLiveExtras(extras)));
        extras.prepend(xtreamAccount("E", "e"));
        // E stands first yet gets 5: the number follows the order in which accounts were added,
        // not their position. The 4 of the removed D is not given out again.
        QCOMPARE(numbers(valueOf(store.signIns().saveLiveExtras(extras))), (QStringList{"E=5", "B=2", "C=3"}));

        // Even with every extra gone, the numbers stay given.
        QVERIFY(completes(store.signIns().saveLiveExtras({})));
        SettingsStore &again = f.restart();
        QVERIFY(valueOf(again.signIns().loadLiveExtras()).isEmpty()); // a list is saved only over one read here
        // The last number given was 5, so F gets 6 although the list was empty and the store is
        // new. The count must therefore be kept apart from the accounts themselves.
        QCOMPARE(numbers(valueOf(again.signIns().saveLiveExtras({xtreamAccount("F", "f")}))), QStringList{"F=6"});
        QCOMPARE(numbers(valueOf(again.signIns().loadLiveExtras())), QStringList{"F=6"});
    }
};

LURO_TEST(TestSecureEntries)

// One run against the real Secret Service: what the store saves is there after a restart.
class TestSettingsKeyring : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before each test function, so a skip here keeps the test below from
    // touching a keyring. The variable just has to be set; its value is not looked at.
    void init()
    {
        if (!qEnvironmentVariableIsSet("LURO_SECRET_SERVICE"))
            LURO_SKIP_UNLESS_CI("No Secret Service for this run: run the tests through scripts/test.sh.");
    }

    void entriesSurviveARestart()
    {
        // The folder goes away with this object, but keyring entries outlive the test, which is
        // why they are removed one by one at the end.
        QTemporaryDir dir;
        const QString prefs = dir.filePath("preferences.json");
        ManualClock clock;
        auto keyring = std::make_shared<KeychainSecureStore>(QStringLiteral("Luro Player settings test"));
        {
            // The inner scope destroys the first store before the second one opens the same
            // preferences file. What is read afterwards cannot come from the first store's memory.
            SettingsStore store(keyring, clock, prefs);
            QVERIFY(completes(store.init()));
            // This load allows the saveAccounts() below. It also expects that no earlier run has
            // left accounts in the keyring.
            QVERIFY(valueOf(store.signIns().loadAccounts()).isEmpty());
            // The umlauts check that text outside ASCII comes through the real service unharmed.
            QVERIFY(completes(store.signIns().saveProviderConfig(ProviderConfig::xtream("http://tv.example", "amy", "pässwörd"))));
            QVERIFY(completes(store.signIns().saveAccounts({xtreamAccount("A", "a")})));
            QVERIFY(completes(store.grownUpsPin().setPin(QStringLiteral("1357"))));
        }
        SettingsStore store(keyring, clock, prefs);
        QVERIFY(completes(store.init()));
        const std::optional<ProviderConfig> source = valueOf(store.signIns().loadProviderConfig());
        QVERIFY(source);
        QCOMPARE(source->password(), QStringLiteral("pässwörd"));
        QCOMPARE(valueOf(store.signIns().loadAccounts()).size(), 1);
        QCOMPARE(valueOf(store.grownUpsPin().pin()), std::optional<QString>("1357"));
        // No secret went to the preferences file.
        QFile file(prefs);
        // The file may be absent if no preference was written, and then there is nothing to
        // search.
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            QVERIFY(!text.contains("1357") && !text.contains("amy"));
        }

        // Clears what this run stored, so that the next one finds an empty keyring. A failed check
        // above leaves the function early and skips these lines.
        QVERIFY(completes(store.signIns().forgetAccounts()));
        QVERIFY(completes(store.signIns().saveProviderConfig(std::nullopt)));
        QVERIFY(completes(store.grownUpsPin().setPin(std::nullopt)));
        QCOMPARE(valueOf(store.grownUpsPin().pin()), std::nullopt);
    }
};

LURO_TEST(TestSettingsKeyring)
#include "tst_secure_entries.moc"
