#pragma once

#include <QString>
#include <QWidget>

// A page whose screen is not built yet: a plain title of what will be there, on the background.
// It takes the focus whenever it is shown uncovered, so Back reaches the page stack or the shell
// it lies in and the arrow keys lead out of it (Left to the shell's side rail). UI thread only.
class StandInPage final : public QWidget
{
    Q_OBJECT
public:
    // name: the page's objectName; title: the translated heading (the name, translated, when
    // none is given).
    explicit StandInPage(QString name, QString title = {}, QWidget *parent = nullptr);
    const QString &name() const { return m_name; }
    const QString &title() const { return m_title; }
    // Paints a stand-in's heading at the top left of the widget (from its paint event).
    static void paintTitle(QWidget *on, const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_name;
    QString m_title;
};
