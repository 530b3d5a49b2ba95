/*
 * Counts the locks in the process and asks the platform to keep the display awake while the count
 * is above zero. Only the first lock and the last release reach inhibit() and uninhibit(). On
 * D-Bus the request is answered later, so the cookie, the in-flight flag and the count together
 * decide what the reply means.
 */
#include "platform/media/keep_awake.h"

#include <QCoreApplication>
#include <QString>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(LURO_HAVE_DBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {

int g_held = 0;

#if defined(LURO_HAVE_DBUS) && !defined(Q_OS_WIN)
// The inhibition cookie, 0 while none is held; a release that comes before the cookie's reply
// undoes it once the reply arrives.
quint32 g_cookie = 0;
// Stops a second Inhibit while the first is unanswered, whose cookie would overwrite the other.
bool g_requestInFlight = false;

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

void sendUninhibit(quint32 cookie)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    msg << cookie;
    QDBusConnection::sessionBus().asyncCall(msg);
}

void inhibit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || g_requestInFlight || g_cookie != 0)
        return;
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    msg << QCoreApplication::applicationName() << QStringLiteral("Playing video");
    g_requestInFlight = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg));
    // If the last lock went before the reply, the cookie is sent straight back. If a new lock came
    // in the meantime, inhibit() did nothing and this cookie serves that lock.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<quint32> reply = *w;
        g_requestInFlight = false;
        // After an error the cookie stays 0, so the next first lock asks again.
        if (!reply.isError()) {
            if (g_held > 0)
                g_cookie = reply.value();
            else
                sendUninhibit(reply.value());
        }
        w->deleteLater();
    });
}

void uninhibit()
{
    if (g_cookie != 0)
        sendUninhibit(std::exchange(g_cookie, 0u));
}
#elif defined(Q_OS_WIN)
void inhibit()
{
    // ES_CONTINUOUS makes the state last until this same thread sets another.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
}
void uninhibit()
{
    SetThreadExecutionState(ES_CONTINUOUS);
}
#else
void inhibit() {}
void uninhibit() {}
#endif

} // namespace

KeepAwakeLock::KeepAwakeLock()
{
    if (g_held++ == 0)
        inhibit();
}

KeepAwakeLock::~KeepAwakeLock()
{
    if (--g_held == 0)
        uninhibit();
}

int KeepAwakeLock::held()
{
    return g_held;
}
