/*
 * Builds the child's favourites page over real settings and catalogues and checks its cards,
 * folders, focus and scrolling, and the run in which a grown-up unlocks and adds content. Tests
 * write picks into the settings and then send the state's change signal, which makes the page
 * rebuild its entries. The adding run is a task that stays open from the PIN question until the
 * add page closes, so tests start it and act while it waits. Pictures come from an empty fetcher
 * set for the whole program before the first page is made.
 */
#include "content_rig.h"

#include "support/kit_test.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/kids/kids_shows.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/profile_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kids_favourites.h"
#include "ui/screens/kids/kids_shell.h"
#include "ui/screens/kids/kids_show_card.h"
#include "ui/screens/kids/kids_skin.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/remote/remote_content_browser.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// The saved videos' stills are web addresses: the page's pictures come from here, never the web.
class NoArt final : public ArtFetcher
{
public:
    // Answers each request at once with no bytes, so cards are laid out without a picture and
    // nothing waits on a network.
    QCoro::Task<QByteArray> fetch(QUrl, qint64, std::chrono::milliseconds) override
    {
        co_return QByteArray();
    }
};

// The number is padded to ten digits behind a "v", eleven characters in all: videoLink(0, "Bluey")
// has the id "v0000000000" and the title "Bluey 0".
QString videoLink(int n, const QString &show)
{
    return QStringLiteral("link:https://youtu.be/v%1|%2 %3").arg(n, 10, 10, QLatin1Char('0')).arg(show).arg(n);
}

// The favourites page as the first page over the content rig's state, in Kids mode.
struct FavouritesRig
{
    // As the members are destroyed in reverse, the environment and content outlive the scope and
    // the widgets in it.
    KitTest::Environment env;
    ContentRig content;
    std::unique_ptr<AppScope> scope;
    Navigator *navigator = nullptr;
    // The widget tree owns the page, and the guarded pointer turns null when it is deleted. With
    // `inShell` it stays null until a test takes the page from the shell, so `titles()` must not
    // be called before that.
    QPointer<KidsFavourites> page;

    QPointer<KidsShell> shell;

    // inShell: the page as the Kids shell shows it, on the look's scene.
    explicit FavouritesRig(QSize size = QSize(1280, 720), bool kids = true, bool inShell = false, bool withPin = true)
        : env(FormFactor::desktop, QSizeF(size)), content(withPin)
    {
        // Set before any widget is made, so the page starts in the right mode.
        content.setKidsMode(kids);
        scope = std::make_unique<AppScope>(*content.state);
        scope->resize(size);
        navigator = new Navigator(scope.get());
        navigator->resize(size);
        if (inShell) {
            shell = new KidsShell([] {});
            navigator->setRoot(shell);
        } else {
            page = new KidsFavourites(KidsSkin::of(QStringLiteral("kids_space")));
            navigator->setRoot(page);
        }
        scope->show();
        KitTest::activate(scope.get());
        settle();
    }
    ~FavouritesRig() { scope.reset(); }

    SettingsStore &settings() const { return content.state->settings(); }
    void settle() const
    {
        // Timers go first, because what they run may post events that the second step then
        // delivers.
        ManualTimers::settle();
        QApplication::processEvents();
    }
    void notify()
    {
        // Sends the signal by hand after settings were written, so the page rebuilds at a known
        // moment and is settled when this returns.
        Q_EMIT content.state->changed();
        settle();
    }
    // Saved videos: `counts` videos for each named show, in order, and the picks given.
    void give(const QList<QPair<QString, int>> &shows, TextSet titlePicks = {}, TextSet categoryPicks = {})
    {
        const QString s = content.scope();
        QStringList links;
        // Counts on across the shows, so each video has its own id and number. With 25 of Bluey, 1
        // of Peppa and 2 unnamed, Bluey gets 0 to 24, Peppa 25 and the clips 26 and 27.
        int n = 0;
        for (const auto &[show, count] : shows) {
            for (int i = 0; i < count; ++i, ++n) {
                links << videoLink(n, show.isEmpty() ? QStringLiteral("Clip") : show);
                // The show is stored by video id, apart from the link. A video with an empty show
                // name gets the title "Clip" and no stored show, which puts it under "Our videos".
                if (!show.isEmpty())
                    awaitTask(KidsShows::name(settings(), s, *KidsShows::videoId(links.last()), show));
            }
        }
        awaitTask(settings().kids().setKidsYoutube(true));
        awaitTask(settings().kids().setKidsPlaylistPicks(s, links));
        awaitTask(settings().browse().setRemoteVodPicks(s, titlePicks));
        awaitTask(settings().browse().setRemoteCategoryPicks(s, categoryPicks));
        // Comes after all the writes, so the page rebuilds from the complete set.
        notify();
    }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < page->entries().size(); ++i)
            out << page->fieldsAt(i).title;
        return out;
    }
};

} // namespace

class TestKidsFavourites : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Set once for all tests and before any page exists, since cards ask the program-wide
        // cache for their pictures.
        m_art = std::make_unique<ArtCache>(ArtCacheConfig{.folder = m_artDir.path()}, std::make_unique<NoArt>());
        setProgramArtCache(m_art.get());
    }
    void cleanupTestCase()
    {
        // The program lets go of the pointer before the cache is freed.
        setProgramArtCache(nullptr);
        m_art.reset();
    }
    void init() { TestEnv::freshHome(); }

    // The top level in its order: category folders (films, series, live; not a locked group),
    // favourite items, show folders of two or more, single videos; a show of 25 gives a folder
    // and a card, a show of one a card, none nothing.
    void topLevel()
    {
        FavouritesRig rig;
        rig.give({{QStringLiteral("Bluey"), 25}, {QStringLiteral("Peppa"), 1}, {QString(), 2}},
                 TextSet{QStringLiteral("movie:3")},
                 TextSet{QStringLiteral("live:late"), QStringLiteral("live:kids"), QStringLiteral("movie:mk")});
        // The film catalogue loads in the background. The page is rebuilt after that, so that the
        // film folder and "Heat" can appear.
        QTRY_VERIFY(rig.content.state->catalogues().stateOf(MediaKind::movie) == LoadState::loaded);
        rig.notify();
        const QList<KidsFavouriteEntry> &entries = rig.page->entries();
        QStringList kinds;
        for (const KidsFavouriteEntry &e : entries)
            kinds << QString::number(int(e.type));
        // "live:late" is among the picks but gives no folder, as its group is locked. Bluey's
        // folder holds 24 of its 25 videos, and the last one, number 24, stands as a single card
        // before "Peppa 25".
        QCOMPARE(rig.titles(), (QStringList{"Kids films", "Kids", "Heat", "Bluey", "Our videos", "Bluey 24", "Peppa 25"}));
        QCOMPARE(rig.page->fieldsAt(0).subtitle, std::optional<QString>(QStringLiteral("Movies")));
        QCOMPARE(rig.page->fieldsAt(1).subtitle, std::optional<QString>(QStringLiteral("Live TV")));
        QCOMPARE(rig.page->fieldsAt(3).subtitle, std::optional<QString>(QStringLiteral("24 videos")));
        // Show folders each carry a colour of their own, while a category folder has none.
        QCOMPARE(rig.page->fieldsAt(3).accent, std::optional<QColor>(QColor::fromRgba(0xFFFFDA59)));
        QCOMPARE(rig.page->fieldsAt(4).accent, std::optional<QColor>(QColor::fromRgba(0xFF7CE0FF)));
        QCOMPARE(rig.page->fieldsAt(4).subtitle, std::optional<QString>(QStringLiteral("2 videos")));
        QVERIFY(!rig.page->fieldsAt(0).accent);
        QCOMPARE(rig.page->fieldsAt(6).icon, std::optional<Glyph>(Glyph{QStringLiteral("play_arrow")}));
        QVERIFY(rig.page->cardAt(3));
        QCOMPARE(rig.page->cardAt(3)->objectName(), QStringLiteral("kids-show-Bluey"));
        QVERIFY(!rig.page->emptyText()->isVisible());
        QVERIFY(!rig.page->leaveFolder()); // Back on the top level is not taken

        // A category folder lists its items (of allowed, unlocked groups); leaving focuses the
        // first card; a folder no longer picked closes on the next rebuild.
        rig.page->choose(1);
        // Card 1 is the live folder "Kids"; choosing it replaces the entries in the same page
        // instead of opening another one.
        QCOMPARE(rig.titles(), (QStringList{"Kids Tiny", "Kids Fun"}));
        QVERIFY(rig.page->leaveButton()->isVisible());
        QCOMPARE(rig.page->leaveButton()->text().endsWith(QStringLiteral("All favourites")), true);
        QVERIFY(rig.page->leaveFolder());
        rig.settle();
        QCOMPARE(QApplication::focusWidget(), rig.page->cardAt(0));
        rig.page->choose(0);
        QCOMPARE(rig.titles(), (QStringList{"Cars", "Cars 2"}));
        // Drops the film category while its folder is open. The rebuild closes the folder, and
        // "Kids" moves up to first place.
        awaitTask(rig.settings().browse().setRemoteCategoryPicks(rig.content.scope(), TextSet{QStringLiteral("live:kids")}));
        rig.notify();
        QVERIFY(!rig.page->openCategory());
        QCOMPARE(rig.titles().first(), QStringLiteral("Kids"));
    }

    // Entering a show folder scrolls to the start and focuses its first card; leaving scrolls
    // back and focuses the folder card just left.
    void showFolderScrollAndFocus()
    {
        FavouritesRig rig(QSize(1280, 720));
        QList<QPair<QString, int>> shows;
        // Three videos each make every show a folder with no single cards left over: thirty cards,
        // enough to need scrolling.
        for (int s = 0; s < 30; ++s)
            shows << qMakePair(QStringLiteral("Show %1").arg(s), 3);
        rig.give(shows);
        QCOMPARE(rig.page->entries().size(), 30);
        VirtualView *view = rig.page->view();
        view->setCurrentIndex(29, true);
        // The second condition proves that the list really overflows; without it a bar that stands
        // at zero would pass as being at its end.
        QTRY_VERIFY(view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum() && view->verticalScrollBar()->value() > 0);
        // Kept for the return, where the list has to come back to this very position.
        const int offset = view->verticalScrollBar()->value();
        QCOMPARE(QApplication::focusWidget(), rig.page->cardAt(29));
        QTest::keyClick(rig.page->cardAt(29), Qt::Key_Return);
        rig.settle();
        QCOMPARE(rig.page->openShow(), std::optional<QString>(QStringLiteral("Show 29")));
        QCOMPARE(rig.page->entries().size(), 3);
        // The folder reuses the same view, so its position has to be put back to the start; three
        // cards at the old offset would be out of sight.
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        QCOMPARE(QApplication::focusWidget(), rig.page->cardAt(0));
        QCOMPARE(rig.page->findChild<QLabel *>(QStringLiteral("kids-folder-title"))->text(), QStringLiteral("Show 29"));
        QVERIFY(rig.page->leaveButton()->text().endsWith(QStringLiteral("All shows")));
        // Up reaches the back button; OK on it leaves.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), rig.page->leaveButton());
        rig.page->leaveButton()->click(); // OK on a focused button: the root view activates it
        rig.settle();
        QVERIFY(!rig.page->openShow());
        // Polled, as the position may be restored only after the list has its thirty cards again.
        QTRY_COMPARE(view->verticalScrollBar()->value(), offset);
        QCOMPARE(QApplication::focusWidget(), rig.page->cardAt(29));
    }

    void emptyAndOutsideKids()
    {
        // Starts outside Kids mode and with no picks, so the page shows its empty text.
        FavouritesRig rig(QSize(1280, 720), false);
        QVERIFY(rig.page->emptyText()->isVisible());
        QCOMPARE(rig.page->emptyText()->text(), QStringLiteral("Your favourites will appear here.\nAsk a grown-up to choose Add content."));
        rig.give({{QStringLiteral("Bluey"), 1}});
        QCOMPARE(rig.page->entries().size(), 1);
        // A saved video card does nothing outside Kids mode.
        rig.page->choose(0);
        rig.settle();
        QVERIFY(!rig.navigator->findChild<OverlayDialog *>());
        rig.content.setKidsMode(true);
        rig.notify();
        // The same card that did nothing before now opens a dialog, so the mode alone makes the
        // difference.
        rig.page->choose(0);
        QTRY_VERIFY(rig.navigator->findChild<OverlayDialog *>(QStringLiteral("kids-video-dialog")));
        QCOMPARE(rig.navigator->findChild<OverlayDialog *>()->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), QStringLiteral("Grown-ups only"));
        rig.navigator->findChild<OverlayDialog *>()->close(QStringLiteral("cancel"));
        rig.settle();
    }

    // The unlock's failures as snack bars; nothing is pushed.
    void unlockSnackBars_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("wrongBefore");
        QTest::addColumn<QString>("text");
        // `typed` goes into the PIN dialog after `wrongBefore` failed tries. The second row types
        // the right PIN, which is still refused because five wrong ones came first.
        QTest::newRow("wrong") << "9999" << 0 << "That PIN wasn’t right. Choose Add content to try again.";
        QTest::newRow("locked") << "1234" << 5 << "Too many incorrect PINs. Please wait before trying again.";
    }
    void unlockSnackBars()
    {
        QFETCH(QString, typed);
        QFETCH(int, wrongBefore);
        QFETCH(QString, text);
        FavouritesRig rig;
        for (int i = 0; i < wrongBefore; ++i) {
            // A PIN passed in is tried without a dialog. Each try has to finish before the next
            // starts, as a call made while the page is busy does nothing.
            auto once = startTask(rig.page->addContent(QStringLiteral("0000")));
            QTRY_VERIFY(once->finished);
        }
        // Without a PIN the run asks for one, and the page counts as busy from then on.
        auto adding = startTask(rig.page->addContent(std::nullopt));
        QTRY_VERIFY(rig.navigator->findChild<RemoteParentPinDialog *>());
        QVERIFY(rig.page->busy());
        rig.navigator->findChild<RemoteParentPinDialog *>()->close(typed);
        QTRY_VERIFY(adding->finished);
        QVERIFY(SnackBar::current(rig.page));
        QCOMPARE(SnackBar::current(rig.page)->text(), text);
        // Only the favourites page is on the stack: a failed unlock must not have opened the add
        // page.
        QCOMPARE(rig.navigator->depth(), 1);
        QVERIFY(!rig.page->busy());
    }

    // A verified PIN opens the add page at once; a second call meanwhile does nothing; a title
    // added there lands in the child's picks; the page's close ends the run and the unlock.
    void addContentRun()
    {
        FavouritesRig rig;
        // Started but not awaited, because the run ends only when the add page closes, and the
        // test has to work in that page first.
        auto adding = startTask(rig.page->addContent(QStringLiteral("1234")));
        QTRY_COMPARE(rig.navigator->depth(), 2);
        auto again = startTask(rig.page->addContent(QStringLiteral("1234")));
        // The second call ends by itself while the first goes on, and the depth stays at 2.
        QTRY_VERIFY(again->finished);
        QCOMPARE(rig.navigator->depth(), 2);
        auto *browser = rig.navigator->top()->findChild<RemoteContentBrowser *>();
        QVERIFY(browser);
        QVERIFY(!browser->libraryMode());
        // Only the start and the end are compared; the text between them is left open.
        QVERIFY(browser->findChild<QLabel *>(QStringLiteral("content-browser-title"))->text().startsWith(QStringLiteral("Add to ")));
        QVERIFY(browser->findChild<QLabel *>(QStringLiteral("content-browser-title"))->text().endsWith(QStringLiteral("’s favourites")));
        browser->search(QStringLiteral("heat"));
        QTRY_VERIFY(!browser->busy() && !browser->keys().isEmpty());
        browser->addItem(browser->keys().first());
        QTRY_VERIFY(!browser->busy());
        QCOMPARE(browser->status(), QStringLiteral("Added to this profile’s available content. Close this panel to play it."));
        // The key is in the child's stored picks while the add page is still open, so closing is
        // not what saves it.
        QVERIFY(rig.settings().browse().remoteVodPicks(rig.content.scope()).contains(QStringLiteral("movie:3")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(adding->finished);
        QCOMPARE(rig.navigator->depth(), 1);
        QVERIFY(!rig.page->busy());
        rig.notify();
        QVERIFY(rig.titles().contains(QStringLiteral("Heat")));
    }

    // With no household PIN stored the run asks for a new one first, even with a verified PIN;
    // cancelling it ends the run.
    void noStoredPin()
    {
        // The last argument leaves the household without a stored PIN.
        FavouritesRig rig(QSize(1280, 720), true, false, false);
        auto adding = startTask(rig.page->addContent(QStringLiteral("1234")));
        QTRY_VERIFY(rig.navigator->findChild<RemoteParentPinDialog *>());
        auto *dialog = rig.navigator->findChild<RemoteParentPinDialog *>();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("parent-pin-title"))->text(), QStringLiteral("Set a PIN"));
        dialog->close(std::nullopt);
        QTRY_VERIFY(adding->finished);
        // The PIN passed in has no effect here: with the dialog cancelled, no add page opens and
        // the page is free again.
        QCOMPARE(rig.navigator->depth(), 1);
        QVERIFY(!rig.page->busy());
    }

    // A profile switched mid-run: the browser's requests answer "expired" without reaching the
    // library (nothing is stored).
    void profileSwitchExpires()
    {
        FavouritesRig rig;
        auto adding = startTask(rig.page->addContent(QStringLiteral("1234")));
        QTRY_COMPARE(rig.navigator->depth(), 2);
        auto *browser = rig.navigator->top()->findChild<RemoteContentBrowser *>();
        // Read before the switch, because `scope()` names the new profile afterwards and the old
        // one could no longer be checked.
        const QString oldScope = rig.content.scope();
        rig.content.switchProfile();
        rig.settle();
        browser->search(QStringLiteral("heat"));
        QTRY_VERIFY(!browser->busy());
        QCOMPARE(browser->status(), QStringLiteral("The device or profile changed. Close this panel and open it again."));
        // The expired search gives no row to press, so the add request is sent directly.
        browser->run(QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-content-add")}, {QStringLiteral("key"), QStringLiteral("movie:3")}});
        QTRY_VERIFY(!browser->busy());
        // Both profiles are checked: the title must reach neither the one the page was opened for
        // nor the one now active.
        QVERIFY(!rig.settings().browse().remoteVodPicks(oldScope).contains(QStringLiteral("movie:3")));
        QVERIFY(!rig.settings().browse().remoteVodPicks(rig.content.scope()).contains(QStringLiteral("movie:3")));
        browser->close();
        QTRY_VERIFY(adding->finished);
    }

    // Pictures: the top level and a show folder.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        FavouritesRig rig(size, true, true);
        rig.give({{QStringLiteral("Bluey"), 5}, {QStringLiteral("Peppa"), 3}, {QStringLiteral("Owls"), 1}}, TextSet{QStringLiteral("movie:3")},
                 TextSet{QStringLiteral("live:kids")});
        // The shell's page is taken only after its section is opened. The picks were stored before
        // that, which works without a page.
        rig.shell->openSection(QStringLiteral("fav"));
        rig.page = rig.shell->favourites();
        QVERIFY(rig.page);
        rig.settle();
        rig.page->focusFirst();
        rig.settle();
        QImage shot = rig.scope->grab().toImage();
        shot.save(Screenshots::dir() + QStringLiteral("/kids-favourites-%1.png").arg(tag));
        // A page at least 520 high leaves its top third to the scene; a lower one (the shell's
        // page at 720) shows one sideways row of cards as tall as the row.
        FocusTile *first = rig.page->cardAt(0);
        QVERIFY(first);
        QCOMPARE(QApplication::focusWidget(), first);
        // The height in the interface's own units, so the limits hold at both window sizes.
        // Between 480 and 520 neither layout check applies, and the two pixels allow for rounding.
        const double pageHigh = rig.page->height() / Ui::u(1);
        if (pageHigh >= 520)
            QVERIFY(first->mapTo(rig.page, QPoint(0, 0)).y() >= rig.page->height() / 3 - 2);
        if (pageHigh < 480)
            QVERIFY(first->height() >= rig.page->view()->viewport()->height() - 2);
        // Card 2 is the Bluey folder: the category "Kids" is 0 and "Heat" is 1.
        rig.page->choose(2);
        rig.settle();
        shot = rig.scope->grab().toImage();
        shot.save(Screenshots::dir() + QStringLiteral("/kids-favourites-folder-%1.png").arg(tag));
        QPushButton *back = rig.page->leaveButton();
        // Taken four pixels below the button's upper edge, at half its width, to hit the button's
        // face and not its text. Either of two face colours is accepted.
        const QPoint inside = back->mapTo(rig.scope.get(), QPoint(back->width() / 2, 4));
        QVERIFY(Screenshots::near(shot.pixelColor(inside), QColor(0x17, 0x23, 0x3A), 30) ||
                Screenshots::near(shot.pixelColor(inside), QColor(0x2A, 0x3B, 0x5C), 30));
    }

private:
    // Declared before the cache, so the folder is removed only after the cache that uses it is
    // gone.
    QTemporaryDir m_artDir;
    std::unique_ptr<ArtCache> m_art;
};

LURO_TEST(TestKidsFavourites)
#include "tst_kids_favourites.moc"
