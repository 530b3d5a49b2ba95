/*
 * Builds the rows of several settings sections and runs the actions behind them. The row functions
 * fetch widgets through screen.rows() under fixed keys, bring their texts and handlers up to date
 * where needed and return them in display order. The actions are coroutines, either started with
 * detach() or returned to the row that asked for them. The screen may be gone after an await, so
 * those that still need it afterwards hold a QPointer and test it first. Settings live in the
 * services of AppState; the outcome of the TMDB key test is kept on the screen and read back by
 * tmdbSubtitle().
 */
#include "ui/screens/settings/general_sections.h"

#include "i18n.h"
#include "legal_documents.h"
#include "platform/detach.h"
#include "services/playback/timeshift.h"
#include "services/region.h"
#include "services/settings/look_preferences.h"
#include "services/settings/playback_preferences.h"
#include "services/settings/settings_store.h"
#include "services/updates/crash_reporter.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "state/movie_database.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/recordings/recordings_screen.h"
#include "ui/screens/settings/feedback_dialog.h"
#include "ui/screens/settings/legal_document_screen.h"
#include "ui/screens/settings/record_to_row.h"
#include "ui/screens/settings/region_screen.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/settings/settings_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace GeneralSections {

namespace {

// The titles double as keys: the same string goes to reuse(), to adv() and into the row's object
// name, so changing one changes all three.
const QString kTmdbConnection = QStringLiteral("TMDB connection");
const QString kChangeTmdbKey = QStringLiteral("Change TMDB key");
const QString kRefetch = QStringLiteral("Re-fetch all artwork");

// The fill is needed because a new pixmap's contents are undefined and the glyph does not cover
// all of it.
QPixmap glyphPixmap(const QString &name, const QColor &colour, qreal side)
{
    QPixmap icon(qRound(side), qRound(side));
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    IconGlyphs::paint(p, QRectF(icon.rect()), Glyph{name, GlyphStyle::rounded}, colour);
    return icon;
}

// A plain row kept under its title: icon, title, subtitle (English, translated here) and a
// chevron, running `run` on OK.
SettingsListRow *plainRow(SettingsScreen &screen, const QString &icon, const QString &title, const QString &subtitle,
                          std::function<void()> run, std::optional<QColor> iconColour = std::nullopt)
{
    // A row kept from an earlier call still carries its old texts and handler, so everything below
    // is set again on each call. That includes the chevron, which is why a caller that wants
    // another trailing sets it afterwards.
    auto *row = screen.rows().reuse<SettingsListRow>(title, [&screen] { return new SettingsListRow(&screen); });
    row->setObjectName(QStringLiteral("settings-row-") + title);
    row->setIcon(Glyph{icon, GlyphStyle::rounded}, iconColour);
    row->setTitle(title);
    // An empty subtitle is not looked up. A caller whose text is already translated passes none
    // and sets it afterwards, as languageRows() does.
    row->setSubtitle(subtitle.isEmpty() ? QString() : Luro::tr(subtitle));
    row->setTrailing(SettingsListRow::Trailing::chevron);
    row->setOnActivate(std::move(run));
    return row;
}

// Pushes the page and, once it has been popped, gives the focus back to the row that opened it.
QCoro::Task<void> openPage(QPointer<QWidget> from, Navigator *nav, QWidget *page, QString route, bool fade)
{
    if (fade) {
        auto pushing = nav->push(page, fadeRoute(route));
        co_await std::move(pushing);
    } else {
        auto pushing = nav->push(page);
        co_await std::move(pushing);
    }
    // The section may have changed while the page was open, so the row can be deleted or hidden;
    // then the focus is left where it is.
    if (from && from->isVisible())
        from->setFocus(Qt::OtherFocusReason);
}

// Takes over the page: it goes to the navigator, or is deleted here when there is none to push it
// on. The caller must therefore hand in a freshly made page and not use its raw pointer
// afterwards.
void pushPage(QWidget *from, QWidget *page, const QString &route, bool fade = true)
{
    Navigator *nav = from ? Navigator::of(from) : nullptr;
    if (!nav) {
        delete page;
        return;
    }
    // Noted before the push, because the focus may move to the new page. With the focus on a row
    // inside `from`, that row gets it back; with the focus elsewhere, `from` itself does.
    QWidget *focused = QApplication::focusWidget();
    QPointer<QWidget> back = focused && from->isAncestorOf(focused) ? focused : from;
    detach(openPage(back, nav, page, route, fade), route);
}

// The recordings page; the focus goes back to the row that opened it.
QCoro::Task<void> openRecordingsFrom(QPointer<SettingsScreen> owner)
{
    // The owner must be alive on entry, as it is used at once; the row's handler checks it first.
    // The widget to return to is chosen as in pushPage().
    const QWidget *focused = QApplication::focusWidget();
    QPointer<QWidget> back = focused && owner->isAncestorOf(focused) ? const_cast<QWidget *>(focused) : owner.data();
    auto opening = openRecordings(owner);
    co_await std::move(opening);
    if (back && back->isVisible())
        back->setFocus(Qt::OtherFocusReason);
}

// Prefers the code the user stored and falls back to that of regionInfo(), so there is a code to
// hand on even before a region was chosen.
QString storedRegionCode(const SettingsScreen &screen)
{
    const LookPreferences &looks = screen.state().settings().looks();
    return looks.region().value_or(looks.regionInfo().code);
}

// The missing client is tested first, so an earlier test result is not shown once the key is gone.
// The text comes back translated, because setStatus() passes it on as it is.
QString tmdbSubtitle(const SettingsScreen &screen)
{
    if (!screen.state().movieDatabase().tmdb())
        return Luro::tr(QStringLiteral("No key set — posters will come from your provider only"));
    switch (screen.tmdbTest()) {
    case SettingsScreen::KeyTest::passed: return Luro::tr(QStringLiteral("Working ✓"));
    case SettingsScreen::KeyTest::failed: return Luro::tr(QStringLiteral("Key rejected ✗"));
    case SettingsScreen::KeyTest::none: break;
    }
    return Luro::tr(QStringLiteral("Using your key"));
}

// "TMDB connection": the row and its "Test" button, which is the row's one stop for the keys.
class TmdbConnectionRow final : public QWidget
{
public:
    explicit TmdbConnectionRow(SettingsScreen &screen) : QWidget(&screen), m_row(new SettingsListRow(this))
    {
        setObjectName(QStringLiteral("settings-tmdb-connection"));
        m_row->setObjectName(QStringLiteral("settings-row-") + kTmdbConnection);
        m_row->setIcon(Glyph{QStringLiteral("movie_filter"), GlyphStyle::rounded});
        m_row->setTitle(kTmdbConnection);
        m_row->setTrailing(SettingsListRow::Trailing::none);
        // Keeps the inner row out of the focus chain; the proxy set at the end sends focus given
        // to the whole widget on to "Test".
        m_row->setFocusPolicy(Qt::NoFocus);
        m_test = new QPushButton(Luro::tr(QStringLiteral("Test")), this);
        m_test->setObjectName(QStringLiteral("settings-tmdb-test"));
        m_test->setFocusPolicy(Qt::StrongFocus);
        m_test->setAutoDefault(true);
        m_test->setStyleSheet(settingsTextButtonSheet(14));
        QPointer<SettingsScreen> owner(&screen);
        connect(m_test, &QPushButton::clicked, this, [owner] {
            if (owner)
                detach(testTmdbKey(owner), QStringLiteral("TMDB key test"));
        });
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, qRound(Ui::u(10)), 0);
        line->setSpacing(0);
        line->addWidget(m_row, 1);
        line->addWidget(m_test, 0, Qt::AlignVCenter);
        setFocusProxy(m_test);
    }

    void setStatus(const QString &subtitle) { m_row->setSubtitle(subtitle); }

private:
    SettingsListRow *m_row;
    QPushButton *m_test;
};

// "Clear Continue watching & My List": a tonal button with its note under it.
class LibraryClearRow final : public QWidget
{
public:
    explicit LibraryClearRow(SettingsScreen &screen) : QWidget(&screen)
    {
        setObjectName(QStringLiteral("settings-library"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(qRound(Ui::u(16)), qRound(Ui::u(14)), qRound(Ui::u(16)), qRound(Ui::u(16)));
        column->setSpacing(qRound(Ui::u(10)));
        // "&&": a single ampersand would mark a shortcut letter.
        auto *button = new QPushButton(
            Luro::tr(QStringLiteral("Clear Continue watching & My List")).replace(u'&', QStringLiteral("&&")), this);
        button->setObjectName(QStringLiteral("settings-clear-library"));
        button->setIcon(QIcon(glyphPixmap(QStringLiteral("history"), N3::accent(), Ui::u(20))));
        button->setIconSize(QSize(qRound(Ui::u(20)), qRound(Ui::u(20))));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(true);
        const QColor accent = N3::accent();
        // The arguments fill the lowest free markers in turn, so the order of the arg() calls must
        // follow the numbers. %2 is used twice, for the text and for the focus border. The
        // backgrounds need HexArgb, as plain name() would lose their opacity.
        button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid transparent;"
                                             "border-radius:%3px;padding:%4px %5px;font-size:%6px;font-weight:700;}"
                                             "QPushButton:focus{background:%7;border:%8px solid %2;}")
                                  .arg(N3::withOpacity(accent, 0.16).name(QColor::HexArgb), accent.name())
                                  .arg(qRound(Ui::u(10)))
                                  .arg(qRound(Ui::u(12)))
                                  .arg(qRound(Ui::u(18)))
                                  .arg(qRound(Ui::u(15)))
                                  .arg(N3::withOpacity(accent, 0.26).name(QColor::HexArgb))
                                  .arg(qMax(2, qRound(Layout::focusRing()))));
        QPointer<SettingsScreen> owner(&screen);
        connect(button, &QPushButton::clicked, this, [owner] {
            if (owner)
                detach(clearLibrary(owner), QStringLiteral("Clear library"));
        });
        column->addWidget(button, 0, Qt::AlignLeft);
        auto *note = new QLabel(Luro::tr(QStringLiteral("Forgets where you were in films and episodes and empties My List.")),
                                this);
        note->setWordWrap(true);
        note->setFont(Layout::textFont(13));
        note->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
        column->addWidget(note);
        setFocusProxy(button);
    }
};

} // namespace

// ---- Language & region --------------------------------------------------------------------

QCoro::Task<void> completeRegion(SettingsScreen *screen, QWidget *regionScreen, QString region, QString language)
{
    // Both raw pointers are used only before the first await, so neither needs guarding here;
    // after it nothing of the screen or the region page is touched.
    if (!screen)
        co_return;
    AppState &state = screen->state();
    // With no language stored, English counts as the current one: choosing "en" then takes the
    // first branch, choosing "de" the second.
    const QString stored = state.settings().looks().language().value_or(QStringLiteral("en"));
    if (language == stored) {
        // Closed before the region is applied, so the user is back in the settings without waiting
        // for it. With a changed language the page is not popped here.
        if (regionScreen)
            Navigator::popIfTop(regionScreen);
        auto applying = state.appearance().applyRegion(std::move(region), std::move(language));
        co_await std::move(applying);
        co_return;
    }
    auto applying = state.appearance().applyRegion(std::move(region), std::move(language), true);
    co_await std::move(applying);
}

namespace {

QCoro::Task<void> applyLanguage(QPointer<SettingsScreen> screen, QString code)
{
    if (!screen)
        co_return;
    // applyRegion() takes region and language together, so the region in use is passed along
    // unchanged.
    auto applying = screen->state().appearance().applyRegion(storedRegionCode(*screen), std::move(code), true);
    co_await std::move(applying);
}

// The parameters live in the coroutine's own frame, so they outlast the lambda that called it.
QCoro::Task<void> writeCrashReports(QPointer<SettingsScreen> screen, bool on)
{
    if (!screen)
        co_return;
    auto writing = screen->state().crashReporter().setEnabled(on);
    co_await std::move(writing);
}

} // namespace

QList<QWidget *> languageRows(SettingsScreen &screen)
{
    const Region &region = screen.state().settings().looks().regionInfo();
    QPointer<SettingsScreen> owner(&screen);
    QWidget *where = plainRow(
        screen, QStringLiteral("public"), QStringLiteral("Where are you?"),
        QString(), [owner] {
            if (!owner)
                return;
            // The callback needs the page, which does not exist until the constructor taking that
            // callback has returned. The shared holder bridges this: it is empty at first and
            // filled right after; its QPointer turns null if the page is deleted.
            auto holder = std::make_shared<QPointer<QWidget>>();
            auto *page = new RegionScreen(storedRegionCode(*owner), I18n::current(),
                                          [owner, holder](QString code, QString language) {
                                              return completeRegion(owner, holder->data(), std::move(code),
                                                                    std::move(language));
                                          });
            *holder = page;
            pushPage(owner, page, QStringLiteral("RegionScreen"), false);
        });
    // Set apart from plainRow(), which would translate the whole string; here only the region's
    // name is translated, with the flag and two spaces before it.
    static_cast<SettingsListRow *>(where)->setSubtitle(regionFlag(region.code) + QStringLiteral("  ")
                                                       + Luro::tr(region.name));
    QList<ChoiceOption> languages;
    for (const I18n::Language &language : I18n::languages())
        languages << ChoiceOption{language.code, language.name};
    QWidget *language = screen.rows().choice(
        QStringLiteral("translate"), [owner](QString code) { return applyLanguage(owner, std::move(code)); }, languages,
        QStringLiteral("Language"), I18n::current());
    return {where, language};
}

// ---- Artwork & info -----------------------------------------------------------------------

QCoro::Task<void> testTmdbKey(SettingsScreen *screen)
{
    if (!screen)
        co_return;
    QPointer<SettingsScreen> self(screen);
    // The shared pointer keeps this client alive during the test, even if a new key replaces it
    // meanwhile.
    const std::shared_ptr<TmdbClient> client = screen->state().movieDatabase().tmdb();
    // Without a client the test counts as failed, but the row still reads as having no key,
    // because tmdbSubtitle() checks for the client first.
    bool passed = false;
    if (client) {
        auto testing = client->testCredential();
        passed = co_await std::move(testing);
    }
    if (!self)
        co_return;
    // Stored before refresh(), so that a subtitle built from then on reads the new result.
    self->setTmdbTest(passed ? SettingsScreen::KeyTest::passed : SettingsScreen::KeyTest::failed);
    self->refresh();
}

QCoro::Task<void> editTmdbKey(SettingsScreen *screen)
{
    if (!screen)
        co_return;
    QPointer<SettingsScreen> self(screen);
    auto asking = SettingsTextDialog::ask(
        screen, QStringLiteral("TMDB key"),
        QStringLiteral("Paste your own TMDB \"API Read Access Token\". It is free from themoviedb.org (under Settings → "
                       "API) and adds posters, backdrops, cast and trailers."));
    const std::optional<QString> key = co_await std::move(asking);
    // No value means the dialog was left without an answer, and the key stays. An empty text is
    // still a value and goes on to setTmdbToken().
    if (!key || !self)
        co_return;
    auto storing = self->state().movieDatabase().setTmdbToken(*key);
    co_await std::move(storing);
    // The new key is tested right away, so a result belonging to the old one is replaced. The test
    // runs detached and this coroutine does not wait for it.
    if (self)
        detach(testTmdbKey(self), QStringLiteral("TMDB key test"));
}

// Clears the movie database's details first and the image cache second, without asking. The image
// cache is cleared even if the screen closes in between; just the notice needs the screen.
QCoro::Task<void> refetchArtwork(SettingsScreen *screen)
{
    if (!screen)
        co_return;
    QPointer<SettingsScreen> self(screen);
    auto clearing = screen->state().movieDatabase().clearDetails();
    co_await std::move(clearing);
    artCache().clear();
    if (self)
        SnackBar::show(self, Luro::tr(QStringLiteral("Artwork cache cleared")));
}

QList<QWidget *> artworkRows(SettingsScreen &screen)
{
    SettingsRowKit &kit = screen.rows();
    auto *connection = kit.reuse<TmdbConnectionRow>(kTmdbConnection, [&screen] { return new TmdbConnectionRow(screen); });
    // Set on each call, so a kept row follows the key and the latest test.
    connection->setStatus(tmdbSubtitle(screen));
    QPointer<SettingsScreen> owner(&screen);
    QWidget *change = plainRow(screen, QStringLiteral("key"), kChangeTmdbKey, QString(), [owner] {
        detach(editTmdbKey(owner), QStringLiteral("TMDB key"));
    });
    QWidget *refetch = plainRow(screen, QStringLiteral("refresh"), kRefetch,
                                QStringLiteral("Clears matched titles and cached images"),
                                [owner] { detach(refetchArtwork(owner), QStringLiteral("Re-fetch artwork")); });
    // Undoes the chevron from plainRow(): this row acts in place and opens no page.
    static_cast<SettingsListRow *>(refetch)->setTrailing(SettingsListRow::Trailing::none);
    return {kit.adv(kTmdbConnection, connection), kit.adv(kChangeTmdbKey, change), kit.adv(kRefetch, refetch)};
}

// ---- Library, feedback, privacy, legal ----------------------------------------------------

QCoro::Task<void> clearLibrary(SettingsScreen *screen)
{
    if (!screen)
        co_return;
    QPointer<SettingsScreen> self(screen);
    auto asking = OverlayDialog::ask(
        screen, Luro::tr(QStringLiteral("Clear Continue watching & My List?")),
        Luro::tr(QStringLiteral("This empties Continue watching, My List, your recently watched channels and your watch "
                                "history on this profile. Favourite channels stay.")),
        {DialogChoice{QStringLiteral("cancel"), Luro::tr(QStringLiteral("Cancel")), QStringLiteral("clear-library-cancel"),
                      false, true},
         DialogChoice{QStringLiteral("clear"), Luro::tr(QStringLiteral("Clear")), QStringLiteral("clear-library-confirm"),
                      true, false, true}},
        QStringLiteral("clear-library-question"));
    const std::optional<QString> answer = co_await std::move(asking);
    // An empty optional is unequal to any string, so leaving the dialog without a choice counts as
    // cancelling, just like the "cancel" answer.
    if (!self || answer != QStringLiteral("clear"))
        co_return;
    auto clearing = self->state().viewers().clearLibrary();
    co_await std::move(clearing);
    if (self)
        SnackBar::show(self, Luro::tr(QStringLiteral("Continue watching and My List cleared")));
}

// Unlike the TMDB row this one has no status to update, so a kept widget goes back as it is.
QList<QWidget *> libraryRows(SettingsScreen &screen)
{
    return {screen.rows().reuse<LibraryClearRow>(QStringLiteral("Clear library"),
                                                 [&screen] { return new LibraryClearRow(screen); })};
}

QList<QWidget *> feedbackRows(SettingsScreen &screen)
{
    QPointer<SettingsScreen> owner(&screen);
    QWidget *row = plainRow(
        screen, QStringLiteral("feedback"), QStringLiteral("Send feedback"),
        QStringLiteral("Found a problem in the beta, or have an idea? Tell us - every message is read."),
        [owner] {
            if (owner)
                detach(showFeedbackDialog(owner), QStringLiteral("Feedback"));
        },
        N3::accent());
    return {row};
}

// Reads the reporter's endpoint, not the user's choice, so turning the switch off is no reason for
// the row to go.
bool privacyShown(const SettingsScreen &screen)
{
    return screen.state().crashReporter().isSecureEndpoint();
}

QList<QWidget *> privacyRows(SettingsScreen &screen)
{
    CrashReporter &reporter = screen.state().crashReporter();
    QPointer<SettingsScreen> owner(&screen);
    return {screen.rows().switchRow(
        QStringLiteral("bug_report"),
        [owner](bool on) { return writeCrashReports(owner, on); },
        QStringLiteral("Send crash reports"), reporter.enabled(),
        QStringLiteral("When something goes wrong, Luro sends the error to luroplayer.app so it can be fixed. No logins, "
                       "addresses or anything you watched are sent."))};
}

QList<QWidget *> legalRows(SettingsScreen &screen)
{
    struct Entry
    {
        QString title;
        QString subtitle;
        // A function pointer rather than the document: the text is fetched when the row is opened,
        // not while the rows are built.
        const LuroLegalDocument &(*document)();
    };
    const QList<Entry> entries{
        {QStringLiteral("Privacy policy"), QStringLiteral("What Luro stores, sends and keeps"), &LegalDocuments::privacyPolicy},
        {QStringLiteral("Terms of use"), QStringLiteral("Your licence and the rules for using Luro"), &LegalDocuments::termsOfUse},
        {QStringLiteral("Copyright and content"), QStringLiteral("What Luro hosts and how to report a concern"),
         &LegalDocuments::copyrightAndContent},
    };
    QPointer<SettingsScreen> owner(&screen);
    QList<QWidget *> rows;
    for (const Entry &entry : entries) {
        // Copied out of the entry, because the list is gone by the time the handler runs.
        const auto document = entry.document;
        rows << plainRow(screen, QStringLiteral("gavel"), entry.title, entry.subtitle, [owner, document] {
            if (owner)
                pushPage(owner, new LegalDocumentScreen(document()), QStringLiteral("LegalDocumentScreen"));
        });
    }
    return rows;
}

// ---- Recording ----------------------------------------------------------------------------

QCoro::Task<void> writeLiveRewind(SettingsScreen *screen, int minutes)
{
    if (!screen)
        co_return;
    QPointer<SettingsScreen> self(screen);
    // Just the longer choices on a TV depend on external storage. Choosing 0, or any length on
    // another device, skips the question and is stored directly.
    if (minutes > 0 && Ui::form() == FormFactor::tv) {
        auto asking = Timeshift::tvHasStorage();
        const bool hasStorage = co_await std::move(asking);
        if (!self)
            co_return;
        if (!hasStorage) {
            auto telling = OverlayDialog::ask(
                self, Luro::tr(QStringLiteral("Plug in a USB stick or memory card")),
                Luro::tr(QStringLiteral("Long live rewind needs a USB stick or memory card, so it never fills this TV's "
                                        "own storage. Plug one in, then choose this again.")),
                {DialogChoice{QStringLiteral("ok"), Luro::tr(QStringLiteral("OK")), QStringLiteral("rewind-storage-ok"),
                              true, true}},
                QStringLiteral("rewind-storage-dialog"));
            co_await std::move(telling);
            // Leaves without storing, so the former length stays: choosing 30 on a TV without such
            // storage shows the dialog and writes no 30.
            co_return;
        }
    }
    // self still holds here: the TV path tested it after its await, and the other path has not
    // been suspended since entry.
    auto storing = self->state().settings().playback().setLiveRewindMinutes(minutes);
    co_await std::move(storing);
}

QList<QWidget *> recordingRows(SettingsScreen &screen)
{
    QPointer<SettingsScreen> owner(&screen);
    QWidget *recordings = plainRow(screen, QStringLiteral("video_library"), QStringLiteral("Recordings"),
                                   QStringLiteral("Play or delete what this device has recorded"), [owner] {
                                       if (owner)
                                           detach(openRecordingsFrom(owner), QStringLiteral("Recordings"));
                                   });
    AppState &state = screen.state();
    QWidget *recordTo = screen.rows().reuse<RecordTo>(QStringLiteral("Record to"), [&screen, &state] {
        return new RecordTo(state, &screen);
    });
    // Picks the subtitle by the same test as writeLiveRewind(), so the text asks for external
    // storage just where the choice will.
    const bool tv = Ui::form() == FormFactor::tv;
    // Option keys are strings, so minutes travel both ways as text: a stored 30 becomes "30"
    // through QString::number(), and a chosen "30" comes back as 30 through toInt(). A stored
    // value other than 0, 30 or 60 would match none of the options.
    QWidget *rewind = screen.rows().choice(
        QStringLiteral("replay_30"), [owner](QString value) { return writeLiveRewind(owner, value.toInt()); },
        {ChoiceOption{QStringLiteral("0"), QStringLiteral("About a minute")},
         ChoiceOption{QStringLiteral("30"), QStringLiteral("Up to 30 min")},
         ChoiceOption{QStringLiteral("60"), QStringLiteral("Up to 60 min")}},
        QStringLiteral("Live rewind"), QString::number(state.settings().playback().liveRewindMinutes()),
        tv ? QStringLiteral("How long you can pause or rewind live TV. Longer needs a USB stick or memory card; changing "
                            "channel starts again")
           : QStringLiteral("How long you can pause or rewind live TV. Kept on the device's storage; changing channel "
                            "starts again"));
    return {recordings, recordTo, rewind};
}

} // namespace GeneralSections
