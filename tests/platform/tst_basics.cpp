/*
 * Checks small platform pieces that other code builds on: text hashes, ECMAScript patterns on Qt's
 * regex engine, jobs on worker threads, the clock and folders, and the registry of platform
 * services. The test classes are independent of each other and each registers itself. Most checks
 * pin behaviour at an edge, where a plausible implementation would differ, such as a hash with
 * leading zeros, a match the engine abandons or a service registered as absent.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "luro_error.h"
#include "platform/app_paths.h"
#include "platform/background.h"
#include "platform/clock.h"
#include "platform/ecma_regex.h"
#include "platform/fnv.h"
#include "platform/platform_services.h"

#include <QTest>
#include <QThread>

class TestFnv : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void vectors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        // Fixed results, so that a change to the hash shows up even if it stays consistent with
        // itself. "Café" pins how a character outside ASCII is fed in, and the empty text gives
        // the starting value of 32-bit FNV, 811c9dc5.
        QTest::newRow("news") << QStringLiteral("news") << QStringLiteral("4bc7bc46");
        QTest::newRow("Café") << QStringLiteral("Café") << QStringLiteral("b3369d9c");
        QTest::newRow("empty") << QString() << QStringLiteral("811c9dc5");
    }
    void vectors()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QCOMPARE(fnvHex(text), hex);
    }
    void shortFormDropsLeadingZeros()
    {
        // Find a text whose hash starts with a zero digit and compare both forms.
        for (int i = 0; i < 100000; ++i) {
            // Counting numbers serve as sample texts. About one hash in sixteen starts with a zero
            // digit, so a hit comes early and ends the test.
            const QString text = QString::number(i);
            const QString full = fnvHex(text);
            if (full.startsWith(u'0')) {
                // The expected short form starts at the first digit that is not zero: "00a1b2c3"
                // would become "a1b2c3".
                QCOMPARE(fnvHexShort(text), full.mid(full.indexOf(QRegularExpression(QStringLiteral("[^0]")))));
                return;
            }
        }
        // Without this, a run that found no such hash would pass without having compared anything.
        QFAIL("no hash with a leading zero found");
    }
};
LURO_TEST(TestFnv)

class TestEcmaRegex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("matched");
        const int none = Ecma::NoFlags;
        // The rows are places where ECMAScript and the PCRE engine behind QRegularExpression
        // differ by default. In ECMAScript \s covers Unicode spaces, the line separators and the
        // BOM, and \S must leave out the same set.
        QTest::newRow("\\s no-break space") << QStringLiteral("a\\sb") << none << QStringLiteral("a\u00a0b") << true;
        QTest::newRow("\\s ideographic space") << QStringLiteral("^\\s+$") << none << QStringLiteral("\u3000\u2003") << true;
        QTest::newRow("\\s BOM") << QStringLiteral("^\\s$") << none << QStringLiteral("\ufeff") << true;
        QTest::newRow("\\S excludes no-break space") << QStringLiteral("^\\S$") << none << QStringLiteral("\u00a0") << false;
        // Inside brackets the wider set has to join the other members of the class, so this is a
        // separate case from a \s standing alone.
        QTest::newRow("\\s inside a class") << QStringLiteral("^[x\\s]+$") << none << QStringLiteral("x\u2028x") << true;
        // PCRE's plain $ also matches just before a final newline, while ECMAScript's matches at
        // the very end unless the multiline flag is set.
        QTest::newRow("$ not before final newline") << QStringLiteral("abc$") << none << QStringLiteral("abc\n") << false;
        QTest::newRow("$ at the end") << QStringLiteral("abc$") << none << QStringLiteral("xabc") << true;
        QTest::newRow("$ multiline") << QStringLiteral("abc$") << int(Ecma::Multiline) << QStringLiteral("abc\nx") << true;
        // Here and in the next row the dollar is an ordinary character and must not be treated as
        // an end anchor.
        QTest::newRow("escaped dollar") << QStringLiteral("a\\$") << none << QStringLiteral("a$") << true;
        QTest::newRow("dollar in a class") << QStringLiteral("^[$]$") << none << QStringLiteral("$") << true;
        QTest::newRow("\\d stays ASCII") << QStringLiteral("^\\d$") << none << QStringLiteral("\u0663") << false;
        // In ECMAScript é is not a word character, so there is a boundary between x and é. With
        // Unicode word rules both would be letters and the pattern would not match.
        QTest::newRow("\\b stays ASCII") << QStringLiteral("\\bé") << none << QStringLiteral("xé") << true;
        QTest::newRow("\\u escape") << QStringLiteral("^\\u00e9$") << none << QStringLiteral("é") << true;
        // The character takes two UTF-16 units in a QString, yet must match as a single one
        // between ^ and $.
        QTest::newRow("\\u{} escape") << QStringLiteral("^\\u{1F600}$") << none << QStringLiteral("\U0001F600") << true;
        QTest::newRow("ignore case") << QStringLiteral("^news$") << int(Ecma::IgnoreCase) << QStringLiteral("NEWS") << true;
        QTest::newRow("case-sensitive by default") << QStringLiteral("^news$") << none << QStringLiteral("NEWS") << false;
        // PCRE takes a ] right after the [ as a member of the class, which would leave this
        // pattern unclosed. In ECMAScript [] is a complete class with no members, and [^] in the
        // next row accepts any character, newlines included.
        QTest::newRow("empty class never matches") << QStringLiteral("a[]") << none << QStringLiteral("a]") << false;
        QTest::newRow("negated empty class matches anything") << QStringLiteral("^a[^]b$") << none << QStringLiteral("a\nb") << true;
    }
    void matches()
    {
        QFETCH(QString, pattern);
        QFETCH(int, flags);
        QFETCH(QString, subject);
        QFETCH(bool, matched);
        const QRegularExpression re = Ecma::regex(pattern, Ecma::Flags(flags));
        // An invalid pattern never matches, so without this check the rows that expect false would
        // pass for the wrong reason.
        QVERIFY2(re.isValid(), qPrintable(re.errorString()));
        QCOMPARE(re.match(subject).hasMatch(), matched);
        // Where the engine finishes normally, the checked match must agree with the plain one.
        QCOMPARE(Ecma::checkedMatch(re, subject).hasMatch(), matched);
    }

    // Where the engine gives up, the checked match says so instead of reporting no match.
    void engineFailureIsRaised()
    {
        const QRegularExpression nested = Ecma::regex(u"^(a|aa)+$"); // backtracks without end
        // The '!' rules out a match, but 60 letters can be split into "a" and "aa" in over two
        // trillion ways, so the engine stops at its limit before it has tried them all.
        QVERIFY_THROWS_EXCEPTION(Ecma::MatchError, Ecma::checkedMatch(nested, QString(60, u'a') + u'!'));
        const QRegularExpression any = Ecma::regex(u"a");
        // A lone surrogate makes the subject invalid UTF-16. The engine rejects the whole text,
        // although the "a" at its start would match.
        QVERIFY_THROWS_EXCEPTION(Ecma::MatchError, Ecma::checkedMatch(any, QStringLiteral("a") + QChar(0xD800)));
    }
};
LURO_TEST(TestEcmaRegex)

class TestBackground : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resultComesBackOnTheAwaitingThread()
    {
        QThread *const ui = QThread::currentThread();
        QThread *worker = nullptr;
        auto job = [&worker] {
            worker = QThread::currentThread();
            return 41 + 1;
        };
        // The captures live in the lambda object, not in the coroutine's frame. Keeping the lambda
        // in a named variable keeps them alive until awaitTask() returns.
        auto task = [&]() -> QCoro::Task<std::pair<int, QThread *>> {
            const int value = co_await runInBackground(job);
            co_return std::pair{value, QThread::currentThread()};
        };
        const auto result = awaitTask(task());
        QVERIFY(result.ok());
        QCOMPARE(result.value->first, 42);
        // The line after co_await runs on the thread that awaited, not on the worker, so code
        // there may go on using objects of that thread.
        QCOMPARE(result.value->second, ui);
        QVERIFY(worker && worker != ui);
    }
    void errorIsRethrownToTheAwaiter()
    {
        // The return type is written out because a body that just throws would deduce void, and
        // this case is about a job with a result.
        const auto result = awaitTask(runInBackground([]() -> int { throw LuroError(QStringLiteral("bad reply")); }));
        QVERIFY(result.finished);
        QCOMPARE(result.errorMessage(), QStringLiteral("bad reply"));
    }
    void voidJob()
    {
        // Atomic because the worker writes it and the test's thread reads it.
        std::atomic<bool> ran{false};
        const auto result = awaitTask(runInBackground([&ran] { ran = true; }));
        QVERIFY(result.ok());
        QVERIFY(ran.load());
    }
};
LURO_TEST(TestBackground)

class TestClockAndPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void manualClockMovesOnlyWhenTold()
    {
        ManualClock clock(QDateTime::fromMSecsSinceEpoch(1000));
        QCOMPARE(clock.nowMs(), 1000);
        clock.advance(std::chrono::seconds(20));
        // 1,000 ms at the start plus 20 s gives exactly 21,000 ms, so no real time has crept in.
        QCOMPARE(clock.nowMs(), 21000);
    }
    void foldersLiveUnderTheTestHome()
    {
        const QString home = qEnvironmentVariable("HOME");
        QVERIFY(AppPaths::storeFolder().startsWith(home));
        QVERIFY(AppPaths::storeFolder().endsWith(QStringLiteral("/luro")));
        QVERIFY(QDir(AppPaths::storeFolder()).exists());
        const auto ownerOnly = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser; // no group or other bits
        // Qt reports the owner's bits beside those of the current user. The mask 0x0777 drops the
        // owner's and keeps user, group and others, so any group or other bit makes the comparison
        // fail.
        QCOMPARE(QFile::permissions(AppPaths::applicationSupport()) & 0x0777, ownerOnly);
        QCOMPARE(QFile::permissions(AppPaths::storeFolder()) & 0x0777, ownerOnly);
        QVERIFY(AppPaths::documents().endsWith(QStringLiteral("/Luro")));
        QVERIFY(QFile::exists(AppPaths::assetRoot()));
    }
};
LURO_TEST(TestClockAndPaths)

class TestServiceRegistry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theNewestRegistryIsRead()
    {
        using PlatformServices::Slot;
        QVERIFY(!PlatformServices::service(Slot::FileChooser));
        QCOMPARE(PlatformServices::registeredNames(), QStringList());
        // Creating a registry is enough to make it the one that is read; there is no separate step
        // to install it.
        ServiceRegistry program;
        program.registerService(Slot::FileChooser, PlatformServices::absent(QStringLiteral("File chooser")));
        program.registerService(Slot::LinkLauncher, PlatformServices::absent(QStringLiteral("Link launcher")));
        {
            ServiceRegistry test;
            QVERIFY(!PlatformServices::service(Slot::FileChooser)); // a test's own starts empty
            test.registerService(Slot::MediaEngine, PlatformServices::absent(QStringLiteral("Media engine")));
            // The list holds the inner registry's own entry alone: names from the outer one are
            // hidden, not merged in.
            QCOMPARE(PlatformServices::registeredNames(), QStringList{QStringLiteral("Media engine")});
        }
        // The inner registry ended with its scope, and the outer one is read again with both of
        // its entries intact.
        QCOMPARE(PlatformServices::registeredNames(), (QStringList{QStringLiteral("File chooser"), QStringLiteral("Link launcher")}));
        // A service registered as absent is a real object, so the lookup is not null, unlike the
        // lookup of an empty slot at the start. The typed get() below gives null for it, so
        // callers that want a chooser need a single check.
        QVERIFY(PlatformServices::service(Slot::FileChooser)->isAbsent());
        QVERIFY(!PlatformServices::get<FileChooser>(Slot::FileChooser)); // an absent service is no chooser
    }
};
LURO_TEST(TestServiceRegistry)

#include "tst_basics.moc"
