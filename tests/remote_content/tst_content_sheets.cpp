/*
 * Opens real sheets and dialogs over a plain page in an off-the-shelf test window, drives them by
 * key presses and direct calls, and checks results, focus, geometry and pixels. SheetRig builds
 * the state, scope, page host and page stack that every test here stands on, and OpenSearch keeps
 * the answer of a running search so that a test can poll it. Opening, searching and closing run
 * asynchronously, so a test first waits for the sheet, then for its keys, and only then acts. The
 * search sheet reports true or false through its task, while the playlist browser calls back with
 * the chosen row's position and waits for that callback's answer.
 */
#include "content_rig.h"
#include "stand_in_pages.h"

#include "support/kit_test.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/link/parent_remote_requests.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/kids/kids_world_surface.h"
#include "ui/screens/link/available_content_search.h"
#include "ui/screens/link/playlist_browser.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The rig's state in a window: the scope, a stand-in page host and the page stack with one page.
struct SheetRig
{
    // Members are built in this order and destroyed in reverse: the environment must stand before
    // any widget exists, and content must outlive the scope made from its state.
    KitTest::Environment env;
    ContentRig content;
    std::unique_ptr<AppScope> scope;
    // Plain pointers, because Qt's parent tree under the scope owns the host and the navigator.
    // They dangle once the scope is reset, so nothing may use them after that.
    StandInPageHost *host = nullptr;
    Navigator *navigator = nullptr;
    QWidget *page = nullptr;

    explicit SheetRig(QSize size = QSize(1280, 720)) : env(FormFactor::desktop, QSizeF(size))
    {
        scope = std::make_unique<AppScope>(*content.state);
        scope->resize(size);
        host = new StandInPageHost;
        host->setParent(scope.get());
        host->resize(size);
        navigator = new Navigator(host);
        navigator->resize(size);
        page = new QWidget;
        // A bare QWidget takes no focus by default; with this policy the page can hold the focus
        // before a sheet opens over it.
        page->setFocusPolicy(Qt::StrongFocus);
        navigator->setRoot(page);
        KitTest::activate(scope.get());
    }
    // The scope goes first and takes the widget tree with it, while content and env are still
    // alive.
    ~SheetRig() { scope.reset(); }

    // Searched anew on each call, so the result is null before the sheet opens and may be null
    // again after it closes. Tests for closing therefore accept either no sheet or one that is no
    // longer showing.
    AvailableContentSheet *sheet() const { return navigator->findChild<AvailableContentSheet *>(); }
    PlaylistBrowser *browser() const { return navigator->findChild<PlaylistBrowser *>(); }
};

// A search started over the rig's page; the answer lands in `result`.
struct OpenSearch
{
    // Empty while the search is still open, true after a choice, false after closing without one.
    std::optional<bool> result;

    explicit OpenSearch(QWidget *page)
    {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle. It writes `result` through this object, so the object has to stay alive
        // until the search has ended.
        run(page);
    }

private:
    QCoro::Task<void> run(QWidget *page)
    {
        auto asking = openAvailableContentSearch(page);
        result = co_await std::move(asking);
    }
};

// Runs one request to its end and reduces the reply to its ok flag. `why` is optional and is
// overwritten on success too, so read it only after checking the returned value.
bool ok(QCoro::Task<LinkReply> task, QString *why = nullptr)
{
    const LinkReply reply = ContentRig::reply(std::move(task));
    if (why)
        *why = reply.why;
    return reply.ok;
}

// Handles pending events before grabbing, so that queued layout and focus changes are in the
// picture. The returned image is the same one that is saved, so the pixel checks judge what the
// file shows.
QImage shotOf(QWidget *window, const QString &name)
{
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    shot.save(Screenshots::dir() + QStringLiteral("/") + name + QStringLiteral(".png"));
    return shot;
}

// The baseline for the dimming checks: the page's own window colour, from 0 to 255, as it would
// look with nothing drawn over it.
int pageLightness(const SheetRig &rig)
{
    return rig.page->palette().window().color().lightness();
}

// Five rows whose side lists are uneven on purpose. The titles mix upper and lower case,
// `creators` covers only rows 0 to 2, `ages` has a gap at row 2, and `actionLabels` names only row
// 0, so the other rows fall back to `actionLabel`. The expected positions in the tests depend on
// these exact values.
PlaylistBrowserInputs playlist(std::function<QCoro::Task<bool>(int)> onAction = {})
{
    PlaylistBrowserInputs inputs;
    inputs.titles = {QStringLiteral("Zebra song"), QStringLiteral("apple tales"), QStringLiteral("Bears"), QStringLiteral("Cats at sea"),
                     QStringLiteral("Dino dance")};
    inputs.title = QStringLiteral("Playlist");
    inputs.actionLabel = QStringLiteral("Add");
    inputs.actionLabels = {QStringLiteral("Hide")};
    inputs.creators = {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Ann")};
    inputs.ages = {QStringLiteral("3-5"), QStringLiteral("6-8"), QString(), QStringLiteral("3-5"), QStringLiteral("6-8")};
    inputs.onAction = std::move(onAction);
    return inputs;
}

} // namespace

class TestContentSheets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row as well as each test, so settings stored by one row cannot reach
    // the next.
    void init() { TestEnv::freshHome(); }

    // Choosing a channel closes the sheet and plays it alone; a film opens its page; Back
    // closes without a choice.
    void chooseAndClose_data()
    {
        // An empty `key` selects the Back path in the test body, where `opened` is not looked at.
        // Otherwise `opened` is the one call the page host must have recorded.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("opened");
        QTest::newRow("channel") << "news 12" << "live:n12" << "player:0:-:live:n12";
        QTest::newRow("film") << "heat" << "movie:3" << "detail:movie:3";
        QTest::newRow("nothing") << "news 12" << "" << "";
    }
    void chooseAndClose()
    {
        QFETCH(QString, query);
        QFETCH(QString, key);
        QFETCH(QString, opened);
        SheetRig rig;
        OpenSearch search(rig.page);
        QTRY_VERIFY(rig.sheet());
        AvailableContentSheet *sheet = rig.sheet();
        // The sheet takes 90 % of the window height: 648 of 720.
        QCOMPARE(sheet->panel()->height(), qRound(720 * 0.9));
        // The text field may hold the focus itself or pass it to a widget inside it, so both
        // count.
        QCOMPARE(QApplication::focusWidget() == sheet->browser()->field() ||
                     sheet->browser()->field()->isAncestorOf(QApplication::focusWidget()),
                 true);
        sheet->browser()->search(query);
        // Results arrive later than the call to search, so the keys are polled before either path
        // goes on.
        QTRY_VERIFY(!sheet->browser()->keys().isEmpty());
        if (key.isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_COMPARE(search.result, std::optional<bool>(false));
            // Closing without a choice must not have opened anything on the host.
            QVERIFY(rig.host->calls.isEmpty());
            return;
        }
        QPushButton *row = sheet->browser()->cardButton(key);
        QVERIFY(row);
        // Down from the field through the results to the row, then OK.
        QTRY_VERIFY(row->isVisible());
        // The step limit turns a broken focus path into a failed comparison below instead of an
        // endless loop.
        for (int step = 0; step < 16 && QApplication::focusWidget() != row; ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), row);
        row->click(); // OK on a focused button: the root view's activation
        QTRY_COMPARE(search.result, std::optional<bool>(true));
        // Comparing the whole list also proves that the choice opened its target once and nothing
        // else.
        QCOMPARE(rig.host->calls, QStringList{opened});
        QVERIFY(!rig.sheet() || !rig.sheet()->isShowing());
        // A channel leaves a player open on the host; it is closed before the rig is torn down.
        // The film row opens a detail page instead.
        if (rig.host->openPlayers() > 0)
            rig.host->closePlayer();
    }

    // In Kids mode the sheet stands on the Kids look and finds only what the child may watch;
    // a result no longer allowed is refused; a profile switch ends the sheet's requests.
    void kidsRulesAndExpiry()
    {
        SheetRig rig;
        // Kids mode is set before the sheet opens, so the sheet is built with the Kids look and
        // rules from the start.
        rig.content.setKidsMode(true);
        OpenSearch search(rig.page);
        QTRY_VERIFY(rig.sheet());
        AvailableContentSheet *sheet = rig.sheet();
        QVERIFY(sheet->findChild<KidsWorldSurface *>());
        sheet->browser()->search(QStringLiteral("kids"));
        // The whole list is compared, so a second match that the child may not watch would fail
        // here.
        QTRY_COMPARE(sheet->browser()->keys(), QStringList{QStringLiteral("live:k1")});
        // Builds the play request by hand, for keys that the result list does not offer. The
        // refusal then has to come from the sheet's own answer and not from a missing row.
        const auto play = [&rig](const QString &key) {
            return rig.content.request(QStringLiteral("remote-library-play"), {{QStringLiteral("key"), key}});
        };
        QString why;
        // Both a channel and a film outside the child's reach answer "not_found", the same word as
        // for an unknown key would suggest, so the reply does not tell that the title exists.
        QVERIFY(!ok(sheet->answer(play(QStringLiteral("live:n1"))), &why));
        QCOMPARE(why, QStringLiteral("not_found"));
        QVERIFY(!ok(sheet->answer(play(QStringLiteral("movie:3"))), &why));
        QCOMPARE(why, QStringLiteral("not_found"));

        rig.content.switchProfile();
        // The same query gave a result before the switch, so "expired" can only come from the
        // changed profile.
        QVERIFY(!ok(sheet->answer(rig.content.request(QStringLiteral("remote-library-search"), {{QStringLiteral("query"), QStringLiteral("kids")}})), &why));
        QCOMPARE(why, QStringLiteral("expired"));
        // An expired sheet can still be closed, and its search then ends as one without a choice.
        QVERIFY(sheet->close());
        QTRY_COMPARE(search.result, std::optional<bool>(false));
    }

    // The Kids-mode PIN prompt is open to the parent phones while it shows: an approval closes
    // it as allowed, a refusal without a result; a covered prompt takes no answer.
    void kidsPromptAsParentRequest()
    {
        SheetRig rig;
        rig.content.setKidsMode(true);
        ParentRemoteRequests &requests = rig.content.state->parentRequests();
        // Both rounds share one rig, so the second also shows that an answered prompt leaves no
        // open request behind.
        for (const bool allow : {true, false}) {
            std::optional<bool> answer;
            // The coroutine reads `answer` through the lambda's capture, which lives in the lambda
            // object. `asking` is therefore a named local that outlasts the run, as a temporary
            // would be gone at the first suspension.
            auto asking = [&answer](QWidget *page) -> QCoro::Task<void> {
                auto pin = askPin(page, std::nullopt, QStringLiteral("Leave Kids mode"));
                answer = co_await std::move(pin);
            };
            auto running = asking(rig.page);
            // The prompt opens asynchronously, and its id exists only once it is shown. Each round
            // reads its own id.
            QTRY_VERIFY(requests.openId());
            const QString id = *requests.openId();
            QCOMPARE(requests.status(QStringLiteral("phone")).value(QStringLiteral("label")).toString(), QStringLiteral("Leave Kids mode"));
            if (allow) {
                // Covered by another dialog first.
                auto *cover = new PinDialog(QStringLiteral("1"), QStringLiteral("Other"), std::nullopt);
                cover->present(rig.page, cover->firstFocus());
                // The id is right, but the prompt is not on top. The refusal has no effect, which
                // is why the same id can still be approved further down.
                QCOMPARE(requests.answer(QStringLiteral("phone"), id, false), QStringLiteral("expired"));
                cover->close(std::nullopt);
                // Waits until the prompt is the top overlay again; an answer sent while the cover
                // is still closing would be turned away as well.
                QTRY_VERIFY(rig.navigator->isTopOverlay(rig.navigator->findChild<PinDialog *>()));
                // The phone enters the PIN for this request before it approves. The refusal round
                // sends its answer without this step.
                QCOMPARE(awaitTask(requests.unlock(QStringLiteral("phone"), id, QStringLiteral("1234"))).value, std::optional<QString>("ok"));
            }
            QCOMPARE(requests.answer(QStringLiteral("phone"), id, allow), QStringLiteral("ok"));
            QTRY_COMPARE(answer, std::optional<bool>(allow));
            QVERIFY(!requests.openId());
            // Neither an approval nor a refusal from a phone counts as a wrong PIN.
            QCOMPARE(rig.content.state->settings().grownUpsPin().pinFails(), 0);
        }
    }

    // The filter, the A–Z order, the creator and age rows, the empty text, the first focus and
    // busy while an action runs.
    void playlistBrowser()
    {
        SheetRig rig;
        // Stands for the action's unfinished work. Each call of the callback puts in a fresh
        // outcome, and the test ends the action by completing it, so the busy state lasts exactly
        // as long as the test wants.
        std::optional<SharedOutcome<bool>> pending;
        QList<int> asked;
        auto *browser = new PlaylistBrowser(playlist([&](int position) -> QCoro::Task<bool> {
            asked << position;
            pending.emplace();
            auto waiting = pending->wait();
            co_return co_await waiting;
        }));
        browser->present(rig.page, browser->firstFocus());
        QCOMPARE(browser->panel()->height(), qRound(720 * 0.76));
        // `shown()` gives positions in the input list, in display order, and not titles. The same
        // positions go to the callback, so sorting and filtering do not renumber rows.
        QCOMPARE(browser->shown(), (std::vector<int>{0, 1, 2, 3, 4}));
        QCOMPARE(QApplication::focusWidget(), browser->rowOf(0));
        browser->setAz(true);
        // The order ignores case: apple (1), Bears (2), Cats (3), Dino (4), Zebra (0). An order by
        // character code would put "apple" last.
        QCOMPARE(browser->shown(), (std::vector<int>{1, 2, 3, 4, 0}));
        browser->setAz(false);
        QCOMPARE(browser->shown(), (std::vector<int>{0, 1, 2, 3, 4}));
        browser->setSearch(QStringLiteral("EA"));
        // Matches inside words and without regard to case: "Bears" and "Cats at sea" contain "ea",
        // the other three titles do not.
        QCOMPARE(browser->shown(), (std::vector<int>{2, 3}));
        browser->setSearch(QStringLiteral("xyz"));
        QVERIFY(browser->shown().empty());
        QVERIFY(browser->findChild<QLabel *>(QStringLiteral("playlist-empty"))->isVisible());
        browser->setSearch(QString());
        QCOMPARE(browser->shown().size(), size_t(5));
        browser->setCreator(QStringLiteral("Ann"));
        QCOMPARE(browser->shown(), (std::vector<int>{0, 2})); // 3 and 4 have no creator
        browser->setCreator(QString());
        browser->setAge(QStringLiteral("6-8"));
        // Row 2 has an empty age, so it shows only when no age is chosen.
        QCOMPARE(browser->shown(), (std::vector<int>{1, 4}));
        browser->setAge(QString());
        // Chip 0 is the one that clears the filter, and the distinct creators follow. Ann is
        // listed twice but gets one chip, so the three entries give chips 0 to 2 and no chip 3.
        QVERIFY(browser->findChild<FocusTile *>(QStringLiteral("playlist-creator-0")));
        QCOMPARE(chipFaceOf(browser->findChild<FocusTile *>(QStringLiteral("playlist-creator-0")))->label(), QStringLiteral("All creators"));
        QVERIFY(browser->findChild<FocusTile *>(QStringLiteral("playlist-creator-2")));
        QVERIFY(!browser->findChild<FocusTile *>(QStringLiteral("playlist-creator-3")));
        QCOMPARE(chipFaceOf(browser->findChild<FocusTile *>(QStringLiteral("playlist-age-0")))->label(), QStringLiteral("All ages"));

        QTest::keyClick(browser->rowOf(0), Qt::Key_Return);
        QTRY_VERIFY(browser->busy());
        browser->choose(1); // ignored while busy
        QCOMPARE(asked, QList<int>{0});
        // An action that ends with false leaves the browser open for another choice; one that ends
        // with true closes it, as the last step checks.
        pending->succeed(false);
        QTRY_VERIFY(!browser->busy());
        browser->choose(3);
        // The wait matters: the second call replaces `pending`, and completing it earlier would
        // reach the outcome that is already used up.
        QTRY_COMPARE(asked, (QList<int>{0, 3}));
        pending->succeed(true);
        QTRY_VERIFY(!rig.browser() || !rig.browser()->isShowing());
    }

    void playlistRows_data()
    {
        QTest::addColumn<int>("queueIndex");
        QTest::addColumn<int>("focused");
        // An index of -1 means that nothing is playing, and the focus then starts on the first
        // row. Otherwise it starts on the playing row.
        QTest::newRow("none playing") << -1 << 0;
        QTest::newRow("fourth playing") << 3 << 3;
    }
    void playlistRows()
    {
        QFETCH(int, queueIndex);
        QFETCH(int, focused);
        SheetRig rig;
        PlaylistBrowserInputs inputs = playlist();
        inputs.queueIndex = queueIndex;
        // A single creator and no ages leave nothing to choose between, so neither filter row is
        // built, not even its "all" chip.
        inputs.creators = {QStringLiteral("Ann")};
        inputs.ages.clear();
        auto *browser = new PlaylistBrowser(inputs);
        browser->present(rig.page, browser->firstFocus());
        QCOMPARE(QApplication::focusWidget(), browser->rowOf(focused));
        QVERIFY(!browser->findChild<FocusTile *>(QStringLiteral("playlist-creator-0")));
        QVERIFY(!browser->findChild<FocusTile *>(QStringLiteral("playlist-age-0")));
        QCOMPARE(browser->rowOf(3)->content()->findChild<QLabel *>(QStringLiteral("playlist-row-icon-filled")) != nullptr, queueIndex == 3);
        // Row 0 has its own label in `actionLabels`; row 1 lies past the end of that list and
        // takes the common `actionLabel`.
        QCOMPARE(browser->rowOf(0)->content()->findChild<QLabel *>(QStringLiteral("playlist-row-action"))->text(), QStringLiteral("Hide"));
        QCOMPARE(browser->rowOf(1)->content()->findChild<QLabel *>(QStringLiteral("playlist-row-action"))->text(), QStringLiteral("Add"));
        // Up leaves the rows for the order chips and then the search field; Down comes back
        // through the chips to the first row; Back closes the sheet.
        const auto onRow = [] {
            // The focused widget need not belong to a tile, as in the search field, so a null tile
            // counts as not on a row.
            const FocusTile *tile = FocusTile::tileOf(QApplication::focusWidget());
            return tile && tile->objectName().startsWith(QStringLiteral("playlist-row-"));
        };
        // The start differs by data row: one Up leaves row 0, while row 3 needs four. Six is
        // enough for both and still ends if the focus gets stuck.
        for (int step = 0; step < 6 && onRow(); ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(chipFaceOf(FocusTile::tileOf(QApplication::focusWidget())));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(browser->findChild<TvTextField *>(QStringLiteral("playlist-search"))->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(chipFaceOf(FocusTile::tileOf(QApplication::focusWidget())));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Down from the chips lands on the first row in both cases, even when the browser opened
        // on the fourth.
        QCOMPARE(QApplication::focusWidget(), browser->rowOf(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.browser() || !rig.browser()->isShowing());
    }

    // Pictures of the search sheet (normal and Kids) and of the playlist browser with creator
    // and age rows.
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
        // Each look gets its own rig, since the mode has to be set before the sheet is opened.
        for (const bool kids : {false, true}) {
            SheetRig rig(size);
            rig.content.setKidsMode(kids);
            OpenSearch search(rig.page);
            QTRY_VERIFY(rig.sheet());
            rig.sheet()->browser()->search(kids ? QStringLiteral("kids") : QStringLiteral("news 1"));
            QTRY_VERIFY(!rig.sheet()->browser()->keys().isEmpty());
            const QImage shot = shotOf(rig.scope.get(), QStringLiteral("available-search-%1-%2").arg(kids ? "kids" : "normal", tag));
            // The sheet's upper edge: 720 - 648 = 72, or 1080 - 972 = 108. Half of that lies on
            // the darkened page, and six pixels more lie just inside the sheet.
            const int top = size.height() - qRound(size.height() * 0.9);
            // The page is darkened above the sheet; the sheet starts at 10 % on the surface colour,
            // in Kids mode on the look's scene.
            QVERIFY(shot.pixelColor(size.width() / 2, top / 2).lightness() < pageLightness(rig));
            // The two tolerances work in opposite directions. The Kids picture must differ from
            // the surface colour by more than a narrow 6, while the normal sheet may stray from it
            // by up to 24.
            if (kids)
                QVERIFY(!Screenshots::near(shot.pixelColor(size.width() / 2, top + 6), N3::surface(), 6));
            else
                QVERIFY(Screenshots::near(shot.pixelColor(size.width() / 2, top + 6), N3::surface(), 24));
            // Closing here lets the search finish while `search` and the rig still exist.
            rig.sheet()->close();
            QTRY_COMPARE(search.result, std::optional<bool>(false));
        }
        SheetRig rig(size);
        auto *browser = new PlaylistBrowser(playlist());
        browser->present(rig.page, browser->firstFocus());
        const QImage shot = shotOf(rig.scope.get(), QStringLiteral("playlist-browser-%1").arg(tag));
        // This panel is 76 % high: 547 of 720 leaves 173 above it, 821 of 1080 leaves 259.
        const int top = size.height() - qRound(size.height() * 0.76);
        QVERIFY(shot.pixelColor(size.width() / 2, top / 2).lightness() < pageLightness(rig));
        QVERIFY(Screenshots::near(shot.pixelColor(size.width() / 2, top + 8), N3::surface(), 24));
    }
};

LURO_TEST(TestContentSheets)
#include "tst_content_sheets.moc"
