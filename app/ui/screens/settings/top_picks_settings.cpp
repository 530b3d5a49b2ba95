/*
 * Builds the Live TV settings rows that decide what Top picks are drawn from, and runs the dialog
 * behind each row. refresh() copies the guide preferences into the row texts, and rows() uses the
 * same preferences to say which rows belong on the page. Each choose method is a coroutine with
 * one path: open a dialog on the stored choice, wait, store the answer through keepSetting(), wait
 * again, then call saved(). This object may be destroyed during either wait, so each method keeps
 * a QPointer to it and asks that pointer before using members again.
 */
#include "ui/screens/settings/top_picks_settings.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/region.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/viewers.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/screens/settings/checklist_dialog.h"
#include "ui/screens/settings/interests_dialog.h"
#include "ui/screens/settings/setting_writes.h"
#include "ui/screens/settings/settings_rows.h"

#include <QLabel>

const QString TopPicksSettings::kHeading = QStringLiteral("Top picks");

namespace {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The keys are also compared as literals in rows() and chooseSource(): a key changed
// here must change there too.
const QList<ChoiceOption> &picksSources()
{
    static const QList<ChoiceOption> sources{
        {QStringLiteral("all"), QStringLiteral("All my channels")},
        {QStringLiteral("categories"), QStringLiteral("Categories I choose")},
        {QStringLiteral("channels"), QStringLiteral("Channels I choose")},
    };
    return sources;
}

// A value outside the list, an empty one included, reads as "all", so there is always a label to
// show, an option to preselect and a set of rows.
QString knownSource(const QString &source)
{
    for (const ChoiceOption &option : picksSources()) {
        if (option.key == source)
            return source;
    }
    return QStringLiteral("all");
}

// The row starts hidden and neither refresh() nor rows() shows it: that is left to whoever places
// the rows.
SettingsListRow *picksRow(QWidget *parent, const QString &icon, const QString &title, std::function<void()> action)
{
    auto *row = new SettingsListRow(parent);
    row->setObjectName(QStringLiteral("settings-row-") + title);
    // Only the source row uses this icon, so it alone gets the accent colour.
    row->setIcon(Glyph{icon, GlyphStyle::rounded}, icon == u"auto_awesome" ? std::optional<QColor>(N3::accent()) : std::nullopt);
    row->setTitle(title);
    row->setOnActivate(std::move(action));
    row->hide();
    return row;
}

} // namespace

TopPicksSettings::TopPicksSettings(QWidget *context, AppState &state)
    : QObject(context), m_context(context), m_state(state), m_heading(new QLabel(context))
{
    m_heading->setObjectName(QStringLiteral("top-picks-heading"));
    m_heading->setContentsMargins(qRound(Ui::u(16)), qRound(Ui::u(12)), qRound(Ui::u(16)), qRound(Ui::u(4)));
    m_heading->hide();
    // A row's action returns nothing, so the coroutine is handed to detach() with a name instead
    // of being awaited. The lambda holds a bare this: the rows are children of the context, so
    // this object must not be deleted while they can still be activated.
    auto run = [this](QCoro::Task<void> (TopPicksSettings::*step)(), const char *what) {
        return [this, step, what] { detach((this->*step)(), QString::fromLatin1(what)); };
    };
    m_source = picksRow(context, QStringLiteral("auto_awesome"), QStringLiteral("Top picks come from"),
                        run(&TopPicksSettings::chooseSource, "Top picks source"));
    m_source->setTrailing(SettingsListRow::Trailing::value);
    m_categories = picksRow(context, QStringLiteral("folder"), QStringLiteral("Choose categories"),
                            run(&TopPicksSettings::chooseCategories, "Top picks categories"));
    m_channels = picksRow(context, QStringLiteral("tv"), QStringLiteral("Choose channels"),
                          run(&TopPicksSettings::chooseChannels, "Top picks channels"));
    m_interests = picksRow(context, QStringLiteral("favorite_border"), QStringLiteral("I'm into"),
                           run(&TopPicksSettings::chooseInterests, "Top picks interests"));
    refresh();
}

QString TopPicksSettings::sourceLabel(const QString &source)
{
    const QString known = knownSource(source);
    for (const ChoiceOption &option : picksSources()) {
        if (option.key == known)
            return option.label;
    }
    // Not reached in practice, because knownSource() returns only keys that are in the list.
    return {};
}

void TopPicksSettings::refresh()
{
    const GuidePreferences &guide = m_state.settings().guide();
    m_heading->setText(Luro::tr(kHeading));
    m_heading->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:700;")
                                 .arg(N3::text().name())
                                 .arg(qRound(Ui::u(15))));
    m_source->setValue(Luro::tr(sourceLabel(guide.picksSource())));
    const qsizetype categories = guide.picksCategories().size();
    m_categories->setSubtitle(categories == 0 ? Luro::tr(QStringLiteral("None chosen yet"))
                                              : Luro::tr(QStringLiteral("{0} chosen"), {QString::number(categories)}));
    const qsizetype channels = guide.picksChannels().size();
    m_channels->setSubtitle(channels == 0
                                ? Luro::tr(QStringLiteral("None chosen yet. Tip: long-press a channel → Use for Top picks"))
                                : Luro::tr(QStringLiteral("{0} chosen"), {QString::number(channels)}));
    const QStringList interests = guide.picksInterests();
    // The subtitle names at most four interests, in stored order: A to E reads "A · B · C · D …",
    // while exactly four end without the mark.
    QStringList named;
    for (const QString &interest : interests.mid(0, 4))
        named << Luro::tr(interest);
    m_interests->setSubtitle(interests.isEmpty() ? Luro::tr(QStringLiteral("Nothing chosen"))
                                                 : named.join(QStringLiteral(" · ")) +
                                                       (interests.size() > 4 ? QStringLiteral(" …") : QString()));
}

// Holds at most one of the two choose rows: for "all" the result is heading, source and interests.
// A row left out is not hidden here, so the caller has to deal with one shown before.
QList<QWidget *> TopPicksSettings::rows() const
{
    const QString source = knownSource(m_state.settings().guide().picksSource());
    QList<QWidget *> shown{m_heading, m_source};
    if (source == u"categories")
        shown << m_categories;
    if (source == u"channels")
        shown << m_channels;
    shown << m_interests;
    return shown;
}

// Called only after the wait on the store has ended, so listeners that read the preferences again
// do so after the write.
void TopPicksSettings::saved()
{
    m_state.notifyListeners();
    refresh();
}

QCoro::Task<void> TopPicksSettings::chooseSource()
{
    // Kept in the coroutine frame and null once this object is destroyed, so it can still be asked
    // after a wait, when this may no longer be used.
    QPointer<TopPicksSettings> self = this;
    GuidePreferences &guide = m_state.settings().guide();
    auto picking = pickOption(m_context, picksSources(), Luro::tr(QStringLiteral("Top picks come from")),
                              knownSource(guide.picksSource()));
    const std::optional<QString> picked = co_await std::move(picking);
    // No value means nothing was picked: nothing is stored and no listener is told.
    if (!picked || !self)
        co_return;
    auto storing = keepSetting(guide.setPicksSource(*picked));
    co_await std::move(storing);
    // The page is checked as well, because the steps below may open a second dialog on it.
    if (!self || !self->m_context)
        co_return;
    self->saved();
    // Choosing a source with nothing chosen yet goes straight to the choice.
    if (*picked == u"categories" && guide.picksCategories().isEmpty()) {
        // The nested step ends in its own saved(), so one tap on the source row can notify twice:
        // for the source, then for the categories.
        auto choosing = self->chooseCategories();
        co_await std::move(choosing);
    } else if (*picked == u"channels" && guide.picksChannels().isEmpty()) {
        auto choosing = self->chooseChannels();
        co_await std::move(choosing);
    }
}

QCoro::Task<void> TopPicksSettings::chooseCategories()
{
    QPointer<TopPicksSettings> self = this;
    QList<ChecklistEntry> entries;
    // The id becomes the entry's value, the name its text.
    for (const Category &category : m_state.liveLists().liveGroups())
        entries << ChecklistEntry{category.id, category.name};
    GuidePreferences &guide = m_state.settings().guide();
    auto asking = ChecklistDialog::ask(m_context, QStringLiteral("Categories for Top picks"), entries, guide.picksCategories());
    const std::optional<TextSet> chosen = co_await std::move(asking);
    if (!chosen || !self)
        co_return;
    auto storing = keepSetting(guide.setPicksCategories(*chosen));
    co_await std::move(storing);
    if (self)
        self->saved();
}

QCoro::Task<void> TopPicksSettings::chooseChannels()
{
    QPointer<TopPicksSettings> self = this;
    const QList<MediaItem> channels = m_state.catalogues().itemsOf(MediaKind::live);
    const Viewers &viewers = m_state.viewers();
    // Favourite channels first, the rest in catalogue order.
    QList<ChecklistEntry> entries;
    // One pass over the catalogue fills both lists, so each keeps the catalogue order: A, B, C, D
    // with B and D as favourites becomes B, D, A, C.
    QList<ChecklistEntry> others;
    entries.reserve(channels.size());
    others.reserve(channels.size());
    for (const MediaItem &channel : channels) {
        // The left side of << is evaluated first, so entry.value is read for the favourite check
        // before the entry is moved from.
        ChecklistEntry entry{channel.key(), channel.name()};
        (viewers.isFavouriteChannel(entry.value) ? entries : others) << std::move(entry);
    }
    entries << others;
    GuidePreferences &guide = m_state.settings().guide();
    auto asking = ChecklistDialog::ask(m_context, QStringLiteral("Channels for Top picks"), entries, guide.picksChannels());
    const std::optional<TextSet> chosen = co_await std::move(asking);
    if (!chosen || !self)
        co_return;
    auto storing = keepSetting(guide.setPicksChannels(*chosen));
    co_await std::move(storing);
    if (self)
        self->saved();
}

QCoro::Task<void> TopPicksSettings::chooseInterests()
{
    QPointer<TopPicksSettings> self = this;
    SettingsStore &settings = m_state.settings();
    // Unlike the two checklists, this dialog answers with an ordered list, and the order matters:
    // refresh() names the first four. The region's interests are passed in beside the stored ones.
    auto asking = InterestsDialog::ask(m_context, settings.guide().picksInterests(), settings.looks().regionInfo().interests);
    const std::optional<QStringList> order = co_await std::move(asking);
    if (!order || !self)
        co_return;
    auto storing = keepSetting(settings.guide().setPicksInterests(*order));
    co_await std::move(storing);
    if (self)
        self->saved();
}
