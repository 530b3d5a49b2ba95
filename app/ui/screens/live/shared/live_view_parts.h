#pragma once

#include "ui/screens/live/shared/live_preview.h"

#include <functional>

class QWidget;

// What the channel views are made with beyond the page's actions; empty members take the
// program's own.
struct LiveViewParts
{
    LivePreviewParts preview;
    // The add-source panel shown while nothing has been added; none: the sign-in page's offer.
    std::function<QWidget *(QWidget *parent)> addSourceOffer;
};
