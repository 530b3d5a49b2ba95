#pragma once

#include "ui/screens/player/player_page_host.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;
class ShellServices;
class SignInServices;

// The screens the root view shows and the layers it puts over every page, each made by one
// maker. A page is made with its parent, under the root's AppScope, and reads the state from
// it. A layer maker takes the content (already under its parent) and gives the widget that
// holds it in the content's place, or the content itself when the layer adds nothing.
// UI thread only.
struct RootScreens
{
    using Page = std::function<QWidget *(QWidget *parent)>;
    using Layer = std::function<QWidget *(QWidget *content)>;
    using Accept = std::function<QCoro::Task<void>()>;

    Page languageQuestion;                                            // the first-run language question
    std::function<QWidget *(Accept accept, QWidget *parent)> firstRunNotice;
    Page signIn;                                                      // sign-in with every flag off
    Page whoIsWatching;                                               // the profile chooser, opened by the root
    Page shell;                                                       // the navigation shell
    Layer updateNotices;                                              // around the shell
    std::function<QWidget *(QString guideId, QWidget *parent)> helpGuide; // a help guide page
    Layer reminderHost;
    Layer linkHost;
    Layer guideKey;
    // The page stack's detail pages, messages and player pages.
    PlayerPageHost::Handlers pages;
};

// The program's screens over the given services, which must outlive every page made from them:
// the pages from the screen registry, the guide key around every page and the player pages; the
// host's messages go to the sign-in snack bar; the reminder pop-up lies over every page, the
// update notices around the shell and the link host around them.
RootScreens programRootScreens(ShellServices &shell, SignInServices &signIn);
