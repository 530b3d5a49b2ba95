#pragma once

#include "services/updates/update_info.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QString>

class QPushButton;

// The offer of a new version: its title, a body 520 wide telling what installing keeps, and the
// buttons "Later" and "Update now" (focused). Back or a tap outside answers no. UI thread only.
class UpdateOfferDialog final : public OverlayBase
{
    Q_OBJECT
public:
    UpdateOfferDialog(const QString &version, bool canInstall, QWidget *parent = nullptr);

    // Shows the dialog over the context's page stack and waits for the answer.
    static QCoro::Task<bool> ask(QWidget *context, QString version, bool canInstall);

    QPushButton *laterButton() const { return m_later; }
    QPushButton *updateButton() const { return m_update; }
    void close(bool yes);

Q_SIGNALS:
    void answered(bool yes);

protected:
    void cancel() override { close(false); }

private:
    QPushButton *m_later;
    QPushButton *m_update;
};

// Asks whether to take the offered version now. Yes installs it through the progress dialog
// when it can be installed here, else opens the maker's download page; anything else postpones
// the build. The context must lie under an AppScope.
QCoro::Task<void> showUpdateOffer(QWidget *context, UpdateInfo info);

// Opens the address in the browser; when no browser opens, a brief notice asks the user to get
// the new version from the maker's site.
QCoro::Task<void> openDownload(QWidget *context, QString address);

// The maker's download page: its site's https origin and "/#download".
QString downloadPageAddress();
