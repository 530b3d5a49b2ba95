#pragma once

#include "detail_rig.h"

#include "ui/screens/films/vod_cascade_view.h"

#include <QPointer>

class FocusTile;

// The detail rig with a catalogue of films or series applied and a small host page holding one
// Zodovad view in a focus group, as the browse screen holds it. UI thread only.
struct VodRig
{
    DetailRig rig;
    QPointer<VodCascadeView> view;
    QPointer<QWidget> page;
    int backs = 0; // onBack calls

    explicit VodRig(QSize window = QSize(1920, 1080), bool withKey = false, FormFactor form = FormFactor::desktop);

    // `count` titles "Title 001"... in `categories` categories "Category 1"..., ids "m<n>" (films)
    // or "s<n>" (series), ordered A to Z; item n has the year 2000 + n % 20 and the rating n % 10.
    // With pictures, every title's icon is a picture of the fake movie database's image host.
    void catalogue(MediaKind kind, int count, int categories = 3, bool pictures = false);
    // Makes the view on a new page and lets its first focus land.
    VodCascadeView *open(MediaKind kind, const QString &presentation = QStringLiteral("standard"));
    void press(Qt::Key key, int times = 1);
    void settle() { rig.settle(); }
    // Moves the manual clock (the details wait) and lets the loop run.
    void advance(std::chrono::milliseconds by);
    QWidget *focus() const;
    QString focusName() const;
    // The full-details and series-info requests so far.
    int fullRequests() const;
    int episodeRequests() const;
    QImage shot(const QString &name) { return rig.shot(name); }
};

QString vodTitleKey(MediaKind kind, int n);
