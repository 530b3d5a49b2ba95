#include "player_rig.h"

#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "services/settings/settings_store.h"
#include "state/live_lists.h"
#include "state/reminders.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/player/player_page_host.h"
#include "ui/screens/root/reminder_host.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// A page of the root with one button that has the focus before a reminder comes.
QWidget *guidePage(QPushButton **button)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("guidePage"));
    page->setAutoFillBackground(true);
    QPalette colours = page->palette();
    colours.setColor(QPalette::Window, N3::bg());
    page->setPalette(colours);
    TvFocusPolicy::markScope(page);
    auto *column = new QVBoxLayout(page);
    auto *title = new QLabel(QStringLiteral("Guide"), page);
    title->setStyleSheet(QStringLiteral("color:%1;font-size:28px;font-weight:700;").arg(N3::text().name()));
    column->addWidget(title);
    *button = new QPushButton(QStringLiteral("Tonight"), page);
    (*button)->setObjectName(QStringLiteral("tonight"));
    column->addWidget(*button);
    column->addStretch(1);
    return page;
}

// The reminder layer as the root puts it: over the program's page host, inside an arrow-key
// group, under the state's scope, on three channels of group "g1".
struct HostRig
{
    PlayerRig rig;
    PlayerPageHost *pages = nullptr;
    ReminderHost *host = nullptr;
    QPushButton *before = nullptr;

    explicit HostRig(QSize size = QSize(1280, 720))
    {
        // The scale of a window of this size, as the root view resolves it.
        rig.kit.ui().resolve(QSizeF(size));
        rig.useChannels({PlayerRig::channel("1", "News One"), PlayerRig::channel("2", "Sport Two"),
                         PlayerRig::channel("3", "Film Three")});
        PlayerPageHost::Handlers handlers;
        handlers.playerOptions = [this] { return rig.options(); };
        pages = new PlayerPageHost(nullptr, handlers);
        pages->navigator()->setRoot(guidePage(&before));
        host = new ReminderHost(pages);
        rig.scope->layout()->addWidget(new TvGroup(host, rig.scope));
        rig.scope->resize(size);
        KitTest::activate(rig.scope);
        before->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(before->hasFocus());
    }
    ~HostRig()
    {
        pages->navigator()->popToFirst();
        QTRY_VERIFY(pages->navigator()->depth() == 1);
    }

    AppState &state() const { return *rig.state; }
    Reminder reminder(const QString &channelKey, const QDateTime &start, const QString &title = "Evening headlines") const
    {
        return Reminder{.id = channelKey + "@" + QString::number(start.toMSecsSinceEpoch()),
                        .channelKey = channelKey,
                        .title = title,
                        .start = start,
                        .shownTime = true};
    }
    void due(const Reminder &r) { state().reminders().dueReminder().setValue(r); }
    bool shown() const { return host->card()->isVisible(); }
    QString when() const { return host->card()->findChild<QLabel *>("reminderWhen")->text(); }
    QString channelShown() const
    {
        auto *label = host->card()->findChild<QLabel *>("reminderChannel");
        return label->isVisible() ? label->text() : QString();
    }
    static void key(Qt::Key k)
    {
        QWidget *to = QApplication::focusWidget();
        QVERIFY(to);
        QTest::keyClick(to, k);
        QCoreApplication::processEvents();
    }
    PlayerScreen *player() const { return qobject_cast<PlayerScreen *>(pages->navigator()->top()); }
};

} // namespace

class TestReminderHost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A programme 3 minutes ahead pops up at the first 20-second check within 60 s of its
    // start, with its time; the focus goes to Watch.
    void popsUpAtTheFirstCheckInTime()
    {
        HostRig r;
        QVERIFY(awaitTask(r.state().reminders().initReminders()).ok());
        const MediaItem news = PlayerRig::channel("1", "News One");
        const QDateTime start = r.rig.clock.now().addSecs(180);
        r.state().reminders().toggleReminder(news, EpgProgramme{.title = "Evening headlines", .start = start,
                                                                .end = start.addSecs(1800)});
        r.rig.timers.advance(100s);
        QVERIFY(!r.shown());
        r.rig.timers.advance(20s);
        QVERIFY(r.shown());
        QCOMPARE(r.when(), Luro::tr("Starting at {0}", {Luro::ltrText(hhmm(start))}));
        QCOMPARE(r.host->card()->findChild<QLabel *>("reminderTitle")->text(), QStringLiteral("Evening headlines"));
        QCOMPARE(r.channelShown(), QStringLiteral("News One"));
        QTRY_VERIFY(r.host->watchButton()->hasFocus());
        QVERIFY(r.host->watchButton()->isEnabled());
    }

    // Started programmes read "Starting now"; one that began more than 15 minutes before the
    // first check is dropped without a pop-up.
    void startedAndTooLate()
    {
        HostRig r;
        QVERIFY(awaitTask(r.state().reminders().initReminders()).ok());
        const QDateTime now = r.rig.clock.now().addSecs(20);
        r.state().reminders().toggleReminder(PlayerRig::channel("1", "News One"),
                                             EpgProgramme{.title = "Old", .start = now.addSecs(-16 * 60 - 20), .end = now});
        r.state().reminders().toggleReminder(PlayerRig::channel("2", "Sport Two"),
                                             EpgProgramme{.title = "Match", .start = now.addSecs(-14 * 60), .end = now.addSecs(3600)});
        r.rig.timers.advance(20s);
        QVERIFY(r.shown());
        QCOMPARE(r.host->shown()->title, QStringLiteral("Match"));
        QCOMPARE(r.when(), Luro::tr("Starting now"));
        QVERIFY(r.state().reminders().all().isEmpty());
    }

    // The pop-up closes itself after 40 s; a second reminder replaces the first with its own 40 s.
    void closesByItselfAndIsReplaced()
    {
        HostRig r;
        const QDateTime soon = r.rig.clock.now().addSecs(50);
        r.due(r.reminder("live:1", soon, "First"));
        QVERIFY(r.shown());
        r.rig.timers.advance(30s);
        r.due(r.reminder("live:2", soon, "Second"));
        QCOMPARE(r.host->shown()->title, QStringLiteral("Second"));
        QCOMPARE(r.channelShown(), QStringLiteral("Sport Two"));
        r.rig.timers.advance(30s);
        QVERIFY(r.shown());
        r.rig.timers.advance(10s);
        QVERIFY(!r.shown());
        QVERIFY(!r.state().reminders().dueReminder().value());
        QTRY_VERIFY(r.before->hasFocus());
    }

    // Close, Back and Escape give the focus back to where it was; keys move between the two
    // buttons and nothing else leaves the card.
    void focusComesBack()
    {
        for (const Qt::Key closing : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Back}) {
            HostRig r;
            r.due(r.reminder("live:1", r.rig.clock.now().addSecs(40)));
            QTRY_VERIFY(r.host->watchButton()->hasFocus());
            HostRig::key(Qt::Key_Up);
            QVERIFY(r.host->watchButton()->hasFocus());
            HostRig::key(Qt::Key_Right);
            QVERIFY(r.host->closeButton()->hasFocus());
            if (closing != Qt::Key_Return) {
                HostRig::key(Qt::Key_Left);
                QVERIFY(r.host->watchButton()->hasFocus());
            }
            HostRig::key(closing);
            QVERIFY2(!r.shown(), qPrintable(QString::number(closing)));
            QVERIFY(!r.state().reminders().dueReminder().value());
            QTRY_VERIFY(r.before->hasFocus());
            QVERIFY(!r.player());
        }
    }

    // Watch opens the player on the live list at the channel; the focus stays with the player.
    void watchOpensTheList()
    {
        HostRig r;
        r.due(r.reminder("live:2", r.rig.clock.now().addSecs(40)));
        QTRY_VERIFY(r.host->watchButton()->hasFocus());
        HostRig::key(Qt::Key_Return);
        QVERIFY(!r.shown());
        QTRY_VERIFY(r.player());
        QCOMPARE(r.player()->core().list().size(), 3);
        QCOMPARE(r.player()->core().index(), 1);
        QCOMPARE(r.player()->core().current().key, QStringLiteral("live:2"));
        QVERIFY(!r.before->hasFocus());
        QTRY_VERIFY(r.player()->isAncestorOf(QApplication::focusWidget()) || r.player()->hasFocus());
    }

    // A channel the user hid plays alone; one that is unknown shows without its channel and
    // with Watch disabled (the focus on Close).
    void hiddenAloneUnknownDisabled()
    {
        HostRig r;
        QVERIFY(awaitTask(r.state().liveLists().hideChannel(PlayerRig::channel("3", "Film Three"))).ok());
        r.due(r.reminder("live:3", r.rig.clock.now().addSecs(40)));
        QTRY_VERIFY(r.host->watchButton()->hasFocus());
        HostRig::key(Qt::Key_Return);
        QTRY_VERIFY(r.player());
        QCOMPARE(r.player()->core().list().size(), 1);
        QCOMPARE(r.player()->core().current().key, QStringLiteral("live:3"));
        r.pages->navigator()->pop();
        QTRY_VERIFY(!r.player());

        r.due(r.reminder("live:404", r.rig.clock.now().addSecs(40)));
        QVERIFY(r.shown());
        QVERIFY(!r.host->watchButton()->isEnabled());
        QCOMPARE(r.channelShown(), QString());
        QTRY_VERIFY(r.host->closeButton()->hasFocus());
        HostRig::key(Qt::Key_Return);
        QVERIFY(!r.shown());
    }

    // A channel outside the list because Kids mode is on, or because its group is locked, is not
    // played past the parent PIN: Watch is disabled.
    void watchKeepsKidsModeAndLockedGroups()
    {
        HostRig r;
        QVERIFY(awaitTask(r.state().settings().kids().setKidsMode(true)).ok());
        r.due(r.reminder("live:1", r.rig.clock.now().addSecs(40)));
        QCOMPARE(r.channelShown(), QStringLiteral("News One"));
        QVERIFY(!r.host->watchButton()->isEnabled());
        QTRY_VERIFY(r.host->closeButton()->hasFocus());
        HostRig::key(Qt::Key_Escape);

        QVERIFY(awaitTask(r.state().settings().kids().setKidsMode(false)).ok());
        QVERIFY(awaitTask(r.state().settings().browse().setLockedGroups(TextSet{"g1"})).ok());
        r.due(r.reminder("live:2", r.rig.clock.now().addSecs(40)));
        QVERIFY(!r.host->watchButton()->isEnabled());
        QTRY_VERIFY(r.host->closeButton()->hasFocus());
        HostRig::key(Qt::Key_Return);
        QVERIFY(!r.player());

        // Unlocked with the PIN for this run, the group's channels are in the list again.
        r.state().liveLists().unlockGroups();
        r.due(r.reminder("live:2", r.rig.clock.now().addSecs(40)));
        QVERIFY(r.host->watchButton()->isEnabled());
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }

    // The card over a page at the top right, in the accent border, with the filled Watch.
    void screenshots()
    {
        QFETCH(QSize, size);
        HostRig r(size);
        r.due(r.reminder("live:1", r.rig.clock.now().addSecs(50),
                         "The long evening programme with a title that runs over two lines and on and on"));
        QTRY_VERIFY(r.host->watchButton()->hasFocus());
        QCoreApplication::processEvents();
        const QImage shot = r.rig.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir()
                          + QStringLiteral("/reminder-popup-%1x%2.png").arg(size.width()).arg(size.height())));
        const QRect card = r.host->card()->geometry();
        QVERIFY(card.right() < size.width() - 10 && card.top() > 10);
        QVERIFY(card.left() > size.width() / 2);
        // The accent border along the card's left edge, half way down.
        QVERIFY(anyPixelNear(shot, QRect(card.left(), card.center().y() - 4, 4, 8), N3::accent(), 40));
        // The Watch button's accent fill.
        const QRect watch(r.host->watchButton()->mapTo(r.rig.scope, QPoint(0, 0)), r.host->watchButton()->size());
        QVERIFY(Screenshots::near(shot.pixelColor(watch.left() + 6, watch.center().y()), N3::accent(), 40));
        // The page beneath still shows beside the card.
        QVERIFY(!anyPixelNear(shot, QRect(card.left() - 40, card.center().y(), 20, 4), N3::accent(), 10));
    }
};

LURO_TEST(TestReminderHost)
#include "tst_reminder_host.moc"
