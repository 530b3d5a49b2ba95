#pragma once

#include <QString>

#include <functional>

class QWidget;

// The screens the root view shows and the layers it puts over every page, each made by one
// maker. A page is made with its parent, under the root's AppScope, and reads the state from
// it. A layer maker takes the content (already under its parent) and gives the widget that
// holds it in the content's place, or the content itself when the layer adds nothing.
// UI thread only.
struct RootScreens
{
    using Page = std::function<QWidget *(QWidget *parent)>;
    using Layer = std::function<QWidget *(QWidget *content)>;

    Page languageQuestion;                             // the first-run language question
    std::function<QWidget *(std::function<void()> accept, QWidget *parent)> firstRunNotice;
    Page signIn;                                       // sign-in with every flag off
    Page whoIsWatching;                                // the profile chooser, opened by the root
    Page shell;                                        // the navigation shell
    Layer updateNotices;                               // around the shell
    std::function<QWidget *(QString guideId, QWidget *parent)> helpGuide; // a help guide page
    Layer reminderHost;
    Layer linkHost;
    Layer guideKey;
};
