/*
 * Stacks the header, the down warning and the account strip in one column, each followed by its
 * own gap widget. The constructor builds all the parts once, and refresh then updates them from
 * the state and shows or hides them. The column's own spacing is 0, so a hidden part leaves no
 * space provided its gap is hidden with it.
 */
#include "ui/screens/home/home_header_block.h"

#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/account_strip.h"
#include "ui/screens/home/home_header_row.h"
#include "ui/screens/home/home_header_warning.h"

#include <QVBoxLayout>

#include <cmath>

namespace {

QWidget *blockGap(double units, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedHeight(int(std::round(Ui::u(units))));
    return box;
}

} // namespace

HomeHeaderBlock::HomeHeaderBlock(Actions actions, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("home-header"));
    // The arrow keys move between the header's controls, and on to the tiles, by geometry.
    installEventFilter(new TvFocusPolicy(this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // onUsers is copied here because the strip needs it too; it may be moved only at that last
    // use.
    m_header = new HomeHeader(actions.onUsers, std::move(actions.onSettings), std::move(actions.onKids), this);
    m_afterHeader = blockGap(16, this);
    m_warning = new DownWarning(this);
    m_afterWarning = blockGap(16, this);
    m_strip = new AccountStrip(std::move(actions.onUsers), this);
    m_afterStrip = blockGap(22, this);
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget *part : {static_cast<QWidget *>(m_header), m_afterHeader, static_cast<QWidget *>(m_warning), m_afterWarning,
                          static_cast<QWidget *>(m_strip), m_afterStrip})
        column->addWidget(part);
}

void HomeHeaderBlock::refresh(AppState &state, bool pictureLayout)
{
    m_header->refresh(state, pictureLayout);
    const bool down = !state.liveLists().liveDown().isEmpty();
    // A hidden warning is not refreshed and keeps its old content, so it must be refreshed before
    // it is shown again.
    if (down)
        m_warning->refresh(state);
    m_warning->setVisible(down);
    m_afterWarning->setVisible(down);
    const bool strip = !pictureLayout && !state.catalogues().nothingAddedYet();
    if (strip)
        m_strip->refresh(state);
    m_strip->setVisible(strip);
    m_afterStrip->setVisible(strip);
}
