#pragma once

#include <QString>
#include <QStringList>

// Hides what a crash report or a feedback text must not carry. First every login value of three
// or more characters (after trimming), as given, percent-encoded and form-encoded, becomes
// "(hidden)"; then addresses with a scheme, the login segments of stream paths, quoted and
// plain key-value secrets, Bearer and Basic credentials, JSON web tokens, e-mail addresses and
// IPv4 addresses are replaced in that order. Any thread.
QString scrubReport(QString text, const QStringList &loginValues);
