#pragma once

#include "ui/screens/link/remote_hands.h"

#include <QString>

#include <functional>
#include <optional>

class Navigator;
class QKeyEvent;

// The receiving side of the phone remote: the remote's key names as key presses on this device
// and its text in the focused text box, as local input would do them. UI thread only.
namespace RemoteKeys {

// The Qt key a remote key name stands for; none for "home" and any name not in the table.
std::optional<int> qtKeyOf(const QString &name);
// Presses the named key: "home" pops the page stack to its first page; a name of the table is
// offered to the first-focus rule, then to the focus chain, and when nobody took it "back" closes
// the top page and "guide" opens the guide. False only for a name it does not know.
bool pressRemoteKey(const QString &name, Navigator *root);
// Offers one key event to the focused widget and its ancestors, nearest first; true when one of
// them took it.
bool toFocus(QKeyEvent *event);
// Puts the text into the text box around (or else inside) the focused widget as one keyboard
// edit, and with submit runs the box's action; false when nothing has the focus or no text box
// belongs to it.
bool typeFromRemote(const QString &text, bool submit);

} // namespace RemoteKeys

// The remote's hands on this device: keys and text as RemoteKeys does them, links opened in
// the system browser. UI thread only.
class TvRemoteHands final : public RemoteHands
{
public:
    explicit TvRemoteHands(std::function<Navigator *()> navigator) : m_navigator(std::move(navigator)) {}

    bool pressKey(const QString &name) override;
    bool type(const QString &text, bool submit) override;
    QCoro::Task<bool> openLink(QString address) override;

private:
    std::function<Navigator *()> m_navigator;
};
