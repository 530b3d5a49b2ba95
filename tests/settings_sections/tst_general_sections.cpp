/*
 * Works the general sections of the settings screen through a SettingsRig and checks what each
 * action leaves in the stored preferences, the row subtitles, the dialogs and the snack bar. Most
 * tests build a rig, seed its stores, open the screen, then act by a row or by a direct
 * GeneralSections call. An action that can stop at a question is started with startTask, so the
 * test can answer the dialog before waiting for the end; the others are awaited at once. Language
 * and asset root are reached through static calls, so the region test puts both back itself.
 */
#include "settings_rig.h"
#include "section_services.h"

#include "support/fake_tmdb_server.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "platform/app_paths.h"
#include "services/metadata/tmdb_client.h"
#include "services/settings/look_preferences.h"
#include "services/settings/playback_preferences.h"
#include "services/settings/settings_store.h"
#include "state/appearance.h"
#include "state/movie_database.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/settings/general_sections.h"
#include "ui/screens/settings/record_to_row.h"
#include "ui/screens/settings/region_screen.h"
#include "ui/screens/settings/settings_rows.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Looks the row up by title on each call, so it also works after the screens were built again. A
// missing row gives "<no row>", which makes a comparison fail with readable text instead of
// following a null pointer.
QString subtitleOf(SettingsRig &rig, const QString &title)
{
    SettingsListRow *row = rig.row(title);
    return row ? row->subtitle() : QStringLiteral("<no row>");
}

// The settings text dialog shown, answered with the text.
void saveText(SettingsRig &rig, const QString &text)
{
    auto *dialog = rig.scope->findChild<SettingsTextDialog *>(QStringLiteral("settings-text-dialog"));
    QVERIFY(dialog);
    dialog->field()->setText(text);
    dialog->findChild<QPushButton *>(QStringLiteral("settings-text-save"))->click();
    rig.settle();
}

// Skips dismissed dialogs, because one that was closed can still be found under the same key when
// the next one opens. Null means that none is open, which the polling in liveRewind relies on.
OverlayDialog *shownDialog(SettingsRig &rig, const QString &key)
{
    for (auto *dialog : rig.scope->findChildren<OverlayDialog *>(key)) {
        if (!dialog->isDismissed())
            return dialog;
    }
    return nullptr;
}

} // namespace

// The sections from "Language & region" to "Recording" on the settings page.
class GeneralSectionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void regionCompletion_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("same language") << QStringLiteral("en") << false;
        QTest::newRow("another language") << QStringLiteral("de") << true;
    }
    // The same language closes the region screen and keeps the screens; another builds them again.
    void regionCompletion()
    {
        QFETCH(QString, language);
        QFETCH(bool, rebuilt);
        // A table of the language without the region names, in place of the shipped one.
        QTemporaryDir assets;
        // The folder has to exist first: QFile::open creates the table but not its parent
        // directory.
        QVERIFY(QDir(assets.path()).mkpath(QStringLiteral("i18n")));
        QFile table(assets.filePath(QStringLiteral("i18n/de.json")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write(R"({"Settings": "Einstellungen"})");
        // Closing flushes the text to disk before anything reads the table.
        table.close();
        const QString shipped = AppPaths::assetRoot();
        AppPaths::setAssetRoot(assets.path());
        // Runs on an early return from a failed check too. Being declared after the temporary
        // folder and before the rig, it puts the root back once the rig is gone and while the
        // folder still exists.
        const auto restore = qScopeGuard([&shipped] { AppPaths::setAssetRoot(shipped); });
        SettingsRig rig;
        rig.open();
        QCOMPARE(subtitleOf(rig, QStringLiteral("Where are you?")), QStringLiteral("🇬🇧  United Kingdom"));
        // Taken before the change; the later comparison needs only to know whether the number
        // moved, not by how much.
        const int epoch = I18n::epoch();
        rig.row(QStringLiteral("Where are you?"))->activate();
        rig.settle();
        auto *region = qobject_cast<RegionScreen *>(rig.nav->top());
        QVERIFY(region);
        QCOMPARE(region->region(), QStringLiteral("GB"));
        // Completes the choice directly with region and language, so the steps inside the region
        // screen are not walked through here.
        awaitTask(GeneralSections::completeRegion(rig.screen, region, QStringLiteral("IE"), language));
        rig.settle();
        QCOMPARE(rig.state->settings().looks().region().value_or(QString()), QStringLiteral("IE"));
        QCOMPARE(rig.state->settings().looks().language().value_or(QString()), language);
        QCOMPARE(I18n::current(), language);
        // From "en" to "en" the epoch must stay the same; from "en" to "de" it must differ.
        QCOMPARE(I18n::epoch() != epoch, rebuilt);
        // With the same language the region screen closes and the settings screen opened before is
        // on top again. With another language a different screen must be there.
        QCOMPARE(rig.nav->top() == rig.screen.data(), !rebuilt);
        // A table without the key shows the English text.
        QCOMPARE(subtitleOf(rig, QStringLiteral("Where are you?")), QStringLiteral("🇮🇪  Ireland"));
        // The language is held outside the rig and would outlast it, so English and the United
        // Kingdom are set again for the tests that follow.
        awaitTask(rig.state->appearance().applyRegion(QStringLiteral("GB"), QStringLiteral("en")));
    }

    // The last column is the subtitle expected once the key was saved and tested. A server that
    // stays silent ends in the same text as a 401, and an empty key brings back the "No key set"
    // text.
    void tmdbConnection_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("after");
        const QString noKey = QStringLiteral("No key set — posters will come from your provider only");
        QTest::newRow("200 passes") << int(FakeTmdbServer::Mode::Normal) << QStringLiteral("good") << QStringLiteral("Working ✓");
        QTest::newRow("401 fails") << int(FakeTmdbServer::Mode::Unauthorized) << QStringLiteral("bad")
                                   << QStringLiteral("Key rejected ✗");
        QTest::newRow("silent fails") << int(FakeTmdbServer::Mode::Stall) << QStringLiteral("slow")
                                      << QStringLiteral("Key rejected ✗");
        QTest::newRow("empty deletes") << int(FakeTmdbServer::Mode::Normal) << QString() << noKey;
    }
    // The key editor hands any text on, then tests it; the row tells the result.
    void tmdbConnection()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(QString, after);
        FakeTmdbServer server;
        server.setMode(FakeTmdbServer::Mode(mode));
        TmdbClientOptions options;
        options.apiBase = server.apiBase();
        options.imageBase = server.imageBase();
        // Ends the exchange with the stalling server after 400 ms, well inside the 5000 ms that
        // the test waits for the subtitle.
        options.exchangeLimit = std::chrono::milliseconds(400);
        // Both lambdas copy the options, since the factory is kept and called later for each new
        // key. Every client it makes talks to the local fake server.
        SettingsRig rig(QSizeF(1280, 720), FormFactor::desktop, [options](AppStateParts &parts) {
            parts.tmdbClient = [options](const QString &k) { return std::make_shared<TmdbClient>(k, options); };
        });
        rig.open();
        rig.setBool(QStringLiteral("showAdvanced"), true);
        const QString noKey = QStringLiteral("No key set — posters will come from your provider only");
        QCOMPARE(subtitleOf(rig, QStringLiteral("TMDB connection")), noKey);
        // A test without a key fails, and the row still says there is none.
        awaitTask(GeneralSections::testTmdbKey(rig.screen));
        QCOMPARE(rig.screen->tmdbTest(), SettingsScreen::KeyTest::failed);
        QCOMPARE(subtitleOf(rig, QStringLiteral("TMDB connection")), noKey);

        // A key stored before: "Using your key" until tested.
        awaitTask(rig.state->movieDatabase().setTmdbToken(QStringLiteral("earlier")));
        // The screen still holds the failed result of the test without a key. It is reset and the
        // rows refreshed so that the stored but untested key can be seen.
        rig.screen->setTmdbTest(SettingsScreen::KeyTest::none);
        rig.screen->refresh();
        QCOMPARE(subtitleOf(rig, QStringLiteral("TMDB connection")), QStringLiteral("Using your key"));

        rig.row(QStringLiteral("Change TMDB key"))->activate();
        rig.settle();
        // Spaces are put around the key to check that they are cut off: "  good " is typed and
        // "good" must be stored. The empty case is passed without spaces.
        saveText(rig, key.isEmpty() ? QString() : QStringLiteral("  ") + key + QStringLiteral(" "));
        QTRY_COMPARE_WITH_TIMEOUT(subtitleOf(rig, QStringLiteral("TMDB connection")), after, 5000);
        QCOMPARE(bool(rig.state->movieDatabase().tmdb()), !key.isEmpty());
        // Reading a deleted key is not an error: the read still gives a value, with empty text and
        // found() false.
        const auto stored = awaitTask(rig.secure->read(QStringLiteral("tmdb")));
        QVERIFY(stored.value);
        QCOMPARE(stored.value->value, key);
        QCOMPARE(stored.value->found(), !key.isEmpty());
    }

    // Twice in a row: both caches empty and the message both times.
    void refetchTwice()
    {
        SettingsRig rig;
        rig.open();
        // The cast relies on the rig's metadata service being the fake, which records its calls by
        // name.
        auto &metadata = static_cast<FakeMetadata &>(rig.state->metadata());
        for (int round = 0; round < 2; ++round) {
            // Takes away the message of the round before, so the check below can be met only by a
            // new one.
            SnackBar::hide(rig.screen);
            awaitTask(GeneralSections::refetchArtwork(rig.screen));
            QVERIFY(SnackBar::current(rig.screen));
            QCOMPARE(SnackBar::current(rig.screen)->text(), QStringLiteral("Artwork cache cleared"));
        }
        QCOMPARE(metadata.calls.count(QStringLiteral("clear")), 2);
        QCOMPARE(artCache().entryCount(), 0);
    }

    // The unit is chosen from the exact byte count before rounding: 1'073'741'823 bytes are below
    // 1 GiB, so they are shown in MB, and 1023.999999 rounds to "1024 MB". One byte more gives
    // "1.0 GB". Zero is a real amount, while -1 stands for unknown and gives no text.
    void freeSpace_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("2 GiB") << qint64(2'147'483'648) << QStringLiteral("2.0 GB");
        QTest::newRow("500 MiB") << qint64(524'288'000) << QStringLiteral("500 MB");
        QTest::newRow("just under 1 GiB") << qint64(1'073'741'823) << QStringLiteral("1024 MB");
        QTest::newRow("1 GiB") << qint64(1'073'741'824) << QStringLiteral("1.0 GB");
        QTest::newRow("empty drive") << qint64(0) << QStringLiteral("0 MB");
        QTest::newRow("unknown") << qint64(-1) << QString();
    }
    void freeSpace()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(freeSpaceText(bytes), text);
    }

    // The places are listed at first build and again after a choice; a cancelled choice keeps all.
    void folderChoice()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        ServiceRegistry services;
        auto chooser = std::make_shared<ScriptedFolderChooser>();
        services.registerService(PlatformServices::Slot::FolderChooser, chooser);
        SettingsRig rig;
        // Stored before the screen opens, so that the first listing of places already has the
        // folder to show.
        awaitTask(rig.state->settings().playback().setRecordFolder(first.path()));
        rig.open();
        auto *recordTo = rig.screen->findChild<RecordTo *>(QStringLiteral("settings-record-to"));
        QVERIFY(recordTo);
        QTRY_VERIFY(recordTo->loaded());
        QCOMPARE(recordTo->volumes().size(), 1);
        // The subtitle is the folder, a separator and the free space. The amount depends on the
        // machine, so only the start and the end are compared.
        const QString subtitle = recordTo->row()->subtitle();
        QVERIFY2(subtitle.startsWith(first.path() + QStringLiteral(" · ")) && subtitle.endsWith(QStringLiteral(" free")),
                 qPrintable(subtitle));

        // The chooser has no answer set yet, which counts as a cancelled choice. It was still
        // asked once, with the label "Record here", and the stored folder stays.
        awaitTask(recordTo->chooseFolder());
        QCOMPARE(chooser->labels, QStringList{QStringLiteral("Record here")});
        QCOMPARE(rig.state->settings().playback().recordFolder().value_or(QString()), first.path());

        chooser->answer = second.path();
        awaitTask(recordTo->chooseFolder());
        QCOMPARE(rig.state->settings().playback().recordFolder().value_or(QString()), second.path());
        // No waiting here: the places must have been listed again by the time the choice task
        // ends.
        QVERIFY(recordTo->loaded());
        QCOMPARE(recordTo->chosen()->label, second.path());
        QVERIFY(recordTo->row()->subtitle().startsWith(second.path()));

        // No places at all: no subtitle and the save icon.
        auto *none = new RecordTo(*rig.state, rig.screen, [](std::optional<QString>) -> QCoro::Task<QList<RecordVolume>> {
            co_return QList<RecordVolume>();
        });
        // An empty list still counts as loaded; otherwise this wait would run out.
        QTRY_VERIFY(none->loaded());
        QVERIFY(none->row()->subtitle().isEmpty());
    }

    // "stored" is the value expected afterwards, starting from 0. The refused 30 minutes leave 0,
    // and 0 minutes on a TV pass without a dialog.
    void liveRewind_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("tv long") << int(FormFactor::tv) << 30 << 0 << true;
        QTest::newRow("tv short") << int(FormFactor::tv) << 0 << 0 << false;
        QTest::newRow("desktop long") << int(FormFactor::desktop) << 60 << 60 << false;
    }
    // A long rewind on a TV without removable storage is refused with a dialog; a desktop stores it.
    void liveRewind()
    {
        QFETCH(int, form);
        QFETCH(int, minutes);
        QFETCH(int, stored);
        QFETCH(bool, refused);
        SettingsRig rig(QSizeF(1280, 720), FormFactor(form));
        awaitTask(rig.state->settings().playback().setLiveRewindMinutes(0));
        rig.open();
        // Started and not awaited: a refused write stays open until its dialog is answered, and
        // the click for that comes further down.
        auto writing = startTask(GeneralSections::writeLiveRewind(rig.screen, minutes));
        rig.settle();
        OverlayDialog *dialog = nullptr;
        // Ends as soon as the write has finished or the dialog is up. If the write finishes first,
        // the lookup is skipped and the pointer stays null, which means "not refused".
        QTRY_VERIFY(writing->finished || (dialog = shownDialog(rig, QStringLiteral("rewind-storage-dialog"))));
        QCOMPARE(bool(dialog), refused);
        if (dialog) {
            auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("rewind-storage-ok"));
            QVERIFY(ok && ok->hasFocus());
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(),
                     QStringLiteral("Plug in a USB stick or memory card"));
            ok->click();
            QTRY_VERIFY(writing->finished);
        }
        QCOMPARE(rig.state->settings().playback().liveRewindMinutes(), stored);
        QVERIFY(rig.row(QStringLiteral("Live rewind"))->subtitle().contains(
            form == int(FormFactor::tv) ? QStringLiteral("USB stick") : QStringLiteral("device's storage")));
    }

    // The switch hands its change to the crash reporter; the section needs a secure address.
    void privacySwitch()
    {
        SettingsRig rig;
        auto &reporter = static_cast<FakeCrashReporter &>(rig.state->crashReporter());
        rig.open();
        SettingsListRow *row = rig.row(QStringLiteral("Send crash reports"));
        QVERIFY(row && row->isOn());
        row->activate();
        // The row is fetched anew on each try rather than kept, as the pointer from before the
        // switch may belong to a row that was replaced.
        QTRY_VERIFY(!rig.row(QStringLiteral("Send crash reports"))->isOn());
        QVERIFY(reporter.calls.contains(QStringLiteral("setEnabled:0")));
        QVERIFY(rig.sectionsOf(QStringLiteral("Help, support & about")).contains(QStringLiteral("Privacy")));
        // The section list is compared again after a refresh, which is what makes the screen take
        // up the changed reporter.
        reporter.secure = false;
        rig.screen->refresh();
        QVERIFY(!rig.sectionsOf(QStringLiteral("Help, support & about")).contains(QStringLiteral("Privacy")));
    }

    // The library clear asks first ("Cancel" focused, the action in the danger colour) and tells
    // once it has finished.
    void clearLibraryAsksFirst()
    {
        SettingsRig rig;
        awaitTask(rig.state->openProfileStores());
        rig.state->viewers().toggleMyList(QStringLiteral("movie:1"));
        rig.open();
        // Cancel has to come first: the single My List entry must survive that round so that the
        // confirmed round has something to clear.
        for (const QString &answer : {QStringLiteral("clear-library-cancel"), QStringLiteral("clear-library-confirm")}) {
            SnackBar::hide(rig.screen);
            auto clearing = startTask(GeneralSections::clearLibrary(rig.screen));
            rig.settle();
            OverlayDialog *question = shownDialog(rig, QStringLiteral("clear-library-question"));
            QVERIFY(question);
            QVERIFY(question->findChild<QLabel *>(QStringLiteral("dialog-text"))->text().contains(QStringLiteral("My List")));
            QVERIFY(question->findChild<QPushButton *>(QStringLiteral("clear-library-cancel"))->hasFocus());
            // The colour is looked for as "#AARRGGBB" text in the style sheet, so the button has
            // to write it with its alpha part.
            QVERIFY(question->findChild<QPushButton *>(QStringLiteral("clear-library-confirm"))
                        ->styleSheet()
                        .contains(N3::danger().name(QColor::HexArgb)));
            // Nothing is cleared or told while the question is open.
            QCOMPARE(rig.state->viewers().myList().size(), 1);
            QVERIFY(!SnackBar::current(rig.screen));
            question->findChild<QPushButton *>(answer)->click();
            QTRY_VERIFY(clearing->finished);
            // One flag covers both outcomes: a confirmed clear empties the list and shows the
            // message, a cancelled one does neither.
            const bool cleared = answer == u"clear-library-confirm";
            QCOMPARE(rig.state->viewers().myList().isEmpty(), cleared);
            QCOMPARE(bool(SnackBar::current(rig.screen)), cleared);
        }
        QCOMPARE(SnackBar::current(rig.screen)->text(), QStringLiteral("Continue watching and My List cleared"));
    }
};
LURO_TEST(GeneralSectionsTest)

#include "tst_general_sections.moc"
