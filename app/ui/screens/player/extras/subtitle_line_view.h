#pragma once

#include "services/playback/subtitle_look.h"

#include <QPointer>
#include <QWidget>

class MediaEngine;

// The subtitle line over the picture: the engine's current subtitle text drawn in the look of
// the subtitle settings, centred near the bottom. Lets the pointer through. UI thread only.
class SubtitleLineView final : public QWidget
{
    Q_OBJECT
public:
    explicit SubtitleLineView(QWidget *parent = nullptr);

    // Follows the engine's current text; nullptr stops.
    void setEngine(MediaEngine *engine);
    void setLook(const SubtitleLook &look);
    void setText(const QString &text);
    QString text() const { return m_text; }
    const SubtitleLook &look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<MediaEngine> m_engine;
    QMetaObject::Connection m_follow;
    SubtitleLook m_look;
    QString m_text;
};
