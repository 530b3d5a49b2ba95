#pragma once

#include "services/guide/gprog.h"
#include "services/guide/guide_smarts.h"

// What tests/fixtures/guide/small.xml holds for the window below with every channel wanted.
namespace SmallGuide {

constexpr qint64 kWindowStart = 1'700'000'000; // 2023-11-14 22:13:20 UTC
constexpr qint64 kWindowEnd = kWindowStart + 108'000;

inline GProgList expected()
{
    const QString longDesc = QStringLiteral(
        "Live from the Emirates: the north London derby, told at length the north London derby, told at length "
        "the north London derby, told at length the north London derby, told at length the north London der Caf\u00e9 ")
        + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(" end of t\u2026");
    return {
        // vps-start written after start does not stand in for it.
        {u"bbc.one.uk"_qs, u"Arsenal v Chelsea"_qs, longDesc, 1'700'028'000, 1'700'035'200, {u"sports"_qs, u"football"_qs}},
        // CDATA markers go, the references inside are still decoded; +0100 is an hour earlier.
        {u"bbc.one.uk"_qs, u"Q&A: Tom & Jerry"_qs, u"<b>Bold</b> words"_qs, 1'700'035'200, 1'700'038'800, {}},
        // A doubly escaped reference is decoded once; -0500 is five hours later; a 220-character
        // description stays whole; empty categories remain.
        {u"a&e.us"_qs, u"Fish &amp; Chips \u00e9\u00e9 "_qs + QString::fromUtf8("\xF0\x9F\x98\x80"),
         QString(219, u'd') + u'!', 1'700'056'800, 1'700'058'600, {u"cookery & food"_qs, u"cuisine"_qs, QString()}},
        // No seconds, a trailing letter, multi-byte text, the first of two titles.
        {u"sky.golf"_qs, u"Caf\u00e9 Society \u2013 \u00dcn\u00efcode"_qs, std::nullopt, 1'700'049'600, 1'700'053'200, {u"golf"_qs}},
        {u"sky.golf"_qs, u"Ends at the window start"_qs, std::nullopt, 1'699'996'400, 1'700'000'000, {}},
        {u"other.channel"_qs, u"Another channel"_qs, std::nullopt, 1'700'067'600, 1'700'071'200, {}},
    };
}

inline GuideNames names()
{
    return {{u"bbc.one.uk"_qs, u"BBC One"_qs}, {u"a&e.us"_qs, u"A&E"_qs}, {u"sky.golf"_qs, u"Sky Sports Golf"_qs}};
}

} // namespace SmallGuide
