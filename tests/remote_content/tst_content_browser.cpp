/*
 * Drives the remote content browser as a user would, in a bottom sheet over a real app state, with
 * a script in place of the device that answers. A test queues replies or sets a fallback, presses
 * a button or calls the panel, lets pending work settle or moves the manual clock, and then checks
 * the commands sent, the status text and the widgets. Queued replies are used up in order, so a
 * step that leaves some unused has to clear them before the next one. One test puts the real
 * content library behind the panel instead, and the last one saves pictures and samples their
 * colours.
 */
#include "content_rig.h"

#include "support/kit_test.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "platform/voice.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/content_library.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/bottom_sheet.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/kids/kids_skin.h"
#include "ui/screens/kids/kids_world_surface.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/remote/remote_content_browser.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <deque>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Declared ahead because Script::answer falls back to it. The default arguments stand here and
// must not be repeated at the definition.
LinkReply results(int count, qint64 offset = 0, bool more = false);

// The request callback of a test: it records every command, waits `delay` on the rig's manual
// timers and answers from the script (front first), else with `fallback`.
struct Script
{
    // Has to be set before a delay above zero is used; BrowserRig points it at its own timers.
    ManualTimers *timers = nullptr;
    std::chrono::milliseconds delay{0};
    QList<QJsonObject> sent;
    std::deque<std::function<LinkReply(const QJsonObject &)>> answers;
    std::function<LinkReply(const QJsonObject &)> fallback;
    // Makes one command fail by exception instead of by a refused reply; it clears itself when
    // used.
    bool throwNext = false;

    QCoro::Task<LinkReply> answer(QJsonObject command)
    {
        // Recorded before any wait, so a command still on its way already counts in sent.
        sent << command;
        if (delay.count() > 0) {
            // Nothing goes on from here until the test advances the manual clock by the delay.
            auto waiting = timers->sleep(delay);
            co_await std::move(waiting);
        }
        // Checked after the wait, so a failure arrives at the moment a reply would have, while the
        // panel is busy.
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("link gone");
        }
        if (!answers.empty()) {
            // Copied out before pop_front, which destroys the function held in the queue.
            const auto next = answers.front();
            answers.pop_front();
            co_return next(command);
        }
        // Without a fallback the answer is a page with the single item "k0", which is enough for
        // tests that look just at what was sent.
        co_return fallback ? fallback(command) : results(1);
    }
    // The command names in the order they were sent.
    QStringList dos() const
    {
        QStringList out;
        for (const QJsonObject &command : sent)
            out << command.value(QStringLiteral("do")).toString();
        return out;
    }
};

// An accepted reply: the reason is empty and the fields are the whole payload.
LinkReply data(QJsonObject fields)
{
    return LinkReply{.ok = true, .why = QString(), .data = std::move(fields)};
}

// The name follows from the key, so "k0" is shown as "Title k0". An item already added starts with
// that flag set, as the device would report it.
QJsonObject item(const QString &key, bool added = false, const QString &kind = QStringLiteral("movie"))
{
    return QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("name"), QStringLiteral("Title ") + key},
                       {QStringLiteral("kind"), kind}, {QStringLiteral("added"), added}};
}

// A page of results: keys "k0".."k{count-1}" from the offset.
LinkReply results(int count, qint64 offset, bool more)
{
    // results(3, 40) gives "k40", "k41" and "k42". The offset is echoed in the reply, because the
    // panel takes its page from there, and hasMore is passed on as given, whatever the count.
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(item(QStringLiteral("k%1").arg(offset + i)));
    return data({{QStringLiteral("items"), items}, {QStringLiteral("offset"), offset}, {QStringLiteral("hasMore"), more}});
}

// One category still to add and one already added, with more to follow, so that a single reply
// covers both states of the add button and the paging of categories. Items may come along in the
// same reply.
LinkReply browsePage(QJsonArray items = {})
{
    QJsonArray categories{QJsonObject{{QStringLiteral("id"), QStringLiteral("c1")}, {QStringLiteral("name"), QStringLiteral("Cartoons")}, {QStringLiteral("added"), false}},
                          QJsonObject{{QStringLiteral("id"), QStringLiteral("c2")}, {QStringLiteral("name"), QStringLiteral("Nature")}, {QStringLiteral("added"), true}}};
    return data({{QStringLiteral("items"), items}, {QStringLiteral("categories"), categories}, {QStringLiteral("moreCategories"), true}});
}

// A voice of the test: available or not, and one scripted answer.
class ScriptedVoice final : public Voice
{
public:
    ScriptedVoice(bool there, std::optional<QString> heard) : m_there(there), m_heard(std::move(heard)) {}
    // Counts the questions, so a test can tell that an unavailable voice was left alone.
    int asked = 0;

protected:
    QCoro::Task<bool> supported() override { co_return m_there; }
    QCoro::Task<std::optional<QString>> ask(QString, QString) override
    {
        ++asked;
        co_return m_heard;
    }

private:
    bool m_there;
    std::optional<QString> m_heard;
};

// The browser in a sheet over a page of the rig's state, answered by the script.
struct BrowserRig
{
    // The order of the members matters: the state in content has to exist before the scope built
    // on it, and the timers in content before the script that points at them.
    KitTest::Environment env;
    ContentRig content;
    std::unique_ptr<AppScope> scope;
    Navigator *navigator = nullptr;
    QWidget *page = nullptr;
    Script script;
    BottomSheet *sheet = nullptr;
    // Turns null when the browser is deleted, which may happen once its sheet closes; a test that
    // closes the sheet has to look before using it.
    QPointer<RemoteContentBrowser> browser;

    // library chooses the search of the device's own titles instead of the add mode, and kids adds
    // the child's look. Without a voice the panel is built as on a device that has none.
    explicit BrowserRig(bool library = false, bool kids = false, std::shared_ptr<Voice> voice = {}, bool startVoice = false,
                        QSize size = QSize(1280, 720))
        : env(FormFactor::desktop, QSizeF(size))
    {
        scope = std::make_unique<AppScope>(*content.state);
        scope->resize(size);
        navigator = new Navigator(scope.get());
        navigator->resize(size);
        page = new QWidget;
        // The page needs to accept the keyboard focus, as the sheet is opened from it and takes
        // the focus over.
        page->setFocusPolicy(Qt::StrongFocus);
        navigator->setRoot(page);
        KitTest::activate(scope.get());
        script.timers = &content.timers;
        ContentBrowserArgs args;
        // The callback holds this rig's address, so the rig must stay where it was built for as
        // long as the panel can send.
        args.request = [this](QJsonObject command) { return script.answer(std::move(command)); };
        args.profileId = QStringLiteral("p1");
        args.accountId = QStringLiteral("a1");
        args.deviceLabel = QStringLiteral("Mia · Living room");
        args.kidsMode = kids;
        args.searchAvailable = library;
        args.startVoice = startVoice;
        args.voice = std::move(voice);
        if (kids)
            args.skin = KidsSkin::of(QStringLiteral("kids_space"));
        browser = new RemoteContentBrowser(std::move(args));
        sheet = new BottomSheet(0.9);
        // The skinned surface wraps the browser and the margins are dropped, so that the kids look
        // reaches the edges of the sheet. The screenshots test samples a point just below the top
        // edge and depends on this.
        if (kids) {
            sheet->content()->setContentsMargins(0, 0, 0, 0);
            sheet->content()->addWidget(new KidsWorldSurface(KidsSkin::of(QStringLiteral("kids_space")), browser), 1);
        } else {
            sheet->content()->addWidget(browser, 1);
        }
        // Shown with the focus on the panel's own first control, then settled, so that work begun
        // on opening, such as asking whether voice is there, is done before a test starts
        // checking.
        sheet->present(page, browser->firstFocus());
        settle();
    }
    // The script is declared after the scope and would be destroyed before it. Dropping the scope
    // here takes the widgets down while the script, the timers and the state they refer to still
    // exist.
    ~BrowserRig() { scope.reset(); }

    void settle() const { ManualTimers::settle(); }
    // Moves the manual clock; no real time passes, so delays and repeats in the tests are exact.
    void tick(std::chrono::milliseconds by) { content.timers.advance(by); }
    // Gives null for a control the panel did not build. A control that was built but hidden is
    // found, so tests check absence and visibility separately.
    QPushButton *button(const QString &key) const { return browser->findChild<QPushButton *>(key); }
    // Null while no PIN is asked for, which is how tests see both that the dialog came up and that
    // it did not.
    RemoteParentPinDialog *pinDialog() const { return navigator->findChild<RemoteParentPinDialog *>(); }
    OverlayDialog *dialog() const { return navigator->findChild<OverlayDialog *>(); }
};

} // namespace

// Each test builds its own BrowserRig, so no panel, script or state carries over between tests.
// Calls that finish within the settled event loop are checked directly, while those that open or
// close a dialog are waited for with the QTRY macros.
class TestContentBrowser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so stored settings from one
    // cannot reach the next.
    void init() { TestEnv::freshHome(); }

    // The panel's parts in both modes, and library searches always of kind "movie" with the
    // profile and account.
    void panelByMode()
    {
        // The four combinations differ in the title, the hint and the kind buttons, while the
        // search command differs just in its name.
        for (const bool library : {false, true}) {
            for (const bool kids : {false, true}) {
                BrowserRig rig(library, kids);
                RemoteContentBrowser &b = *rig.browser;
                QCOMPARE(b.findChild<QLabel *>(QStringLiteral("content-browser-title"))->text(),
                         library ? QStringLiteral("Search available content") : QStringLiteral("Add content"));
                QCOMPARE(b.findChild<QLabel *>(QStringLiteral("content-browser-device"))->text(), QStringLiteral("Mia · Living room"));
                const QLabel *hint = b.findChild<QLabel *>(QStringLiteral("content-browser-hint"));
                // Plain add mode has no hint at all. In kids add mode its presence is checked but
                // not its text.
                QCOMPARE(hint != nullptr, library || kids);
                if (library)
                    QCOMPARE(hint->text(), kids ? QStringLiteral("Search only this child’s allowed channels, movies and TV shows. No PIN needed.")
                                                : QStringLiteral("Search Live TV, Movies and TV shows on this device."));
                QCOMPARE(rig.button(QStringLiteral("content-kind-live")) != nullptr, !library);
                // No voice was handed over, so the button exists but stays hidden.
                QVERIFY(!rig.button(QStringLiteral("content-voice"))->isVisible());
                QCOMPARE(b.status(), library ? QStringLiteral("Say or type a channel, movie or TV show to find it.")
                                             : QStringLiteral("Choose Live TV, Movies or TV shows to browse. Search to narrow the list."));
                // 150 letters go in and 100 are sent: the query is cut to its limit instead of
                // being refused.
                rig.browser->search(QString(150, QLatin1Char('x')));
                rig.settle();
                QCOMPARE(rig.script.sent.size(), 1);
                const QJsonObject sent = rig.script.sent.first();
                QCOMPARE(sent.value(QStringLiteral("do")).toString(), library ? QStringLiteral("remote-library-search") : QStringLiteral("remote-content-search"));
                QCOMPARE(sent.value(QStringLiteral("kind")).toString(), QStringLiteral("movie"));
                QCOMPARE(sent.value(QStringLiteral("query")).toString().size(), 100);
                QCOMPARE(sent.value(QStringLiteral("profile")).toString(), QStringLiteral("p1"));
                QCOMPARE(sent.value(QStringLiteral("account")).toString(), QStringLiteral("a1"));
                // isNull is false for a missing key, so this needs the category to be sent as an
                // explicit null.
                QVERIFY(sent.value(QStringLiteral("category")).isNull());
                // A search with text is not a browse, and the key is left out rather than sent as
                // false.
                QVERIFY(!sent.contains(QStringLiteral("browse")));
            }
        }
    }

    // Search twice while the first runs sends one; busy shows "Please wait…" and disables the
    // controls; a failing request function clears busy.
    void oneCommandAtATime()
    {
        BrowserRig rig;
        // The delay holds the first command open, so that the following attempts fall into the
        // busy time.
        rig.script.delay = 100ms;
        rig.script.fallback = [](const QJsonObject &) { return results(3); };
        rig.button(QStringLiteral("content-search"))->click();
        rig.button(QStringLiteral("content-search"))->click();
        // Called directly, this does not depend on the button being enabled and so tests the
        // panel's own guard against a second command.
        rig.browser->search();
        rig.settle();
        QVERIFY(rig.browser->busy());
        QCOMPARE(rig.button(QStringLiteral("content-search"))->text(), QStringLiteral("Please wait…"));
        QVERIFY(!rig.button(QStringLiteral("content-search"))->isEnabled());
        QVERIFY(!rig.browser->field()->isEnabled());
        QVERIFY(!rig.button(QStringLiteral("content-kind-live"))->isEnabled());
        // The waiting reply arrives now. The recorded count of one proves that the extra attempts
        // were dropped and not queued for later.
        rig.tick(100ms);
        QTRY_VERIFY(!rig.browser->busy());
        QCOMPARE(rig.script.sent.size(), 1);
        QCOMPARE(rig.browser->keys(), (QStringList{"k0", "k1", "k2"}));
        QCOMPARE(rig.browser->status(), QStringLiteral("Choose what you want, then select Add."));
        QCOMPARE(rig.button(QStringLiteral("content-search"))->text(), QStringLiteral("Search"));

        rig.script.throwNext = true;
        // run is called directly so that the test holds the task and can see its error: the
        // exception has to reach the caller and still leave the panel idle.
        auto failing = startTask(rig.browser->run(QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-content-search")}}));
        // The delay set above still applies, so the exception is thrown once the clock has moved
        // by it.
        rig.tick(100ms);
        QTRY_VERIFY(failing->finished);
        QVERIFY(failing->error);
        QVERIFY(!rig.browser->busy());
    }

    // The reply reading: only map items, flags only when exactly true, integers or 0.
    void replyReading()
    {
        BrowserRig rig;
        // Values of the wrong type throughout. The number 7 and the bare text "b" are dropped from
        // the items, leaving "a" and "c"; 1 does not count as true for hasMore; the text "40"
        // reads as offset 0; and the number 3 is dropped from the categories, leaving one.
        rig.script.answers.push_back([](const QJsonObject &) {
            return data({{QStringLiteral("items"), QJsonArray{item(QStringLiteral("a")), 7, QStringLiteral("b"), item(QStringLiteral("c"))}},
                         {QStringLiteral("hasMore"), 1},
                         {QStringLiteral("offset"), QStringLiteral("40")},
                         {QStringLiteral("categories"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}}, 3}},
                         {QStringLiteral("moreCategories"), QStringLiteral("true")},
                         {QStringLiteral("loading"), QStringLiteral("true")}});
        });
        rig.browser->search();
        rig.settle();
        QCOMPARE(rig.script.sent.size(), 1); // "loading" as text is not loading
        QCOMPARE(rig.browser->keys(), (QStringList{"a", "c"}));
        QCOMPARE(rig.browser->categories().size(), 1);
        QCOMPARE(rig.browser->offset(), 0);
        QVERIFY(!rig.button(QStringLiteral("content-paging"))); // no paging: no more and offset 0
        // The button itself is built even when there is nothing to page, so it is checked for
        // being hidden, unlike the lookup before.
        QVERIFY(!rig.button(QStringLiteral("content-next"))->isVisible());
        QVERIFY(!rig.browser->browsing()); // not asked to browse
        // The results show the back button to the categories known.
        QVERIFY(rig.button(QStringLiteral("content-back-to-categories"))->isVisible());
    }

    // Every refusal by reason, in both modes.
    void statusByReason_data()
    {
        // The library flag picks the mode in which the refusal is received, because some reasons
        // read differently in the two modes.
        QTest::addColumn<bool>("library");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("status");
        QTest::newRow("no_pin") << false << "no_pin" << "Set a household PIN in the receiving device’s Parental controls first.";
        QTest::newRow("wrong_pin") << false << "wrong_pin" << "Wrong PIN. Tap Search to try again.";
        QTest::newRow("locked") << false << "locked" << "Too many wrong PINs. Wait before trying again.";
        QTest::newRow("expired") << true << "expired" << "The device or profile changed. Close this panel and open it again.";
        QTest::newRow("full") << false << "full" << "This profile’s saved-content limit has been reached.";
        // An empty query is no mistake in add mode, where browsing without text is possible, so
        // the starting text comes back; the library search needs a title and asks for one.
        QTest::newRow("query add") << false << "query" << "Choose Live TV, Movies or TV shows to browse. Search to narrow the list.";
        QTest::newRow("query library") << true << "query" << "Say or type a title to search for.";
        QTest::newRow("offline") << true << "offline" << "Could not complete that request. Check the device connection and try again.";
        // The PIN is asked for in add mode only. In the library search the same reason falls under
        // the general failure text and opens no dialog.
        QTest::newRow("parent_locked library") << true << "parent_locked" << "Could not complete that request. Check the device connection and try again.";
    }
    void statusByReason()
    {
        QFETCH(bool, library);
        QFETCH(QString, why);
        QFETCH(QString, status);
        BrowserRig rig(library);
        // Two results are loaded first, so that the empty list after the refusal shows that the
        // old ones were cleared and not that none ever came.
        rig.script.answers.push_back([](const QJsonObject &) { return results(2); });
        rig.browser->search();
        rig.settle();
        QCOMPARE(rig.browser->keys().size(), 2);
        rig.script.answers.push_back([why](const QJsonObject &) { return LinkReply::refused(why); });
        rig.browser->search();
        rig.settle();
        // None of these rows may open the PIN dialog, not even those whose reason is about a PIN.
        QVERIFY(!rig.pinDialog());
        QCOMPARE(rig.browser->status(), status);
        QVERIFY(rig.browser->keys().isEmpty());
        QVERIFY(!rig.browser->busy());
    }

    // The outcomes of the search and browse statuses, of a play and of an add.
    void statusByOutcome()
    {
        BrowserRig library(true);
        // Queued for the three commands that follow: a search with nothing found, a search with
        // two results, and the play.
        library.script.answers.push_back([](const QJsonObject &) { return results(0); });
        library.script.answers.push_back([](const QJsonObject &) { return results(2); });
        library.script.answers.push_back([](const QJsonObject &) { return data({}); });
        library.browser->search();
        library.settle();
        QCOMPARE(library.browser->status(), QStringLiteral("No matching titles. Try another name."));
        library.browser->search();
        library.settle();
        QCOMPARE(library.browser->status(), QStringLiteral("Choose a result to open it."));
        QCOMPARE(library.browser->findChild<QLabel *>(QStringLiteral("content-result-kind"))->text(), QStringLiteral("Movie"));
        QCOMPARE(library.browser->cardButton(QStringLiteral("k0"))->text(), QStringLiteral("Play"));
        QCOMPARE(library.browser->cardButton(QStringLiteral("k0"))->toolTip(), QStringLiteral("Play selection"));
        // The second card is pressed, so the key sent shows that each button is tied to its own
        // item and not to the first.
        library.browser->cardButton(QStringLiteral("k1"))->click();
        library.settle();
        QCOMPARE(library.script.sent.last().value(QStringLiteral("do")).toString(), QStringLiteral("remote-library-play"));
        QCOMPARE(library.script.sent.last().value(QStringLiteral("key")).toString(), QStringLiteral("k1"));
        QCOMPARE(library.browser->status(), QStringLiteral("Opening your selection…"));

        BrowserRig add;
        // The reply carries an item as well as categories; on a browse the panel still asks for a
        // category first.
        add.script.answers.push_back([](const QJsonObject &) { return browsePage(QJsonArray{item(QStringLiteral("k0"))}); });
        add.button(QStringLiteral("content-kind-live"))->click();
        add.settle();
        QCOMPARE(add.script.sent.last().value(QStringLiteral("kind")).toString(), QStringLiteral("live"));
        QVERIFY(add.script.sent.last().value(QStringLiteral("browse")).toBool());
        QVERIFY(add.browser->browsing());
        QCOMPARE(add.browser->status(), QStringLiteral("Choose a category to browse."));
        // The empty id stands for the entry that covers all categories, and its label follows the
        // kind chosen.
        QCOMPARE(add.browser->categoryButton(std::nullopt)->findChild<QLabel *>()->text(), QStringLiteral("All channels"));
        QCOMPARE(add.browser->categoryAddButton(QStringLiteral("c2"))->text(), QStringLiteral("Category added"));
        // The second category was reported as added, so its button shows this and cannot be
        // pressed; the first can still be added.
        QVERIFY(!add.browser->categoryAddButton(QStringLiteral("c2"))->isEnabled());
        QVERIFY(add.browser->categoryAddButton(QStringLiteral("c1"))->isEnabled());
        QVERIFY(add.button(QStringLiteral("content-categories-more"))->isEnabled());
        // The reply promised more categories and the first page is showing, so just the forward
        // button is open.
        QVERIFY(!add.button(QStringLiteral("content-categories-previous"))->isEnabled());
        // The reply does not matter for this step; what is checked is the command, which asks for
        // the second page of 50 categories.
        add.script.answers.push_back([](const QJsonObject &) { return LinkReply::refused(QStringLiteral("other")); });
        add.button(QStringLiteral("content-categories-more"))->click();
        add.settle();
        QCOMPARE(add.script.sent.last().value(QStringLiteral("categoryOffset")).toInteger(), 50);
        // Loading after a browse.
        add.script.answers.push_back([](const QJsonObject &) {
            // An explicit false for loading must be read as a finished reply, so the item is shown
            // and no repeat is sent.
            return data({{QStringLiteral("loading"), false}, {QStringLiteral("items"), QJsonArray{item(QStringLiteral("k0"))}}});
        });
        add.browser->search();
        add.settle();
        QCOMPARE(add.browser->status(), QStringLiteral("Choose what you want, then select Add."));
        QCOMPARE(add.browser->cardButton(QStringLiteral("k0"))->toolTip(), QStringLiteral("Add title"));
        // An empty accepted reply is enough for an add. The card is then marked and disabled from
        // what the panel already knows, and the add stays the last command sent, so no new search
        // follows.
        add.script.answers.push_back([](const QJsonObject &) { return data({}); });
        add.browser->cardButton(QStringLiteral("k0"))->click();
        add.settle();
        QCOMPARE(add.script.sent.last().value(QStringLiteral("do")).toString(), QStringLiteral("remote-content-add"));
        QCOMPARE(add.browser->status(), QStringLiteral("Added to this profile’s available content. Close this panel to play it."));
        QVERIFY(add.browser->cardButton(QStringLiteral("k0"))->text().endsWith(QStringLiteral("Added")));
        QVERIFY(!add.browser->cardButton(QStringLiteral("k0"))->isEnabled());
    }

    // A locked library in add mode asks the PIN: cancel leaves the status and the panel idle;
    // a wrong PIN empties the results; the right one unlocks and sends the command again.
    void parentLocked()
    {
        BrowserRig rig(false, true);
        rig.script.answers.push_back([](const QJsonObject &) { return results(2); });
        rig.browser->search();
        rig.settle();
        // Kept to compare after a cancelled PIN, which has to bring back the text shown before the
        // search.
        const QString before = rig.browser->status();
        // The empty text stands for closing the dialog without a PIN; it runs first, while the
        // status from the first search is still there.
        for (const QString &pin : {QString(), QStringLiteral("9999"), QStringLiteral("1234")}) {
            const qsizetype sentBefore = rig.script.sent.size();
            // Three replies cover the longest path: the locked search, the unlock and the search
            // sent again. The shorter paths leave some over and clear them before the next round.
            rig.script.answers.push_back([](const QJsonObject &) { return LinkReply::refused(QStringLiteral("parent_locked")); });
            rig.script.answers.push_back([](const QJsonObject &c) {
                return c.value(QStringLiteral("pin")).toString() == u"1234" ? data({}) : LinkReply::refused(QStringLiteral("wrong_pin"));
            });
            rig.script.answers.push_back([](const QJsonObject &) { return results(5); });
            rig.browser->search();
            QTRY_VERIFY(rig.pinDialog());
            QCOMPARE(rig.pinDialog()->findChild<QLabel *>(QStringLiteral("parent-pin-title"))->text(), QStringLiteral("Unlock parent controls"));
            QCOMPARE(rig.pinDialog()->findChild<QPushButton *>(QStringLiteral("parent-pin-confirm"))->text(), QStringLiteral("Unlock"));
            // The panel stays busy while the dialog is open, so no other command can slip in
            // between the refusal and the unlock.
            QVERIFY(rig.browser->busy());
            if (pin.isEmpty()) {
                // Closing with no value is the cancel. Just the refused search has been sent by
                // then, and the two replies left are dropped.
                rig.pinDialog()->close(std::nullopt);
                QTRY_VERIFY(!rig.browser->busy());
                QCOMPARE(rig.browser->status(), before);
                QCOMPARE(rig.script.sent.size(), sentBefore + 1);
                rig.script.answers.clear();
                continue;
            }
            rig.pinDialog()->close(pin);
            QTRY_VERIFY(!rig.browser->busy());
            // The entry at sentBefore is the refused search, so the unlock is the one after it. It
            // carries the PIN and the profile.
            const QJsonObject unlock = rig.script.sent.at(sentBefore + 1);
            QCOMPARE(unlock.value(QStringLiteral("do")).toString(), QStringLiteral("remote-content-unlock"));
            QCOMPARE(unlock.value(QStringLiteral("pin")).toString(), pin);
            QCOMPARE(unlock.value(QStringLiteral("profile")).toString(), QStringLiteral("p1"));
            if (pin == u"9999") {
                QCOMPARE(rig.browser->status(), QStringLiteral("Wrong PIN. Tap Search to try again."));
                QVERIFY(rig.browser->keys().isEmpty());
                // A wrong PIN stops after the search and the unlock; the search is not sent again,
                // and its queued reply has to be cleared.
                QCOMPARE(rig.script.sent.size(), sentBefore + 2);
                rig.script.answers.clear();
            } else {
                // Search, unlock and the same search again make three. The five results, against
                // two at first, show that they come from the repeated one.
                QCOMPARE(rig.script.sent.size(), sentBefore + 3);
                QCOMPARE(rig.script.sent.last().value(QStringLiteral("do")).toString(), QStringLiteral("remote-content-search"));
                QCOMPARE(rig.browser->keys().size(), 5);
            }
        }
    }

    // A library still loading: up to 8 repeats a second apart, then the "again in a moment" text;
    // one that finishes loading in time shows its results.
    void loadingRepeats()
    {
        // Three loading replies end within the limit, while twenty go past it.
        for (const int loadingReplies : {3, 20}) {
            BrowserRig rig;
            int loadingLeft = loadingReplies;
            // The counter is captured by reference, so it runs down over the repeats: the first
            // loadingReplies calls report loading and later ones give results.
            rig.script.fallback = [&loadingLeft](const QJsonObject &) {
                if (loadingLeft-- > 0)
                    return data({{QStringLiteral("loading"), true}, {QStringLiteral("items"), QJsonArray()}});
                return results(4);
            };
            rig.browser->search();
            rig.settle();
            QCOMPARE(rig.script.sent.size(), 1);
            QCOMPARE(rig.browser->status(), QStringLiteral("Loading this device’s library…"));
            // One millisecond short of the second nothing new may be sent; the next one completes
            // it and brings the first repeat.
            rig.tick(999ms);
            QCOMPARE(rig.script.sent.size(), 1);
            rig.tick(1ms);
            QTRY_COMPARE(rig.script.sent.size(), 2);
            // Seven repeats are left at this point, so twelve steps are more than enough and would
            // show one too many. The clock goes second by second because each wait starts after
            // the reply before it.
            for (int i = 0; i < 12; ++i)
                rig.tick(1s);
            QTRY_VERIFY(!rig.browser->busy());
            if (loadingReplies == 3) {
                // Three loading replies and the fourth with the results.
                QCOMPARE(rig.script.sent.size(), 4);
                QCOMPARE(rig.browser->keys().size(), 4);
            } else {
                // The first command and its eight repeats make nine, after which the panel gives
                // up and becomes usable again.
                QCOMPARE(rig.script.sent.size(), 9);
                QCOMPARE(rig.browser->status(), QStringLiteral("Loading this device’s library. Tap Search again in a moment."));
            }
        }
    }

    // Paging within 0 to 1,000,000: Previous at 40 sends 0 and is then disabled; "Page 2" at 40.
    void paging()
    {
        BrowserRig rig;
        // Answers whatever page is asked for, 40 items at a time: offsets 0 and 40 report more and
        // 80 is the last page.
        rig.script.fallback = [](const QJsonObject &c) {
            const qint64 offset = c.value(QStringLiteral("offset")).toInteger();
            return results(40, offset, offset < 80);
        };
        rig.browser->search();
        rig.settle();
        QVERIFY(rig.button(QStringLiteral("content-next"))->isEnabled());
        QVERIFY(!rig.button(QStringLiteral("content-previous"))->isEnabled());
        // Looked up through the parent of the Previous button, which shows that the page label
        // sits in the same row as the buttons.
        QCOMPARE(rig.button(QStringLiteral("content-previous"))->parentWidget()->findChild<QLabel *>(QStringLiteral("content-page"))->text(), QStringLiteral("Page 1"));
        rig.button(QStringLiteral("content-next"))->click();
        rig.settle();
        QCOMPARE(rig.script.sent.last().value(QStringLiteral("offset")).toInteger(), 40);
        // Pages hold 40 items, so offset 40 is 40 / 40 + 1, the second page.
        QCOMPARE(rig.browser->findChild<QLabel *>(QStringLiteral("content-page"))->text(), QStringLiteral("Page 2"));
        QVERIFY(rig.button(QStringLiteral("content-previous"))->isEnabled());
        rig.button(QStringLiteral("content-previous"))->click();
        rig.settle();
        QCOMPARE(rig.script.sent.last().value(QStringLiteral("offset")).toInteger(), 0);
        QVERIFY(!rig.button(QStringLiteral("content-previous"))->isEnabled());
        // Called directly, past the disabled button, to go below the first page. The last offset
        // sent must still be 0 and not -40.
        rig.browser->page(-1);
        rig.settle();
        QCOMPARE(rig.script.sent.last().value(QStringLiteral("offset")).toInteger(), 0);
    }

    // Opening a category searches in it and ends browsing; adding it after "Add {0}?" marks
    // every shown result added without a new request; Cancel sends nothing.
    void categories()
    {
        BrowserRig rig;
        // Queued before the kind is set, because setting it sends the browse at once.
        rig.script.answers.push_back([](const QJsonObject &) { return browsePage(); });
        rig.browser->setKind(QStringLiteral("series"));
        rig.settle();
        QCOMPARE(rig.browser->categoryButton(std::nullopt)->findChild<QLabel *>()->text(), QStringLiteral("All TV shows"));
        // This reply lists categories too, but the command was for an opened category, so the
        // panel has to show the three items instead of returning to the list.
        rig.script.answers.push_back([](const QJsonObject &) {
            return browsePage(QJsonArray{item(QStringLiteral("k0")), item(QStringLiteral("k1")), item(QStringLiteral("k2"))});
        });
        rig.browser->categoryButton(QStringLiteral("c1"))->click();
        rig.settle();
        QCOMPARE(rig.script.sent.last().value(QStringLiteral("category")).toString(), QStringLiteral("c1"));
        QVERIFY(!rig.browser->browsing());
        QCOMPARE(rig.browser->openedCategoryName(), QStringLiteral("Cartoons"));
        QVERIFY(rig.button(QStringLiteral("content-add-opened"))->isVisible());
        QVERIFY(rig.button(QStringLiteral("content-add-opened"))->isEnabled());
        // The count before the dialogs; both rounds are measured against it.
        const qsizetype sent = rig.script.sent.size();
        // Cancel comes first, so that the category is still unadded and its button enabled when
        // the second round presses it.
        for (const bool confirm : {false, true}) {
            rig.button(QStringLiteral("content-add-opened"))->click();
            QTRY_VERIFY(rig.dialog());
            QCOMPARE(rig.dialog()->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), QStringLiteral("Add Cartoons?"));
            // The focus starts on Cancel, so pressing Enter by accident does not add a whole
            // category.
            QCOMPARE(QApplication::focusWidget(), rig.dialog()->findChild<QPushButton *>(QStringLiteral("content-add-category-cancel")));
            rig.script.answers.push_back([](const QJsonObject &) { return data({}); });
            // The dialog ends with the name of the choice, and closing it with that value does
            // what pressing the button would.
            rig.dialog()->close(confirm ? std::optional<QString>(QStringLiteral("add")) : std::optional<QString>(QStringLiteral("cancel")));
            QTRY_VERIFY(!rig.dialog());
            rig.settle();
            if (!confirm) {
                QCOMPARE(rig.script.sent.size(), sent);
                // The reply queued for the add was not used up and would otherwise answer the
                // command of the next round.
                rig.script.answers.clear();
            }
        }
        // Two rounds, one command: the cancelled one sent nothing, and the confirmed one did not
        // reload the results.
        QCOMPARE(rig.script.sent.size(), sent + 1);
        QCOMPARE(rig.script.sent.last().value(QStringLiteral("do")).toString(), QStringLiteral("remote-content-add-category"));
        QCOMPARE(rig.script.sent.last().value(QStringLiteral("kind")).toString(), QStringLiteral("series"));
        // The items were reported as not added, so disabled buttons mean the panel marked them
        // itself when the category was accepted.
        for (const QString &key : rig.browser->keys())
            QVERIFY(!rig.browser->cardButton(key)->isEnabled());
        QVERIFY(!rig.button(QStringLiteral("content-add-opened"))->isEnabled());
        // Back to the categories from memory: c1 is now added.
        rig.button(QStringLiteral("content-back-to-categories"))->click();
        QVERIFY(rig.browser->browsing());
        QCOMPARE(rig.browser->categoryAddButton(QStringLiteral("c1"))->text(), QStringLiteral("Category added"));
        QCOMPARE(rig.script.sent.size(), sent + 1);
        // A kind change clears the query and everything shown and browses.
        rig.browser->field()->setText(QStringLiteral("cats"));
        // No reply is queued and no fallback is set, so the script's default answers this browse;
        // the checks look at the cleared fields and at what was sent.
        rig.browser->setKind(QStringLiteral("live"));
        rig.settle();
        QVERIFY(rig.browser->query().isEmpty());
        QVERIFY(!rig.browser->openedCategory());
        QVERIFY(rig.script.sent.last().value(QStringLiteral("category")).isNull());
        QCOMPARE(rig.script.sent.last().value(QStringLiteral("categoryOffset")).toInteger(), 0);
    }

    // Voice search: offered only when voice says so, started at once when asked; nothing heard,
    // a text too long, and a text that is searched.
    void voice_data()
    {
        // An empty heard text stands for a voice that captured nothing, because a data column
        // cannot be left out for one row.
        QTest::addColumn<bool>("there");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("searches");
        // The voice would have an answer here, but as it is not available the panel keeps its
        // opening text and sends nothing.
        QTest::newRow("unavailable") << false << "cats" << "Say or type a channel, movie or TV show to find it." << 0;
        QTest::newRow("nothing heard") << true << "" << "No speech captured. Try Voice search again, or type a title." << 0;
        // 101 letters are one above the limit. A spoken title that is too long is refused with a
        // message, while text handed to search is cut to 100.
        QTest::newRow("too long") << true << QString(101, QLatin1Char('a')) << "Please say a shorter title (up to 100 characters)." << 0;
        QTest::newRow("heard") << true << "cats" << "Choose a result to open it." << 1;
    }
    void voice()
    {
        QFETCH(bool, there);
        QFETCH(QString, heard);
        QFETCH(QString, status);
        QFETCH(int, searches);
        // Turns the empty text of the data row into no answer at all, which is how a voice reports
        // that nothing was heard.
        auto voice = std::make_shared<ScriptedVoice>(there, heard.isEmpty() ? std::nullopt : std::optional<QString>(heard));
        // The last argument starts the voice search as the panel opens, so no button is pressed in
        // this test.
        BrowserRig rig(true, false, voice, true);
        rig.script.fallback = [](const QJsonObject &) { return results(1); };
        rig.settle();
        // Starting with voice must not bypass the check for it: an unavailable voice is not asked
        // a single time.
        QTRY_COMPARE(voice->asked, there ? 1 : 0);
        rig.settle();
        QCOMPARE(rig.button(QStringLiteral("content-voice"))->isVisible(), there);
        QCOMPARE(rig.browser->status(), status);
        QCOMPARE(rig.script.sent.size(), searches);
        // What was heard has to end up in the panel's query as well as in the command, so the user
        // can see and change it.
        if (searches) {
            QCOMPARE(rig.browser->query(), heard);
            QCOMPARE(rig.script.sent.first().value(QStringLiteral("query")).toString(), heard);
        }
        QVERIFY(!rig.browser->busy());
    }

    // Closing drops a reply still on its way.
    void closedDropsReplies()
    {
        BrowserRig rig;
        rig.script.delay = 100ms;
        rig.script.fallback = [](const QJsonObject &) { return results(3); };
        rig.browser->search();
        // Lets the command leave before the panel closes, so that its reply is truly on the way.
        rig.settle();
        rig.button(QStringLiteral("content-browser-close"))->click();
        QTRY_VERIFY(!rig.sheet->isShowing());
        // The browser may already be gone with its sheet. If it is still there, its text is kept
        // for comparison after the late reply.
        const QString before = rig.browser ? rig.browser->status() : QString();
        // The reply arrives now, with the sheet closed. Reaching the checks below without a crash
        // is part of the test when the browser has been deleted.
        rig.tick(100ms);
        rig.settle();
        if (rig.browser) {
            QVERIFY(rig.browser->keys().isEmpty());
            QCOMPARE(rig.browser->status(), before);
        }
    }

    // Over the real content library: Live TV categories, a category opened, a title added.
    void overTheContentLibrary()
    {
        BrowserRig rig;
        // Built on the rig's state and declared after the rig, so it is destroyed before the state
        // it refers to.
        ContentLibrary library(*rig.content.state);
        rig.script.fallback = {};
        auto *state = rig.content.state.get();
        // The lambda is a coroutine itself: the captures stay in the closure, and the command,
        // being a parameter, lives in the coroutine's own frame across the wait.
        std::function<QCoro::Task<LinkReply>(QJsonObject)> answer = [&library, state](QJsonObject c) -> QCoro::Task<LinkReply> {
            Q_UNUSED(state);
            auto handling = library.handle(ContentLibrary::localParent(), std::move(c));
            LinkReply reply = co_await std::move(handling);
            co_return reply;
        };
        ContentBrowserArgs args;
        args.request = answer;
        const std::optional<Profile> profile = state->currentProfile();
        args.profileId = profile ? profile->id() : QString();
        // The ids come from the rig's own request, so they match what the library finds in its
        // state. The fixed "p1" and "a1" of the scripted rig would not belong to it.
        args.accountId = rig.content.request(QStringLiteral("x")).value(QStringLiteral("account")).toString();
        args.profileId = rig.content.request(QStringLiteral("x")).value(QStringLiteral("profile")).toString();
        args.searchAvailable = false;
        // A second panel in its own sheet over the same page; the rig's first panel keeps its
        // script and takes no part here.
        auto *browser = new RemoteContentBrowser(std::move(args));
        auto *sheet = new BottomSheet(0.9);
        sheet->content()->addWidget(browser, 1);
        sheet->present(rig.page, browser->firstFocus());
        browser->setKind(QStringLiteral("live"));
        // Both conditions are needed: the panel is not yet browsing before the reply, and being
        // idle alone would not show that the categories came.
        QTRY_VERIFY(!browser->busy() && browser->browsing());
        QVERIFY(browser->categoryButton(QStringLiteral("kids")));
        browser->categoryButton(QStringLiteral("kids"))->click();
        QTRY_VERIFY(!browser->busy() && !browser->browsing());
        // The generated catalogue has two channels in this category. Both are listed, though just
        // the first is allowed in Kids mode, because add mode shows what can be added.
        QCOMPARE(browser->keys(), (QStringList{"live:k1", "live:k2"}));
        browser->cardButton(QStringLiteral("live:k2"))->click();
        QTRY_VERIFY(!browser->busy());
        QCOMPARE(browser->status(), QStringLiteral("Added to this profile’s available content. Close this panel to play it."));
        // The status text is the panel's word for it; this looks in the stored picks of the scope
        // to see that the add reached the settings.
        QVERIFY(rig.content.state->settings().browse().remoteVodPicks(rig.content.scope()).contains(QStringLiteral("live:k2")));
        sheet->close();
    }

    // Pictures: add mode with categories, then with results, plain and in a kids look.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        // The row's name becomes part of the file names, so the pictures of the two sizes do not
        // overwrite each other.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        for (const bool kids : {false, true}) {
            BrowserRig rig(false, kids, {}, false, size);
            rig.script.answers.push_back([](const QJsonObject &) { return browsePage(); });
            rig.browser->setKind(QStringLiteral("movie"));
            rig.settle();
            // Lets pending layout and paint events run before the picture is taken.
            QApplication::processEvents();
            const QString look = kids ? QStringLiteral("kids") : QStringLiteral("plain");
            QImage shot = rig.scope->grab().toImage();
            shot.save(Screenshots::dir() + QStringLiteral("/content-browser-categories-%1-%2.png").arg(look, tag));
            // The sheet covers 0.9 of the height: at 720 it is 648 high and starts at 72, at 1080
            // it starts at 108. The samples below lie six pixels inside that edge.
            const int top = size.height() - qRound(size.height() * 0.9);
            // In the kids look the plain surface colour must not show through at the top of the
            // sheet; in the plain look it must, with a wider tolerance.
            if (kids)
                QVERIFY(!Screenshots::near(shot.pixelColor(size.width() / 2, top + 6), N3::surface(), 6));
            else
                QVERIFY(Screenshots::near(shot.pixelColor(size.width() / 2, top + 6), N3::surface(), 24));
            // Twelve results with more to come, so that the picture shows the cards and the paging
            // together.
            rig.script.answers.push_back([](const QJsonObject &) { return results(12, 0, true); });
            rig.browser->categoryButton(QStringLiteral("c1"))->click();
            rig.settle();
            QApplication::processEvents();
            shot = rig.scope->grab().toImage();
            shot.save(Screenshots::dir() + QStringLiteral("/content-browser-results-%1-%2.png").arg(look, tag));
            // The filled "Add" button of the first card is in the accent colour.
            QPushButton *add = rig.browser->cardButton(QStringLiteral("k0"));
            // Mapped into the scope's coordinates, because the picture was taken of the whole
            // scope and its pixels are counted from there.
            const QPoint centre = add->mapTo(rig.scope.get(), add->rect().center());
            // The button has to lie inside the picture, otherwise the colour read below would not
            // be a pixel of it.
            QVERIFY(QRect(QPoint(0, 0), size).contains(centre));
            // A third of the width to the right of the centre is still inside the button, as its
            // edge is half a width away.
            QVERIFY(!Screenshots::near(shot.pixelColor(centre + QPoint(add->width() / 3, 0)), N3::surface(), 20));
        }
    }
};

// Adds the class to the test registry. The include after it is needed because a Q_OBJECT class
// defined in a source file gets its meta-object code from the generated moc file.
LURO_TEST(TestContentBrowser)
#include "tst_content_browser.moc"
