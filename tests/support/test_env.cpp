/*
 * Sets the process-wide environment that tests run in: platform, locale, time zone and home
 * folders. All of it goes through environment variables, so it must be set before the code that
 * reads them. One temporary home is held at a time in a function-local static, and a time zone
 * guard puts the former TZ value back.
 */
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> &currentHome()
{
    static std::unique_ptr<QTemporaryDir> home;
    return home;
}

void setZone(const QByteArray &zone)
{
    // The C library may go on using the old zone until tzset() reads TZ again.
    qputenv("TZ", zone);
    tzset();
}

} // namespace

namespace TestEnv {

void fixProcessEnvironment()
{
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    setZone("UTC");
    freshHome();
}

QString freshHome()
{
    auto &home = currentHome();
    // The new folder is created before the assignment deletes the old one, so the two paths
    // differ.
    home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/luro-test-XXXXXX"));
    const QString path = home->path();
    for (const char *sub : {".config", ".local/share", ".cache", "Documents"})
        QDir(path).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", path.toUtf8());
    qputenv("XDG_CONFIG_HOME", (path + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (path + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (path + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (path + QStringLiteral("/Documents")).toUtf8());
    return path;
}

bool inCi()
{
    // Only "true", in either case, counts; "1" does not.
    return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QByteArray storedFixture(const QString &relativePath, const QByteArray &current)
{
    const QString path = QStringLiteral(LURO_FIXTURES_DIR "/") + relativePath;
    if (qEnvironmentVariableIntValue("LURO_WRITE_FIXTURES") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(current);
    }
    QFile in(path);
    // A file that cannot be opened gives an empty array.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

TimeZoneGuard::TimeZoneGuard(const char *zone) : m_previous(qgetenv("TZ"))
{
    setZone(zone);
}

TimeZoneGuard::~TimeZoneGuard()
{
    setZone(m_previous);
}

} // namespace TestEnv
