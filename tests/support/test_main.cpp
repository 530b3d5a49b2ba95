// The main of every test executable: a fixed environment, then each registered class in turn,
// each with a fresh temporary HOME and XDG folders, on a platform that asks for reduced motion.
//
//   tst_area                 runs every class
//   tst_area Class [args]    runs one class, passing the rest to QtTest (e.g. a function name)
#include "support/test_env.h"
#include "support/test_registry.h"

#include "platform/background.h"
#include "platform/motion_preference.h"

#include <QApplication>
#include <QLocale>
#include <QThreadPool>
#include <QTest>

#include <cstdlib>
#include <vector>

namespace {

struct Entry {
    const char *name;
    TestFactory factory;
};

std::vector<Entry> &entries()
{
    static std::vector<Entry> list;
    return list;
}

} // namespace

int registerTestClass(const char *name, TestFactory factory)
{
    entries().push_back({name, std::move(factory)});
    return int(entries().size());
}

int main(int argc, char **argv)
{
    TestEnv::fixProcessEnvironment();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));

    QStringList args = app.arguments();
    QString only;
    if (args.size() > 1 && !args[1].startsWith(u'-')) {
        for (const Entry &e : entries()) {
            if (args[1] == QLatin1String(e.name)) {
                only = args[1];
                args.removeAt(1);
                break;
            }
        }
    }

    int failures = 0;
    for (const Entry &e : entries()) {
        if (!only.isEmpty() && only != QLatin1String(e.name))
            continue;
        TestEnv::freshHome();
        // Tests run as on a platform that asks for reduced motion: pages change at once. A test
        // of the motion makes an owner of its own, which is read instead.
        MotionPreference motion(MotionPreference::Source::none);
        motion.set(true);
        std::unique_ptr<QObject> test(e.factory());
        failures += QTest::qExec(test.get(), args);
    }
    // No worker is still running when the leak check stops every thread at the exit.
    backgroundPool().waitForDone(10000);
    QThreadPool::globalInstance()->waitForDone(10000);
    return failures == 0 ? 0 : 1;
}
