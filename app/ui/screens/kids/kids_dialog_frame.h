#pragma once

#include "ui/screens/kids/kids_skin.h"

#include <QColor>
#include <QWidget>

// The kids look of a dialog's panel, laid over the whole panel: 24-pixel corners, a 3-pixel
// border in the look's focus colour (0xFFFFD269 in the adventure look) and the look's backdrop
// (0xFFF9ECFF in the storybook look). UI thread only.
class KidsDialogFrame final : public QWidget
{
public:
    KidsDialogFrame(const KidsSkin &skin, QWidget *panel);

    static constexpr qreal kRadius = 24;
    static QColor edgeOf(const KidsSkin &skin);
    static QColor backgroundOf(const KidsSkin &skin);
    static QColor textOf(const KidsSkin &skin);
    // The accent of a PIN pad in a dialog of that look; none: the theme's.
    static std::optional<QColor> padAccentOf(const std::optional<KidsSkin> &skin);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    KidsSkin m_skin;
};
