/*
 * Drives the remote page's parent sheet, favourites sheet and "Add content" flow by playing the
 * TV's side of the conversation. The tests share one rhythm: act on the page, wait until one
 * command is held, check it, answer it, then look at the widgets that follow. Opening a sheet or
 * adding content starts with a status request, so that request has to be answered before the next
 * step can appear. Each test builds its own rig, so nothing carries over through the link or the
 * page.
 */
#include "remote_rig.h"

#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "state/app_scope.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/bottom_sheet.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/kids/kids_world_surface.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/remote/remote_content_browser.h"
#include "ui/screens/remote/remote_extras.h"
#include "ui/screens/remote/remote_favourites_strip.h"
#include "ui/screens/remote/remote_parent_controls.h"
#include "ui/screens/remote/remote_screen.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Text that does not parse gives an empty object and no error, so a slip in a literal shows up
// later as missing status fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Later checks look for these values in the commands sent: request "r7" in the parent unlock,
// profile "p1" and account "a1" in the content unlock, and key "live:1" in the favourite.
const char *kRequestOpen = R"({"kids":true,"kidsTheme":"kids_space","profile":"p1","account":"a1","profileName":"Mia",
    "favourites":[{"key":"live:1","name":"News","kind":"live"}],
    "parent":{"request":"r7","label":"Leave Kids mode","unlocked":false,"locked":false}})";

LinkReply ok(QJsonObject data = {})
{
    return LinkReply{.ok = true, .why = QString(), .data = std::move(data)};
}

// Gives null until the sheet has been built, which lets QTRY_VERIFY poll it.
RemoteParentControls *panelOf(const RemoteRig &rig)
{
    return rig.nav->findChild<RemoteParentControls *>();
}

} // namespace

// The remote page's sheets and parent commands over a held link.
class TestRemoteExtras : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row.
    void init() { TestEnv::freshHome(); }

    // Opened for a parent alert, the parent sheet shows at once while the first status is on
    // its way, and fills in when it arrives.
    void parentSheetAtOnce()
    {
        RemoteRig rig;
        rig.open(true);
        QTRY_VERIFY(panelOf(rig));
        QCOMPARE(rig.link->waiting(), 1); // the first status has not come
        // With no status there is no request to put off, so the button must stay hidden although
        // the panel is already up.
        QVERIFY(!panelOf(rig)->notNowButton()->isVisible());
        rig.answerStatus(json(kRequestOpen));
        QTRY_COMPARE(panelOf(rig)->statusLine(), QStringLiteral("Leave Kids mode"));
        QVERIFY(panelOf(rig)->unlockButton()->isVisible());
        // In the kids look the panel stands on the world surface.
        QVERIFY(rig.nav->findChild<KidsWorldSurface *>());
    }

    // A parent command's error by reason stays until the next refresh; the unlock sends the
    // typed PIN with the request id; a cancelled PIN sends nothing.
    void parentErrors_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong") << "wrong_pin" << "Wrong PIN";
        QTest::newRow("locked") << "locked" << "Too many wrong PINs. Please wait before trying again.";
        QTest::newRow("expired") << "expired" << "That request has closed. Check for a new request.";
        QTest::newRow("after five minutes") << "parent_locked" << "Parent controls are locked. Enter the TV household PIN on this phone.";
    }
    void parentErrors()
    {
        QFETCH(QString, why);
        QFETCH(QString, error);
        RemoteRig rig;
        rig.open();
        rig.answerStatus(json(kRequestOpen));
        // True asks for the parent sheet, false for the favourites. The page fetches a fresh
        // status for it, which is the second status this test answers.
        rig.page->showExtras(true);
        QTRY_VERIFY(rig.link->waiting() == 1);
        rig.answerStatus(json(kRequestOpen));
        QTRY_VERIFY(panelOf(rig));
        // Counted after both statuses are answered, so a command sent by the cancelled PIN dialog
        // would show as a difference.
        const qsizetype before = rig.link->sent.size();
        panelOf(rig)->unlockButton()->click();
        QTRY_VERIFY(rig.nav->findChild<RemoteParentPinDialog *>());
        rig.nav->findChild<RemoteParentPinDialog *>()->close(std::nullopt);
        ManualTimers::settle();
        QCOMPARE(rig.link->sent.size(), before);
        panelOf(rig)->unlockButton()->click();
        QTRY_VERIFY(rig.nav->findChild<RemoteParentPinDialog *>());
        rig.nav->findChild<RemoteParentPinDialog *>()->close(QStringLiteral("2468"));
        QTRY_COMPARE(rig.link->waiting(), 1);
        // The command is copied before it is answered, because the refresh that follows becomes
        // the last entry in the list.
        const QJsonObject unlock = rig.link->sent.last()->command;
        QCOMPARE(unlock.value(QStringLiteral("do")).toString(), QStringLiteral("parent-unlock"));
        QCOMPARE(unlock.value(QStringLiteral("request")).toString(), QStringLiteral("r7"));
        QCOMPARE(unlock.value(QStringLiteral("pin")).toString(), QStringLiteral("2468"));
        rig.link->answer(LinkReply::refused(why));
        // A refused unlock is followed by a status request of its own, which must be answered
        // before the error can be checked against a newer status.
        QTRY_COMPARE(rig.link->waiting(), 1); // the refresh
        QCOMPARE(rig.link->sent.last()->command.value(QStringLiteral("do")).toString(), QStringLiteral("remote-status"));
        rig.answerStatus(json(kRequestOpen));
        QTRY_COMPARE(panelOf(rig)->errorText(), error);
        // The status just answered carries no "parentError", so the page itself must have added
        // it. For the first row the refusal "wrong_pin" ends up here as "Wrong PIN".
        QCOMPARE(rig.page->status().value(QStringLiteral("parentError")).toString(), error);
        // The next refresh replaces it.
        detach(rig.page->refreshStatus(), QStringLiteral("Remote status"));
        QTRY_COMPARE(rig.link->waiting(), 1);
        rig.answerStatus(json(kRequestOpen));
        QTRY_VERIFY(panelOf(rig)->errorText().isEmpty());
    }

    // The favourites sheet at 65 %: the title, "Search / voice", "Add content" and the strip;
    // OK on a tile plays it on the TV with the status's profile.
    void favouritesSheet()
    {
        RemoteRig rig;
        rig.open();
        // The shared status has no title for the sheet, so this test adds one and expects it word
        // for word in the label.
        QJsonObject status = json(kRequestOpen);
        status.insert(QStringLiteral("favouritesTitle"), QStringLiteral("Kids Top Picks & favourites"));
        rig.answerStatus(status);
        rig.page->showExtras(false);
        QTRY_VERIFY(rig.link->waiting() == 1);
        rig.answerStatus(status);
        QTRY_VERIFY(rig.nav->findChild<BottomSheet *>(QStringLiteral("remote-favourites-sheet")));
        auto *sheet = rig.nav->findChild<BottomSheet *>(QStringLiteral("remote-favourites-sheet"));
        // The height is taken from the scope and not from the screen: a scope 720 high gives a
        // panel of 468.
        QCOMPARE(sheet->panel()->height(), qRound(rig.scope->height() * 0.65));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("remote-favourites-title"))->text(), QStringLiteral("Kids Top Picks & favourites"));
        auto *strip = sheet->findChild<RemoteFavouritesStrip *>();
        QCOMPARE(strip->keys(), QStringList{"live:1"});
        QTest::keyClick(strip->tiles().first(), Qt::Key_Return);
        QTRY_COMPARE(rig.link->sent.last()->command.value(QStringLiteral("do")).toString(), QStringLiteral("remote-favourite"));
        QCOMPARE(rig.link->sent.last()->command.value(QStringLiteral("key")).toString(), QStringLiteral("live:1"));
        QCOMPARE(rig.link->sent.last()->command.value(QStringLiteral("profile")).toString(), QStringLiteral("p1"));
        // Commands go out one at a time, so the favourite has to be answered before "Add content"
        // can send its own.
        rig.link->answer(ok());
        // "Add content" closes the sheet and starts adding: offline gives its message.
        sheet->findChild<QPushButton *>(QStringLiteral("remote-favourites-add"))->click();
        QTRY_VERIFY(!sheet->isShowing());
        // This is the status request that adding starts with. Refusing it ends the flow before any
        // PIN is asked for.
        QTRY_COMPARE(rig.link->waiting(), 1);
        rig.link->answer(LinkReply::refused(QStringLiteral("offline")));
        QTRY_VERIFY(SnackBar::current(rig.page));
        QCOMPARE(SnackBar::current(rig.page)->text(), QStringLiteral("Reconnect to the receiving device, then try Add content again."));
    }

    // Add content in Kids mode: each failure of the grant by reason; the browser opens in add
    // mode on success and its close sends the lock and a refresh.
    void addContentGrant_data()
    {
        // An empty reason marks the row where the grant succeeds; its message is not looked at.
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong") << "wrong_pin" << "Wrong PIN. Tap Add content to try again.";
        QTest::newRow("locked") << "locked" << "Too many wrong PINs. Please wait before trying again.";
        QTest::newRow("no pin") << "no_pin" << "Set a household PIN on the receiving device once, then approve content here.";
        QTest::newRow("expired") << "expired" << "The selected profile changed. Tap Add content again.";
        QTest::newRow("other") << "offline" << "Could not unlock content. Check the device connection and try again.";
        QTest::newRow("granted") << "" << "";
    }
    void addContentGrant()
    {
        QFETCH(QString, why);
        QFETCH(QString, message);
        RemoteRig rig;
        rig.open();
        rig.answerStatus(json(kRequestOpen));
        rig.page->addContent();
        QTRY_COMPARE(rig.link->waiting(), 1);
        // The PIN dialog comes after this status, and the unlock below takes its profile and
        // account from the same kind of status.
        rig.answerStatus(json(kRequestOpen));
        QTRY_VERIFY(rig.nav->findChild<RemoteParentPinDialog *>());
        rig.nav->findChild<RemoteParentPinDialog *>()->close(QStringLiteral("1234"));
        QTRY_COMPARE(rig.link->waiting(), 1);
        const QJsonObject unlock = rig.link->sent.last()->command;
        QCOMPARE(unlock.value(QStringLiteral("do")).toString(), QStringLiteral("remote-content-unlock"));
        QCOMPARE(unlock.value(QStringLiteral("profile")).toString(), QStringLiteral("p1"));
        QCOMPARE(unlock.value(QStringLiteral("account")).toString(), QStringLiteral("a1"));
        // After a refusal nothing was unlocked, so besides the message there must be no browser
        // and no lock command left waiting.
        if (!why.isEmpty()) {
            rig.link->answer(LinkReply::refused(why));
            QTRY_VERIFY(SnackBar::current(rig.page));
            QCOMPARE(SnackBar::current(rig.page)->text(), message);
            QVERIFY(!rig.nav->findChild<RemoteContentBrowser *>());
            QCOMPARE(rig.link->waiting(), 0);
            return;
        }
        rig.link->answer(ok());
        QTRY_VERIFY(rig.nav->findChild<RemoteContentBrowser *>());
        RemoteContentBrowser *browser = rig.nav->findChild<RemoteContentBrowser *>();
        QVERIFY(!browser->libraryMode());
        // The name before the dot comes from the status's "profileName", the one after it from the
        // rig's device.
        QCOMPARE(browser->findChild<QLabel *>(QStringLiteral("content-browser-device"))->text(), QStringLiteral("Mia · Lounge TV"));
        browser->close();
        QTRY_COMPARE(rig.link->waiting(), 1);
        // The whole object is compared, so the lock may carry no field besides "do".
        QCOMPARE(rig.link->sent.last()->command, (QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-content-lock")}}));
        rig.link->answer(ok());
        // The refresh is held back until the lock has been answered, which is why one command is
        // waiting here and not two.
        QTRY_COMPARE(rig.link->waiting(), 1);
        QCOMPARE(rig.link->sent.last()->command.value(QStringLiteral("do")).toString(), QStringLiteral("remote-status"));
        rig.answerStatus(json(kRequestOpen));
    }

    // Pictures: the parent panel with a request, plain and in the kids look.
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
        // Each window size is drawn in both looks, each with a fresh rig, so the two data rows
        // give four pictures.
        for (const bool kids : {false, true}) {
            RemoteRig rig(QSizeF(size), FormFactor::tablet);
            rig.open();
            QJsonObject status = json(kRequestOpen);
            // The kids look needs the JSON value true itself, so the text "no" gives the plain
            // look while the rest of the status stays the same.
            if (!kids)
                status.insert(QStringLiteral("kids"), QStringLiteral("no"));
            rig.answerStatus(status);
            rig.page->showExtras(true);
            QTRY_COMPARE(rig.link->waiting(), 1);
            rig.answerStatus(status);
            QTRY_VERIFY(panelOf(rig));
            // Runs the event loop for a moment so pending layout and paint events are handled
            // before the picture is taken.
            QTest::qWait(50);
            const QImage shot = rig.scope->grab().toImage();
            // The look and the row's tag keep the names apart, as in
            // "remote-parent-panel-kids-1280x720.png".
            shot.save(Screenshots::dir() + QStringLiteral("/remote-parent-panel-%1-%2.png").arg(kids ? "kids" : "plain", tag));
            // The filled "Add content" button in the accent colour.
            QPushButton *add = panelOf(rig)->addContentButton();
            // Six units in from the left edge and half way down, a point meant to hit the button's
            // fill and not its label. It is mapped to the scope because the picture was taken of
            // the scope.
            const QPoint at = add->mapTo(rig.scope.get(), QPoint(6, add->height() / 2));
            QVERIFY(Screenshots::near(shot.pixelColor(at), N3::accent(), 40));
        }
    }
};

// The moc file is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same unit.
LURO_TEST(TestRemoteExtras)
#include "tst_remote_extras.moc"
