#pragma once

#include <QString>
#include <QWidget>

// The text block of a destination tile: the title (near white, 22 units, weight 900, one line,
// shrunk to fit the width) over the subtitle (grey, 13 units, one line, cut with an ellipsis),
// 4 units apart. Both texts are English and translated when drawn. UI thread only.
class BasicDestinationText final : public QWidget
{
    Q_OBJECT
public:
    BasicDestinationText(QString title, QString subtitle, QWidget *parent = nullptr);

    QString shownTitle() const;
    QString shownSubtitle() const;
    // The title's pixel size at the current width (22 units unless shrunk).
    double titleSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_subtitle;
};
