#pragma once

#include <QString>

#include <optional>

// A film or series title as shown and searched, with its year split off.
struct CleanTitle
{
    QString title{};               // empty only when the input was blank
    std::optional<QString> year{}; // four digits, 1920 to 2049

    // The title, or the title followed by " (", the year and ")".
    QString toString() const;
};

// Removes what sources put around a title: country or language prefixes ("UK: ", "[EN] "),
// season-episode tails ("S01E02 ..."), quality and release tags, brackets, bars and a year in
// brackets or at the end, which becomes the year. When nothing is left, the trimmed input is the
// title. Any thread.
CleanTitle cleanTitle(const QString &text);
