#pragma once

#include "services/backup/found_backup.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class AppState;
class QLabel;
class TvTextField;

// The question for the password of a password-protected backup: "Unlock backup", one masked
// field and "Cancel" / "Unlock". "Unlock" closes with the text exactly as typed (not trimmed)
// when it is 12 to 1,024 characters long, else shows "Use 12 or more characters." and stays.
// Cancel and Back close with none; a click outside does not close it. UI thread only.
class BackupPasswordDialog final : public OverlayBase
{
    Q_OBJECT
public:
    static constexpr int kShortest = 12;
    static constexpr int kLongest = 1024;

    explicit BackupPasswordDialog(QWidget *parent = nullptr);

    // Shows the question over the context's page stack (or its window) and waits for it.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context);

    TvTextField *field() const { return m_field; }
    // The error under the field, empty when none.
    QString errorText() const;
    // "Unlock".
    void submit();
    void close(std::optional<QString> password);

Q_SIGNALS:
    void answered(std::optional<QString> password);

protected:
    void cancel() override { close(std::nullopt); }
    void mousePressEvent(QMouseEvent *event) override;

private:
    TvTextField *m_field;
    QLabel *m_error;
};

// BackupPasswordDialog::ask under the name the screens use for it.
QCoro::Task<std::optional<QString>> askBackupPassword(QWidget *context);

// The backup to load: an open backup as it is, without a question; else the password asked and
// the copies opened with it (the newest that opens wins). None when the user cancels or no copy
// opens; then, while the context is still shown, showSnack says "The password is incorrect or
// the backup is damaged.".
QCoro::Task<std::optional<FoundBackup>> unlockBackupCopy(QWidget *context, AppState &state, FoundBackup found,
                                                         std::function<void(const QString &)> showSnack);
