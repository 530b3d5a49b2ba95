#include "legal_documents.h"

#include "services/maker_site.h"

namespace {

// Gives the bare host: the scheme, port and path of the origin are left out, which lets the name
// stand in running text and after an "@".
QString makerHost()
{
    return MakerSite::origin().host();
}

// The mailbox name is fixed and the domain follows the origin, so a change of site changes the
// contact address in each document that prints it.
QString supportAddress()
{
    return QStringLiteral("support@") + makerHost();
}

// This is the one document here with an online copy, so its wording has a public counterpart to be
// kept in step with.
LuroLegalDocument makePrivacyPolicy()
{
    LuroLegalDocument doc;
    doc.title = QStringLiteral("Privacy policy");
    // Typed by hand, not derived from the text. The "Changes" section promises that this date
    // moves when the policy changes in a meaningful way, so both are edited together.
    doc.updated = QStringLiteral("29 November 2026");
    // The compiler joins neighbouring literals with nothing between them, so each piece but the
    // last needs its closing space, or two words run together.
    doc.summary = QStringLiteral("Your sign-ins stay on your device and Luro does not receive what you watch, search for "
                                 "or save. This copy is built into the app so it remains available without the website.");
    // Each entry is a heading followed by a body; both are strings, so a swapped pair would still
    // compile. A double line break separates paragraphs within a body. The periods of 90 days, 12
    // months and 10 minutes are written into the text, not read from a setting, so a change to the
    // real periods has to be repeated here. One heading begins with the host name, so it is not a
    // fixed string to search for.
    doc.sections = {
        {QStringLiteral("What stays on your device"),
         QStringLiteral("Your server address, user name, password or playlist link, your profiles and settings, "
                        "favourites, reminders, viewing history and resume positions, and cached channel, guide and "
                        "artwork data are stored on this device.\n\nThe whole-profile backup is a protected file "
                        "kept on this device and is never uploaded. Uninstalling Luro removes its data; a backup you "
                        "saved somewhere else stays until you remove it.")},
        {QStringLiteral("Who the app talks to"),
         QStringLiteral("Luro contacts the media source you choose, and The Movie Database directly once you add "
                        "your own key.\n\nChildren's videos from YouTube are used only after a parent switches them "
                        "on; until then YouTube is not contacted. A few starter videos are offered, and a parent can "
                        "add more from a list of well-known children's channels or their own. Their pictures come "
                        "from YouTube and they play in YouTube's own embedded player, so YouTube and Google receive "
                        "what any YouTube player sends them and may show adverts, under YouTube's terms and Google's "
                        "privacy policy. Luro itself does not receive, store or pass on what is watched, and keeps "
                        "the player on the videos chosen. With a parent's consent a child can also play other videos "
                        "of the same channels, which Luro asks YouTube for.")},
        {makerHost() + QStringLiteral(" services"),
         QStringLiteral("Update checks send no personal details.\n\nOptional crash reports hold the app's version, "
                        "the device type, a random install number and the error, with sign-in details, addresses "
                        "and viewing details removed; they are deleted after 90 days.\n\nFeedback holds what you "
                        "type, the app and device versions and your e-mail address only if you give it; it is kept "
                        "for up to 12 months.\n\nPhone set-up passes your sign-in details to the TV encrypted and "
                        "deletes them once delivered, or after 10 minutes.")},
        {QStringLiteral("Website and network protection"),
         QStringLiteral("Our website is protected by an outside network-security service, and its contact e-mail "
                        "is sent by an outside mail service. They may process ordinary security information such "
                        "as an IP address, the page asked for and the time. No advertising or audience analytics "
                        "are used.")},
        {QStringLiteral("Your choices and rights"),
         QStringLiteral("You can turn crash reports off in Settings, clear local caches and viewing history, remove "
                        "profiles, sign out or uninstall the app. To ask for a copy or the deletion of feedback and "
                        "contact details we hold, e-mail ")
             + supportAddress()
             + QStringLiteral(". UK data-protection law applies, and the mandatory rights of your own country still "
                              "apply.")},
        {QStringLiteral("Changes"),
         QStringLiteral("If this policy changes in a meaningful way, the date above will change and the release notes "
                        "will describe the change.")},
    };
    // The leading slash makes the path start at the root of the site: scheme, host and port come
    // from the origin, and a path in the origin is replaced.
    doc.onlineAddress = MakerSite::origin().resolved(QUrl(QStringLiteral("/privacy.html"))).toString();
    return doc;
}

// Works like makePrivacyPolicy(), with the support address joined into the middle of a sentence;
// the literals around it carry the space before and the full stop after.
LuroLegalDocument makeTermsOfUse()
{
    LuroLegalDocument doc;
    doc.title = QStringLiteral("Draft terms of use");
    doc.updated = QStringLiteral("13 November 2026");
    // The apostrophe in "Luro’s" is the curly one, while the bodies below use the straight one. A
    // lookup by exact text, as in I18n::t, treats them as different characters.
    doc.summary = QStringLiteral("Internal review draft. Do not publish or rely on these terms until Luro’s legal operator, "
                                 "service address, consumer-sales position and professional legal review are complete.");
    // Some bodies refer to other parts of the program by name: the built-in privacy policy and the
    // "Open-source licences" entry in Settings. Renaming either means changing the sentence here
    // too.
    doc.sections = {
        {QStringLiteral("Review status"),
         QStringLiteral("This draft is included for product review and implementation testing only. It is not the "
                        "published contract. Release stays blocked until approved operator details, reviewed wording "
                        "and a matching public address exist.")},
        {QStringLiteral("Who these terms are with"),
         QStringLiteral("Luro is built and looked after by the Luro team in the United Kingdom. By installing or "
                        "using Luro you agree to these terms; if you do not agree, do not use it. Questions go to ")
             + supportAddress() + QStringLiteral(".")},
        {QStringLiteral("Your media and services"),
         QStringLiteral("Luro is a media player. It does not include, sell, recommend or provide any channels, films, "
                        "programmes, subscriptions or playlists. You are responsible for the sources you connect, for "
                        "having permission to use their content and for following their terms and the law. Luro does "
                        "not verify, control or endorse outside media services.")},
        {QStringLiteral("Acceptable use"),
         QStringLiteral("You must not use Luro to infringe anyone's rights, to get around access controls, to reach "
                        "systems without permission, to handle unlawful material, to cause harm or to break the law. "
                        "A network service may be stopped where needed to prevent abuse, fraud, security harm or a "
                        "breach of these terms.")},
        {QStringLiteral("Updates and availability"),
         QStringLiteral("Luro may receive fixes, security updates and changes to its features. Outside services, "
                        "source formats and systems can change, so uninterrupted compatibility is not promised.")},
        {QStringLiteral("Privacy and third-party software"),
         QStringLiteral("The built-in privacy policy explains how data is handled. Open-source components keep their "
                        "own licences and notices, shown under \"Open-source licences\" in Settings. Outside services "
                        "you choose have their own terms.")},
        {QStringLiteral("Responsibility"),
         QStringLiteral("Luro is provided with reasonable care and skill. We are not responsible for outside "
                        "services, playlists or media, for outages or changes of a provider, or for losses from "
                        "unlawful, unauthorised or unsafe use. Responsibility that the law does not allow to be "
                        "excluded stays.")},
        {QStringLiteral("Ending these terms"),
         QStringLiteral("You may stop using Luro at any time. Your licence ends if you breach these terms materially "
                        "and do not put it right after a reasonable opportunity; you must then remove Luro. "
                        "Provisions meant to last stay in force.")},
        {QStringLiteral("Law and changes"),
         QStringLiteral("Mandatory consumer law and your local courts stay available to you. Otherwise these terms "
                        "follow the laws of England and Wales. Material changes are dated and described in the "
                        "release notes before they apply.")},
    };
    return doc;
}

// Separates two kinds of complaint: material from a connected service goes to whoever runs that
// service, and only material made or published by the maker goes to the support address.
LuroLegalDocument makeCopyrightAndContent()
{
    LuroLegalDocument doc;
    doc.title = QStringLiteral("Copyright and content");
    doc.updated = QStringLiteral("13 November 2026");
    doc.summary = QStringLiteral("Luro is a player, not a media host. It does not provide or publish the channels, films, "
                                 "programmes, playlists or subscriptions that a user connects.");
    // The notice section lists what a complete notice contains, and its promise to review and act
    // covers complete notices only. An edit to the list therefore changes what is promised.
    doc.sections = {
        {QStringLiteral("Content from a connected service"),
         QStringLiteral("We cannot remove material from a media server or service we do not operate. Complaints "
                        "about a channel, programme, playlist or provider go to the operator that hosts or supplies "
                        "it.")},
        {QStringLiteral("Luro app or website material"),
         QStringLiteral("To send a notice about material made or published by us, e-mail ")
             + supportAddress()
             + QStringLiteral(". A complete notice says who is sending it, names the protected work, the material and "
                              "its exact place, explains why its use is unauthorised and gives a reliable contact. "
                              "We review every complete notice and act on it.")},
        {QStringLiteral("No public user-content platform"),
         QStringLiteral("Luro offers no public uploads, public profiles, social posting or generated content. A future "
                        "service with public user material would have its reporting, moderation, repeat-infringer "
                        "and take-down controls designed and published before it starts.")},
    };
    // onlineAddress is left unset, so a caller must test it before use; an unset value means there
    // is no online copy to offer.
    return doc;
}

} // namespace

namespace LegalDocuments {

// The reference stays valid while the program runs, so callers can keep it without copying the
// document.
const LuroLegalDocument &privacyPolicy()
{
    // Initialised once even when several threads make the first call together. The origin is read
    // at that moment, so a later change to it would not reach the stored text.
    static const LuroLegalDocument doc = makePrivacyPolicy();
    return doc;
}

const LuroLegalDocument &termsOfUse()
{
    // Each accessor has its own static, so asking for one document does not build the others.
    static const LuroLegalDocument doc = makeTermsOfUse();
    return doc;
}

const LuroLegalDocument &copyrightAndContent()
{
    // Const because all callers share this copy; a caller that wants altered or translated text
    // has to work on its own.
    static const LuroLegalDocument doc = makeCopyrightAndContent();
    return doc;
}

} // namespace LegalDocuments
