#pragma once

#include "luro_error.h"
#include "platform/cancel_token.h"
#include "services/guide/guide_smarts.h"
#include "services/guide/xmltv_ingest.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <chrono>

// A guide download that did not give a body to read: a bad status ("Guide download failed (404)")
// or an address that is no http or https address. Network failures and time caps arrive as
// HttpError.
class GuideDownloadError : public LuroError
{
public:
    using LuroError::LuroError;
};

// The caps of one guide download; tests shorten them.
struct XmltvDownloadLimits
{
    std::chrono::milliseconds connect{30'000}; // until the connection stands
    std::chrono::milliseconds head{90'000};    // from the request until the reply head
    std::chrono::milliseconds idle{60'000};    // longest gap between two pieces of the body
    std::chrono::milliseconds body{1'200'000}; // the whole body, from the head on
    XmltvIngest::Caps caps;
};

// Downloads the XMLTV document at `url` and turns it into the guide of the wanted channels
// (lower-case guide ids; empty: every channel) inside the window [windowStart, windowEnd]
// (seconds since 1970), classified with `names`. The body streams through a background worker
// a batch at a time; the UI thread only moves bytes. A certificate that fails verification is
// accepted only where mayAcceptBadHomeCertificate allows it for the connection's host.
// Reaching the size or programme cap ends the read early and is no failure. No error text quotes
// the address (Xtream guide addresses carry the login): see withoutGuideAddress.
// Cancelling the token aborts the download and raises CancelledError.
// Starts and completes on the UI thread; every argument is copied into the job.
QCoro::Task<XmltvGuide> downloadXmltv(QString url, QString userAgent, QSet<QString> channelFilter,
                                      qint64 windowStart, qint64 windowEnd, GuideNames names,
                                      bool allowInvalidHomeCertificates, XmltvDownloadLimits limits = {},
                                      CancelToken cancel = {});
