/*
 * Runs one real value from where it stands to a target on the theme's time. make() builds the
 * animation and wires its values to a callback, and animateTo() starts, retargets or skips it.
 */
#include "ui/kit/widgets/kit_animation.h"

#include "ui/kit/theme/n3.h"

#include <QVariantAnimation>

namespace KitAnimation {

QEasingCurve easeOut()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
}

QVariantAnimation *make(QObject *owner, std::function<void(qreal)> onValue)
{
    auto *anim = new QVariantAnimation(owner);
    anim->setEasingCurve(easeOut());
    QObject::connect(anim, &QVariantAnimation::valueChanged, owner,
                     [onValue = std::move(onValue)](const QVariant &v) { onValue(v.toReal()); });
    return anim;
}

void animateTo(QVariantAnimation *anim, qreal current, qreal target, const std::function<void(qreal)> &set)
{
    // qFuzzyCompare cannot match a value against 0, hence the 1 added to both sides.
    if (anim->state() == QAbstractAnimation::Running && qFuzzyCompare(anim->endValue().toReal() + 1, target + 1))
        return;
    anim->stop();
    if (qFuzzyCompare(current + 1, target + 1))
        return;
    const auto d = N3::anim();
    // With no time to run, the target goes straight to set and the animation stays stopped.
    if (d.count() <= 0) {
        set(target);
        return;
    }
    anim->setStartValue(current);
    anim->setEndValue(target);
    anim->setDuration(int(d.count()));
    anim->start();
}

} // namespace KitAnimation
