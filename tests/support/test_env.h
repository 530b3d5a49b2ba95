#pragma once

#include <QString>

// The fixed environment every test runs in.
namespace TestEnv {

// Offscreen platform, TZ=UTC, C.UTF-8 locale. Called once before QApplication exists.
void fixProcessEnvironment();

// A new empty temporary HOME with its own XDG config, data and cache folders; the previous one
// is removed. Returns the HOME path.
QString freshHome();

// Whether this run is CI's (CI=true): there every outside part a test needs must be present.
bool inCi();

// The bytes of a stored file below tests/fixtures that the code under test once wrote, to prove
// that files of that version still read. With LURO_WRITE_FIXTURES=1 the file is written anew
// from `current` first (after a deliberate change of the format).
QByteArray storedFixture(const QString &relativePath, const QByteArray &current);

// Runs with another time zone until the guard goes away ("Europe/London" for summer-time cases).
class TimeZoneGuard
{
public:
    explicit TimeZoneGuard(const char *zone);
    ~TimeZoneGuard();

private:
    QByteArray m_previous;
};

} // namespace TestEnv

// Skips the test when an outside part it needs (a keyring, ffmpeg) is missing on a developer's
// machine; under CI, where the part must be there, the test fails instead. Call it from init() or
// a test function: QtTest 6.4 keeps a skip of initTestCase and then runs no test of the classes
// that come after it in the program, so there it fails with a reminder.
#define LURO_SKIP_UNLESS_CI(message)                                                                                   \
    do {                                                                                                               \
        if (TestEnv::inCi())                                                                                           \
            QFAIL(message);                                                                                            \
        else if (qstrcmp(QTest::currentTestFunction(), "initTestCase") == 0)                                           \
            QFAIL("LURO_SKIP_UNLESS_CI in initTestCase would stop the later classes: skip in init()");                 \
        else                                                                                                           \
            QSKIP(message);                                                                                            \
    } while (false)
