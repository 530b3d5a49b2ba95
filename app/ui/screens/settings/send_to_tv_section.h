#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class AppState;
class QPushButton;
class SettingsListRow;
class SettingsScreen;
class TvTextField;

// What "Send to TV" asks of the device link's receiving side: receiving is brought in line with
// the settings as the link host does; the name shown is the stored one, and paired devices
// cannot be forgotten from here yet (their "Forget" is disabled). UI thread only.
namespace SendToTvLink {

// Whether the link receives unless told otherwise: on a TV and a desktop computer.
bool receivesByDefault();
// The name this device is shown under; empty when none is known.
QString deviceName(const AppState &state);
QCoro::Task<void> syncReceiving(AppState &state);
QCoro::Task<void> stopReceiving(AppState &state);
bool canForget(const AppState &state);
QCoro::Task<void> forget(AppState &state, QString peerId);

} // namespace SendToTvLink

// "This device's name": one text field (focused, holding the present name, hinting "Living room
// TV"), "Cancel" and "Save". Save or submitting the field answers the text; Cancel or Back none.
// UI thread only.
class LinkNameDialog final : public OverlayBase
{
    Q_OBJECT
public:
    explicit LinkNameDialog(const QString &name, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QString>> ask(QWidget *context, QString name);

    TvTextField *field() const { return m_field; }
    QPushButton *saveButton() const { return m_save; }
    void close(std::optional<QString> name);

Q_SIGNALS:
    void answered(std::optional<QString> name);

protected:
    void cancel() override { close(std::nullopt); }

private:
    TvTextField *m_field;
    QPushButton *m_save;
};

// A remembered home network or a paired device: its name, what it is and a "Forget" button,
// which takes the focus. UI thread only.
class LinkForgetRow final : public QWidget
{
    Q_OBJECT
public:
    explicit LinkForgetRow(QWidget *parent = nullptr);

    void set(const QString &icon, const QString &title, const QString &subtitle, bool canForget,
             std::function<void()> forget);
    SettingsListRow *row() const { return m_row; }
    QPushButton *forgetButton() const { return m_forget; }

private:
    SettingsListRow *m_row;
    QPushButton *m_forget;
    std::function<void()> m_run;
};

namespace SendToTv {

// The longest device name kept.
constexpr int kMaxNameLength = 40;

// The remembered home networks: one entry per network part, in the order of its first stored
// entry, named after its last.
QList<std::pair<QString, QString>> homeNetworks(const AppState &state);
// The name flow: the dialog, then the trimmed name stored (one over 40 characters is ignored) and
// receiving started again under it.
QCoro::Task<void> rename(QPointer<SettingsScreen> screen);
// Forgets every remembered entry of the key's network part.
QCoro::Task<void> forgetHome(QPointer<SettingsScreen> screen, QString key);

} // namespace SendToTv

QList<QWidget *> sendToTvSectionRows(SettingsScreen &screen);
