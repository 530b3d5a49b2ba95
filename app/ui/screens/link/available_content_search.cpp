#include "ui/screens/link/available_content_search.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/profile_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/content_library.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/kids/kids_skin.h"
#include "ui/screens/kids/kids_world_surface.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One result: its picture and its name.
QWidget *resultFace(QWidget *picture, const QString &name, QWidget *parent)
{
    auto *face = new QWidget(parent);
    auto *row = new QHBoxLayout(face);
    row->setContentsMargins(qRound(Ui::u(10)), qRound(Ui::u(6)), qRound(Ui::u(10)), qRound(Ui::u(6)));
    row->setSpacing(qRound(Ui::u(12)));
    if (picture) {
        picture->setParent(face);
        picture->setFixedSize(qRound(Ui::u(72)), qRound(Ui::u(44)));
        row->addWidget(picture);
    }
    auto *label = new QLabel(name, face);
    label->setObjectName(QStringLiteral("available-result-name"));
    label->setFont(Layout::textFont(16, 600));
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
    row->addWidget(label, 1);
    return face;
}

} // namespace

// ---- The browser -----------------------------------------------------------------------------

AvailableSearchBrowser::AvailableSearchBrowser(ContentBrowserArgs args, QWidget *parent)
    : QWidget(parent), m_args(std::move(args)), m_field(new TvTextField(this)), m_status(new QLabel(this)),
      m_rows(new QWidget), m_rowColumn(new QVBoxLayout(m_rows))
{
    setObjectName(QStringLiteral("available-browser"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(Ui::u(10)));
    auto *title = new QLabel(Luro::tr(QStringLiteral("Search {0}"), {m_args.deviceLabel}), this);
    title->setObjectName(QStringLiteral("available-title"));
    title->setFont(Layout::textFont(22, 800));
    title->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
    column->addWidget(title);
    if (m_args.kidsMode) {
        auto *note = new QLabel(Luro::tr(QStringLiteral("Only what this child may watch is found. No PIN is needed here.")), this);
        note->setObjectName(QStringLiteral("available-kids-note"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
        column->addWidget(note);
    }
    m_field->setObjectName(QStringLiteral("available-search"));
    m_field->setPlaceholderText(Luro::tr(QStringLiteral("Channels, films and series")));
    m_field->setArrowsLeave(true);
    m_field->setOnChanged([this](const QString &text) { search(text); });
    column->addWidget(m_field);
    m_status->setObjectName(QStringLiteral("available-status"));
    m_status->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
    column->addWidget(m_status);
    m_rows->setAutoFillBackground(false);
    m_rowColumn->setContentsMargins(0, 0, 0, 0);
    m_rowColumn->setSpacing(qRound(Ui::u(4)));
    m_rowColumn->addStretch();
    QScrollArea *scroll = tvRowScroll(m_rows, this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the focus scrolls the rows
    column->addWidget(scroll, 1);
    setStatus(Luro::tr(QStringLiteral("Type to search")));
}

QJsonObject AvailableSearchBrowser::withViewer(QJsonObject request) const
{
    request.insert(QStringLiteral("profile"), m_args.profileId);
    request.insert(QStringLiteral("account"), m_args.accountId);
    return request;
}

void AvailableSearchBrowser::search(const QString &text)
{
    const QString query = text.trimmed();
    if (m_field->text() != text)
        m_field->setText(text);
    if (query == m_query)
        return;
    m_query = query;
    const int generation = ++m_generation;
    clearRows();
    if (query.isEmpty()) {
        setStatus(Luro::tr(QStringLiteral("Type to search")));
        return;
    }
    setStatus(Luro::tr(QStringLiteral("Searching…")));
    detach(fetch(query, 0, generation), QStringLiteral("Available search"));
}

QCoro::Task<void> AvailableSearchBrowser::fetch(QString query, qint64 offset, int generation)
{
    const QPointer<AvailableSearchBrowser> self(this);
    QJsonObject request{{QStringLiteral("do"), QStringLiteral("remote-library-search")},
                        {QStringLiteral("query"), query},
                        {QStringLiteral("offset"), offset}};
    auto asking = m_args.request(withViewer(std::move(request)));
    const LinkReply reply = co_await std::move(asking);
    if (!self || generation != m_generation)
        co_return;
    if (!reply.ok) {
        setStatus(reply.why == QStringLiteral("expired") ? Luro::tr(QStringLiteral("This search has ended. Close it and search again."))
                                                         : Luro::tr(QStringLiteral("Try another word.")));
        co_return;
    }
    if (m_more) {
        m_more->deleteLater();
        m_more = nullptr;
    }
    const QJsonArray items = reply.data.value(QStringLiteral("items")).toArray();
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        addRow(item.value(QStringLiteral("key")).toString(), item.value(QStringLiteral("name")).toString(),
               item.value(QStringLiteral("kind")).toString());
    }
    m_nextOffset = offset + items.size();
    if (reply.data.value(QStringLiteral("hasMore")).toBool()) {
        m_more = new FocusTile(m_rows);
        m_more->setObjectName(QStringLiteral("available-more"));
        auto *label = new QLabel(Luro::tr(QStringLiteral("More results")));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color:%1;background:transparent;padding:8px;").arg(N3::accent().name()));
        m_more->setContent(label);
        m_more->setFocusedScale(1);
        m_more->setOnTap([this] { detach(fetch(m_query, m_nextOffset, m_generation), QStringLiteral("Available search")); });
        m_rowColumn->insertWidget(m_rowColumn->count() - 1, m_more);
        m_more->show();
    }
    if (m_rowTiles.isEmpty())
        setStatus(reply.data.value(QStringLiteral("loading")).toBool() ? Luro::tr(QStringLiteral("Still loading the lists. Try again in a moment."))
                                                                       : Luro::tr(QStringLiteral("Nothing found")));
    else
        setStatus(QString());
}

void AvailableSearchBrowser::addRow(const QString &key, const QString &name, const QString &)
{
    auto *tile = new FocusTile(m_rows);
    tile->setObjectName(QStringLiteral("available-result"));
    tile->setAccessibleName(key);
    QWidget *picture = m_args.picture ? m_args.picture(key, nullptr) : nullptr;
    tile->setContent(resultFace(picture, name, nullptr));
    tile->setFocusedScale(1);
    tile->setRadius(Ui::u(10));
    tile->setOnTap([this, key] { detach(play(key), QStringLiteral("Available play")); });
    m_rowColumn->insertWidget(m_rowColumn->count() - 1, tile);
    tile->show();
    m_rowTiles << qMakePair(key, tile);
}

QCoro::Task<void> AvailableSearchBrowser::play(QString key)
{
    const QPointer<AvailableSearchBrowser> self(this);
    QJsonObject request{{QStringLiteral("do"), QStringLiteral("remote-library-play")}, {QStringLiteral("key"), key}};
    auto asking = m_args.request(withViewer(std::move(request)));
    const LinkReply reply = co_await std::move(asking);
    if (self && !reply.ok)
        setStatus(reply.why == QStringLiteral("not_found") ? Luro::tr(QStringLiteral("That can't be shown here now."))
                                                           : Luro::tr(QStringLiteral("This search has ended. Close it and search again.")));
}

void AvailableSearchBrowser::clearRows()
{
    for (const auto &[key, tile] : std::as_const(m_rowTiles))
        tile->deleteLater();
    m_rowTiles.clear();
    if (m_more)
        m_more->deleteLater();
    m_more = nullptr;
    m_nextOffset = 0;
}

void AvailableSearchBrowser::setStatus(const QString &text)
{
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

QStringList AvailableSearchBrowser::keys() const
{
    QStringList out;
    for (const auto &[key, tile] : m_rowTiles)
        out << key;
    return out;
}

QString AvailableSearchBrowser::status() const
{
    return m_status->text();
}

FocusTile *AvailableSearchBrowser::rowOf(const QString &key) const
{
    for (const auto &[rowKey, tile] : m_rowTiles) {
        if (rowKey == key)
            return tile;
    }
    return nullptr;
}

// ---- The sheet -----------------------------------------------------------------------------------

AvailableContentSheet::AvailableContentSheet(AppState &state, QWidget *parent)
    : BottomSheet(kHeightShare, parent), m_state(&state), m_library(std::make_unique<ContentLibrary>(state)),
      m_scope(state.catalogues().remoteContentScope())
{
    setObjectName(QStringLiteral("available-sheet"));
    const std::optional<Profile> profile = state.currentProfile();
    ContentBrowserArgs args;
    args.request = [this](QJsonObject request) { return answer(std::move(request)); };
    args.profileId = profile ? profile->id() : QString();
    args.accountId = state.sources().activeAccountId().value_or(QString());
    args.deviceLabel = profile ? profile->name() : Luro::tr(QStringLiteral("This device"));
    args.kidsMode = state.kidsMode();
    args.searchAvailable = true;
    args.startVoice = false; // no voice input on this platform
    const QPointer<AppState> app(&state);
    args.picture = [app](const QString &key, QWidget *parent) -> QWidget * {
        auto *image = new NetImage(parent);
        image->setFit(NetImage::Fit::contain);
        image->setAlignment(Qt::AlignCenter);
        if (app) {
            if (const std::optional<MediaItem> item = app->catalogues().byKey(key); item && item->icon())
                image->setUrl(*item->icon());
        }
        return image;
    };
    m_browser = new AvailableSearchBrowser(std::move(args));
    if (state.kidsMode()) {
        const KidsSkin &skin = KidsSkin::of(state.settings().kids().kidsTheme());
        content()->setContentsMargins(0, 0, 0, 0);
        content()->addWidget(new KidsWorldSurface(skin, m_browser), 1);
    } else {
        content()->addWidget(m_browser, 1);
    }
}

AvailableContentSheet::~AvailableContentSheet() = default;

bool AvailableContentSheet::stillCurrent() const
{
    return m_state && m_state->catalogues().remoteContentScope() == m_scope && m_state->phase() == AppPhase::ready &&
           m_state->viewers().profileChosen() && !m_state->householdLocked();
}

QCoro::Task<LinkReply> AvailableContentSheet::answer(QJsonObject request)
{
    if (!stillCurrent())
        co_return LinkReply::refused(QStringLiteral("expired"));
    if (request.value(QStringLiteral("do")).toString() != QStringLiteral("remote-library-play")) {
        auto searching = m_library->searchAvailable(std::move(request));
        const LinkReply reply = co_await std::move(searching);
        co_return reply;
    }
    const QJsonValue key = request.value(QStringLiteral("key"));
    const std::optional<MediaItem> item =
        m_state->catalogues().byKey(key.isString() ? key.toString() : key.isDouble() ? QString::number(key.toDouble()) : QString());
    if (!item || !m_library->availableItem(*item))
        co_return LinkReply::refused(QStringLiteral("not_found"));
    if (!isShowing())
        co_return LinkReply::refused(QStringLiteral("expired"));
    m_chosen = true;
    // Opened from within the closing sheet: its page stack is still there.
    const QPointer<QWidget> view(parentWidget());
    close();
    if (view)
        Nav::openItem(view, *item);
    co_return LinkReply{.ok = true, .why = QString(), .data = {}};
}

QCoro::Task<bool> openAvailableContentSearch(QWidget *context)
{
    AppState &state = AppScope::read(context);
    auto *sheet = new AvailableContentSheet(state);
    const QPointer<AvailableContentSheet> self(sheet);
    auto waiting = BottomSheet::presentAndWait(sheet, context, sheet->browser()->field());
    co_await std::move(waiting);
    co_return self && self->chosen();
}
