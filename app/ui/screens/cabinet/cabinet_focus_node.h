#pragma once

#include <QPointer>
#include <QWidget>

// A place that can hold the focus, owned by the page, whatever widget stands in it now: the
// widget built for the place attaches itself, and the node counts as present while that widget
// is on screen. UI thread only.
class CabinetFocusNode final
{
public:
    void attach(QWidget *widget) { m_widget = widget; }
    QWidget *widget() const { return m_widget; }
    bool present() const { return m_widget && m_widget->isVisible(); }
    bool hasFocus() const { return m_widget && m_widget->hasFocus(); }
    // Gives the focus to the widget when present; whether it did.
    bool focus() const
    {
        if (!present())
            return false;
        m_widget->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    QPointer<QWidget> m_widget;
};
