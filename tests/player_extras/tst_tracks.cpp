/*
 * Exercises track choice, subtitle loading and timing in the player, from plain label and rule
 * functions up to the open dialog. The table tests call those functions directly and need no
 * media, while the others build a TracksRig and load a local file into its engine before they
 * touch PlayerTracks or the loader. PlayerTracks gets its settings from the rig, its engine from
 * the session and its file from a scripted chooser, and it answers through toasts, dialog rows and
 * the engine's own state. The engine reports changes late, so its state is mostly polled with the
 * QTRY macros. A dialog test must close its dialog and see the started task finish before the rig
 * goes.
 */
#include "extras_rig.h"

#include "support/kit_test.h"
#include "support/screenshots.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "platform/http/http_client.h"
#include "platform/media/video_controller.h"
#include "services/playback/engine_tuning.h"
#include "services/playback/subtitle_choice.h"
#include "services/playback/subtitle_loader.h"
#include "services/settings/settings_store.h"
#include "ui/screens/player/extras/player_dialog.h"
#include "ui/screens/player/extras/player_tracks.h"
#include "ui/screens/player/extras/subtitle_line_view.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Only the fields the automatic choice is tested on are filled. An empty codec or language stands
// for a track that does not report one.
MediaTrack sub(const QString &id, const QString &codec, const QString &language = {}, const QString &title = {})
{
    MediaTrack t;
    t.id = id;
    t.type = QStringLiteral("sub");
    t.codec = codec;
    t.language = language;
    t.title = title;
    return t;
}

// The key's prefix and isLive are set from the same flag and so agree. The tests load media into
// the engine with openLocal, not from this address.
Playable entry(bool live)
{
    Playable p;
    p.key = live ? QStringLiteral("live:1") : QStringLiteral("movie:1");
    p.isLive = live;
    p.url = QStringLiteral("http://127.0.0.1:9/x");
    return p;
}

// Turns a thrown SubtitleError into its sentence and a normal return into an empty string, so
// accepted and refused input fit one table column. Other exception types pass through and fail the
// test.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SubtitleError &e) {
        return e.message();
    }
    return {};
}

// A page with an engine playing the two-sound stream, and the tracks part over it.
struct TracksRig
{
    // Members are destroyed from the last one up: tracks goes first, while the loader, engine,
    // session and page it was built on still stand. Keep that order when adding a member; env
    // comes first so that it is there before the widgets.
    KitTest::Environment env{FormFactor::desktop, QSizeF(1280, 720)};
    ExtrasRig rig;
    QWidget page;
    FakeSession session{&page};
    MediaEngine engine{testEngineConfig()};
    // Made from the engine's address, so it is declared after the engine and goes before it.
    std::unique_ptr<VideoController> video = videoControllerFor(&engine, false);
    HttpClient http;
    // The loader writes its copies here, and the folder is deleted with the rig, so each test
    // starts with an empty one.
    QTemporaryDir copies;
    SubtitleLoader loader{http, rig.clock, copies.path(), 1500ms};
    QString chosenFile;
    std::unique_ptr<PlayerTracks> tracks;

    explicit TracksRig(bool live = false)
    {
        page.resize(1280, 720);
        // The dialog tests send their keys to QApplication::focusWidget(), which is null while no
        // widget of the application has the focus.
        KitTest::activate(&page);
        // The session is constructed before the engine and so gets its address only here. Both the
        // player and the list are set before PlayerTracks is made from the session.
        session.player = &engine;
        session.list = {entry(live)};
        tracks = std::make_unique<PlayerTracks>(*rig, session, loader,
                                                [this](QWidget *) -> QCoro::Task<std::optional<QString>> {
                                                    const QString chosen = chosenFile;
                                                    // The word "throw" as the chosen file plays a
                                                    // platform without a file chooser. The lambda is a
                                                    // coroutine, so the exception is kept in its task
                                                    // and comes out where that task is awaited, not at
                                                    // the call.
                                                    if (chosen == QLatin1String("throw"))
                                                        throw LuroError(QStringLiteral("no chooser"));
                                                    // An empty chosenFile is answered with no value
                                                    // instead of an empty path.
                                                    co_return chosen.isEmpty() ? std::nullopt : std::optional(chosen);
                                                });
    }

    // Starts the pick without awaiting it, because the task ends only once the dialog is closed.
    // The caller keeps run to see that end, and must check the returned dialog for null.
    QWidget *openDialog(std::shared_ptr<Awaited<void>> *run)
    {
        *run = startTask(tracks->pickTracks());
        return waitForDialog(&page, QStringLiteral("player-tracks"));
    }
};

} // namespace

// Tests that play media ask for it one by one and not in init(), so the table tests run without
// the media files.
class TracksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Engines may still be releasing after their rig is gone, so this waits for them once, after
    // the last test.
    void cleanupTestCase() { MediaEngine::waitForReleases(); }

    // The label joins the title and the language in capitals, falls back to the language alone,
    // and then to the word Track with the id.
    void labels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("title and language") << "2" << "English" << "eng" << "English · ENG";
        QTest::newRow("nothing") << "3" << "" << "" << "Track 3";
        QTest::newRow("language alone") << "4" << "" << "fre" << "FRE";
        // The id "no" decides alone: the title and language in this row must not show up in the
        // label.
        QTest::newRow("off") << "no" << "whatever" << "eng" << "Off";
    }
    void labels()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, language);
        QFETCH(QString, label);
        QCOMPARE(trackLabel(id, title, language), label);
    }

    // A text track in the wanted language wins wherever it stands in the list; failing that, the
    // first text track is taken, and with no text track nothing is.
    void automaticChoice_data()
    {
        QTest::addColumn<QList<MediaTrack>>("tracks");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("picked"); // empty: none
        // German has two three-letter codes, ger and deu, and the setting "de" must match both.
        const MediaTrack en = sub("1", "subrip", "eng"), ger = sub("2", "ass", "ger"), deu = sub("3", "webvtt", "deu");
        QTest::newRow("German over an earlier English (ger)") << QList<MediaTrack>{en, ger} << "de" << "2";
        QTest::newRow("German over an earlier English (deu)") << QList<MediaTrack>{en, deu} << "de" << "3";
        QTest::newRow("no German: the first text track") << QList<MediaTrack>{en, sub("5", "mov_text", "spa")} << "de"
                                                         << "1";
        // Both tracks are in the wanted language, but these codecs carry pictures and not text, so
        // the codec rules them out before the language counts.
        QTest::newRow("only picture subtitles")
            << QList<MediaTrack>{sub("1", "dvb_subtitle", "ger"), sub("2", "hdmv_pgs_subtitle", "ger")} << "de" << "";
        QTest::newRow("the two-letter code itself") << QList<MediaTrack>{sub("1", "SRT", "fr"), sub("2", "srt", "en")}
                                                    << "en" << "2";
        // "no" and "auto" match the language and come first, yet they are states of the selection
        // and not tracks. Track 7 has no language and wins only as the first real text track.
        QTest::newRow("pseudo tracks are no candidates")
            << QList<MediaTrack>{sub("no", "subrip", "eng"), sub("auto", "subrip", "eng"), sub("7", "text")} << "en"
            << "7";
        // Without a codec the track cannot be told to be text, so a matching language does not
        // help it.
        QTest::newRow("missing codec") << QList<MediaTrack>{sub("1", "", "eng")} << "en" << "";
    }
    void automaticChoice()
    {
        QFETCH(QList<MediaTrack>, tracks);
        QFETCH(QString, language);
        QFETCH(QString, picked);
        const std::optional<MediaTrack> pick = pickSubtitle(tracks, language);
        // No pick becomes an empty id, which is how the table writes "none".
        QCOMPARE(pick ? pick->id : QString(), picked);
    }

    void timingWords()
    {
        // The sign turns into "later" or "earlier" and the number is shown without it. Subtitle
        // timing drops a trailing second decimal, as in 0.5 and 1.0, while sound timing keeps two,
        // as in 0.10.
        QCOMPARE(subtitleDelayWords(0), QStringLiteral("In time"));
        QCOMPARE(subtitleDelayWords(0.25), QStringLiteral("0.25 s later"));
        QCOMPARE(subtitleDelayWords(0.5), QStringLiteral("0.5 s later"));
        QCOMPARE(subtitleDelayWords(-0.75), QStringLiteral("0.75 s earlier"));
        QCOMPARE(subtitleDelayWords(1.0), QStringLiteral("1.0 s later"));
        // Values snap to quarter seconds: 0.3 / 0.25 is 1.2, which rounds to one step, 0.25.
        QCOMPARE(subtitleDelayStep(0.3), 0.25);
        QCOMPARE(subtitleDelayStep(-40.1), -40.0); // no bounds
        QCOMPARE(soundTimingWords(0.05), QStringLiteral("0.05 s later"));
        QCOMPARE(soundTimingWords(-0.1), QStringLiteral("0.10 s earlier"));
        double v = 0;
        // 41 steps of 0.05 would make 2.05, so the last one has to stop at the upper bound of 2.0.
        // Rounding at each step also keeps binary fractions from adding up.
        for (int i = 0; i < 41; ++i)
            v = soundTimingStep(v, 0.05);
        QCOMPARE(v, 2.0);
        // -1.99 - 0.05 is -2.04, which the lower bound brings back to -2.0.
        QCOMPARE(soundTimingStep(-1.99, -0.05), -2.0);
        QCOMPARE(soundTimingStep(0.025, 0), 0.05); // halves away from zero
        // Speeds lose their trailing zeros, and normal speed is a word instead of a number.
        QCOMPARE(speedLabel(2.0), QStringLiteral("2×"));
        QCOMPARE(speedLabel(0.75), QStringLiteral("0.75×"));
        QCOMPARE(speedLabel(1.0), QStringLiteral("Normal"));
    }

    // An empty error means the file is accepted. The name must end in one of the listed
    // extensions, and the size must lie between one byte and the cap.
    void fileRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        // The extension is compared without regard to case.
        QTest::newRow("capitals") << "FILM.SRT" << qint64(10) << "";
        QTest::newRow("text file") << "notes.txt" << qint64(10) << "Choose a subtitle file (.srt, .vtt, .ass, .ssa or .sub)";
        QTest::newRow("no extension") << "film" << qint64(10) << "Choose a subtitle file (.srt, .vtt, .ass, .ssa or .sub)";
        QTest::newRow("empty") << "film.srt" << qint64(0) << "That file is empty";
        // The cap is 5 * 1024 * 1024 = 5,242,880 bytes and is itself still allowed; the next row
        // is one byte more.
        QTest::newRow("just at the cap") << "film.vtt" << qint64(5'242'880) << "";
        QTest::newRow("one byte over") << "film.srt" << qint64(5'242'881) << "That file is too big to be subtitles";
    }
    void fileRules()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        QCOMPARE(errorOf([&] { SubtitleRules::check(name, size); }), error);
    }

    // The stream is refused before more than 5 MiB are held.
    void boundedReading()
    {
        const QByteArray piece(1024 * 1024, 'a');
        int pulled = 0;
        const QString error = errorOf([&] {
            // This source never ends, so only the reader's own limit can stop it. Five pieces of 1
            // MiB are exactly the permitted 5 MiB; the sixth goes over, which is why six are
            // pulled.
            SubtitleRules::readBounded(QStringLiteral("big.srt"), [&]() -> std::optional<QByteArray> {
                ++pulled;
                return piece;
            });
        });
        QCOMPARE(error, QStringLiteral("That file is too big to be subtitles"));
        QCOMPARE(pulled, 6);
        // No value marks the end of the stream. Coming on the first pull, it means nothing was
        // read.
        QCOMPARE(errorOf([&] { SubtitleRules::readBounded("x.srt", [] { return std::optional<QByteArray>(); }); }),
                 QStringLiteral("That file is empty"));
        // The folders of a Windows path are cut off, the brackets become underscores while the
        // space and dot stay, and the number in front keeps copies of files with the same name
        // apart.
        QCOMPARE(SubtitleRules::copyName(1700000000123, QStringLiteral("C:\\Films\\My film (1).srt")),
                 QStringLiteral("1700000000123_My film _1_.srt"));
    }

    // Spaces around the text are trimmed. A scheme and a host are both required, and ftp and file
    // addresses are refused even when well formed.
    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name"); // empty: refused
        QTest::newRow("https file") << "  https://subs.example/films/film.srt " << "film.srt";
        // Without a path there is no last part to use, so the host serves as the name. It lacks a
        // subtitle extension, which this step does not ask for.
        QTest::newRow("empty path takes the host") << "https://subs.example" << "subs.example";
        QTest::newRow("ftp") << "ftp://subs.example/film.srt" << "";
        QTest::newRow("bare file name") << "film.srt" << "";
        QTest::newRow("file address") << "file:///etc/passwd" << "";
        QTest::newRow("no host") << "http:///film.srt" << "";
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QString got;
        // got is assigned only when neither call throws, so a refused address leaves it empty, as
        // the table expects.
        const QString error = errorOf([&] { got = SubtitleRules::nameOf(SubtitleRules::parseWebAddress(text)); });
        QCOMPARE(got, name);
        QCOMPARE(error.isEmpty(), !name.isEmpty());
        if (name.isEmpty())
            QCOMPARE(error, QStringLiteral("That is not a web address"));
    }

    // Subtitles from a loopback address: added and selected; an oversized, a binary, a slow and
    // a missing body each end in their sentence and leave playback alone.
    void fromWebAddress()
    {
        LURO_REQUIRE_EXTRAS_MEDIA();
        TracksRig t;
        QVERIFY(openLocal(t.engine, ExtrasMedia::files().twoAudio));
        ScriptedHttpServer server;
        ScriptedHttpServer::Reply good;
        QFile srt(ExtrasMedia::files().srt);
        QVERIFY(srt.open(QIODevice::ReadOnly));
        good.body = srt.readAll();
        server.script("/subs/film.srt", good);
        ScriptedHttpServer::Reply big;
        // One byte over 4 MiB would pass as a chosen file, whose cap is 5 MiB; from the web it
        // must already be refused.
        big.body = QByteArray(4 * 1024 * 1024 + 1, 'a');
        server.script("/subs/big.srt", big);
        ScriptedHttpServer::Reply binary;
        // The length is passed because the data holds zero bytes; without it the array would end
        // at the first one, after 8 of the 16 bytes. The path ends in .srt, so only the content
        // can give this body away.
        binary.body = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        server.script("/subs/picture.srt", binary);
        ScriptedHttpServer::Reply slow;
        // The reply is held back for an hour, so the request can end in time only if the loader
        // gives up.
        slow.headDelay = 1h;
        server.script("/subs/slow.srt", slow);

        // The task's value is the name taken from the address, which also becomes the title of the
        // added track.
        auto ok = awaitTask(t.loader.fromUrl(&t.engine, server.url("/subs/film.srt").toString()));
        QVERIFY2(ok.ok(), qPrintable(ok.errorMessage()));
        QCOMPARE(*ok.value, QStringLiteral("film.srt"));
        QTRY_VERIFY(t.engine.tracks().subtitle.size() == 1);
        QTRY_COMPARE(t.engine.subtitleTrack(), t.engine.tracks().subtitle.first().id);
        QCOMPARE(t.engine.tracks().subtitle.first().title, QStringLiteral("film.srt"));

        // Only the oversized body has a sentence of its own; the other failures share one. The
        // missing path is simply not scripted on the server.
        const struct
        {
            const char *path;
            const char *error;
        } failures[] = {{"/subs/big.srt", "That file is too big to be subtitles"},
                        {"/subs/picture.srt", "Those subtitles couldn't be opened"},
                        {"/subs/slow.srt", "Those subtitles couldn't be opened"},
                        {"/subs/missing.srt", "Those subtitles couldn't be opened"}};
        for (const auto &f : failures) {
            auto failed = awaitTask(t.loader.fromUrl(&t.engine, server.url(f.path).toString()));
            QCOMPARE(failed.errorMessage(), QString::fromLatin1(f.error));
        }
        // Still the one track from the good address: no failed load left anything behind in the
        // engine.
        QCOMPARE(t.engine.tracks().subtitle.size(), 1);
        // Completed counts as well, because a short stream may reach its end while the failures
        // are waited for.
        QVERIFY(t.engine.playing() || t.engine.completed());
    }

    // The dialog's rows read the engine's tracks; picking the second sound track switches it.
    void audioSwitch()
    {
        LURO_REQUIRE_EXTRAS_MEDIA();
        TracksRig t;
        QVERIFY(openLocal(t.engine, ExtrasMedia::files().twoAudio));
        // The dialog's rows are built from the engine's tracks, so both sound tracks and the
        // current one must be known before it opens.
        QTRY_COMPARE(t.engine.tracks().audio.size(), 2);
        QTRY_COMPARE(t.engine.audioTrack(), QStringLiteral("1"));
        std::shared_ptr<Awaited<void>> run;
        QWidget *dialog = t.openDialog(&run);
        QVERIFY(dialog);
        // A row's object name ends in the engine's track id, which ties the row to the track it
        // selects.
        auto *english = dialog->findChild<DialogRow *>("tracks-audio-1");
        auto *german = dialog->findChild<DialogRow *>("tracks-audio-2");
        QVERIFY(english && german);
        // A transport stream carries the languages, not the titles.
        QCOMPARE(english->text(), QStringLiteral("ENG"));
        QCOMPARE(german->text(), QStringLiteral("GER"));
        QCOMPARE(english->mark(), DialogRow::Mark::check);
        // The focus starts on the current track, so a single Down below lands on the German row.
        QCOMPARE(QApplication::focusWidget(), english);
        QVERIFY(dialog->findChild<DialogRow *>("tracks-sub-no"));
        QVERIFY(!dialog->findChild<QWidget *>("tracks-sub-earlier")); // subtitles are off
        QVERIFY(dialog->findChild<QWidget *>("tracks-sound-later"));
        QVERIFY(dialog->findChild<QWidget *>("tracks-speed-2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // The focus widget is asked for again because Down has moved it. Return both picks the
        // track and closes the dialog, which lets the task finish.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(run->finished);
        QTRY_COMPARE(t.engine.audioTrack(), QStringLiteral("2"));
        QCOMPARE(t.session.bumps, 1);
    }

    // A stream without sound shows the one row "Default"; a live entry has no speed section.
    void silentLiveDialog()
    {
        LURO_REQUIRE_EXTRAS_MEDIA();
        // Only the session's entry is live; the engine still plays a local file. The missing speed
        // rows therefore come from the entry.
        TracksRig t(true);
        QVERIFY(openLocal(t.engine, ExtrasMedia::files().silent));
        std::shared_ptr<Awaited<void>> run;
        QWidget *dialog = t.openDialog(&run);
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<DialogRow *>("tracks-audio-default"));
        QVERIFY(!dialog->findChild<QWidget *>("tracks-speed-1"));
        // Escape closes the dialog without a pick, and the task must still end normally.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(run->finished);
    }

    // A chosen SubRip file is copied, added, selected, and its line drawn by the page's view;
    // the timing buttons step in place and reach the engine; the sound timing is stored.
    void subtitleLoadedAndDrawn()
    {
        LURO_REQUIRE_EXTRAS_MEDIA();
        TracksRig t;
        QVERIFY(openLocal(t.engine, ExtrasMedia::files().twoAudio));
        // The original goes into a subfolder because the listing below does not descend, so it
        // counts only the copy made by the loader.
        QDir().mkpath(t.copies.filePath("in"));
        const QString chosen = t.copies.filePath(QStringLiteral("in/My film (1).srt"));
        QVERIFY(QFile::copy(ExtrasMedia::files().srt, chosen));
        t.chosenFile = chosen;
        QVERIFY(awaitTask(t.tracks->loadSubtitles(true)).ok());
        QCOMPARE(t.session.toasts.last(), QStringLiteral("Subtitles on: My film (1).srt"));
        // The star covers the number put in front of the name. The copy has the cleaned name,
        // while the toast shows the name as chosen.
        const QStringList copied = QDir(t.copies.path()).entryList({"*_My film _1_.srt"}, QDir::Files);
        QCOMPARE(copied.size(), 1);
        // An empty id means nothing is reported yet and "no" means subtitles are off, so both have
        // to be ruled out.
        QTRY_VERIFY(!t.engine.subtitleTrack().isEmpty() && t.engine.subtitleTrack() != "no");
        // The view can draw a line only while the engine has one, so the text must be there before
        // the picture is taken.
        QTRY_COMPARE(t.engine.subtitleText(), QStringLiteral("HELLO SUBTITLES"));

        SubtitleLineView line(&t.page);
        line.setGeometry(0, 0, 1280, 720);
        line.setLook(t.tracks->look());
        line.setEngine(&t.engine);
        line.show();
        const QImage shot = line.grab().toImage();
        // Samples every second pixel of the lower middle, 240 by 80 points, and asks for just over
        // 20 nearly white ones: enough to prove text is drawn without depending on the font.
        int white = 0;
        for (int y = 560; y < 720; y += 2)
            for (int x = 400; x < 880; x += 2)
                white += Screenshots::near(shot.pixelColor(x, y), Qt::white, 30) ? 1 : 0;
        QVERIFY2(white > 20, qPrintable(QString::number(white)));

        std::shared_ptr<Awaited<void>> run;
        QWidget *dialog = t.openDialog(&run);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("tracks-sub-timing")->text(), QStringLiteral("In time"));
        dialog->findChild<QAbstractButton *>("tracks-sub-later")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The label is looked up afresh on each try, so the check also holds if the dialog
        // replaces its widgets on a step.
        QTRY_COMPARE(dialog->findChild<QLabel *>("tracks-sub-timing")->text(), QStringLiteral("0.25 s later"));
        // The step changes the rows, as the reset button now appears, but the focus must stay on
        // the pressed button so that it can be pressed again.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("tracks-sub-later"));
        QVERIFY(dialog->findChild<QWidget *>("tracks-sub-reset"));
        // A failed task and a property without a value both fall through to an empty text, which
        // reads as 0 and makes the check try again.
        QTRY_COMPARE(awaitTask(t.engine.property("sub-delay")).value.value_or(std::nullopt).value_or("").toDouble(),
                     0.25);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(run->finished);

        t.tracks->setAudioDelay(-0.1);
        // The setting is readable as soon as the call returns, while the engine takes the value
        // later and is polled.
        QCOMPARE(t.rig->settings().playback().audioDelay(), -0.1);
        QTRY_COMPARE(awaitTask(t.engine.property("audio-delay")).value.value_or(std::nullopt).value_or("").toDouble(),
                     -0.1);

        // A text file is refused with its sentence; no chooser gives the hint for the address.
        QFile::copy(ExtrasMedia::files().srt, t.copies.filePath("notes.txt"));
        // The content is valid SubRip, so the file is refused for its name alone.
        t.chosenFile = t.copies.filePath("notes.txt");
        QVERIFY(awaitTask(t.tracks->loadSubtitles(true)).ok());
        QCOMPARE(t.session.toasts.last(), QStringLiteral("Choose a subtitle file (.srt, .vtt, .ass, .ssa or .sub)"));
        // The chooser's exception must not leave loadSubtitles: the task ends well and the person
        // gets a hint instead.
        t.chosenFile = QStringLiteral("throw");
        QVERIFY(awaitTask(t.tracks->loadSubtitles(true)).ok());
        QCOMPARE(t.session.toasts.last(), QStringLiteral("No file browser here: use a web address instead"));
    }

    // With automatic subtitles on, the first report switches the text track on; the remote's
    // toggle switches it off for the rest of the opening, on again brings the same track back,
    // and the next opening may choose again.
    void automaticAndToggle()
    {
        LURO_REQUIRE_EXTRAS_MEDIA();
        TracksRig t;
        QVERIFY(awaitTask(t.rig->settings().playback().setSubtitlesAuto(true)).ok());
        QVERIFY(openLocal(t.engine, ExtrasMedia::files().twoAudio));
        // The number names this opening. Reports carry it too, and the automatic choice is made
        // once for each opening.
        t.tracks->opened(1);
        // The "auto" flag adds a file without selecting it, so the track stays "no" and any later
        // change is the work of PlayerTracks.
        for (const QString &file : {ExtrasMedia::files().srt, ExtrasMedia::files().ass})
            QVERIFY(awaitTask(t.engine.command({"sub-add", file, "auto"}, MediaOrigin::local)).ok());
        QTRY_COMPARE(t.engine.tracks().subtitle.size(), 2);
        QTRY_COMPARE(t.engine.subtitleTrack(), QStringLiteral("no"));
        t.tracks->tracksReported(1);
        const QString first = t.engine.tracks().subtitle.first().id;
        QTRY_COMPARE(t.engine.subtitleTrack(), first);

        const PlayerTracks::Toggle toggle = PlayerTracks::activeSubtitleToggle();
        QVERIFY(toggle);
        // The outer optional says that the task delivered a value, the inner one is the toggle's
        // answer. True means that it acted, not that subtitles are on: switching off and switching
        // on both give it.
        QCOMPARE(awaitTask(toggle()).value, std::optional<std::optional<bool>>(true));
        QCOMPARE(t.session.toasts.last(), QStringLiteral("Subtitles Off"));
        QTRY_COMPARE(t.engine.subtitleTrack(), QStringLiteral("no"));
        t.tracks->tracksReported(1);
        // Subtitles are already off here, so a polling check would pass at once. The pause gives a
        // wrong switch-on time to show itself.
        QTest::qWait(100);
        QCOMPARE(t.engine.subtitleTrack(), QStringLiteral("no"));

        // Pick the second track by hand, switch off and on: the second comes back.
        const QString second = t.engine.tracks().subtitle.last().id;
        // The automatic choice would give the first track, so getting the second one back proves
        // that the toggle remembers the track it switched off.
        QVERIFY(awaitTask(t.engine.setSubtitleTrack(second)).ok());
        QTRY_COMPARE(t.engine.subtitleTrack(), second);
        QCOMPARE(*awaitTask(t.tracks->toggleSubtitles()).value, std::optional<bool>(true));
        QTRY_COMPARE(t.engine.subtitleTrack(), QStringLiteral("no"));
        QCOMPARE(*awaitTask(t.tracks->toggleSubtitles()).value, std::optional<bool>(true));
        QCOMPARE(t.session.toasts.last(), QStringLiteral("Subtitles On"));
        QTRY_COMPARE(t.engine.subtitleTrack(), second);

        // A new opening switches subtitles off and forgets the track picked by hand, so the next
        // report chooses the first one again although the engine's tracks are the same.
        t.tracks->opened(2);
        QTRY_COMPARE(t.engine.subtitleTrack(), QStringLiteral("no"));
        t.tracks->tracksReported(2);
        QTRY_COMPARE(t.engine.subtitleTrack(), first);

        // The slot goes with its page.
        t.tracks.reset();
        QVERIFY(!PlayerTracks::activeSubtitleToggle());
    }

    // Without a text track the toggle answers false and says nothing; the look follows the
    // subtitle settings.
    void toggleWithoutTracksAndLook()
    {
        LURO_REQUIRE_EXTRAS_MEDIA();
        TracksRig t;
        QVERIFY(openLocal(t.engine, ExtrasMedia::files().silent));
        // False tells the caller that there was nothing to toggle, and no toast may appear.
        QCOMPARE(*awaitTask(t.tracks->toggleSubtitles()).value, std::optional<bool>(false));
        QVERIFY(t.session.toasts.isEmpty());

        QCOMPARE(t.tracks->look().textSize, 34);
        QVERIFY(t.tracks->look().shadow);
        QVERIFY(awaitTask(t.rig->settings().playback().setSubtitleSize("larger")).ok());
        QVERIFY(awaitTask(t.rig->settings().playback().setSubtitleYellow(true)).ok());
        QVERIFY(awaitTask(t.rig->settings().playback().setSubtitleBox(true)).ok());
        // The look is worked out from the settings at the time of the call, so it has to be
        // fetched again after a change.
        const SubtitleLook look = t.tracks->look();
        QCOMPARE(look.textSize, 56);
        QCOMPARE(look.text, QColor(255, 225, 77));
        QCOMPARE(look.background, std::optional<QColor>(QColor(0, 0, 0, 217)));
        // The box replaces the shadow; its black has an alpha of 217 out of 255, about 85 percent.
        QVERIFY(!look.shadow);
        QCOMPARE(look.insets, QMargins(16, 0, 16, 24));
    }

    // The dialog at two screen sizes, with subtitles on so every section shows.
    void screenshot_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        // The scale is the height divided by 720, so 1080 gives 1.5 and both pictures should show
        // the same layout.
        QTest::newRow("720p") << QSize(1280, 720) << 1.0;
        QTest::newRow("1080p") << QSize(1920, 1080) << 1.5;
    }
    void screenshot()
    {
        LURO_REQUIRE_EXTRAS_MEDIA();
        QFETCH(QSize, size);
        QFETCH(double, scale);
        TracksRig t;
        // The scale is set before the dialog exists, so its parts are measured with it from the
        // start.
        t.env.ui().pretend(FormFactor::desktop, scale, QSizeF(size));
        t.page.resize(size);
        // A known page colour lets the corner check below tell whether the scrim lies over it.
        fillBackground(t.page, QColor("#203040"));
        QVERIFY(openLocal(t.engine, ExtrasMedia::files().twoAudio));
        // Here "select" switches the track on at once; without it the dialog would leave out the
        // subtitle timing buttons.
        QVERIFY(awaitTask(t.engine.command({"sub-add", ExtrasMedia::files().srt, "select", "English", "eng"},
                                           MediaOrigin::local))
                    .ok());
        QTRY_VERIFY(t.engine.subtitleTrack() != "no" && !t.engine.subtitleTrack().isEmpty());
        std::shared_ptr<Awaited<void>> run;
        QWidget *dialog = t.openDialog(&run);
        QVERIFY(dialog);
        // Lets pending layout and paint events run before the picture is taken.
        QTest::qWait(50);
        const QImage shot = t.page.grab().toImage();
        // The size is part of the name so that the two rows do not overwrite each other's picture.
        const QString file = QStringLiteral("player-tracks-%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(shot.save(Screenshots::dir() + "/" + file));
        // The scrim darkens the page at the edge; the panel in the middle is the surface colour.
        QVERIFY(!Screenshots::near(shot.pixelColor(5, 5), QColor(0x20, 0x30, 0x40), 8));
        QWidget *panel = dialog->findChild<QWidget *>("dialog-title")->parentWidget();
        // The picture is of the whole page, so the point near the panel's right edge is translated
        // into page coordinates first.
        const QPoint inside = panel->mapTo(&t.page, QPoint(panel->width() - 8, panel->height() / 2));
        QVERIFY(Screenshots::near(shot.pixelColor(inside), N3::surface(), 10));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(run->finished);
    }
};

// The moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same file.
LURO_TEST(TracksTest)
#include "tst_tracks.moc"
