#include "platform/motion_preference.h"

#include "platform/owner_stack.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

OwnerStack<MotionPreference> &motionOwners()
{
    static OwnerStack<MotionPreference> stack;
    return stack;
}

const QString kSchema = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

} // namespace

MotionPreference::MotionPreference(Source source, QObject *parent) : QObject(parent)
{
    motionOwners().add(this);
    if (source == Source::desktop)
        readDesktop();
}

MotionPreference::~MotionPreference()
{
    motionOwners().remove(this);
    if (m_monitor) {
        m_monitor->disconnect(this);
        m_monitor->kill();
        m_monitor->waitForFinished(500);
    }
}

MotionPreference *MotionPreference::current()
{
    return motionOwners().newest();
}

bool MotionPreference::reduced()
{
    const MotionPreference *owner = current();
    return owner && owner->m_reduced;
}

void MotionPreference::set(bool reduced)
{
    if (reduced == m_reduced)
        return;
    m_reduced = reduced;
    Q_EMIT changed(reduced);
}

void MotionPreference::readDesktop()
{
#if defined(Q_OS_LINUX)
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return;
    // The first value, then every change: "gsettings get" answers at once, "monitor" keeps
    // running and prints "enable-animations: false" on each change.
    auto *get = new QProcess(this);
    connect(get, &QProcess::finished, this, [this, get] {
        takeLines(get);
        get->deleteLater();
    });
    connect(get, &QProcess::errorOccurred, get, &QObject::deleteLater);
    get->start(gsettings, {QStringLiteral("get"), kSchema, kKey}, QIODevice::ReadOnly);

    m_monitor = new QProcess(this);
    m_monitor->setProcessChannelMode(QProcess::SeparateChannels);
    connect(m_monitor, &QProcess::readyReadStandardOutput, this, [this] { takeLines(m_monitor); });
    m_monitor->start(gsettings, {QStringLiteral("monitor"), kSchema, kKey}, QIODevice::ReadOnly);
#endif
}

void MotionPreference::takeLines(QProcess *process)
{
    while (process->canReadLine()) {
        const QByteArray line = process->readLine().trimmed();
        const QByteArray value = line.contains(':') ? line.mid(line.lastIndexOf(':') + 1).trimmed() : line;
        if (value == "false")
            set(true);
        else if (value == "true")
            set(false);
    }
}
