/*
 * Applies the icon and title bar once at construction and again from two filters: Qt's WinIdChange
 * event for a new native window, and the colorisation message for a theme change. The guarded
 * window pointer turns both paths into no-ops once the window is gone.
 */
#include "windows_host.h"

#include "host_window.h"
#include "win32_window.h"

#include <QCoreApplication>
#include <QEvent>

#include <windows.h>

namespace {

HWND nativeHandle(const QWidget *widget)
{
    return reinterpret_cast<HWND>(widget->internalWinId());
}

} // namespace

WindowsHost::WindowsHost(HostWindow &window, const RunnerRules::WindowFrame &logicalFrame) : m_window(&window)
{
    // winId creates the native window if there is none yet, so placement has a handle to work on.
    Win32Window::placeOnNearestMonitor(reinterpret_cast<HWND>(window.winId()), logicalFrame);
    applyWindowLook();
    window.installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowsHost::~WindowsHost()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

void WindowsHost::applyWindowLook()
{
    // internalWinId gives zero without a native window and, unlike winId, does not create one.
    if (!m_window || !m_window->internalWinId())
        return;
    Win32Window::applyProgramIcon(nativeHandle(m_window));
    Win32Window::applyTitleBarTheme(nativeHandle(m_window));
}

bool WindowsHost::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
    if (eventType != "windows_generic_MSG" || !m_window)
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED && msg->hwnd == nativeHandle(m_window))
        Win32Window::applyTitleBarTheme(msg->hwnd);
    // False lets Qt go on handling the message.
    return false;
}

bool WindowsHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WinIdChange)
        applyWindowLook();
    return QObject::eventFilter(watched, event);
}
