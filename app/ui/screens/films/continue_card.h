#pragma once

#include "services/storage/library_store.h"

#include <QWidget>

#include <functional>

class FocusTile;
class NetImage;
class QLabel;
class QVariantAnimation;

// The wide card of a resume point: the 16:9 picture under a shade, a play mark that brightens
// while focused and the progress bar, then the title and "{0} min left". UI thread only.
class ContinueCard final : public QWidget
{
    Q_OBJECT
public:
    ContinueCard(ResumeEntry entry, qreal width, std::function<void()> onTap, QWidget *parent = nullptr);

    const ResumeEntry &entry() const { return m_entry; }
    FocusTile *tile() const { return m_tile; }
    NetImage *image() const { return m_image; }
    // The texts as shown in full (before any ellipsis).
    QString titleText() const;
    QString lineText() const;
    // The play mark's opacity now.
    qreal playOpacity() const { return m_playOpacity; }

    QSize sizeHint() const override;

private:
    class Overlay;

    const ResumeEntry m_entry;
    const qreal m_width;
    FocusTile *m_tile;
    NetImage *m_image;
    Overlay *m_overlay;
    QLabel *m_title;
    QLabel *m_line;
    QVariantAnimation *m_fade;
    qreal m_playOpacity = 0.75;
};
