#include "root_rig.h"

#include "support/media_fixtures.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "state/appearance.h"
#include "support/await.h"
#include "platform/app_paths.h"
#include "services/settings/settings_store.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/kv_store.h"
#include "services/storage/profile_store.h"
#include "services/storage/storage_health.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/pending_page.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/dash_grid_view.h"
#include "ui/screens/home/dash_tile.h"
#include "ui/screens/home/dashboard_screen.h"
#include "ui/screens/root/app_root.h"
#include "ui/screens/root/boot_failed_page.h"
#include "ui/screens/root/option_info.h"
#include "ui/screens/settings/guide_screens.h"
#include "ui/screens/settings/help_guides.h"
#include "ui/screens/root/root_view.h"
#include "ui/screens/root/splash.h"
#include "ui/screens/root/storage_status_host.h"
#include "ui/screens/shell/live_request.h"
#include "ui/screens/shell/nav_surfaces.h"
#include "ui/screens/shell/shell.h"
#include "ui/screens/sign_in/first_run_notice.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTest>
#include <QVBoxLayout>

namespace {

enum class Seed { none, languageAsked, noticeAccepted, examples, examplesTwoProfiles, unreadableProfiles };

void sendKey(QWidget *to, int key, bool repeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(to, &press);
}

QPushButton *button(QWidget *in, const QString &key)
{
    return in->findChild<QPushButton *>(key);
}

// What a root page is: a pending page by its name, a real screen by its class.
QString shownName(const QWidget *page)
{
    if (const auto *pending = qobject_cast<const PendingPage *>(page))
        return pending->name();
    return QString::fromLatin1(page->metaObject()->className());
}

// The heading a pending page shows; empty for a real screen.
QString shownTitle(const QWidget *page)
{
    const auto *pending = qobject_cast<const PendingPage *>(page);
    return pending ? pending->title() : QString();
}

// A key as the remote sends it: to the focused widget, or to the window while nothing has focus.
void remoteKey(Qt::Key key)
{
    QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QVERIFY2(to, "no window is active");
    QTest::keyClick(to, key);
    QTest::qWait(20);
}

// The objectName (or class) of the focused widget, "none" without one.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("none");
    return focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className()) : focus->objectName();
}

// Moves the focus with the key until the rail button of the destination has it.
bool railFocusTo(const QString &label, Qt::Key key)
{
    const QString name = QStringLiteral("rail-") + label;
    for (int i = 0; i < 10 && focusName() != name; ++i)
        remoteKey(key);
    return focusName() == name;
}

// Seeds what the next start finds.
void seed(BootRig &rig, Seed what)
{
    SettingsStore &settings = rig.before();
    switch (what) {
    case Seed::none:
        return;
    case Seed::unreadableProfiles: {
        QFile file(storeFilePath(QStringLiteral("profiles_v1")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{broken");
        return;
    }
    case Seed::examplesTwoProfiles: {
        ProfileStore profiles(rig.clock);
        QVERIFY(awaitTask(profiles.init(QStringLiteral("Me"))).ok());
        QVERIFY(awaitTask(profiles.add(3, QStringLiteral("Sam"))).ok());
        [[fallthrough]];
    }
    case Seed::examples:
        QVERIFY(*awaitTask(settings.setup().setDemoMode(true)).value);
        [[fallthrough]];
    case Seed::noticeAccepted:
        QVERIFY(*awaitTask(settings.setup().acceptNotice()).value);
        [[fallthrough]];
    case Seed::languageAsked:
        QVERIFY(*awaitTask(settings.looks().markLanguageAsked()).value);
        return;
    }
}

// The examples with one profile: the root opens the shell at Home, in an active window. Null when
// the shell never came.
Shell *openExamplesShell(RootRig &rig)
{
    seed(rig.boot, Seed::examples);
    rig.boot.start();
    RootView &root = rig.open();
    KitTest::activate(rig.scope.get());
    if (!QTest::qWaitFor([&root] { return root.appRoot()->page() == RootPage::shell; }))
        return nullptr;
    return qobject_cast<Shell *>(rig.page());
}

// A page with a text field and a button, each counting what reaches it.
struct FormPage
{
    QWidget *page = new QWidget;
    QLineEdit *field = new QLineEdit(page);
    QPushButton *button = new QPushButton(QStringLiteral("Go"), page);
    int submitted = 0;
    int clicked = 0;

    FormPage()
    {
        auto *column = new QVBoxLayout(page);
        column->addWidget(field);
        column->addWidget(button);
        QObject::connect(field, &QLineEdit::returnPressed, page, [this] { ++submitted; });
        QObject::connect(button, &QPushButton::clicked, page, [this] { ++clicked; });
    }
};

} // namespace

Q_DECLARE_METATYPE(Seed)
Q_DECLARE_METATYPE(RootPage)

// The first screen the root picks for each phase and first-run step.
class RootPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The Live TV previews release their engines after the page has gone; their ends run here.
    void cleanupTestCase() { MediaFixtures::finishReleases(); }
    void pageByPhase_data()
    {
        QTest::addColumn<Seed>("seed");
        QTest::addColumn<RootPage>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title"); // a pending page's heading: a plain title, never its name
        QTest::newRow("first start") << Seed::none << RootPage::languageQuestion << "LanguageAskScreen" << "";
        QTest::newRow("language asked") << Seed::languageAsked << RootPage::firstRunNotice << "FirstRunNotice" << "";
        QTest::newRow("notice accepted") << Seed::noticeAccepted << RootPage::signIn << "LoginScreen" << "";
        QTest::newRow("ready, one profile") << Seed::examples << RootPage::shell << "Shell" << "";
        QTest::newRow("ready, two profiles") << Seed::examplesTwoProfiles << RootPage::whoIsWatching
                                             << "WhoIsWatchingScreen" << "";
        QTest::newRow("store unreadable") << Seed::unreadableProfiles << RootPage::bootFailed << "BootFailedPage" << "";
    }
    void pageByPhase()
    {
        QFETCH(Seed, seed);
        QFETCH(RootPage, page);
        QFETCH(QString, name);
        QFETCH(QString, title);
        RootRig rig;
        ::seed(rig.boot, seed);
        AppState &state = rig.boot.make();
        rig.open();
        QCOMPARE(rig.root->appRoot()->page(), RootPage::splash);
        QVERIFY(qobject_cast<Splash *>(rig.page()));
        // Before the settings are open the locale has no country.
        QVERIFY(!rig.root->localeName().contains(u'_'));
        state.startBoot();
        rig.boot.settle();
        QTRY_COMPARE(rig.root->appRoot()->page(), page);
        QCOMPARE(shownName(rig.page()), name);
        QCOMPARE(shownTitle(rig.page()), title);
    }

    // The first-run steps in order; sign-in shows only once both are done.
    void firstRunSteps()
    {
        RootRig rig;
        AppState &state = rig.boot.make();
        rig.open();
        state.startBoot();
        rig.boot.settle();
        QTRY_COMPARE(rig.root->appRoot()->page(), RootPage::languageQuestion);
        button(rig.page(), QStringLiteral("keepLanguage"))->click();
        QTRY_COMPARE(rig.root->appRoot()->page(), RootPage::firstRunNotice);
        auto *notice = qobject_cast<FirstRunNotice *>(rig.page());
        QVERIFY(notice);
        notice->acceptButton()->click();
        QTRY_COMPARE(rig.root->appRoot()->page(), RootPage::signIn);
        auto *signIn = qobject_cast<LoginScreen *>(rig.page());
        QVERIFY(signIn);
        QVERIFY(!signIn->adding() && !signIn->flags().startAtSourceChoice);
        QVERIFY(state.settings().setup().remoteGuidePending());
        QVERIFY(state.settings().setup().firstSetupOwed());
    }

    void chooserLeadsToTheShell()
    {
        RootRig rig;
        seed(rig.boot, Seed::examplesTwoProfiles);
        rig.boot.make();
        rig.open();
        rig.boot.state->startBoot();
        rig.boot.settle();
        QTRY_COMPARE(rig.root->appRoot()->page(), RootPage::whoIsWatching);
        const Profile sam = rig.boot.state->profiles().all().at(1);
        auto *tile = rig.page()->findChild<FocusTile *>(QStringLiteral("profile-") + sam.id());
        QVERIFY(tile);
        tile->activate();
        QTRY_COMPARE(rig.root->appRoot()->page(), RootPage::shell);
        QCOMPARE(rig.boot.state->settings().currentProfile(), std::optional<QString>(sam.id()));
    }

    void failedStartTriesAgain()
    {
        RootRig rig;
        seed(rig.boot, Seed::unreadableProfiles);
        rig.boot.make();
        rig.open();
        KitTest::activate(rig.scope.get());
        rig.boot.state->startBoot();
        rig.boot.settle();
        QTRY_COMPARE(rig.root->appRoot()->page(), RootPage::bootFailed);
        auto *failed = qobject_cast<BootFailedPage *>(rig.page());
        QVERIFY(failed);
        QCOMPARE(failed->message()->text(), StorageReadException().message());
        QTRY_VERIFY(failed->retryButton()->hasFocus());
        // Still broken: held at the failure again.
        failed->retryButton()->click();
        QCOMPARE(rig.root->appRoot()->page(), RootPage::splash);
        rig.boot.settle();
        QTRY_COMPARE(rig.root->appRoot()->page(), RootPage::bootFailed);
        // Mended: the start gets through to the first-run question.
        QVERIFY(QFile::remove(storeFilePath(QStringLiteral("profiles_v1"))));
        qobject_cast<BootFailedPage *>(rig.page())->retryButton()->click();
        rig.boot.settle();
        QTRY_COMPARE(rig.root->appRoot()->page(), RootPage::languageQuestion);
        QVERIFY(rig.boot.state->storesOpen());
    }

    void localeOfRegion_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("locale");
        QTest::newRow("two letters") << "DE" << "en_DE";
        QTest::newRow("no country") << "OTHER" << "en";
        QTest::newRow("not stored") << "" << "en";
    }
    void localeOfRegion()
    {
        QFETCH(QString, region);
        QFETCH(QString, locale);
        const std::optional<QString> code = region.isEmpty() ? std::nullopt : std::optional<QString>(region);
        QCOMPARE(RootView::localeNameFor(QLocale(QLocale::English), code), locale);
    }
};
LURO_TEST(RootPages)

// Keys no page took: Back, Select against Enter in a text field, and option help on F10.
class RootKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The Live TV previews release their engines after the page has gone; their ends run here.
    void cleanupTestCase() { MediaFixtures::finishReleases(); }
    void escapePopsWhatThePageAllows()
    {
        RootRig rig;
        seed(rig.boot, Seed::noticeAccepted);
        rig.boot.start();
        RootView &root = rig.open();
        QTRY_COMPARE(root.appRoot()->page(), RootPage::signIn);
        Navigator *nav = root.navigator();
        startTask(nav->push(new QWidget));
        QCOMPARE(nav->depth(), 2);
        sendKey(nav->top(), Qt::Key_Escape);
        QCOMPARE(nav->depth(), 1);
        // Held down, Back repeats; the first page stays.
        startTask(nav->push(new QWidget));
        sendKey(nav->top(), Qt::Key_Escape, true);
        QCOMPARE(nav->depth(), 1);
        sendKey(nav->top(), Qt::Key_Escape, true);
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(root.appRoot()->page(), RootPage::signIn);
        QTest::qWait(10); // the pushes' waits end on the loop
    }

    void selectOpensTheKeyboardInATextField()
    {
        RootRig rig;
        seed(rig.boot, Seed::noticeAccepted);
        rig.boot.start();
        RootView &root = rig.open();
        KitTest::activate(rig.scope.get());
        FormPage form;
        startTask(root.navigator()->push(form.page));
        QSignalSpy keyboard(&root, &RootView::keyboardRequested);

        form.field->setFocus();
        QTRY_VERIFY(form.field->hasFocus());
        QCOMPARE(RootView::focusedTextField(), form.field);
        QTest::keyClick(form.field, Qt::Key_Select);
        QCOMPARE(keyboard.count(), 1);
        QCOMPARE(form.submitted, 0);
        QTest::keyClick(form.field, Qt::Key_Return);
        QCOMPARE(form.submitted, 1);
        QCOMPARE(keyboard.count(), 1);

        form.button->setFocus();
        QTRY_VERIFY(form.button->hasFocus());
        QVERIFY(!RootView::focusedTextField());
        QTest::keyClick(form.button, Qt::Key_Select);
        QCOMPARE(form.clicked, 1);
        QTest::keyClick(form.button, Qt::Key_Enter);
        QCOMPARE(form.clicked, 2);
        QCOMPARE(keyboard.count(), 1);
        root.navigator()->popToFirst();
        QTest::qWait(10);
    }

    void helpKeyOpensTheOptionHelp_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("guide");
        QTest::newRow("F10 on Buffer ahead") << "Buffer ahead" << int(Qt::Key_F10) << true;
        QTest::newRow("menu key on Language") << "Language" << int(Qt::Key_Menu) << false;
        QTest::newRow("Home card 3 under its own title") << "Home card 3" << int(Qt::Key_F10) << true;
    }
    void helpKeyOpensTheOptionHelp()
    {
        QFETCH(QString, title);
        QFETCH(int, key);
        QFETCH(bool, guide);
        RootRig rig;
        seed(rig.boot, Seed::noticeAccepted);
        rig.boot.start();
        RootView &root = rig.open();
        KitTest::activate(rig.scope.get());
        // An option row on the first page.
        auto *page = new QWidget(rig.page());
        auto *column = new QVBoxLayout(page);
        auto *option = new QPushButton(title, page);
        column->addWidget(option);
        QWidget *wrapped = OptionInfo::wrap(title, option);
        QVERIFY(qobject_cast<OptionInfo *>(wrapped));
        page->setGeometry(0, 0, 400, 80);
        page->show();
        option->setFocus();
        QTRY_VERIFY(option->hasFocus());
        QTest::keyClick(option, Qt::Key(key));
        OverlayDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = root.navigator()->findChild<OverlayDialog *>()));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), title);
        QVERIFY(button(dialog, QStringLiteral("optionInfoOk")));
        QCOMPARE(button(dialog, QStringLiteral("optionInfoGuide")) != nullptr, guide);
        if (!guide) {
            button(dialog, QStringLiteral("optionInfoOk"))->click();
            QTRY_VERIFY(!root.navigator()->hasOverlay());
            root.navigator()->popToFirst();
            QTest::qWait(10);
            return;
        }
        const int depth = root.navigator()->depth();
        button(dialog, QStringLiteral("optionInfoGuide"))->click();
        QTRY_COMPARE(root.navigator()->depth(), depth + 1);
        auto *article = qobject_cast<GuideScreen *>(root.navigator()->top());
        QVERIFY(article);
        QCOMPARE(article->guideId(), *OptionInfo::infoFor(title)->guide);
        QCOMPARE(article->titleLabel()->text(), guideById(article->guideId())->title);
        root.navigator()->popToFirst();
        QTest::qWait(10);
    }

    void optionsWithoutHelp()
    {
        QWidget page;
        auto *option = new QPushButton(QStringLiteral("Home card 4"), &page);
        QCOMPARE(OptionInfo::wrap(QStringLiteral("Home card 4"), option), option);
        QWidget *plain = OptionInfo::titleWith(QStringLiteral("Home card 4"), nullptr, &page);
        QVERIFY(qobject_cast<QLabel *>(plain));
        QWidget *helped = OptionInfo::titleWith(QStringLiteral("Home card 2"), nullptr, &page);
        QVERIFY(helped->findChild<QWidget *>(QStringLiteral("optionInfoButton")));
        QCOMPARE(helped->findChild<QWidget *>(QStringLiteral("optionInfoButton"))->focusPolicy(), Qt::NoFocus);
        QCOMPARE(OptionInfo::helpMap().size(), 58);
    }

    // The automatic help matches the translated title exactly.
    void automaticHelpInGerman()
    {
        QTemporaryDir assets;
        QVERIFY(QDir().mkpath(assets.path() + QStringLiteral("/i18n")));
        QFile table(assets.path() + QStringLiteral("/i18n/de.json"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write(R"({"Subtitle size": "Untertitelgröße"})");
        table.close();
        const QString before = AppPaths::assetRoot();
        AppPaths::setAssetRoot(assets.path());
        I18n language;
        QVERIFY(awaitTask(language.load(QStringLiteral("de"))).ok());
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *same = new QPushButton(QStringLiteral("Untertitelgröße"), &page);
        auto *near = new QPushButton(QStringLiteral("Untertitelgrösse"), &page);
        column->addWidget(same);
        column->addWidget(near);
        auto *helped = qobject_cast<OptionInfo *>(OptionInfo::autoHelp(same));
        QVERIFY(helped);
        QCOMPARE(helped->title(), QStringLiteral("Subtitle size"));
        QCOMPARE(OptionInfo::autoHelp(helped), helped);
        QCOMPARE(OptionInfo::autoHelp(near), near);
        AppPaths::setAssetRoot(before);
    }

    // G opens Live TV in the guide from a page above the shell; in a text field it is typed.
    void guideKeyOpensLiveTv()
    {
        RootRig rig;
        Shell *shell = openExamplesShell(rig);
        QVERIFY(shell);
        RootView &root = *rig.root;
        QCOMPARE(shell->destinations()[shell->index()].page, DestPage::dashboard);
        FormPage form;
        startTask(root.navigator()->push(form.page));
        form.field->setFocus();
        QTRY_VERIFY(form.field->hasFocus());
        QTest::keyClick(form.field, Qt::Key_G);
        QCOMPARE(form.field->text(), QStringLiteral("g"));
        QCOMPARE(root.navigator()->depth(), 2);
        form.button->setFocus();
        QTRY_VERIFY(form.button->hasFocus());
        QTest::keyClick(form.button, Qt::Key_G);
        QCOMPARE(root.navigator()->depth(), 1);
        QTRY_COMPARE(shell->destinations()[shell->index()].page, DestPage::live);

        // With nothing focused the key reaches the window itself, and still opens the guide.
        QTRY_VERIFY(!liveRequest().value()); // the Live TV page took the first one
        shell->select(0);
        FormPage again;
        startTask(root.navigator()->push(again.page));
        QTRY_COMPARE(root.navigator()->depth(), 2);
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QVERIFY(!QApplication::focusWidget());
        QTest::keyClick(root.window(), Qt::Key_G);
        QCOMPARE(root.navigator()->depth(), 1);
        QTRY_COMPARE(shell->destinations()[shell->index()].page, DestPage::live);
        QTest::qWait(10);
    }

    void storageBannerWithRetry()
    {
        RootRig rig;
        seed(rig.boot, Seed::noticeAccepted);
        rig.boot.start();
        RootView &root = rig.open();
        StorageStatusHost *host = root.storageHost();
        QTRY_VERIFY(host->banner()->isHidden());
        StorageHealth &health = rig.boot.state->storageHealth();
        bool fail = true;
        auto write = [&fail]() -> QCoro::Task<void> {
            if (fail)
                throw std::runtime_error("disk full");
            co_return;
        };
        auto retry = std::make_shared<const StorageHealth::Operation>(
            [&health, write]() { return health.save(QStringLiteral("x"), write, nullptr); });
        QVERIFY(awaitTask(health.save(QStringLiteral("x"), write, retry)).ok());
        QTRY_VERIFY(!host->banner()->isHidden());
        QCOMPARE(host->findChild<QLabel *>(QStringLiteral("storageBannerText"))->text(),
                 QStringLiteral("Some changes haven't been saved. Check free space, then try again."));
        QCOMPARE(host->retryButton()->text(), QStringLiteral("Try again"));
        fail = false;
        host->retryButton()->click();
        QTRY_VERIFY(host->banner()->isHidden());
    }
};
LURO_TEST(RootKeys)

// The shell's pages, Home and the placeholders, driven with the remote's keys alone as the program is: the
// page shown takes the focus, Left reaches the side rail, Up and Down walk it, OK opens a
// destination and Back walks home, then arms the exit.
class RootPlaceholderKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The Live TV previews release their engines after the page has gone; their ends run here.
    void cleanupTestCase() { MediaFixtures::finishReleases(); }
    void homeLeadsOutWithArrowsOkAndBack()
    {
        // As in the program: an arrow key while nothing has focus focuses the first control.
        FocusFromNothingFilter focusFromNothing;
        qApp->installEventFilter(&focusFromNothing);
        RootRig rig;
        Shell *shell = openExamplesShell(rig);
        QVERIFY(shell);
        auto *home = qobject_cast<DashboardScreen *>(shell->pageAt(0));
        QVERIFY(home);
        const auto focusAtHome = [home] {
            QWidget *focus = QApplication::focusWidget();
            return focus && (focus == home || home->isAncestorOf(focus));
        };
        // At start Home has the focus before any key.
        QTRY_VERIFY2(focusAtHome(), qPrintable(focusName()));

        // Left reaches a button of the rail; Up and Down walk its buttons, one at a time.
        remoteKey(Qt::Key_Left);
        QVERIFY2(qobject_cast<RailItem *>(QApplication::focusWidget()), qPrintable(focusName()));
        QVERIFY2(railFocusTo(QStringLiteral("Home"), Qt::Key_Up), qPrintable(focusName()));
        QStringList walked;
        for (int i = 0; i < 3; ++i) {
            remoteKey(Qt::Key_Down);
            walked << focusName();
        }
        QCOMPARE(walked, (QStringList{"rail-Live TV", "rail-Sport", "rail-Search"}));
        remoteKey(Qt::Key_Up);
        remoteKey(Qt::Key_Up);
        QCOMPARE(focusName(), QStringLiteral("rail-Live TV"));

        // OK opens Live TV, and the page shown takes the focus, as every page does.
        remoteKey(Qt::Key_Return);
        QCOMPARE(shell->index(), 1);
        QTRY_VERIFY2(QApplication::focusWidget() && shell->pageAt(1)->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(focusName()));
        // Back goes home, where Home takes the focus again.
        remoteKey(Qt::Key_Escape);
        QCOMPARE(shell->index(), 0);
        QTRY_VERIFY2(focusAtHome(), qPrintable(focusName()));

        // Into the Live TV channels and Left out of its categories: home again, the focus with it.
        remoteKey(Qt::Key_Left);
        QVERIFY(railFocusTo(QStringLiteral("Live TV"), Qt::Key_Up) || railFocusTo(QStringLiteral("Live TV"), Qt::Key_Down));
        remoteKey(Qt::Key_Return);
        QWidget *live = shell->pageAt(1);
        QTRY_VERIFY(live->findChild<QWidget *>(QStringLiteral("cascade-master-background")));
        remoteKey(Qt::Key_Right);
        QVERIFY2(live->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
        for (int i = 0; i < 4 && shell->index() != 0; ++i)
            remoteKey(Qt::Key_Left);
        QCOMPARE(shell->index(), 0);
        QTRY_VERIFY2(focusAtHome(), qPrintable(focusName()));

        // The Sport page takes the focus when opened; Back from it goes home, and Back at Home
        // arms the exit.
        remoteKey(Qt::Key_Left);
        QVERIFY(railFocusTo(QStringLiteral("Sport"), Qt::Key_Up) || railFocusTo(QStringLiteral("Sport"), Qt::Key_Down));
        remoteKey(Qt::Key_Return);
        QCOMPARE(shell->index(), 2);
        QTRY_VERIFY2(shell->pageAt(2)->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
        remoteKey(Qt::Key_Escape);
        QCOMPARE(shell->index(), 0);
        QTRY_VERIFY2(focusAtHome(), qPrintable(focusName()));
        remoteKey(Qt::Key_Escape);
        QVERIFY(shell->exitArmed());
        QCOMPARE(rig.root->navigator()->depth(), 1);
    }
};
LURO_TEST(RootPlaceholderKeys)

// Pictures of the root view: a first start and a failed one, at two window sizes.
class RootScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The Live TV previews release their engines after the page has gone; their ends run here.
    void cleanupTestCase() { MediaFixtures::finishReleases(); }
    void shots_data()
    {
        QTest::addColumn<Seed>("seed");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("file");
        QTest::newRow("first start 1280") << Seed::none << QSize(1280, 720) << "root-first-start-1280x720.png";
        QTest::newRow("first start 1920") << Seed::none << QSize(1920, 1080) << "root-first-start-1920x1080.png";
        QTest::newRow("failed 1280") << Seed::unreadableProfiles << QSize(1280, 720) << "root-failed-1280x720.png";
        QTest::newRow("failed 1920") << Seed::unreadableProfiles << QSize(1920, 1080) << "root-failed-1920x1080.png";
        QTest::newRow("splash 1280") << Seed::examples << QSize(1280, 720) << "root-splash-1280x720.png";
        QTest::newRow("home 1280") << Seed::examples << QSize(1280, 720) << "root-home-1280x720.png";
        QTest::newRow("home 1920") << Seed::examples << QSize(1920, 1080) << "root-home-1920x1080.png";
    }
    void shots()
    {
        QFETCH(Seed, seed);
        QFETCH(QSize, window);
        QFETCH(QString, file);
        RootRig rig;
        ::seed(rig.boot, seed);
        rig.boot.make();
        RootView &root = rig.open(window);
        KitTest::activate(rig.scope.get());
        if (file.contains(QLatin1String("splash"))) {
            QTest::qWait(50);
        } else {
            rig.boot.state->startBoot();
            rig.boot.settle();
            QTRY_VERIFY(root.appRoot()->page() != RootPage::splash);
            QTest::qWait(100);
        }
        const QImage shot = rig.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + "/" + file));
        QCOMPARE(shot.size(), window * shot.devicePixelRatio());
        const qreal dpr = shot.devicePixelRatio();
        auto at = [&](QWidget *w, QPointF point) {
            return shot.pixelColor((w->mapTo(rig.scope.get(), point.toPoint()) * dpr));
        };
        QVERIFY(Screenshots::near(shot.pixelColor(4, 4), N3::bg(), 6));
        // Home lies on its own backdrop; every other page on the theme's background.
        if (root.appRoot()->page() != RootPage::shell)
            QVERIFY(Screenshots::near(shot.pixelColor(shot.width() - 4, shot.height() - 4), N3::bg(), 6));
        switch (root.appRoot()->page()) {
        case RootPage::bootFailed: {
            auto *failed = qobject_cast<BootFailedPage *>(rig.page());
            QCOMPARE(failed->message()->text(), StorageReadException().message());
            // The filled "Try again" and the mark's icon above the message.
            QPushButton *retry = failed->retryButton();
            QVERIFY(Screenshots::near(at(retry, QPointF(retry->width() / 2.0, 6)), N3::accent(), 40));
            auto *mark = failed->findChild<Wordmark *>();
            QVERIFY(!Screenshots::near(at(mark, mark->iconBox().center()), N3::bg(), 30));
            // The message's two lines fit between the mark and the button.
            QLabel *message = failed->message();
            QVERIFY(message->height() >= message->heightForWidth(message->width()));
            QVERIFY(message->geometry().top() >= mark->geometry().bottom());
            QVERIFY(message->geometry().bottom() <= retry->geometry().top());
            break;
        }
        case RootPage::languageQuestion: {
            QPushButton *keep = button(rig.page(), QStringLiteral("keepLanguage"));
            QVERIFY(Screenshots::near(at(keep, QPointF(keep->width() / 2.0, 6)), N3::accent(), 40));
            break;
        }
        case RootPage::splash: {
            auto *mark = qobject_cast<Splash *>(rig.page())->mark();
            QVERIFY(!Screenshots::near(at(mark, mark->iconBox().center() + QPointF(-mark->iconBox().width() / 4, 0)),
                                       N3::bg(), 30));
            const QPoint centre = mark->mapTo(rig.scope.get(), mark->rect().center());
            QVERIFY(qAbs(centre.x() - window.width() / 2) <= 2);
            break;
        }
        case RootPage::shell: {
            // Home beside the rail: its first tile's label drawn in the text colour at the tile's foot.
            auto *shell = qobject_cast<Shell *>(rig.page());
            auto *home = qobject_cast<DashboardScreen *>(shell->pageAt(0));
            QVERIFY(home);
            QVERIFY(shell->railShown());
            // The first tile, or on the default page the Live TV destination, whose title stands
            // beside its icon.
            QWidget *tile = home->grid() ? home->grid()->tiles().first()
                                         : home->findChild<QWidget *>(QStringLiteral("home-destination-live"));
            QVERIFY(tile);
            const QRect heading = home->grid()
                ? QRect(tile->mapTo(rig.scope.get(), QPoint(qRound(Ui::u(13)), tile->height() / 2)),
                        QSize(tile->width() / 2, tile->height() / 2 - qRound(Ui::u(13))))
                : QRect(tile->mapTo(rig.scope.get(), QPoint(tile->width() / 4, 0)), QSize(tile->width() / 2, tile->height()));
            bool drawn = false;
            for (int y = heading.top(); y <= heading.bottom() && !drawn; ++y) {
                for (int x = heading.left(); x <= heading.right() && !drawn; ++x)
                    drawn = Screenshots::near(shot.pixelColor(QPoint(x, y) * dpr), N3::text(), 30);
            }
            QVERIFY(drawn);
            break;
        }
        default:
            QFAIL("unexpected page");
        }
    }
};
LURO_TEST(RootScreenshots)

// The program's reading direction follows the interface language: started in Arabic every page
// is laid out right to left, with the side rail at the right edge; a switch to English builds
// the view again left to right.
class RootDirection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The Live TV previews release their engines after the page has gone; their ends run here.
    void cleanupTestCase() { MediaFixtures::finishReleases(); }
    void startsInArabicAndSwitchesBack()
    {
        RootRig rig;
        seed(rig.boot, Seed::examples);
        QVERIFY(*awaitTask(rig.boot.before().looks().setLanguage(QStringLiteral("ar"))).value);
        AppState &state = rig.boot.start();
        QCOMPARE(I18n::current(), QStringLiteral("ar"));
        RootView &root = rig.open();
        KitTest::activate(rig.scope.get());
        QTRY_COMPARE(root.appRoot()->page(), RootPage::shell);
        auto *shell = qobject_cast<Shell *>(rig.page());
        QVERIFY(shell && shell->railShown());
        // The window and all in it, the dialogs over the pages included.
        QCOMPARE(rig.scope->layoutDirection(), Qt::RightToLeft);
        QVERIFY(shell->isRightToLeft() && shell->pageAt(0)->isRightToLeft());
        // The rail's panel is drawn at the right edge, the page's backdrop where it stands left to right.
        QTest::qWait(100);
        const QImage shot = rig.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/root-home-ar-1280x720.png")));
        const QRect rail = QRect(shell->rail()->mapTo(rig.scope.get(), QPoint(0, 0)), shell->rail()->size());
        QVERIFY2(rail.left() > 1280 * 3 / 4, qPrintable(QString::number(rail.left())));
        const qreal dpr = shot.devicePixelRatio();
        const QPoint inRail(rail.center().x(), rail.bottom() - 40);
        const QPoint mirrored(1280 - 1 - inRail.x(), inRail.y());
        QVERIFY2(!Screenshots::near(shot.pixelColor(inRail * dpr), shot.pixelColor(mirrored * dpr), 4),
                 qPrintable(shot.pixelColor(inRail * dpr).name() + u' ' + shot.pixelColor(mirrored * dpr).name()));

        // The films of the examples and a film's page read right to left too.
        auto *movies = shell->findChild<FocusTile *>(QStringLiteral("home-destination-movies"));
        QVERIFY(movies);
        movies->activate();
        QTRY_VERIFY(shell->index() != 0 && shell->pageAt(shell->index()) && shell->pageAt(shell->index())->isVisible());
        QWidget *films = shell->pageAt(shell->index());
        QVERIFY(films->isRightToLeft());
        QTest::qWait(300);
        QVERIFY(rig.scope->grab().toImage().save(Screenshots::dir() + QStringLiteral("/root-films-ar-1280x720.png")));
        QTRY_VERIFY(QApplication::focusWidget() && films->isAncestorOf(QApplication::focusWidget()));
        remoteKey(Qt::Key_Return);
        QTest::qWait(600);
        QVERIFY(rig.scope->grab().toImage().save(Screenshots::dir() + QStringLiteral("/root-film-ar-1280x720.png")));
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isRightToLeft());
        remoteKey(Qt::Key_Escape);

        // Back to English: a new shell, left to right, with its rail at the left edge.
        const QPointer<Shell> arabic = shell;
        QVERIFY(awaitTask(state.appearance().applyRegion(state.settings().looks().region().value_or(QStringLiteral("GB")),
                                                         QStringLiteral("en"), true))
                    .ok());
        QTRY_VERIFY(!arabic && qobject_cast<Shell *>(rig.page()));
        shell = qobject_cast<Shell *>(rig.page());
        QCOMPARE(rig.scope->layoutDirection(), Qt::LeftToRight);
        QVERIFY(!shell->isRightToLeft() && !shell->pageAt(0)->isRightToLeft());
        QTRY_VERIFY(shell->railShown() && shell->rail()->mapTo(rig.scope.get(), QPoint(0, 0)).x() < 1280 / 4);
    }
};
LURO_TEST(RootDirection)

#include "tst_root.moc"
