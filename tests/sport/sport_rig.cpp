/*
 * Prepares an app state with seven live channels and a generated guide, then shows a SportScreen
 * on it. The constructor sets the clock and the channel replies, load() hands over the guide and
 * activates the source, and open() builds the screen. They belong in that order: advance()
 * refreshes the screen that open() stores, and lockLate() looks up a channel that load() brought
 * in.
 */
#include "sport_rig.h"

#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/sources/provider_config.h"
#include "state/catalogues.h"
#include "state/guide_access.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QTest>

namespace {

QString xmltvTime(const QDateTime &t)
{
    // Converted to UTC first, so that the fixed +0000 is true: startTime() gives 20260502190000
    // +0000.
    return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(" +0000");
}

QByteArray streams()
{
    QByteArray out = "[";
    for (int i = 1; i <= 6; ++i)
        out += QStringLiteral(R"({"num":%1,"name":"Sport %1","stream_type":"live","stream_id":%2,"epg_channel_id":"s%1","category_id":"1"},)")
                   .arg(i)
                   .arg(100 + i)
                   .toUtf8();
    // The loop leaves a comma after each object, so this last one must follow and close the list.
    // It is alone in category 2, which lets lockLate() lock it without the others.
    out += R"({"num":7,"name":"Late Sport","stream_type":"live","stream_id":201,"epg_channel_id":"late1","category_id":"2"}])";
    return out;
}

} // namespace

SportRig::SportRig(QSizeF window) : live(window)
{
    live.clock.set(startTime());
    panel.setReply(QStringLiteral("get_live_categories"),
                   R"([{"category_id":"1","category_name":"Sport","parent_id":0},{"category_id":"2","category_name":"Late","parent_id":0}])");
    panel.setReply(QStringLiteral("get_live_streams"), streams());
}

QDateTime SportRig::startTime()
{
    return QDateTime(QDate(2026, 5, 2), QTime(19, 0), Qt::UTC);
}

void SportRig::load(const QList<GuideLine> &guide)
{
    QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><tv>)");
    for (int i = 1; i <= 6; ++i)
        xml += QStringLiteral(R"(<channel id="s%1"><display-name>Sport %1</display-name></channel>)").arg(i);
    xml += QStringLiteral(R"(<channel id="late1"><display-name>Late Sport</display-name></channel>)");
    for (const GuideLine &line : guide) {
        const QDateTime start = startTime().addSecs(qint64(line.fromMinutes) * 60);
        // All five values go into one arg() call, so a %1 inside a title is not replaced. Only the
        // title is escaped; channel and category must already be valid XML text.
        xml += QStringLiteral(R"(<programme start="%1" stop="%2" channel="%3"><title>%4</title><category>%5</category></programme>)")
                   .arg(xmltvTime(start), xmltvTime(start.addSecs(qint64(line.minutes) * 60)), line.channel,
                        line.title.toHtmlEscaped(), line.category);
    }
    xml += QStringLiteral("</tv>");
    panel.setXmltv(xml.toUtf8());
    AppState &st = state();
    const ProviderConfig config = ProviderConfig::xtream(panel.server(), panel.username(), panel.password());
    st.sources().setConfig(config);
    awaitTask(st.sources().activate(st.sources().providerFor(config), false));
    awaitTask(st.catalogues().ensureLoaded(MediaKind::live));
    awaitTask(st.guideAccess().ensureGuide());
}

SportScreen *SportRig::open()
{
    screen = new SportScreen;
    auto *column = new QVBoxLayout(live.root);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(screen);
    live.show();
    GuideIndex &guide = state().guide();
    // sport() is called on each poll and its result dropped; sportComputed() decides. A guide
    // without programmes ends the wait at once, and after ten seconds the rig only warns and goes
    // on.
    if (!QTest::qWaitFor([&] { return (guide.sport(), guide.sportComputed() || guide.progs().isEmpty()); }, 10'000))
        qWarning("The sport list was not computed");
    settle();
    screen->refresh();
    settle();
    return screen;
}

void SportRig::advance(std::chrono::milliseconds by)
{
    live.clock.advance(by);
    screen->refresh();
    // A list older than a minute is computed again in the background, and the screen told.
    settle();
    QTest::qWait(20);
    settle();
}

MediaItem SportRig::channel(const QString &guideId) const
{
    // Channels are matched by name: s3 becomes Sport 3. An id with no such channel ends in a
    // default MediaItem.
    const QString name = guideId == QLatin1String("late1") ? QStringLiteral("Late Sport")
                                                            : QStringLiteral("Sport ") + guideId.mid(1);
    for (const MediaItem &item : live.state->catalogues().itemsOf(MediaKind::live)) {
        if (item.name() == name)
            return item;
    }
    return {};
}

void SportRig::lockLate()
{
    awaitTask(state().settings().browse().setLockedGroups(TextSet{channel(QStringLiteral("late1")).categoryId().value_or(QString())}));
    // Comes after the awaited setting, so that the lists are relocked with the new group.
    state().liveLists().relockGroups();
}

QString textOf(SportScreen *screen, const QString &name)
{
    if (const auto *label = screen->findChild<QLabel *>(name))
        return label->text();
    if (const auto *status = screen->findChild<GuideStatus *>(name))
        return status->text();
    // Names the missing widget, so that it is not mistaken for one with empty text.
    return QStringLiteral("<none: %1>").arg(name);
}
