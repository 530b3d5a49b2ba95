#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// A page whose screen is not built yet: a plain title of what it will hold, an optional line of
// text and a row of buttons that move the program on. It takes the focus whenever it is shown
// uncovered (its first button, or the page itself when it has none), so Back reaches the page
// stack or the shell it lies in and the arrow keys lead out of it (Left to the shell's side
// rail). UI thread only.
class PendingPage final : public QWidget
{
    Q_OBJECT
public:
    struct Action
    {
        QString label;
        QString key; // objectName of the button
        std::function<void()> run;
    };

    // name: the page's objectName; title: the translated heading (the name, translated, when
    // none is given).
    explicit PendingPage(QString name, QString title = {}, QWidget *parent = nullptr);
    // text (translated): a line under the heading, none when empty.
    PendingPage(QString name, QString title, QString text, QList<Action> actions, QWidget *parent);

    const QString &name() const { return m_name; }
    const QString &title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_name;
    QString m_title;
    QWidget *m_firstFocus = nullptr;
};
