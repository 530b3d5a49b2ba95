// Reading a backup file: the format checks of both file kinds, a password copy opened with a
// fixed key, and the content and restore checks on the bytes as if they had been unsealed.
// Seeds: backup/*
#include "services/backup/backup_content.h"
#include "services/backup/backup_formats.h"
#include "services/backup/restore_plan.h"
#include "services/backup/found_backup.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QByteArray key(32, '\x5a');
    if (BackupFormats::isPasswordCopy(bytes))
        (void)BackupFormats::openPasswordCopy(bytes, key);

    const std::optional<QJsonObject> content = BackupContent::decode(bytes);
    if (content) {
        const FoundBackup found = FoundBackup::unlocked(*content);
        (void)found.source();
        (void)found.login();
        (void)found.pin();
        (void)found.profileNames();
        (void)found.saved();
        (void)RestorePlan::from(*content);
        (void)BackupContent::fingerprint(*content);
    }
    (void)BackupContent::storeNamesFor(QString::fromUtf8(bytes));
    return 0;
}
