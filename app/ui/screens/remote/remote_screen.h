#pragma once

#include "platform/cancel_token.h"
#include "services/link/link_types.h"
#include "ui/screens/kids/kids_skin.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class AppState;
class Haptics;
class QLabel;
class RemoteChain;
class RemoteControls;
class RemoteKeyboardSheet;
class RemoteShortcuts;

// Opens the phone remote: nothing while "phoneRemoteEnabled" is off; else the device picker in
// its remote form and, for the device it gives while the caller is still shown, the remote page,
// waiting until that page has closed. UI thread only.
QCoro::Task<void> openRemote(QWidget *context);

// The phone remote for one paired device: a copy of the device's status, polled every 3 s, and
// every key, text and request sent as one command of the page's chain, strictly one at a time.
// The status decides the kids look, the Playlist button, the favourites and the parent panel.
// Closing the page locks the device's parent controls for this phone again ("parent-lock" over
// an ordinary connection, not awaited) and closes the kept-alive connection. It must be made
// under an AppScope. UI thread only.
class RemoteScreen final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPoll{3000};
    static constexpr std::chrono::milliseconds kTyping{250};
    static constexpr int kMaxText = 200; // the longest text the device takes
    static constexpr qreal kPortraitHeight = 450;
    static constexpr qreal kBlockHeight = 230;

    RemoteScreen(AppState &app, LinkDevice device, bool openParents, QWidget *parent = nullptr);
    ~RemoteScreen() override;

    const LinkDevice &device() const { return m_device; }
    bool openParents() const { return m_openParents; }
    const QJsonObject &status() const { return m_status; }
    // The sentence of the last failed command, or none.
    const std::optional<QString> &reason() const { return m_reason; }
    bool isClosed() const { return m_closed; }
    bool moreControls() const { return m_moreControls; }
    // The text of the keyboard sheet, kept while the page lives.
    const QString &keyboardText() const { return m_text; }
    AppState &state() const { return m_app; }

    // The kids look of a status: when "kids" is exactly true, the look "kidsTheme" names (the
    // space look for an unknown id); else none.
    static std::optional<KidsSkin> skin(const QJsonObject &status);
    std::optional<KidsSkin> look() const { return skin(m_status); }
    bool offline() const;
    bool queueActive() const;

    // One command through the chain; never fails.
    QCoro::Task<LinkReply> request(QJsonObject command);
    // The command with a haptic click, its outcome in the reason line; completes at once.
    void send(QJsonObject command);
    // Asks the device for its status; a call while one runs returns at once.
    QCoro::Task<void> refreshStatus();
    // Replaces the status (as a reply would) and rebuilds what reads it.
    void setStatus(QJsonObject status);

    // The controls' operations.
    void key(const QString &name);
    void keyboard();
    void typed(const QString &text);
    void submitText();
    void clearText();
    void chooseYoutubeCaptions();
    QCoro::Task<void> showQueue();
    void devices();
    QCoro::Task<void> searchAvailable();
    void showExtras(bool parents = false);
    void addContent();
    void toggleMore();
    void setEasy(bool on);
    // Stops the typing timer (a switch to another device, the page closing).
    void stopTyping();

    // Whether the portrait block with the favourites column shows now.
    bool showsFavourites() const;
    RemoteControls *controls() const { return m_controls; }
    RemoteShortcuts *shortcuts() const { return m_shortcuts; }
    QLabel *reasonLabel() const { return m_reasonLabel; }
    QLabel *titleLabel() const { return m_title; }
    QWidget *playlistButton() const { return m_playlistButton; }
    RemoteKeyboardSheet *keyboardSheet() const;
    void setHaptics(std::shared_ptr<Haptics> haptics);

Q_SIGNALS:
    void statusChanged();
    void reasonChanged();
    // The page asked for the favourites or parent sheet.
    void extrasAsked(bool parents);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void refresh();
    void placeBlock();
    void firstFrame();
    void setReason(std::optional<QString> reason);
    void closePage();
    QCoro::Task<void> sendNow(QJsonObject command);
    QCoro::Task<void> pollEvery(CancelToken alive);
    QCoro::Task<void> typingDue(CancelToken timer);
    QCoro::Task<void> devicesNow();

    AppState &m_app;
    const LinkDevice m_device;
    const bool m_openParents;
    std::unique_ptr<RemoteChain> m_chain;
    std::shared_ptr<Haptics> m_haptics;
    QJsonObject m_status;
    std::optional<QString> m_reason;
    QString m_text;
    bool m_moreControls = false;
    bool m_refreshing = false;
    bool m_closed = false;
    bool m_firstShown = false;
    CancelSource m_life;
    CancelSource m_typing;

    QLabel *m_title = nullptr;
    QWidget *m_playlistButton = nullptr;
    QLabel *m_reasonLabel = nullptr;
    QWidget *m_area = nullptr;
    RemoteControls *m_controls = nullptr;
    RemoteShortcuts *m_shortcuts = nullptr;
    QWidget *m_block = nullptr;
    QLabel *m_favTitle = nullptr;
    QLabel *m_favLine = nullptr;
    QWidget *m_strip = nullptr;
    QPointer<RemoteKeyboardSheet> m_keyboard;
};
