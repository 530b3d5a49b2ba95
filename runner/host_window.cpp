#include "host_window.h"

#include "main.h"
#include "platform/media/media_services.h"
#include "platform/platform_services.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

HostWindow::HostWindow(EngineProject project, RootViewFactory makeRootView)
    : m_project(std::move(project)), m_makeRootView(std::move(makeRootView))
{
    setObjectName(QStringLiteral("hostWindow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

HostWindow::HostWindow(EngineProject project) : HostWindow(std::move(project), &luroMain) {}

bool HostWindow::create(const QString &title, const QRect &logicalFrame)
{
    delete m_content;
    m_content = nullptr;

    setWindowTitle(title);
    // Before the native window exists (placeFrame makes it): the video views the pages bring
    // later must find it ready for them, or the platform replaces it by another one.
    if (auto *video = PlatformServices::get<VideoOutputService>(PlatformServices::Slot::VideoOutput))
        video->prepareWindow(this);
    placeFrame(logicalFrame);

    QWidget *root = m_makeRootView ? m_makeRootView(this, m_project.arguments) : nullptr;
    if (!root)
        return false;
    m_content = root;
    layout()->addWidget(root);
    // The window's own background matches the content so nothing else shows before it paints.
    setPalette(root->palette());
    if (!root->focusWidget())
        root->setFocus(Qt::OtherFocusReason);
    return true;
}

void HostWindow::placeFrame(const QRect &logicalFrame)
{
    move(logicalFrame.topLeft());
    resize(logicalFrame.size());
    // Where the platform reports the frame of a window not shown yet (Windows does), take it off
    // so the outer frame gets the requested size.
    winId();
    if (QWindow *window = windowHandle()) {
        const QMargins frame = window->frameMargins();
        if (!frame.isNull())
            resize(logicalFrame.size().shrunkBy(frame));
    }
}

void HostWindow::showWithContent()
{
    ensurePolished();
    if (m_content)
        m_content->ensurePolished();
    layout()->activate();
    show();
    // Shown as the active window, so the keys come to it also where no window manager hands
    // the focus over.
    activateWindow();
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}
