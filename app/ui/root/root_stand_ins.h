#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The root's pages whose screens are not built yet: thin pages with their names and just the
// buttons that move the start on. UI thread only.
namespace RootStandIns {

QWidget *languageQuestion(QWidget *parent);
QWidget *whoIsWatching(QWidget *parent);
QWidget *helpGuide(QString guideId, QWidget *parent);

} // namespace RootStandIns

// A stand-in page: its name as heading, a line of text and a row of buttons, the first of which
// takes the focus whenever the page is shown.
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
    StandInScreen(QString name, QString text, QList<Action> actions, QWidget *parent);
    const QString &name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_name;
    QWidget *m_firstFocus = nullptr;
};
