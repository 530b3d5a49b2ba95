#pragma once

#include "ui/screens/home/home_rows.h"
#include "ui/screens/home/pathway_page.h"


// The pathway layout's page ("cascade-pathway-scroll"): the header titled "Zodovad Pathway"
// (Settings only while the page is not wide), the start panel while the examples run, the
// catch-up in progress or the question of what to watch, the destinations Live TV, Movies and
// TV Shows with the TV Guide button, then the first ten top picks, recent and favourite
// channels. The Live TV tile takes the first focus without catch-up in progress or examples;
// with the examples the first start choice does. UI thread only.
class PathwayDashboard final : public HomeLayoutPage
{
    Q_OBJECT
public:
    static constexpr int kPicksShown = 10;

    explicit PathwayDashboard(HomePageActions actions, QWidget *parent = nullptr);

    void update(AppState &state, const HomeInputs &inputs) override;

    HomeRows *resumeRows() const { return m_resume; }
    HomeRows *rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *destinations(bool nothingAdded, bool liveFirst);

    QPointer<HomeRows> m_resume;
    QPointer<HomeRows> m_rows;
    bool m_builtWide = false;
};
