#pragma once

class QWidget;

// Told of the pages a navigator shows and takes away, after each change. UI thread only.
class NavigatorObserver
{
public:
    virtual ~NavigatorObserver();

    // `page` was pushed above `previous` (null for the first page).
    virtual void didPush(QWidget *page, QWidget *previous) = 0;
    // `page` was popped, and `previous` is on top again.
    virtual void didPop(QWidget *page, QWidget *previous) = 0;
};

// The observer the root view installs on the program's navigator: it takes no action on any page
// event and keeps no state.
class PerfObserver final : public NavigatorObserver
{
public:
    void didPush(QWidget *, QWidget *) override {}
    void didPop(QWidget *, QWidget *) override {}
};
