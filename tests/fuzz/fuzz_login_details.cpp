// The login-details reader, the set-up codes and another device's copy codes: text, and a
// recognition reply with its words.
// Seeds: login_details/*
#include "fuzz_support.h"

#include "luro_error.h"
#include "services/signin/copy_sign_in.h"
#include "services/signin/login_details.h"
#include "services/signin/picture_reader.h"
#include "services/signin/setup_code.h"

#include <QJsonDocument>

// Reads the same bytes first as typed text, through the set-up code, copy code and login readers,
// then as a JSON recognition reply. A LuroError from the set-up code reader counts as a normal
// refusal; the other readers run outside that try, so an exception from them ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    try {
        // The two has_value results must differ: a code carries either a config or a link, not
        // both and not neither.
        if (const std::optional<SetupCode> code = parseSetupCode(text))
            FUZZ_CHECK(code->config.has_value() != code->link.has_value());
    } catch (const LuroError &) {
    }
    if (const std::optional<CopyTarget> target = CopySignIn::parseCopyTarget(text)) {
        if (target->isLocal())
            FUZZ_CHECK(target->url->startsWith(QLatin1String("http://")) && CopySignIn::isHomeAddress(target->host()));
        else
            FUZZ_CHECK(target->code.size() == 22 && target->key.size() == 32);
    }
    const LoginDetails details = readLoginDetails(text);
    FUZZ_CHECK(details.server.size() <= 8192 && details.username.size() <= 8192 && details.password.size() <= 8192);

    // Text that is not a JSON object skips this part, as a failed parse leaves a null document.
    const QJsonDocument document = QJsonDocument::fromJson(Fuzz::bytes(data, size).toByteArray());
    if (document.isObject()) {
        const auto [replyText, words] = PictureReader::fromReply(document.object());
        (void)readLoginDetails(replyText, words);
        (void)parseExtraLogins(document.object().value(QLatin1String("more")));
        (void)sentUserName(document.object().value(QLatin1String("name")));
    }
    return 0;
}
