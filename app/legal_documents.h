#pragma once

#include <QList>
#include <QString>

#include <optional>

// One part of a legal document: its heading and its body.
struct LegalSection
{
    QString heading;
    QString body;
};

// One legal document built into the program, readable without a network: the title, the date of
// the version, a summary and the sections, and the address of its current online copy when it
// has one. English; the reader translates it.
struct LuroLegalDocument
{
    QString title;
    QString updated;
    QString summary;
    QList<LegalSection> sections;
    std::optional<QString> onlineAddress;
};

namespace LegalDocuments {

const LuroLegalDocument &privacyPolicy();
const LuroLegalDocument &termsOfUse();
const LuroLegalDocument &copyrightAndContent();

} // namespace LegalDocuments
