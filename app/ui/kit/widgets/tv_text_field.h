#pragma once

#include "ui/kit/widgets/tv_focus.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;

// The text input of every form. On a TV it stays closed while focus passes over it (a ring and
// "Press OK to type"), opens for typing on OK and closes on Up, Down, Back or the action key; on
// every other device it is a plain text field. The form factor is read when it is made.
// UI thread only.
class TvTextField : public QWidget
{
    Q_OBJECT
public:
    enum class Action { none, done, next, search, go, send };

    // maxLines above 1 makes a multi-line field.
    explicit TvTextField(QWidget *parent = nullptr, int maxLines = 1);
    ~TvTextField() override;

    QString text() const;
    void setText(const QString &text);
    void setPlaceholderText(const QString &text);
    void setObscureText(bool on);
    bool isObscured() const { return m_obscured; }
    void setHideHint(bool on);
    void setMaxLength(int length);
    // The text's size in units (16 unless set).
    void setTextSize(double px);
    void setInputMethodHints(Qt::InputMethodHints hints);
    void setTextInputAction(Action action) { m_action = action; }
    void setAutofocus(bool on) { m_autofocus = on; }
    // Up and Down move the focus out of a plain one-line field (a search box over its results)
    // instead of staying in its text; a TV field always lets them go.
    void setArrowsLeave(bool on);
    void setOnSubmitted(std::function<void(const QString &)> f) { m_onSubmitted = std::move(f); }
    void setOnChanged(std::function<void(const QString &)> f) { m_onChanged = std::move(f); }
    void setOnMenu(std::function<void()> f) { m_onMenu = std::move(f); }

    QWidget *editor() const;
    // Runs the field's action as its keyboard's action key would.
    void runAction() { submitted(); }
    bool isTv() const { return m_tv; }
    bool isOpen() const { return m_open; }
    QString hintText() const;
    // How far the focus ring is shown (0..1): it comes and goes over the theme's animation time.
    qreal ringShown() const { return m_ringT; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void close(std::optional<TvDirection> then = std::nullopt);
    void submitted();
    void setEditorFocusable(bool on);
    void refreshLook();
    void applyInputLook();

    bool m_tv;
    bool m_open = false;
    bool m_autofocus = false;
    bool m_arrowsLeave = false;
    bool m_autofocusDone = false;
    bool m_hideHint = false;
    bool m_obscured = false;
    double m_textSize = 16;
    int m_maxLength = 0;
    Action m_action = Action::none;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QWidget *m_ringBox = nullptr;
    QLabel *m_hint = nullptr;
    std::function<void(const QString &)> m_onSubmitted;
    std::function<void(const QString &)> m_onChanged;
    std::function<void()> m_onMenu;
    QMetaObject::Connection m_focusWatch;
    QVariantAnimation *m_ringAnim = nullptr;
    qreal m_ringT = 0;
};

// Takes focus away from whatever has it and hides the on-screen keyboard.
void dropKeyboardFocus();
