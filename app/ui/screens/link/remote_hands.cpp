/*
 * Carries out a remote's commands with what Qt offers and keeps them in one log, in the order they
 * came. A key name is logged even when it is unknown, while text without a focused line edit and a
 * refused address return before the log is touched.
 */
#include "ui/screens/link/remote_hands.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>

const QStringList &RemoteHands::keyNames()
{
    static const QStringList names{
        QStringLiteral("up"),         QStringLiteral("down"),     QStringLiteral("left"),    QStringLiteral("right"),
        QStringLiteral("ok"),         QStringLiteral("back"),     QStringLiteral("home"),    QStringLiteral("guide"),
        QStringLiteral("fullscreen"), QStringLiteral("playpause"), QStringLiteral("rewind"), QStringLiteral("forward"),
        QStringLiteral("volumeup"),   QStringLiteral("volumedown"), QStringLiteral("mute")};
    return names;
}

bool RecordingRemoteHands::pressKey(const QString &name)
{
    calls << QStringLiteral("key:") + name;
    return keyNames().contains(name);
}

bool RecordingRemoteHands::type(const QString &text, bool submit)
{
    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!box)
        return false;
    calls << QStringLiteral("text:%1:%2").arg(text, submit ? QStringLiteral("submit") : QStringLiteral("keep"));
    box->setText(text);
    box->setCursorPosition(int(text.size()));
    // The signal is emitted by hand, after the text is in place, so slots that read the box see
    // the new text.
    if (submit)
        Q_EMIT box->returnPressed();
    return true;
}

QCoro::Task<bool> RecordingRemoteHands::openLink(QString address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address such as "mailto:someone" ends here: it has neither a host nor a web scheme.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return false;
    calls << QStringLiteral("link:") + address;
    co_return browser ? browser(url) : QDesktopServices::openUrl(url);
}
