#pragma once

#include "services/guide/guide_index.h"
#include "ui/screens/home/home_rows.h"
#include "ui/screens/home/pathway_page.h"
#include "ui/screens/home/personal_cards.h"

#include <QDateTime>


namespace BasicRules {

// "Good morning!" from 0:00 to 11:59 local time, else "Good evening!" (English).
QString greeting(const QDateTime &localNow);
// The sport row's programmes: those on now, else all; the first 8.
QList<GuideHit> sportRow(const QList<GuideHit> &sport, qint64 nowMs);
// The Live TV tile's subtitle, and the Movies and TV Shows one (English, or the channel count
// translated).
QString liveSubtitle(bool nothingAdded, int channels);
QString filmSubtitle(bool nothingAdded, bool filmSource, MediaKind kind);

} // namespace BasicRules

// The basic layout's page ("cascade-basic-scroll"): the header titled "Zodovad Basic" with its
// Settings button, the start panel while the examples run or else, off a compact page, the
// greeting; the destinations Live TV (over the TV Guide button), Movies and TV Shows; the
// personal cards; "Sports on now" and the first ten "Top picks" as pick cards. The Live TV tile
// takes the first focus unless the examples run; then the first start choice does. UI thread
// only.
class BasicDashboard final : public HomeLayoutPage
{
    Q_OBJECT
public:
    static constexpr int kPicksShown = 10;

    explicit BasicDashboard(HomePageActions actions, QWidget *parent = nullptr);

    void update(AppState &state, const HomeInputs &inputs) override;

    HomeRows *rows() const { return m_rows; }
    PersonalCards *cards() const { return m_cards; }

private:
    QWidget *destinations(const QString &liveSubtitle, const QString &movies, const QString &shows, bool liveFirst);

    QPointer<HomeRows> m_rows;
    QPointer<PersonalCards> m_cards;
};
