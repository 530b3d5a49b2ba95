#include "support/screenshots.h"

#include <QDir>

#include <cstdlib>

namespace Screenshots {

QString dir()
{
    const QString given = qEnvironmentVariable("LURO_SHOT_DIR");
    const QString path = given.isEmpty() ? QDir::tempPath() + QStringLiteral("/luro-ui-shots") : given;
    QDir().mkpath(path);
    return path;
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance
        && std::abs(a.blue() - b.blue()) < tolerance;
}

} // namespace Screenshots
