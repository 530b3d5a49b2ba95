#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The page of a start that failed: the mark, the failure's text and "Try again", which runs the
// start again. It must be made under an AppScope. UI thread only.
class BootFailedPage final : public QWidget
{
    Q_OBJECT
public:
    explicit BootFailedPage(QWidget *parent = nullptr);

    QLabel *message() const { return m_message; }
    QPushButton *retryButton() const { return m_retry; }

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_message;
    QPushButton *m_retry;
};
