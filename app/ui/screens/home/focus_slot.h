#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// A named place for a control that another part makes and the owner hands the focus to: the
// control is bound when it is built (it takes the name) and is forgotten when it goes.
// UI thread only.
class FocusSlot final
{
public:
    explicit FocusSlot(QString name) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    QWidget *widget() const { return m_widget; }

    void bind(QWidget *control)
    {
        m_widget = control;
        if (control)
            control->setObjectName(m_name);
    }
    // Moves the focus to the bound control; false when none is bound or it cannot take it now.
    bool focus() const
    {
        if (!m_widget || !m_widget->isVisible() || m_widget->focusPolicy() == Qt::NoFocus)
            return false;
        m_widget->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    QString m_name;
    QPointer<QWidget> m_widget;
};
