#include "host_rig.h"

#include "support/await.h"
#include "support/fake_link.h"
#include "support/test_registry.h"
#include "support/test_state.h"

#include "platform/detach.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/remote/remote_screen.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// A TV page of two tiles over a search box, each in the focus order, noting the searches run.
class TvPage final : public QWidget
{
public:
    TvPage()
    {
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        tiles = {new FocusTile, new FocusTile};
        for (FocusTile *tile : std::as_const(tiles)) {
            tile->setMinimumSize(200, 80);
            column->addWidget(tile);
        }
        search = new QLineEdit;
        search->setObjectName(QStringLiteral("search"));
        QObject::connect(search, &QLineEdit::returnPressed, search, [this] { searches << search->text(); });
        QObject::connect(search, &QLineEdit::textEdited, search, [this](const QString &text) { edits << text; });
        column->addWidget(search);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new TvGroup(inner));
    }
    QList<FocusTile *> tiles;
    QLineEdit *search = nullptr;
    QStringList searches;
    QStringList edits;
};

// The phone of the test: its own state and page stack, its link on 127.0.0.2 on the host rig's
// clocks, paired with the rig's TV, showing the remote page for it.
struct Phone
{
    explicit Phone(HostRig &rig)
    {
        linkSettings = std::make_unique<SettingsStore>(linkSecure, rig.content->clock,
                                                       dir.filePath(QStringLiteral("link.json")));
        awaitTask(linkSettings->init());
        state = makeTestState(dir.filePath(QStringLiteral("preferences.json")), secure, rig.content->clock,
                              rig.timers(), [&](AppStateParts &parts) {
                                  LinkPlatform platform = quietLinkPlatform(parts.clock, parts.timers);
                                  platform.uptime = &rig.uptime;
                                  platform.bindAddress = QHostAddress(QStringLiteral("127.0.0.2"));
                                  parts.link = std::make_unique<LuroLink>(linkSettings.get(), platform);
                              });
        awaitTask(state->link().load(QStringLiteral("Ann's phone")));
        scope = std::make_unique<AppScope>(*state);
        scope->resize(420, 800);
        nav = new Navigator;
        scope->layout()->addWidget(nav);
        nav->setRoot(new QWidget);
    }
    ~Phone()
    {
        scope.reset();
        ManualTimers::settle();
        state.reset();
        ManualTimers::settle();
    }

    QTemporaryDir dir;
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::shared_ptr<MemorySecureStore> linkSecure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<SettingsStore> linkSettings;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppScope> scope;
    Navigator *nav = nullptr;
    RemoteScreen *page = nullptr;
};

// Pairs the phone with the rig's TV, its person saying yes at once.
bool pair(HostRig &rig, Phone &phone)
{
    rig.state().link().onPairRequest = [](std::shared_ptr<LinkPairRequest> request) { request->answer(true); };
    const auto started = startTask(phone.state->link().pairStart(rig.tvDevice()));
    if (!QTest::qWaitFor([&] { return started->finished; }, 20000) || !started->ok() || !*started->value)
        return false;
    const auto finished = startTask(phone.state->link().pairFinish(**started->value));
    return QTest::qWaitFor([&] { return finished->finished; }, 20000) && finished->value && finished->value->ok;
}

// Moves the shared manual timers once; the link's own waits stay far from their time-outs.
void advance(HostRig &rig, std::chrono::milliseconds by)
{
    ManualTimers::settle();
    rig.timers().advance(by);
    ManualTimers::settle();
}

} // namespace

// The phone's remote page and the TV's link host over the real link on loopback: keys reach the
// TV's focus, typing its search box, and the TV's status is applied on the phone.
class TestRemoteLoopback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysTextAndStatus()
    {
        HostRig rig(QSize(1280, 720), HostRig::Hands::tv);
        QTRY_VERIFY_WITH_TIMEOUT(rig.state().link().receiving(), 20000);
        auto *tv = new TvPage;
        detach(DetachDetail::withoutValue(rig.pages->push(tv)), QStringLiteral("TV page"));
        ManualTimers::settle();

        Phone phone(rig);
        QVERIFY(pair(rig, phone));
        phone.page = new RemoteScreen(*phone.state, rig.tvDevice(), false);
        detach(DetachDetail::withoutValue(phone.nav->push(phone.page)), QStringLiteral("Remote page"));
        KitTest::activate(phone.scope.get());

        // The first status, asked after the first frame, is the TV's.
        QTRY_VERIFY_WITH_TIMEOUT(phone.page->status().contains(QStringLiteral("favouritesTitle")), 20000);
        // Both devices live in this one process: the TV's window holds the focus the keys go to.
        KitTest::activate(rig.scope);
        QTRY_COMPARE(QApplication::activeWindow(), rig.scope);
        tv->tiles.at(0)->setFocus();
        QTRY_VERIFY(tv->tiles.at(0)->hasFocus());
        QCOMPARE(phone.page->status().value(QStringLiteral("kids")).toBool(), false);
        QVERIFY(!phone.page->look());
        QVERIFY(!phone.page->reason());

        phone.page->key(QStringLiteral("down"));
        QTRY_VERIFY_WITH_TIMEOUT(tv->tiles.at(1)->hasFocus(), 20000);
        phone.page->key(QStringLiteral("down"));
        QTRY_VERIFY_WITH_TIMEOUT(tv->search->hasFocus(), 20000);
        phone.page->key(QStringLiteral("subtitles_on"));
        QTRY_VERIFY_WITH_TIMEOUT(phone.page->reason().has_value(), 20000);
        QCOMPARE(*phone.page->reason(), QStringLiteral("Couldn't reach %1. Is Luro open on it?").arg(rig.tvDevice().name));
        QVERIFY(tv->search->hasFocus());

        // Three letters typed fast go over as one text, which the box takes as typing.
        phone.page->typed(QStringLiteral("c"));
        phone.page->typed(QStringLiteral("ca"));
        phone.page->typed(QStringLiteral("cat"));
        QVERIFY(tv->search->text().isEmpty());
        advance(rig, RemoteScreen::kTyping);
        QTRY_COMPARE_WITH_TIMEOUT(tv->search->text(), QStringLiteral("cat"), 20000);
        QCOMPARE(tv->edits, QStringList{QStringLiteral("cat")});
        QVERIFY(tv->searches.isEmpty());
        phone.page->typed(QStringLiteral("cats"));
        phone.page->submitText();
        QTRY_VERIFY_WITH_TIMEOUT(!tv->searches.isEmpty(), 20000);
        QCOMPARE(tv->searches, QStringList{QStringLiteral("cats")});
        QVERIFY(!phone.page->reason());

        // A focused tile takes no text: the phone says where to type.
        tv->tiles.at(0)->setFocus();
        phone.page->typed(QStringLiteral("dog"));
        advance(rig, RemoteScreen::kTyping);
        QTRY_VERIFY_WITH_TIMEOUT(phone.page->reason().has_value(), 20000);
        QCOMPARE(*phone.page->reason(), QStringLiteral("Select a search or text box on %1 first.").arg(rig.tvDevice().name));
        QCOMPARE(tv->search->text(), QStringLiteral("cats"));

        // The TV goes into Kids mode: the next poll brings the kids look to the phone.
        rig.setKids(true);
        advance(rig, RemoteScreen::kPoll);
        QTRY_VERIFY_WITH_TIMEOUT(phone.page->look().has_value(), 20000);
        QCOMPARE(phone.page->status().value(QStringLiteral("kids")).toBool(), true);

        // "home" pops the TV's pages back to the first.
        rig.setKids(false);
        phone.page->key(QStringLiteral("home"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.pages->depth(), 1, 20000);
    }
};

// A parent alert the person opens on this device opens the remote page of its device with the
// parent controls, unless Kids mode is on or the saved accounts are locked.
class TestParentAlert : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensRemote_data()
    {
        QTest::addColumn<bool>("kids");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("opens");
        QTest::newRow("plain") << false << false << true;
        QTest::newRow("kids") << true << false << false;
        QTest::newRow("locked") << false << true << false;
    }
    void opensRemote()
    {
        QFETCH(bool, kids);
        QFETCH(bool, locked);
        QFETCH(bool, opens);
        HostRig rig;
        rig.setKids(kids);
        rig.setLocked(locked);
        ManualTimers::settle();
        QWidget *first = rig.pages->top();
        const LinkDevice device = rig.peer().device();
        Q_EMIT rig.state().familyRemote().parentAlertOpened(device);
        ManualTimers::settle();
        auto *remote = qobject_cast<RemoteScreen *>(rig.pages->top());
        QCOMPARE(remote != nullptr, opens);
        QCOMPARE(rig.pages->depth(), opens ? 2 : 1);
        if (!opens) {
            QCOMPARE(rig.pages->top(), first);
            return;
        }
        QCOMPARE(remote->device().id, device.id);
        QVERIFY(remote->openParents());
        QCOMPARE(&remote->state(), &rig.state());
    }
};

LURO_TEST(TestRemoteLoopback)
LURO_TEST(TestParentAlert)

#include "tst_remote_loopback.moc"
