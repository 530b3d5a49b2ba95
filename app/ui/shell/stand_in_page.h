#pragma once

#include <QString>
#include <QWidget>

// A page whose screen is not built yet: its name on the background. It takes the focus whenever
// it is shown uncovered, so Back reaches the page stack or the shell it lies in and the arrow
// keys lead out of it (Left to the shell's side rail). UI thread only.
class StandInPage final : public QWidget
{
    Q_OBJECT
public:
    explicit StandInPage(QString name, QWidget *parent = nullptr);
    const QString &name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_name;
};
