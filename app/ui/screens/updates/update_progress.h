#pragma once

#include "services/updates/update_info.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class UpdateService;

// The bar of the progress dialog: the fraction done, or a sweeping segment while it is unknown.
class UpdateProgressBar final : public QWidget
{
public:
    explicit UpdateProgressBar(QWidget *parent = nullptr);
    void setFraction(std::optional<double> fraction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    std::optional<double> m_fraction;
    int m_timer = 0;
    int m_phase = 0; // of the sweep, in steps of 1/100
};

// Downloads and installs the offered version: "Downloading the update" with the bar and
// "Starting..." or the percentage, then "Updating Luro" with what happened and "Close". A tap
// outside does not close it; Back does (the work then stops being shown). UI thread only.
class UpdateProgressDialog final : public OverlayBase
{
    Q_OBJECT
public:
    UpdateProgressDialog(UpdateService &updates, UpdateInfo info, QWidget *parent = nullptr);

    // Shows the dialog over the context's page stack, runs it and waits until it is closed.
    static QCoro::Task<void> open(QWidget *context, UpdateInfo info);

    const std::optional<QString> &message() const { return m_message; }
    const std::optional<double> &progress() const { return m_progress; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *statusLine() const { return m_status; }
    void close();

Q_SIGNALS:
    void closed();

protected:
    void cancel() override { close(); }
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> run();
    void refresh();

    UpdateService &m_updates;
    const UpdateInfo m_info;
    std::optional<QString> m_message;
    std::optional<double> m_progress;
    std::optional<QString> m_file;
    QLabel *m_title;
    UpdateProgressBar *m_bar;
    QLabel *m_status;
    QLabel *m_text;
    QPushButton *m_close;
};
