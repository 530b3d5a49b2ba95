#pragma once

#include "services/signin/login_text_reader.h"
#include "services/signin/read_word.h"

#include <QList>
#include <QString>

// The login-details reader: finds a server address, a user name and a password in recognised or
// pasted text and, for a picture, in its words with their boxes, which it rebuilds into rows of
// cells to read tables (a label with its value to the right, or in a column below a header).
// Pure; never fails; any thread.
namespace LoginDetailsReader {

// One phrase of a row: neighbouring words joined with one space, its box after the skew is
// taken out.
struct Cell
{
    QString text;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};
using Row = QList<Cell>;

// The rows of cells of the words, top to bottom, each ordered by left.
QList<Row> rows(const QList<ReadWord> &words);
// The details read from table places: a label's value in the next cell or in a column below.
LoginDetails fromPlaces(const QList<Row> &rows);
// A cell's text as a value for the field; empty when it is no value.
QString valueFor(const QString &key, const QString &text);
// The final step: an http(s) server link with the login in its query is split, a user name of
// two parts is joined, a password of two parts loses its blank, a password equal to the user
// name is dropped.
LoginDetails finish(LoginDetails details);

} // namespace LoginDetailsReader

// The details of the text (lines separated by "\n") and, for a picture, its recognised words;
// empty fields for what was not found. Only the first 8192 characters of text are read.
LoginDetails readLoginDetails(const QString &text, const QList<ReadWord> &words = {});
