#pragma once

#include <QEasingCurve>

#include <functional>

class QObject;
class QVariantAnimation;

// The kit's animations of a look between two states (ring and glow, scale, a frame's colours):
// one real value eased out over the theme's animation time. UI thread only.
namespace KitAnimation {

// The kit's ease-out: a cubic from (0, 0) through (0.58, 1) to (1, 1).
QEasingCurve easeOut();
// An animation owned by owner, handing every value to onValue.
QVariantAnimation *make(QObject *owner, std::function<void(qreal)> onValue);
// Animates from the current value to the target over N3::anim(); at once when that is 0 (the
// flat look); nothing when it is on its way there already.
void animateTo(QVariantAnimation *anim, qreal current, qreal target, const std::function<void(qreal)> &set);

} // namespace KitAnimation
