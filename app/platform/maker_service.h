#pragma once

#include <QString>

// The maker's web service: the one origin of every service the maker runs for the program
// (the set-up relay, ...). Tests give their own loopback address where a service takes one.
namespace MakerService {

inline QString origin()
{
    return QStringLiteral("https://service.luroplayer.app");
}

} // namespace MakerService
