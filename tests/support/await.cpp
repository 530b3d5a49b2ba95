/*
 * Turns a held exception into text by rethrowing it and catching by type, LuroError first; null
 * gives an empty string.
 */
#include "support/await.h"

#include "luro_error.h"

QString describeException(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const LuroError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}
