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
// machine; under CI, where the part must be there, the test fails instead.
#define LURO_SKIP_UNLESS_CI(message)                                                                                   \
    do {                                                                                                               \
        if (TestEnv::inCi())                                                                                           \
            QFAIL(message);                                                                                            \
        else                                                                                                           \
            QSKIP(message);                                                                                            \
    } while (false)
