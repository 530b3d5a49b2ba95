#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <Qt>

class QWidget;

// Driving a window as a remote does: arrow keys, OK (Return), Back (Escape) and typed text, each
// sent to the focused widget (or to the active window while nothing has focus), with the work a
// key starts let run. Failures name where the focus was. UI thread only.
namespace KeysJourney {

QWidget *focused();
// Whether the focused widget is the one with the name or lies inside it.
bool focusIn(const QString &name);
// The focus chain from the focused widget up, for a failure's message.
QByteArray focusChain();
void press(Qt::Key key);
// Presses the key until the widget with the name (or one inside it) has the focus.
bool moveFocusTo(const QString &name, Qt::Key key, int tries = 12);
// Types into the focused text field; on a TV OK opens a closed field first.
void typeHere(const QString &text);
// The window's picture after a short settle, saved as <name>.png in the screenshot folder.
QImage shoot(QWidget *window, const QString &name);
QColor pixelOf(const QImage &shot, QWidget *window, const QWidget *widget, QPoint offset);
// A 20-second live transport stream made by ffmpeg once for the program; empty when it cannot be made.
const QByteArray &liveStream();

} // namespace KeysJourney
