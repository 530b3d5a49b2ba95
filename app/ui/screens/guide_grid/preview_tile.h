#pragma once

#include <QPointer>
#include <QWidget>

class GuidePreview;

// The picture of the guide's preview tile, the content of its focus tile: the engine's picture,
// else the no-spoiler card, the bad-signal icon, the channel's logo or the live-TV icon; the
// "LIVE" badge; and, while the tile is lit, the full-screen mark. UI thread only.
class PreviewPicture final : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPicture(GuidePreview &preview, QWidget *parent = nullptr);

    // What stands in the picture's place now (tests): "video", "spoiler", "failed", "logo", "idle".
    QString shows() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void placeView();

    GuidePreview &m_preview;
    QPointer<QWidget> m_view;
};
