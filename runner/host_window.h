#pragma once

#include "engine_project.h"

#include <QRect>
#include <QWidget>

#include <functional>

// The program's one top-level window. It hosts the application library's root view as its only
// content, shows itself with that content already laid out and reports its closing, on which the
// program ends. UI thread only.
class HostWindow final : public QWidget
{
    Q_OBJECT
public:
    // Makes the root view inside the window from the project's arguments; nullptr on failure.
    using RootViewFactory = std::function<QWidget *(QWidget *window, const QStringList &arguments)>;

    explicit HostWindow(EngineProject project, RootViewFactory makeRootView);
    // The application library's entry (luroMain) makes the root view.
    explicit HostWindow(EngineProject project);

    // Titles the window, places its outer frame at the given logical rectangle (as far as the
    // platform knows the frame before showing; otherwise the inside gets the size) and makes the
    // root view. False when the root view cannot be made. The window stays hidden; a second call
    // replaces the earlier content.
    bool create(const QString &title, const QRect &logicalFrame);

    // Shows the window with its first content, polished and laid out before the first paint,
    // and makes it the active window that receives the keys.
    void showWithContent();

    QWidget *content() const { return m_content; }
    const EngineProject &project() const { return m_project; }

Q_SIGNALS:
    // The user closed the window.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void placeFrame(const QRect &logicalFrame);

    EngineProject m_project;
    RootViewFactory m_makeRootView;
    QWidget *m_content = nullptr;
};
