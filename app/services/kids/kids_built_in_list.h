#pragma once

#include "services/kids/kids_discovery.h"

#include <QList>
#include <QString>
#include <QStringList>

// The reviewed videos that ship with the program, and the shape that list keeps: three blocks in
// this order (92 rows for "GB" in English, 89 for "US" in English, 28 for any region "*" in
// Arabic), each in review batches and show by show within a batch.
//
// The rows are the maker's own reviews and are not filled in here: the program ships the table
// empty, and the signed list fetched from the maker's web service brings the reviewed videos.
// A row added to the table must keep the composition below (KidsBuiltInList::conforms).
// Any thread.
namespace KidsBuiltInList {

// One block of the list: its region and language and how many rows it holds.
struct Block
{
    QString region;
    QString language;
    int rows;
};

// One show of the list: the rows it has in each block and the age bands its rows use. Shows
// named by what they are ("Preschool presenter", "Arabic series one", ...) stand for the show
// names the reviewed rows carry; the rows take the same texts as their source.
struct Show
{
    QString name;
    int gb;
    int us;
    int arabic;
    QStringList ages;
};

const QList<Block> &blocks();
const QList<Show> &composition();
// The shipped rows, in their order.
const KidsDiscoveryList &rows();

// Whether a full table keeps the form: the blocks in order with their sizes, the review days in
// batches (three days in all, each one run within a block), each show's count per block and
// its age bands. An empty table conforms: it waits for its reviewed rows.
bool conforms(const KidsDiscoveryList &table);

} // namespace KidsBuiltInList
