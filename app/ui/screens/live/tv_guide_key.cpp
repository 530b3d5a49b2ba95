/*
 * Turns a guide key press into a jump to the guide grid of Live TV. TvGuideKey gets the key
 * presses its page left unaccepted, asks isTvGuideKey whether the key counts and hands the page
 * stack to openTvGuide. That function looks at the state of the program before it touches the
 * stack.
 */
#include "ui/screens/live/tv_guide_key.h"

#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/remote_key_event.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/shell/live_request.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

bool editable(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const TvTextField *>(widget) != nullptr;
}

// The one "guide" request: posting it again while it waits changes nothing.
const LiveRequestPtr &guideRequest()
{
    static const LiveRequestPtr request = std::make_shared<const LiveRequest>(LiveRequest{QStringLiteral("guide"), {}});
    return request;
}

} // namespace

bool isTvGuideKey(const QKeyEvent *event, const QWidget *focused)
{
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    if (event->key() == Qt::Key_Guide)
        return true;
    // Shift is not among the refused modifiers, so a capital G counts too.
    if (event->key() != Qt::Key_G || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // A read-only field does not end the walk; an editable parent further up still refuses the
    // key.
    for (const QWidget *w = focused; w; w = w->parentWidget()) {
        if (editable(w))
            return false;
    }
    return true;
}

bool openTvGuide(QWidget *context)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        return false;
    AppState *state = nullptr;
    try {
        state = &AppScope::read(context);
    } catch (const NoAppScopeError &) {
        // A view outside any scope is a plain refusal, so the exception does not reach the key
        // handler.
        return false;
    }
    if (state->phase() != AppPhase::ready || !state->viewers().profileChosen() || state->kidsMode() || !state->sources().live())
        return false;
    // Each refusal comes before this step, so a refused key leaves the open pages as they are.
    nav->popToFirst();
    liveRequest().set(guideRequest());
    return true;
}

TvGuideKey::TvGuideKey(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("tv-guide-key"));
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the page a child of this widget: its unaccepted keys then travel up to
    // keyPressEvent, and it is deleted together with the wrapper.
    layout->addWidget(child);
}

void TvGuideKey::keyPressEvent(QKeyEvent *event)
{
    // The page stack lies inside the wrapped page (or is it).
    Navigator *pages = Navigator::of(m_child);
    if (!pages)
        pages = m_child->findChild<Navigator *>();
    // A remote's guide key opens the guide itself when nothing took it.
    if (!RemoteKeyEvent::is(event) && isTvGuideKey(event, QApplication::focusWidget()) && openTvGuide(pages)) {
        // Accepted only once the guide has opened; otherwise the base class lets the key go on to
        // the parent.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
