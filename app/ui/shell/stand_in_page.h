#pragma once

#include <QString>
#include <QWidget>

// A page whose screen is not built yet: its name on the background. UI thread only.
class StandInPage final : public QWidget
{
    Q_OBJECT
public:
    explicit StandInPage(QString name, QWidget *parent = nullptr);
    const QString &name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
};
