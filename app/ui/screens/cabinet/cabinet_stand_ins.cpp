/*
 * Shows the current title as centred text and turns key presses into calls to the page's
 * callbacks. The stage never moves its own index: a step is reported through onIndex, and the
 * display changes once the owner hands back new inputs through setInputs, which repaints.
 */
#include "ui/screens/cabinet/cabinet_stand_ins.h"

#include "i18n.h"
#include "services/sources/title_cleaner.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_focus_node.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_soundbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

CabinetStage::CabinetStage(Inputs inputs, CabinetFocusNode &node, QWidget *parent) : QWidget(parent), m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("cabinet-stage"));
    setFocusPolicy(Qt::StrongFocus);
    node.attach(this);
}

void CabinetStage::setInputs(Inputs inputs)
{
    m_in = std::move(inputs);
    update();
}

void CabinetStage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show asks for the focus; a stage hidden and shown again does not.
    if (!m_asked) {
        m_asked = true;
        focusWhenShown(this, this);
    }
}

void CabinetStage::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const int n = int(m_in.items.size());
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Steps follow the layout direction: in a right-to-left layout Right gives -1 and Left
        // gives 1.
        const int step = (key == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight) ? 1 : -1;
        // The ends do not wrap: with five titles and index 4, a step forward clamps back to 4 and
        // onIndex is not called. The upper bound stays at 0 for an empty list, as clamp needs a
        // range that is not reversed.
        const int next = std::clamp(m_in.index + step, 0, qMax(0, n - 1));
        if (next != m_in.index && m_in.onIndex)
            m_in.onIndex(next);
        // Accepted even at the ends, so the key does not go on to the parent.
        event->accept();
        return;
    }
    if (TvKeys::isOk(key)) {
        // A held OK key opens the title once; its repeats are still accepted below.
        if (!event->isAutoRepeat() && m_in.index < n && m_in.onOpen)
            m_in.onOpen(m_in.items.at(m_in.index));
        event->accept();
        return;
    }
    if (key == Qt::Key_Up && m_in.onUp) {
        m_in.onUp();
        event->accept();
        return;
    }
    if (key == Qt::Key_Down && m_in.onDown) {
        m_in.onDown();
        event->accept();
        return;
    }
    // Up or Down without a callback ends here too, and the parent gets the key.
    event->ignore();
}

void CabinetStage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRgb accent = m_in.skin ? m_in.skin->glow : kCabinetFlipAccent;
    if (hasFocus()) {
        p.setPen(QPen(cabinetColour(accent), Ui::u(3)));
        p.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    QFont f;
    f.setPixelSize(qRound(Ui::u(30)));
    f.setWeight(QFont::ExtraBold);
    p.setFont(f);
    p.setPen(cabinetColour(0xFFF2F4F7));
    const int n = int(m_in.items.size());
    // An empty list has no title at index 0, so the translated note is shown instead.
    const QString text = m_in.index < n ? cleanTitle(m_in.items.at(m_in.index).name()).title : Luro::tr(m_in.note);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
}
