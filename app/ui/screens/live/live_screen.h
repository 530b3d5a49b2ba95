#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class ShellServices;

// The Live TV page of the shell: it has the live catalogue loaded, shows its load state while
// it is not, and then hosts the one channel view in force (the Zodovad view, the guide grid,
// the Columns list or a simple look), in the basic home layout under a header of its own. It
// takes the requests posted to liveRequest: each one makes the chosen view afresh at the
// requested group. A view is made under a key of the request count and the choice, so a
// rebuild that keeps the key keeps the view. It must be placed under an AppScope before its
// first frame; the services must outlive it. UI thread only.
class LiveScreen final : public QWidget
{
    Q_OBJECT
public:
    LiveScreen(ShellServices &services, std::function<void()> onBack, QWidget *parent = nullptr);
    ~LiveScreen() override;

    int epoch() const { return m_epoch; }
    const std::optional<QString> &group() const { return m_group; }
    const std::optional<QString> &view() const { return m_view; }
    bool guide() const { return m_guide; }
    // The key of the channel view shown ("cascade3", "g3-false", "l3-columns-true",
    // "s3-big-false"); empty while none is shown.
    const QString &viewKey() const { return m_viewKey; }
    QWidget *channelView() const { return m_channelView; }

    // The page's actions it hands to its views and header.
    void openGuide();
    void pickView();

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Choice
    {
        QString key;
        std::function<QWidget *(QWidget *parent)> make;
    };

    AppState *state();
    void onRequest();
    void askLoad();
    Choice choose(bool basic);
    void showBody(bool basic);
    void showFailed();
    QWidget *makeHeader();
    // On the next turn, unless the focus is inside the channel view by then (or, with
    // anywhereOnPage, anywhere on the page): the view's last focused control, else the view.
    void focusViewLater(bool anywhereOnPage);
    QCoro::Task<void> openGuideSteps();
    QCoro::Task<void> pickViewSteps();

    ShellServices &m_services;
    std::function<void()> m_onBack;
    QPointer<AppState> m_state;
    int m_epoch = 0;
    std::optional<QString> m_group;
    std::optional<QString> m_view;
    bool m_guide = false;
    bool m_loadAsked = false;
    bool m_started = false;

    QStackedLayout *m_stack;
    QLabel *m_notSignedIn;
    QWidget *m_spinner;
    QWidget *m_failed;
    QLabel *m_failedText;
    QPushButton *m_retry;
    QPushButton *m_changeLogin;
    QWidget *m_body;
    QVBoxLayout *m_bodyColumn;
    QWidget *m_header = nullptr;
    QPointer<QWidget> m_channelView;
    QString m_viewKey;
};
