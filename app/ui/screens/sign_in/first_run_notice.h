#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class PageButton;

// The full-screen notice shown once before the first sign-in: what the program is, what the
// user is responsible for, and the one button "I understand, continue", which has the first
// focus and runs the accept action. UI thread only.
class FirstRunNotice final : public QWidget
{
    Q_OBJECT
public:
    using Accept = std::function<QCoro::Task<void>()>;
    explicit FirstRunNotice(Accept onAccept, QWidget *parent = nullptr);

    PageButton *acceptButton() const { return m_accept; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<void> runAccept(Accept onAccept);

    Accept m_onAccept;
    PageButton *m_accept;
};
