#pragma once

#include <QString>

// The fixed environment every test runs in.
namespace TestEnv {

// Offscreen platform, TZ=UTC, C.UTF-8 locale. Called once before QApplication exists.
void fixProcessEnvironment();

// A new empty temporary HOME with its own XDG config, data and cache folders; the previous one
// is removed. Returns the HOME path.
QString freshHome();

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
