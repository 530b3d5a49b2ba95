#pragma once

#include "ui/root/root_screens.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class ShellServices;

// The root's screens while the screens of other subsystems are not built yet: the shell is the
// real one over the given services; the language question, first-run notice, sign-in, profile
// chooser and help guide are thin pages with their names and just the buttons that move the
// start on; the layers add nothing. The services must outlive the screens. UI thread only.
RootScreens standInRootScreens(ShellServices &shellServices);

// A stand-in page: its name as heading, a line of text and a row of buttons.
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

private:
    QString m_name;
};
