#pragma once

#include <QtGlobal>

// This program's build: the number that newer offers must pass and the version text shown
// beside it.
struct BuildIdentity
{
    qint64 build;
    const char *version;
};

inline constexpr BuildIdentity kBuildIdentity{93, "1.0.75"};
