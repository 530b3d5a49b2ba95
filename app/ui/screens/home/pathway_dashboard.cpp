/*
 * Builds a home page as a stack of sections: a start block while examples are shown, a question,
 * the catch-up in progress, the destination tiles and the remaining rows. update() describes the
 * sections, hands them to setSections() and then fills the two row widgets, each with its own
 * share of the inputs. A resize that crosses the wide limit asks the home for a refresh, which is
 * how the page gets its other form.
 */
#include "ui/screens/home/pathway_dashboard.h"

#include "state/accounts.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/basic_destination.h"
#include "ui/screens/home/home_inputs.h"
#include "ui/screens/home/home_rows.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>

PathwayDashboard::PathwayDashboard(HomePageActions actions, QWidget *parent) : HomeLayoutPage(std::move(actions), parent)
{
    setObjectName(QStringLiteral("cascade-pathway-scroll"));
}

void PathwayDashboard::resizeEvent(QResizeEvent *event)
{
    HomeLayoutPage::resizeEvent(event);
    // The refresh waits until the resize is over, as it may change the widgets being laid out. The
    // width is tested again then: a window that went over the limit and back needs nothing.
    if (Layout::wide(this) != m_builtWide && actions().refreshHome) {
        QPointer<PathwayDashboard> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self && Layout::wide(self) != self->m_builtWide)
                self->actions().refreshHome();
        });
    }
}

void PathwayDashboard::update(AppState &st, const HomeInputs &inputs)
{
    const bool compact = Layout::compact(this);
    const bool examples = st.accounts().showingExamples();
    const bool catchup = !inputs.catchupInProgress.isEmpty();
    // Remembered for resizeEvent(), which compares the current width with the one this build was
    // made for.
    m_builtWide = Layout::wide(this);
    placeHeader(st, QStringLiteral("Zodovad Pathway"), !m_builtWide, 22);

    QList<Section> sections;
    if (examples) {
        const bool autofocus = false; // the home gives the first focus (firstFocus)
        sections << Section{QStringLiteral("start"), QStringLiteral("start"), [this, autofocus] { return makeStartHere(autofocus); },
                            compact ? 16.0 : 22.0};
    }
    // The question is also the section's second text, so that text changes along with the heading.
    const QString question = catchup ? QStringLiteral("Pick up where you left off") : QStringLiteral("What would you like to watch?");
    sections << Section{QStringLiteral("heading"), question,
                        [question] { return heading(question, 27, 800, false, QStringLiteral("pathway-heading")); }, 8};
    if (catchup) {
        sections << Section{QStringLiteral("resume"), QStringLiteral("resume"),
                            [this] { return makeRows(m_resume); },
                            20};
    }
    sections << Section{QStringLiteral("jump"), QStringLiteral("jump"),
                        [] { return heading(QStringLiteral("Jump straight in"), 16, 600, true, QStringLiteral("pathway-jump")); },
                        12};
    const bool nothingAdded = st.catalogues().nothingAddedYet();
    const bool liveFirst = false; // the home gives the first focus (firstFocus)
    // While examples are shown the start block comes first; otherwise the live tile does, unless
    // there is something to resume, when no name is given.
    setFirstFocus(examples ? QStringLiteral("start-watch")
                  : !catchup && !examples ? QStringLiteral("home-destination-live")
                          : QString());
    // The second text is "1" with nothing added and "0" otherwise, following the label of the live
    // tile.
    sections << Section{QStringLiteral("destinations"),
                        QString::number(nothingAdded),
                        [this, nothingAdded, liveFirst] { return destinations(nothingAdded, liveFirst); }, 18};
    sections << Section{QStringLiteral("rows"), QStringLiteral("rows"),
                        [this] { return makeRows(m_rows); },
                        0};
    setSections(sections);

    const QDateTime now = st.clock().now();
    // Filled after setSections(), since the section makers above are what set up the row widgets.
    // Only the catch-up list is passed, so HomeRows makes no other row here.
    if (m_resume) {
        HomeInputs resume;
        resume.catchupInProgress = inputs.catchupInProgress;
        m_resume->update(resume, now);
    }
    if (m_rows) {
        // The catch-up list is cleared because it has its own place above and would show twice.
        // The picks are cut to the first kPicksShown; a shorter list stays as it is.
        HomeInputs rest = inputs;
        rest.catchupInProgress.clear();
        rest.picks = inputs.picks.mid(0, kPicksShown);
        m_rows->update(rest, now);
    }
}

QWidget *PathwayDashboard::destinations(bool nothingAdded, bool liveFirst)
{
    auto *box = new HomePlacedBox;
    box->setObjectName(QStringLiteral("pathway-destinations"));
    const DestinationTiles tiles = makeDestinations(
        box,
        {nothingAdded ? QStringLiteral("Add a source to watch") : QStringLiteral("Watch live channels"),
         QStringLiteral("Browse films"), QStringLiteral("Browse series")},
        liveFirst, true, true);
    BasicDestination *live = tiles.live, *movies = tiles.movies, *shows = tiles.shows;
    QWidget *guide = makeGuideButton(box);
    // Places the parts for a width and returns the height they need.
    box->setPlace([box, live, movies, shows, guide](double w) {
        const bool compact = Layout::compact(box);
        const double gap = Ui::u(compact ? 10 : 16);
        const double guideHeight = Ui::u(46) * Ui::textScale();
        // The tallest of the three sets the height for all, so their edges line up.
        const double tileHeight = std::max({live->sizeHint().height(), movies->sizeHint().height(), shows->sizeHint().height()});
        // Stacked in one column, with the guide button straight after the live tile. With tiles of
        // 100, a button of 46 and gaps of 10, y ends at 386 and the last gap is taken off again:
        // 376.
        if (compact) {
            double y = 0;
            for (QWidget *part : {static_cast<QWidget *>(live), guide, static_cast<QWidget *>(movies), static_cast<QWidget *>(shows)}) {
                const double h = part == guide ? guideHeight : tileHeight;
                part->setGeometry(homeSnap(QRectF(0, y, w, h)));
                y += h + gap;
            }
            return y - gap;
        }
        // Two gaps lie between three tiles: a width of 632 with gaps of 16 gives 200 each,
        // starting at 0, 216 and 432.
        const double each = (w - 2 * gap) / 3;
        live->setGeometry(homeSnap(QRectF(0, 0, each, tileHeight)));
        movies->setGeometry(homeSnap(QRectF(each + gap, 0, each, tileHeight)));
        shows->setGeometry(homeSnap(QRectF(2 * (each + gap), 0, each, tileHeight)));
        // The button stands under the live tile and is as wide as it.
        guide->setGeometry(homeSnap(QRectF(0, tileHeight + Ui::u(10), each, guideHeight)));
        return tileHeight + Ui::u(10) + guideHeight;
    });
    return new TvGroup(box);
}
