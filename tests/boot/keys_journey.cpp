/*
 * Sends key events to the active window and reads back where the focus is and what was drawn.
 * Focus is looked up from the focused widget through its parents, so the name of a container
 * matches whatever inside it has the focus. Moving the focus is repeated press() calls with a look
 * before each one, while typed text goes to the window directly.
 */
#include "keys_journey.h"

#include "support/media_fixtures.h"
#include "support/screenshots.h"

#include "ui/kit/widgets/tv_text_field.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QStringList>
#include <QTest>

namespace KeysJourney {

QWidget *focused()
{
    return QApplication::focusWidget();
}

bool focusIn(const QString &name)
{
    for (QWidget *w = focused(); w; w = w->parentWidget()) {
        if (w->objectName() == name)
            return true;
    }
    return false;
}

QByteArray focusChain()
{
    QStringList chain;
    for (QWidget *w = focused(); w; w = w->parentWidget())
        chain << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    // Reads from the inside out, as in "field < form < window", with the class name standing in
    // for a widget without a name.
    return chain.isEmpty() ? QByteArray("nothing has focus") : chain.join(QStringLiteral(" < ")).toUtf8();
}

void press(Qt::Key key)
{
    // Through the window, as the platform hands keys over: the event goes through the event
    // queue, so work a key queues runs in the order the program meets it.
    QWidget *window = QApplication::activeWindow();
    // A failed check returns from this helper only; the calling test goes on with the failure
    // recorded.
    QVERIFY2(window && window->windowHandle(), "no window is active");
    QTest::keyClick(window->windowHandle(), key);
    QTest::qWait(20);
}

bool moveFocusTo(const QString &name, Qt::Key key, int tries)
{
    // A name already in focus costs no key. With tries at 1 the key is pressed at most once and
    // the final look decides.
    for (int i = 0; i < tries && !focusIn(name); ++i)
        press(key);
    return focusIn(name);
}

void typeHere(const QString &text)
{
    TvTextField *field = nullptr;
    // The focus may lie on a widget inside the field, so the nearest enclosing TvTextField is
    // taken.
    for (QWidget *w = focused(); w && !field; w = w->parentWidget())
        field = qobject_cast<TvTextField *>(w);
    QVERIFY2(field, focusChain().constData());
    if (field->isTv() && !field->isOpen())
        press(Qt::Key_Return);
    QWidget *window = QApplication::activeWindow();
    QVERIFY2(window && window->windowHandle(), "no window is active");
    // toLatin1() gives 0 for a character outside Latin-1, so the text must keep to that set.
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

QImage shoot(QWidget *window, const QString &name)
{
    QTest::qWait(150);
    const QImage shot = window->grab().toImage();
    const QString file = Screenshots::dir() + QStringLiteral("/") + name + QStringLiteral(".png");
    if (!shot.save(file))
        qWarning("cannot save %s", qPrintable(file));
    return shot;
}

QColor pixelOf(const QImage &shot, QWidget *window, const QWidget *widget, QPoint offset)
{
    // mapTo() gives logical coordinates but the picture has device pixels: at a ratio of 2 the
    // point (10, 6) is read at (20, 12).
    return shot.pixelColor(widget->mapTo(window, offset) * shot.devicePixelRatio());
}

const QByteArray &liveStream()
{
    // Made on the first call and kept until the program ends. An empty result is kept too, so a
    // failed run is not tried again.
    static const QByteArray made = [] {
        static QTemporaryDir folder;
        const QString file = folder.path() + QStringLiteral("/live.ts");
        QString why;
        // With 10 frames a second and a key frame at least every 5, a player that joins midway
        // finds a starting point within half a second.
        if (!MediaFixtures::runFfmpeg(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                                      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=20", "-c:v", "libx264",
                                       "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "5", "-f", "mpegts", file},
                                      &why))
            return QByteArray();
        return MediaFixtures::readAll(file);
    }();
    return made;
}

} // namespace KeysJourney
