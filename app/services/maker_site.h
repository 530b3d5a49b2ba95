#pragma once

#include <QString>
#include <QUrl>

// The maker's web service: one https origin (scheme and host, no path). The version manifest,
// the installers, the children's video list and the reports live under it, and its text is the
// issuer that signed lists must name.
namespace MakerSite {

QUrl origin();
// The origin as text, without a trailing "/": the issuer of signed lists.
QString issuer(const QUrl &origin = MakerSite::origin());

} // namespace MakerSite
