#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// What a paired phone's remote does with this device's own controls: a key press by name, text
// typed into the focused text box, and a web address opened in the system browser. UI thread
// only.
class RemoteHands
{
public:
    virtual ~RemoteHands() = default;

    // The key names a remote sends; any other is refused.
    static const QStringList &keyNames();

    // Presses the named key on this device; false for a name it does not know.
    virtual bool pressKey(const QString &name) = 0;
    // Replaces the focused text box's text and, with submit, submits it; false when no text box
    // has the focus.
    virtual bool type(const QString &text, bool submit) = 0;
    // Opens an http or https address in the system browser; false for any other or when it did
    // not open.
    virtual QCoro::Task<bool> openLink(QString address) = 0;
};

// The hands used until the phone remote's own arrive: it notes every call ("key:<name>",
// "text:<text>:<submit>", "link:<address>"), knows the remote's key names, types into a focused
// line edit and opens links through `browser` (none: the desktop's own). UI thread only.
class RecordingRemoteHands final : public RemoteHands
{
public:
    QStringList calls;
    std::function<bool(const QUrl &)> browser;

    bool pressKey(const QString &name) override;
    bool type(const QString &text, bool submit) override;
    QCoro::Task<bool> openLink(QString address) override;
};
