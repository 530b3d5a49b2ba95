/*
 * Checks three steps of the program's start: deriving the engine's data paths from the program
 * folder, building the main window around its content, and registering the platform services. The
 * path tests mostly compare strings, but two of them change process-wide state, the working folder
 * and the asset root, and put it back. The window tests take a HostWindow through create,
 * showWithContent and close in that order, with a content factory passed in or the default one.
 * The last test fills a registry of its own and reads the result back through the static calls of
 * PlatformServices.
 */
#include "support/test_registry.h"

#include "engine_project.h"
#include "host_window.h"
#include "register_plugins.h"
#include "platform/secure/secure_storage_service.h"

#include "platform/app_paths.h"
#include "platform/desktop_services.h"
#include "platform/platform_services.h"
#include "services/maker_site.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestEngineProject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs pathsBesideProgram once for each row. The paths are compared as text and need
    // not exist on the disk, so a doubled slash or a leftover ".." fails even where it names the
    // same folder.
    void pathsBesideProgram_data()
    {
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("data");
        QTest::newRow("plain") << QStringLiteral("/opt/luro") << QStringLiteral("/opt/luro/data");
        QTest::newRow("trailing slash") << QStringLiteral("/opt/luro/") << QStringLiteral("/opt/luro/data");
        QTest::newRow("dot-dot cleaned") << QStringLiteral("/opt/luro/bin/..") << QStringLiteral("/opt/luro/data");
        QTest::newRow("spaces") << QStringLiteral("/home/a b/Luro Player") << QStringLiteral("/home/a b/Luro Player/data");
    }
    void pathsBesideProgram()
    {
        QFETCH(QString, programDir);
        QFETCH(QString, data);
        // The argument must come through unchanged: it plays no part in the paths and is only
        // carried along for the content.
        const EngineProject project = engineProjectFor(programDir, {QStringLiteral("--x")});
        QCOMPARE(project.assetFolder, data + QStringLiteral("/assets"));
        QCOMPARE(project.icuDataPath, data + QStringLiteral("/icudtl.dat"));
        QCOMPARE(project.libraryPath, data + QStringLiteral("/app.so"));
        QCOMPARE(project.arguments, QStringList{QStringLiteral("--x")});
    }

    // A start from a shortcut or from another folder must not change where the data is found.
    void workingFolderPlaysNoPart()
    {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        const EngineProject project = engineProjectFor(QStringLiteral("/opt/luro"));
        // The working folder belongs to the whole process, so it is put back before the
        // comparison: a failing QCOMPARE returns at once and would leave later tests in the
        // temporary folder.
        QDir::setCurrent(before);
        QCOMPARE(project.assetFolder, QStringLiteral("/opt/luro/data/assets"));
    }

    // Takes the same project through both answers: first with no asset folder on the disk, where
    // the call returns false and leaves the root alone, then with the folder in place, where it
    // returns true and the root moves.
    void assetFolderTakenOnlyWhenPresent()
    {
        const QString before = AppPaths::assetRoot();
        QTemporaryDir programDir;
        QVERIFY(programDir.isValid());
        const EngineProject project = engineProjectFor(programDir.path());
        QVERIFY(!useProjectAssets(project));
        QCOMPARE(AppPaths::assetRoot(), before);

        // The build links "data/assets" to the source folder; a link counts like a folder.
        QTemporaryDir source;
        QVERIFY(source.isValid());
        // Only "data" is made here. The link needs an existing parent folder, and "assets" itself
        // must still be free because the link takes that name.
        QVERIFY(QDir(programDir.path()).mkdir(QStringLiteral("data")));
        QVERIFY(QFile::link(source.path(), project.assetFolder));
        QVERIFY(useProjectAssets(project));
        QCOMPARE(AppPaths::assetRoot(), project.assetFolder);
        // The root is static and would outlive this test, while the temporary folder it points
        // into is deleted when the function returns.
        AppPaths::setAssetRoot(before);
    }
};
LURO_TEST(TestEngineProject)

class TestHostWindow : public QObject
{
    Q_OBJECT
private:
    const QRect kFrame{10, 10, 1280, 720};
    const QString kTitle = QStringLiteral("Luro Player");

    // A fixed program folder is enough here, as the tests that use it look only at the window and
    // the arguments, not at files.
    static EngineProject projectWith(const QStringList &arguments)
    {
        return engineProjectFor(QStringLiteral("/opt/luro"), arguments);
    }

private Q_SLOTS:
    void createsTitledPlacedHiddenWindowWithContent()
    {
        // The factory below captures both variables by reference, so they are declared before the
        // window and outlive it.
        QStringList received;
        QWidget *made = nullptr;
        HostWindow window(projectWith({QStringLiteral("one"), QStringLiteral("two")}),
                          [&](QWidget *parent, const QStringList &arguments) {
                              received = arguments;
                              made = new QWidget(parent);
                              return made;
                          });
        QVERIFY(window.create(kTitle, kFrame));
        QCOMPARE(window.windowTitle(), kTitle);
        QCOMPARE(window.pos(), QPoint(10, 10));
        // Position and size are both those of the outer frame: pos() counts the title bar and
        // borders in, and so does frameGeometry(), unlike size().
        QCOMPARE(window.frameGeometry().size(), QSize(1280, 720));
        QVERIFY(!window.isVisible());
        QCOMPARE(received, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(window.content(), made);
        // The window is the content's Qt parent and so owns it; the test never deletes the widget
        // itself.
        QCOMPARE(made->parentWidget(), &window);
    }

    void failsWhenRootViewCannotBeMade()
    {
        // A factory that returns null makes create() fail, and content() stays null, so a caller
        // can tell from either that there is nothing to show.
        HostWindow window(projectWith({}), [](QWidget *, const QStringList &) { return nullptr; });
        QVERIFY(!window.create(kTitle, kFrame));
        QVERIFY(!window.content());
    }

    void showsWithContentLaidOut()
    {
        // Without a factory the window falls back on its default content, recognised below by its
        // object name.
        HostWindow window(projectWith({}));
        QVERIFY(window.create(kTitle, kFrame));
        QVERIFY(window.content());
        QCOMPARE(window.content()->objectName(), QStringLiteral("rootView"));
        window.showWithContent();
        // Laid out before any event is processed, so the first paint already fills the window.
        QCOMPARE(window.content()->geometry(), window.rect());
        QVERIFY(window.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // The factory runs once per create() call, so two calls give two widgets, of which only the
    // second may remain.
    void secondCreateReplacesContent()
    {
        int made = 0;
        HostWindow window(projectWith({}), [&](QWidget *parent, const QStringList &) {
            ++made;
            return new QWidget(parent);
        });
        QVERIFY(window.create(kTitle, kFrame));
        // A QPointer turns null when its widget is destroyed. No event is processed between the
        // second create() and the check, so the old content has to be deleted within the call; a
        // deleteLater() would still leave it alive here.
        QPointer<QWidget> first = window.content();
        QVERIFY(window.create(kTitle, kFrame));
        QCOMPARE(made, 2);
        QVERIFY(!first);
        // Counts direct children only, since the content may have children of its own. A leftover
        // first widget would make this 2.
        QCOMPARE(window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }

    void closingReportsOnce()
    {
        HostWindow window(projectWith({}));
        QVERIFY(window.create(kTitle, kFrame));
        window.showWithContent();
        // The spy has to be connected before close(), because the signal is counted straight after
        // that call without waiting for the event loop.
        QSignalSpy closed(&window, &HostWindow::closed);
        QVERIFY(window.close());
        QCOMPARE(closed.count(), 1);
    }
};
LURO_TEST(TestHostWindow)

class TestRegisterPlugins : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Pins both the order of the registered names and the service behind each slot, so a new,
    // removed or moved plug-in has to be reflected here.
    void registersEightInOrder()
    {
        ServiceRegistry services;
        registerPlugins(services);
        using PlatformServices::Slot;
        const QStringList names = PlatformServices::registeredNames();
        // Comes before the indexing: a failed comparison leaves the function, so names[7] is never
        // read from a shorter list.
        QCOMPARE(names.size(), 8);
        QCOMPARE(names[0], QStringLiteral("File chooser"));
        QVERIFY(names[1].startsWith(QStringLiteral("Secure storage")));
        QVERIFY(names[2].startsWith(QStringLiteral("Media engine (libmpv")));
        QVERIFY(names[3].startsWith(QStringLiteral("Video output")));
        QCOMPARE(names[4], QStringLiteral("Link launcher"));
        QCOMPARE(names[5], QStringLiteral("Phone set-up network"));
        QCOMPARE(names[6], QStringLiteral("Update site"));
        QCOMPARE(names[7], QStringLiteral("Folder chooser"));
        const auto *updates = PlatformServices::get<UpdateSite>(Slot::UpdateSite);
        QCOMPARE(updates->origin(), MakerSite::origin());
        // The update site registered by default names no certificate authorities of its own; a
        // test site with its own authority would have to list it here.
        QVERIFY(updates->authorities().isEmpty());
        QVERIFY(PlatformServices::get<FileChooser>(Slot::FileChooser));
        QVERIFY(PlatformServices::get<SecureStorageService>(Slot::SecureStorage)->store());
        QVERIFY(PlatformServices::get<LinkLauncher>(Slot::LinkLauncher));
        QVERIFY(PlatformServices::get<FolderChooser>(Slot::FolderChooser));
        // A name in the list does not show that its slot holds a working entry, so each of the
        // eight slots is also asked whether its service is absent.
        for (Slot slot : {Slot::FileChooser, Slot::SecureStorage, Slot::MediaEngine, Slot::VideoOutput, Slot::LinkLauncher,
                          Slot::SetupNetwork, Slot::UpdateSite, Slot::FolderChooser})
            QVERIFY(!PlatformServices::service(slot)->isAbsent());
    }
};
LURO_TEST(TestRegisterPlugins)

#include "tst_host_window.moc"
