#pragma once

#include "runner_rules.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class HostWindow;

// The Windows touches on the host window: placement for the monitor's DPI, the program icon and
// the title bar that follows the user's light or dark choice, applied again on every
// colorisation change and whenever Qt makes a new native window. UI thread only.
class WindowsHost final : public QObject, public QAbstractNativeEventFilter
{
public:
    // Call after HostWindow::create and before showing it.
    WindowsHost(HostWindow &window, const RunnerRules::WindowFrame &logicalFrame);
    ~WindowsHost() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyWindowLook();

    QPointer<HostWindow> m_window;
};
