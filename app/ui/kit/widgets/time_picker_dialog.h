#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QTime>
#include <QWidget>

#include <optional>

class QPushButton;

// One two-digit field of the time picker: Up and Down step its value round its range (hours
// 0..23, minutes 0..59), OK confirms; Left and Right are left to the arrow-key rule. UI thread
// only.
class TimeWheel final : public QWidget
{
    Q_OBJECT
public:
    TimeWheel(int limit, int value, QWidget *parent = nullptr);
    int value() const { return m_value; }
    void setValue(int value);
    QSize sizeHint() const override;

Q_SIGNALS:
    void confirmed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_limit;
    int m_value;
};

// The time picker in 24-hour form, drawn inside the window: a title, the hour and the minute
// fields and "Cancel" and "OK". It closes with the time chosen ("OK", or OK on a field), or with
// none on "Cancel", Back or a click outside. The hour has the first focus. UI thread only.
class TimePickerDialog final : public OverlayBase
{
    Q_OBJECT
public:
    TimePickerDialog(const QString &title, QTime start, QWidget *parent = nullptr);

    // Shows the picker over the context's page stack, named "time-picker", and waits for it.
    // title: English, translated here.
    static QCoro::Task<std::optional<QTime>> ask(QWidget *context, QString title, QTime start);

    TimeWheel *hours() const { return m_hours; }
    TimeWheel *minutes() const { return m_minutes; }
    QTime chosen() const;
    void close(std::optional<QTime> time);

Q_SIGNALS:
    void answered(std::optional<QTime> time);

protected:
    void cancel() override { close(std::nullopt); }

private:
    TimeWheel *m_hours;
    TimeWheel *m_minutes;
};
