#pragma once

#include <QObject>

// Whether the focus highlight is in keyboard mode (keys are in use) or touch mode (the last input
// was a click or a touch). The newest owner watches the application's input: a key press sets
// keyboard mode, a mouse press or a touch clears it. While an owner lives, keyboard() reads the
// newest one; with none the highlight counts as in keyboard mode. UI thread only.
class FocusHighlightMode final : public QObject
{
    Q_OBJECT
public:
    explicit FocusHighlightMode(QObject *parent = nullptr);
    ~FocusHighlightMode() override;

    static FocusHighlightMode *current();
    static bool keyboard();

    bool isKeyboard() const { return m_keyboard; }
    void setKeyboard(bool on);

Q_SIGNALS:
    void changed(bool keyboard);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_keyboard = true;
};
