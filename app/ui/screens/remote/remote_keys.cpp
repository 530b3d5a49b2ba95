/*
 * Plays key names and text from the phone remote into this device's interface as local input.
 * pressRemoteKey looks the name up in one table, makes a press and a release of it and offers them
 * to the first-focus rule or the focused widget, with fallbacks for back and guide. typeFromRemote
 * finds the text box that belongs to the focused widget and replaces its content. TvRemoteHands
 * forwards to both and asks for the navigator anew at each key.
 */
#include "ui/screens/remote/remote_keys.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/remote_key_event.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/tv_guide_key.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUrl>

namespace {

struct RemoteKeyRow
{
    const char *name;
    int key;
    const char *text;
};

// The remote's fourteen keys; "guide" is the remote's own guide key, "fullscreen" the F key.
constexpr RemoteKeyRow kRemoteKeys[] = {
    {"up", Qt::Key_Up, ""},
    {"down", Qt::Key_Down, ""},
    {"left", Qt::Key_Left, ""},
    {"right", Qt::Key_Right, ""},
    {"ok", Qt::Key_Select, ""},
    {"back", Qt::Key_Back, ""},
    {"guide", Qt::Key_Guide, ""},
    {"fullscreen", Qt::Key_F, "f"},
    {"playpause", Qt::Key_MediaTogglePlayPause, ""},
    {"rewind", Qt::Key_AudioRewind, ""},
    {"forward", Qt::Key_AudioForward, ""},
    {"volumeup", Qt::Key_VolumeUp, ""},
    {"volumedown", Qt::Key_VolumeDown, ""},
    {"mute", Qt::Key_VolumeMute, ""},
};

// The match is exact and case-sensitive; the result points into the static table, so it stays
// valid and is not to be freed.
const RemoteKeyRow *rowOf(const QString &name)
{
    for (const RemoteKeyRow &row : kRemoteKeys) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

// The editable text of a widget: a plain field, a multi-line one or the kit's field (by its
// editor); null for anything else.
QWidget *editableOf(QWidget *widget)
{
    if (auto *field = qobject_cast<TvTextField *>(widget))
        return field->editor();
    // A read-only box counts as no box, so the callers' search goes on past it.
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->isReadOnly() ? nullptr : line;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return plain->isReadOnly() ? nullptr : plain;
    if (auto *rich = qobject_cast<QTextEdit *>(widget))
        return rich->isReadOnly() ? nullptr : rich;
    return nullptr;
}

// Searches depth first in child order, which need not be the order on screen.
QWidget *firstEditableInside(QWidget *widget)
{
    for (QObject *child : widget->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w)
            continue;
        if (QWidget *box = editableOf(w))
            return box;
        if (QWidget *inner = firstEditableInside(w))
            return inner;
    }
    return nullptr;
}

} // namespace

namespace RemoteKeys {

std::optional<int> qtKeyOf(const QString &name)
{
    const RemoteKeyRow *row = rowOf(name);
    if (!row)
        return std::nullopt;
    return row->key;
}

bool toFocus(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // Qt offers a refused key event to the parents in turn, each starting from the flag as it was
    // at sending. A widget refuses by calling ignore(), so the flag has to start as accepted.
    event->setAccepted(true);
    const RemoteKeyEvent::Delivery delivery;
    const bool delivered = QCoreApplication::sendEvent(focus, event);
    return delivered && event->isAccepted();
}

bool pressRemoteKey(const QString &name, Navigator *root)
{
    // True even without a navigator: the result tells whether the name is known, not whether
    // anything happened.
    if (name == QLatin1String("home")) {
        if (root)
            root->popToFirst();
        return true;
    }
    const RemoteKeyRow *row = rowOf(name);
    if (!row)
        return false;
    const QString text = QString::fromLatin1(row->text);
    RemoteKeyEvent down(QEvent::KeyPress, row->key, Qt::NoModifier, text);
    RemoteKeyEvent up(QEvent::KeyRelease, row->key, Qt::NoModifier, text);
    // When the first-focus rule takes the press, the release is not sent either, so the widget
    // that has just got the focus sees no half key.
    bool handled = focusFromNothing(&down, root ? root->window() : nullptr);
    if (!handled) {
        // Only the press decides whether the key was handled; the release follows in either case
        // and its answer is dropped.
        handled = toFocus(&down);
        toFocus(&up);
    }
    // At depth 3 without an overlay this closes one page; at depth 1 the first page stays, and
    // under an overlay nothing is popped.
    if (!handled && row->key == Qt::Key_Back && root && root->depth() > 1 && !root->hasOverlay())
        root->pop();
    if (!handled && row->key == Qt::Key_Guide)
        openTvGuide(root);
    return true;
}

bool typeFromRemote(const QString &text, bool submit)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    QWidget *box = nullptr;
    // Goes from the focused widget outwards, nearest first; its inside is searched only if no box
    // surrounds it.
    for (QWidget *w = focus; w && !box; w = w->parentWidget())
        box = editableOf(w);
    if (!box)
        box = firstEditableInside(focus);
    if (!box)
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        // Inserting over the selection replaces the old text and keeps the undo history, which
        // setText would clear. An empty text leaves the field empty.
        line->selectAll();
        line->insert(text);
        line->setCursorPosition(int(line->text().size()));
        if (!submit)
            return true;
        // A line edit inside the kit's field runs that field's action; a bare one emits the signal
        // that Enter would.
        for (QWidget *w = line->parentWidget(); w; w = w->parentWidget()) {
            if (auto *field = qobject_cast<TvTextField *>(w)) {
                field->runAction();
                return true;
            }
        }
        Q_EMIT line->returnPressed();
        return true;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        plain->selectAll();
        plain->insertPlainText(text);
        plain->moveCursor(QTextCursor::End);
    } else if (auto *rich = qobject_cast<QTextEdit *>(box)) {
        rich->selectAll();
        rich->insertPlainText(text);
        rich->moveCursor(QTextCursor::End);
    }
    // A multi-line box has no action key of its own: submitting acts as "done" does, which only
    // ends the edit.
    Q_UNUSED(submit);
    return true;
}

} // namespace RemoteKeys

bool TvRemoteHands::pressKey(const QString &name)
{
    return RemoteKeys::pressRemoteKey(name, m_navigator ? m_navigator() : nullptr);
}

bool TvRemoteHands::type(const QString &text, bool submit)
{
    return RemoteKeys::typeFromRemote(text, submit);
}

QCoro::Task<bool> TvRemoteHands::openLink(QString address)
{
    const QUrl url = browsable(address.trimmed());
    if (!url.isValid())
        co_return false;
    // True means that the system took the request, not that the page has loaded.
    co_return QDesktopServices::openUrl(url);
}
