#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The root's pages whose screens are not built yet: thin pages with plain titles and just the
// buttons that move the start on. UI thread only.
namespace RootStandIns {

QWidget *languageQuestion(QWidget *parent);
QWidget *whoIsWatching(QWidget *parent);
QWidget *helpGuide(QString guideId, QWidget *parent);

} // namespace RootStandIns

// A stand-in page: a plain title as heading, a line of text (none when empty) and a row of
// buttons, the first of which takes the focus whenever the page is shown.
class StandInScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Action
    {
        QString label;
        QString key; // objectName of the button
        std::function<void()> run;
    };
    // name: the page's objectName; title and text: translated.
    StandInScreen(QString name, QString title, QString text, QList<Action> actions, QWidget *parent);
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
