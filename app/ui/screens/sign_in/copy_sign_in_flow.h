#pragma once

#include "i18n.h"
#include "services/signin/copy_sign_in.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class CameraService;
class CodeCamera;
class HttpClient;
class PageButton;
class QLabel;

// What the copy flow reaches outside itself; empty members take the program's own (no camera
// on this system, a client of the send's own, the built-in relay).
struct CopyFlowParts
{
    CameraService *camera = nullptr;
    HttpClient *http = nullptr;
    QString relayBase;
    std::chrono::milliseconds wait = CopySignIn::kWait;
};

// What the scanner page ends with: the target of an accepted code, or the photo path asked for.
struct ScanOutcome
{
    std::optional<CopyTarget> scanned;
    bool usePhotoInstead = false;
};

// The full-screen scanner of another device's set-up code: the camera picture with an aiming
// frame, Cancel (top), the instruction, a note once a code that is not a copy code was seen, and
// "Take a photo instead". The first accepted code closes it. UI thread only.
class CopyCodeScanner final : public QWidget
{
    Q_OBJECT
public:
    CopyCodeScanner(CameraService &camera, std::shared_ptr<std::optional<ScanOutcome>> outcome, QWidget *parent = nullptr);
    ~CopyCodeScanner() override;

    // The codes of one camera frame, in order.
    void seen(const QStringList &texts);
    bool wrongCodeSeen() const { return m_wrongCode; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void finish(std::optional<ScanOutcome> outcome);

    std::unique_ptr<CodeCamera> m_camera;
    std::shared_ptr<std::optional<ScanOutcome>> m_outcome;
    bool m_done = false;
    bool m_wrongCode = false;
    QLabel *m_note;
    PageButton *m_photo;
};

// "Copy your sign-in?": the text for the target, one tick row per sign-in when there are
// several (the first ticked), Cancel and "Copy sign-in" (unavailable while nothing is ticked).
// It answers the ticked positions in list order, or none. UI thread only.
class CopyChoiceDialog final : public OverlayBase
{
    Q_OBJECT
public:
    CopyChoiceDialog(const QList<CopyLogin> &logins, const CopyTarget &target, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QList<int>>> ask(QWidget *context, QList<CopyLogin> logins, CopyTarget target);
    void toggle(int position);
    void close(std::optional<QList<int>> chosen);

Q_SIGNALS:
    void answered(std::optional<QList<int>> chosen);

protected:
    void cancel() override { close(std::nullopt); }

private:
    void refresh();

    QSet<int> m_ticked{0};
    QList<PageButton *> m_rows;
    PageButton *m_copy;
};

namespace CopySignInFlow {

// The label of a sign-in: "name (user name)" when the trimmed name is set and differs from the
// user name, else the user name.
QString who(const CopyLogin &login);
// The message for how a send went.
QString outcomeMessage(const CopyOutcome &outcome, bool local, const QList<CopyLogin> &chosen);
// The message dialog "Sign in another device" with the translated message and OK.
QCoro::Task<void> say(QWidget *context, QString message, Luro::TextArgs args = {});

} // namespace CopySignInFlow

// The whole flow of copying this device's sign-ins to another: the scanner (or a photo), the
// choice, the send and its message. Nothing escapes to the caller. UI thread only.
QCoro::Task<void> copySignInToAnotherDevice(QWidget *context, QList<CopyLogin> logins, CopyFlowParts parts = {});
