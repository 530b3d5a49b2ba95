/*
 * Shows Qt's file and folder dialogs without blocking the event loop, and opens web links. Both
 * choosers set up a dialog and hand it to firstChosen, which opens it, waits on a DialogOutcome
 * and reads the result. They report "nothing chosen" differently: the file chooser gives an empty
 * string, the folder chooser nullopt. openUrl passes an address to the desktop only after
 * isWebAddress has accepted it.
 */
#include "platform/desktop_services.h"

#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>

namespace {

// Fires once when the dialog has finished or was destroyed with its parent, so the waiting
// chooser always resumes.
class DialogOutcome final : public QObject
{
    Q_OBJECT
public:
    explicit DialogOutcome(QDialog *dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogOutcome::decided);
        connect(dialog, &QObject::destroyed, this, &DialogOutcome::decided);
    }

Q_SIGNALS:
    void decided();
};

// Opens the dialog window-modal and completes with its first selected path, or none when it was
// cancelled or destroyed with its parent.
QCoro::Task<std::optional<QString>> firstChosen(QPointer<QFileDialog> dialog)
{
    // Connected before open(), so no outcome can be missed.
    DialogOutcome outcome(dialog);
    dialog->open();
    co_await qCoro(&outcome, &DialogOutcome::decided);
    // The QPointer turns null when the parent took the dialog with it during the wait; the dialog
    // must not be touched after that.
    if (!dialog)
        co_return std::nullopt;
    std::optional<QString> chosen;
    if (dialog->result() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    // The coroutine may be resumed from inside the dialog's own finished signal, so the deletion
    // is left to the event loop.
    dialog->deleteLater();
    co_return chosen;
}

} // namespace

QString QtFileChooser::name() const
{
    return QStringLiteral("File chooser");
}

QCoro::Task<QString> QtFileChooser::chooseFile(QWidget *parent, QString title, QStringList nameFilters,
                                               QString startFolder)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title);
    dialog->setObjectName(QStringLiteral("fileChooserDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    if (!startFolder.isEmpty())
        dialog->setDirectory(startFolder);
    // A QCoro task starts running when it is called, so the dialog is already open before the
    // co_await below.
    auto choosing = firstChosen(dialog);
    const std::optional<QString> chosen = co_await std::move(choosing);
    co_return chosen.value_or(QString());
}

QString QtFolderChooser::name() const
{
    return QStringLiteral("Folder chooser");
}

QCoro::Task<std::optional<QString>> QtFolderChooser::chooseFolder(QWidget *parent, QString confirmLabel,
                                                                  QString startFolder)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("folderChooserDialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, confirmLabel);
    if (!startFolder.isEmpty())
        dialog->setDirectory(startFolder);
    auto choosing = firstChosen(dialog);
    const std::optional<QString> chosen = co_await std::move(choosing);
    co_return chosen;
}

QString DesktopLinkLauncher::name() const
{
    return QStringLiteral("Link launcher");
}

bool DesktopLinkLauncher::isWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool DesktopLinkLauncher::openUrl(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    return QDesktopServices::openUrl(url);
}

#include "desktop_services.moc"
