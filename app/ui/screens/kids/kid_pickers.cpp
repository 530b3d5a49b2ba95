/*
 * Two pages for choosing the kids' content: groups of films and series on one, single live
 * channels on the other. Each reads the stored set into m_selection when first shown; ticks,
 * suggestions and Clear change only that set, and save writes it, notifies the app and closes the
 * page. PickerRowFace draws the rows of a virtual list, whose binder fills a tile from the row
 * data and the selection, so a change of selection ends in sync, which binds the rows in view
 * again. The channel page filters a KidChannelIndex, a fixed copy of the catalogue, into a list of
 * positions.
 */
#include "ui/screens/kids/kid_pickers.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/glyph_view.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KidsPatterns {

// Matches anywhere in the name and in either case, so it is a hint and no more: "anima" finds
// "Animation" but also "Animals". Only "jr" has to stand at the end of a word. The static pattern
// is built once.
bool groupLooksKids(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("kid|child|family|cartoon|anima|disney|pixar|dreamworks|junior|jr\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

// A separate list for live channels, which KidChannelIndex also applies to the names of their
// groups. "pop" has to end a word, so "Pop 2" matches and "Popular Hits" does not.
bool channelLooksKids(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("kid|child|cartoon|toon|nick|cbbc|cbeebies|disney|boomerang|pop\\b|tiny|baby|junior|jr\\b|family"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

} // namespace KidsPatterns

namespace {

// One row of a picker: a heading, or a check box with an optional icon, the title and an
// optional subtitle.
class PickerRowFace final : public QWidget
{
public:
    // Mouse events go to the tile around the face, which holds the tap action.
    PickerRowFace() { setAttribute(Qt::WA_TransparentForMouseEvents); }

    // The binders write the row's fields and then call update. A heading uses the title alone;
    // paintEvent returns before it looks at the others.
    bool heading = false;
    bool ticked = false;
    bool lit = false;
    // Reserves the icon column even for a channel without a picture, so that the titles line up.
    bool withIcon = false;
    QString title;
    QString subtitle;
    // Null until a channel with an icon is first bound to this face; the group picker leaves it
    // null.
    NetImage *icon = nullptr;

    // In left-to-right coordinates: margin 12, check box 22 and gap 12 put the left edge at 46,
    // before scaling. The box is 48 by 32 and centred in the height.
    QRectF iconBox() const
    {
        return QRectF(Ui::u(12) + Ui::u(22) + Ui::u(12), (height() - Ui::u(32)) / 2, Ui::u(48), Ui::u(32));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = isRightToLeft();
        if (heading) {
            p.setPen(N3::accent());
            p.setFont(Layout::textFont(Ui::u(16), 800));
            p.drawText(TilePaint::flip(QRectF(rect()).adjusted(Ui::u(16), Ui::u(14), -Ui::u(16), -Ui::u(4)), width(), rtl),
                       Qt::AlignLeft | Qt::AlignBottom, title);
            return;
        }
        if (lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::surface2());
            p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        }
        const qreal side = Ui::u(22);
        const QRectF box(Ui::u(12), (height() - side) / 2, side, side);
        IconGlyphs::paint(p, TilePaint::flip(box, width(), rtl),
                          Glyph{ticked ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                                GlyphStyle::rounded},
                          ticked ? N3::accent() : N3::muted());
        // Where the text starts: 12 + 22 + 12 = 46, or 46 + 48 + 12 = 106 with the icon column.
        // Positions are worked out left to right and go through TilePaint::flip just before
        // painting.
        qreal x = box.right() + Ui::u(12);
        if (withIcon) {
            const QRectF lead = iconBox();
            // The symbol is painted while there is no picture to cover it. Insets of 12 and 4 turn
            // the 48 by 32 box into one of 24 by 24.
            if (!icon || !icon->hasPicture())
                IconGlyphs::paint(p, TilePaint::flip(lead.adjusted(Ui::u(12), Ui::u(4), -Ui::u(12), -Ui::u(4)), width(), rtl),
                                  Glyph{QStringLiteral("live_tv")}, N3::muted());
            x = lead.right() + Ui::u(12);
        }
        // A very narrow row would give a negative width, hence the floor at zero.
        const qreal w = std::max<qreal>(0, width() - x - Ui::u(12));
        if (subtitle.isEmpty()) {
            TilePaint::text(p, TilePaint::flip(QRectF(x, 0, w, height()), width(), rtl), title, Layout::textFont(15, 600),
                            N3::text(), 1, rtl);
            return;
        }
        // The two lines share a narrow band: in a row 58 high the title has 0 to 33.6 and the
        // subtitle 29 to 55.1.
        TilePaint::text(p, TilePaint::flip(QRectF(x, 0, w, height() * 0.58), width(), rtl), title,
                        Layout::textFont(15, 600), N3::text(), 1, rtl);
        TilePaint::text(p, TilePaint::flip(QRectF(x, height() * 0.5, w, height() * 0.45), width(), rtl), subtitle,
                        Layout::textFont(12), N3::muted(), 1, rtl);
    }

    void resizeEvent(QResizeEvent *) override
    {
        // The icon is a child widget and not part of the painting, so it has to be moved when the
        // row changes size.
        if (icon)
            icon->setGeometry(TilePaint::flip(iconBox(), width(), isRightToLeft()).toRect());
    }
};

VirtualList *makePickerList(QWidget *parent)
{
    auto *list = new VirtualList(Qt::Vertical, parent);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // The binders of both pages static_cast a tile's content to PickerRowFace without a check, so
    // the factory must not produce any other face.
    list->setFactory([] { return kidsLitRow(new PickerRowFace); });
    return list;
}

void toggleIn(TextSet &set, const QString &key)
{
    // remove reports whether the key was there, so a present key is taken out and an absent one is
    // put in.
    if (!set.remove(key))
        set.insert(key);
}

// The first focus of a picker once shown: its first row, else the back arrow.
void focusPickerWhenShown(KidsGrownUpPage *page, VirtualList *list, const std::function<bool(int)> &takesPart)
{
    // Four rows are more than enough: the group page adds a heading only with at least one group
    // after it, so the first usable row is at index 1 at the latest.
    int first = -1;
    for (int i = 0; i < std::min(list->count(), 4); ++i) {
        if (takesPart(i)) {
            first = i;
            break;
        }
    }
    if (first < 0 || !list->isVisible()) {
        focusWhenShown(page, page->backButton());
        return;
    }
    QPointer<VirtualList> view(list);
    // Queued, so that it runs after the current show event. By then the list may be gone or
    // hidden, or the focus may already be inside it; in those cases the focus is left alone.
    QMetaObject::invokeMethod(
        list,
        [view, first] {
            if (view && view->isVisible() && !view->isAncestorOf(QApplication::focusWidget()))
                view->setCurrentIndex(first, true);
        },
        Qt::QueuedConnection);
}

} // namespace

// ---- KidVodGroupPicker -----------------------------------------------------------------------

struct KidVodGroupPicker::Row
{
    bool heading = false;
    // Kind name, colon and category id, the form in which the group is stored; empty for a
    // heading.
    QString key;
    QString title;
    // Decides the subtitle, the taller row and whether suggestions includes the group.
    bool looksKids = false;
};

KidVodGroupPicker::KidVodGroupPicker(QWidget *parent)
    : KidsGrownUpPage(QStringLiteral("KidVodGroupPicker"), parent), m_list(makePickerList(this)), m_signIn(new QLabel(this)),
      m_add(headerButton(QStringLiteral("Add kids' groups"), QStringLiteral("kid-groups-add"), false, this)),
      m_clear(headerButton(QStringLiteral("Clear"), QStringLiteral("kid-groups-clear"), false, this)),
      m_save(headerButton(QStringLiteral("Save"), QStringLiteral("kid-groups-save"), true, this))
{
    header()->addWidget(m_add);
    header()->addWidget(m_clear);
    header()->addSpacing(8);
    header()->addWidget(m_save);
    m_list->setObjectName(QStringLiteral("kid-groups-list"));
    // The heights follow what the binder shows: 40 for a heading, 58 for a group with the extra
    // line, 48 for one without.
    m_list->setExtents([this](int index) {
        return qRound(Ui::u(m_rows.at(index).heading ? 40 : (m_rows.at(index).looksKids ? 58 : 48)));
    });
    // A tile can serve different rows in turn, so subtitle, tick and tap action are set even when
    // empty; otherwise those of the previous row would remain.
    m_list->setBinder([this](FocusTile *tile, int index) {
        auto *face = static_cast<PickerRowFace *>(tile->content());
        const Row &row = m_rows.at(index);
        face->heading = row.heading;
        face->title = row.title;
        face->subtitle = row.looksKids ? Luro::tr(QStringLiteral("Looks like a kids group")) : QString();
        face->ticked = !row.heading && m_selection.contains(row.key);
        face->update();
        tile->setObjectName(row.heading ? QStringLiteral("kid-groups-heading") : QStringLiteral("kid-group-") + row.key);
        tile->setAccessibleName(row.title);
        // Copied for the lambda, because row refers into m_rows, which read rebuilds.
        const QString key = row.key;
        tile->setOnTap(row.heading ? std::function<void()>() : std::function<void()>([this, key] { toggle(key); }));
    });
    m_list->setTraversable([this](int index) { return !m_rows.at(index).heading; });
    body()->addWidget(m_list, 1);
    m_signIn->setObjectName(QStringLiteral("kid-groups-sign-in"));
    m_signIn->setText(Luro::tr(QStringLiteral("Sign in to Movies & Shows first.")));
    m_signIn->setAlignment(Qt::AlignCenter);
    m_signIn->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(15))));
    body()->addWidget(m_signIn, 1);
    // Adds to the selection, so groups ticked by hand stay ticked.
    connect(m_add, &QPushButton::clicked, this, [this] {
        for (const QString &key : suggestions())
            m_selection.insert(key);
        sync();
    });
    // Empties the whole set, including stored keys whose group is not in the list. The settings
    // keep the old set until Save.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_selection.clear();
        sync();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { detach(save(), QStringLiteral("Kids groups")); });
}

// Defined here because destroying m_rows needs the complete Row, which only this file has.
KidVodGroupPicker::~KidVodGroupPicker() = default;

// Gives each kind that has categories a heading, followed by its groups in catalogue order. Stored
// keys that match no present group stay in m_selection, are counted in the title and are written
// back by save.
void KidVodGroupPicker::read()
{
    AppState &state = AppScope::read(this);
    m_selection = state.settings().kids().kidVodGroups();
    m_rows.clear();
    for (const auto &[kind, title] : {std::pair{MediaKind::movie, QStringLiteral("Films")},
                                      std::pair{MediaKind::series, QStringLiteral("Series")}}) {
        const QList<Category> categories = state.catalogues().categoriesOf(kind);
        if (categories.isEmpty())
            continue;
        m_rows.push_back(Row{true, {}, Luro::tr(title), false});
        // A film group and a series group may carry the same id; without the kind in front, one
        // tick would select both.
        const QString prefix = mediaKindName(kind) + QLatin1Char(':');
        for (const Category &category : categories)
            m_rows.push_back(Row{false, prefix + category.id, category.name, KidsPatterns::groupLooksKids(category.name)});
    }
    // The rows must be complete before the count is set, as the extents and the binder index
    // straight into m_rows.
    m_list->setCount(int(m_rows.size()));
    m_list->setVisible(!m_rows.empty());
    m_signIn->setVisible(m_rows.empty());
    m_add->setVisible(!suggestions().isEmpty());
    sync();
}

QStringList KidVodGroupPicker::suggestions() const
{
    QStringList out;
    for (const Row &row : m_rows) {
        if (!row.heading && row.looksKids)
            out << row.key;
    }
    return out;
}

void KidVodGroupPicker::toggle(const QString &key)
{
    toggleIn(m_selection, key);
    sync();
}

void KidVodGroupPicker::sync()
{
    titleLabel()->setText(Luro::tr(QStringLiteral("Films & series for kids · {0} groups"), {QString::number(m_selection.size())}));
    // Binds the visible rows again with three more on either side: for 10 to 17 that is 7 to 20,
    // cut off at the last row. A negative first means that nothing is visible, and the loop then
    // does not run.
    const auto [first, last] = m_list->visibleRange();
    for (int i = std::max(0, first - 3); first >= 0 && i <= std::min(m_list->count() - 1, last + 3); ++i)
        m_list->rebind(i);
}

QCoro::Task<void> KidVodGroupPicker::save()
{
    // The page can be destroyed during the write, so self is tested before the page is touched
    // again. The selection is handed over before the wait.
    QPointer<KidVodGroupPicker> self(this);
    auto writing = AppScope::read(this).settings().kids().setKidVodGroups(m_selection);
    co_await std::move(writing);
    if (!self)
        co_return;
    // Listeners are told after the write, so that they read the new set, and before closing, while
    // the page can still be used to find the AppState.
    AppScope::read(self).notifyListeners();
    closePage(true);
}

void KidVodGroupPicker::showEvent(QShowEvent *event)
{
    KidsGrownUpPage::showEvent(event);
    // A page can be shown more than once; reading again would throw away ticks that have not been
    // saved.
    if (m_read)
        return;
    m_read = true;
    read();
    focusPickerWhenShown(this, m_list, [this](int i) { return !m_rows.at(i).heading; });
}

// ---- KidChannelIndex -------------------------------------------------------------------------

KidChannelIndex::KidChannelIndex(QList<MediaItem> channels, QList<Category> groups, quint64 version)
    : m_channels(std::move(channels)), m_groups(std::move(groups)), m_version(version)
{
    // Maps a group id to its position, so each channel finds its group without a search through
    // all groups. m_folded and m_groupOf run parallel to m_channels: the same position means the
    // same channel in all three.
    QHash<QString, qint32> groupAt;
    groupAt.reserve(m_groups.size());
    // With a repeated id the last group wins, because insert replaces the earlier value.
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        groupAt.insert(m_groups.at(i).id, qint32(i));
    m_folded.reserve(m_channels.size());
    m_groupOf.reserve(m_channels.size());
    for (const MediaItem &channel : std::as_const(m_channels)) {
        m_folded << channel.name().toLower();
        const std::optional<QString> category = channel.categoryId();
        // -1 marks a channel without a category or with one that is not among the groups.
        m_groupOf.push_back(category ? groupAt.value(*category, -1) : -1);
    }
}

// Answers positions in m_channels, in catalogue order, of the channels that pass both filters. No
// group and empty text let everything through. Letter case is ignored, as the text is folded in
// the same way as the names.
std::vector<qint32> KidChannelIndex::shown(const std::optional<QString> &groupId, const QString &text) const
{
    qint32 group = -1;
    if (groupId) {
        // Runs on after a match, so that a repeated id resolves to the last group, as in the
        // constructor.
        for (qsizetype i = 0; i < m_groups.size(); ++i) {
            if (m_groups.at(i).id == *groupId)
                group = qint32(i);
        }
        // An unknown group shows nothing; going on with -1 would instead list the channels that
        // have no group.
        if (group < 0)
            return {};
    }
    const QString folded = text.toLower();
    std::vector<qint32> out;
    // Without a filter the result is as long as the channel list, so that much is reserved at
    // once; a filtered one starts with room for 256 and grows if needed.
    out.reserve(groupId || !folded.isEmpty() ? 256 : m_channels.size());
    for (qint32 i = 0; i < qint32(m_folded.size()); ++i) {
        if (groupId && m_groupOf[size_t(i)] != group)
            continue;
        if (!folded.isEmpty() && !m_folded.at(i).contains(folded))
            continue;
        out.push_back(i);
    }
    return out;
}

QStringList KidChannelIndex::suggestions() const
{
    // Each group name is tested once here, not again for each of its channels. A channel is then
    // suggested if its group or its own name matches, so "Channel 5" in a group called "Cartoons"
    // is included.
    std::vector<char> kidsGroup(size_t(m_groups.size()));
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        kidsGroup[size_t(i)] = KidsPatterns::channelLooksKids(m_groups.at(i).name);
    QStringList out;
    for (qsizetype i = 0; i < m_channels.size(); ++i) {
        const qint32 group = m_groupOf[size_t(i)];
        if ((group >= 0 && kidsGroup[size_t(group)]) || KidsPatterns::channelLooksKids(m_channels.at(i).name()))
            out << m_channels.at(i).key();
    }
    return out;
}

// ---- KidChannelPicker ------------------------------------------------------------------------

KidChannelPicker::KidChannelPicker(QWidget *parent)
    : KidsGrownUpPage(QStringLiteral("KidChannelPicker"), parent), m_list(makePickerList(this)), m_search(new TvTextField(this)),
      m_group(new QPushButton(this)),
      m_addKids(headerButton(QStringLiteral("Add all kids' channels"), QStringLiteral("kid-channels-add"), false, this)),
      m_selectShown(headerButton(QStringLiteral("Select all channels"), QStringLiteral("kid-channels-select"), false, this)),
      m_clear(headerButton(QStringLiteral("Clear"), QStringLiteral("kid-channels-clear"), false, this)),
      m_save(headerButton(QStringLiteral("Save"), QStringLiteral("kid-channels-save"), true, this))
{
    for (QPushButton *b : {m_addKids, m_selectShown, m_clear, m_save})
        header()->addWidget(b);

    auto *filters = new QHBoxLayout;
    filters->setContentsMargins(0, qRound(Ui::u(6)), 0, qRound(Ui::u(6)));
    filters->setSpacing(qRound(Ui::u(10)));
    auto *searchIcon = new GlyphView(Glyph{QStringLiteral("search")}, N3::muted(), this);
    searchIcon->setFixedSize(qRound(Ui::u(22)), qRound(Ui::u(22)));
    filters->addWidget(searchIcon);
    m_search->setObjectName(QStringLiteral("kid-channels-search"));
    m_search->setPlaceholderText(Luro::tr(QStringLiteral("Find a channel")));
    m_search->setArrowsLeave(true);
    m_search->setOnChanged([this](const QString &text) { setSearch(text); });
    filters->addWidget(m_search, 1);
    m_group->setObjectName(QStringLiteral("kid-channels-group"));
    m_group->setFocusPolicy(Qt::StrongFocus);
    m_group->setAutoDefault(true);
    m_group->setStyleSheet(dialogButtonSheet(false));
    m_group->setText(Luro::tr(QStringLiteral("All groups")) + QStringLiteral("  \u25BE"));
    connect(m_group, &QPushButton::clicked, this, [this] { detach(chooseGroup(), QStringLiteral("Kids channel group")); });
    filters->addWidget(m_group);
    body()->addLayout(filters);

    m_list->setObjectName(QStringLiteral("kid-channels-list"));
    // This list has no headings or subtitles, so one height does for all rows.
    m_list->setUniformExtent(qRound(Ui::u(56)));

    m_list->setBinder([this](FocusTile *tile, int index) {
        auto *face = static_cast<PickerRowFace *>(tile->content());
        // A row leads to a channel in two steps: m_shown gives the position, the index the
        // channel. m_index is set whenever there are rows, since filter leaves m_shown empty
        // without it.
        const MediaItem &channel = m_index->channels().at(m_shown.at(size_t(index)));
        const QString key = channel.key();
        face->withIcon = true;
        face->title = channel.name();
        face->ticked = m_selection.contains(key);
        if (channel.icon()) {
            // Made on first need and kept with the face for later channels. For a channel without
            // an icon it is hidden, or the previous channel's picture would stay.
            if (!face->icon) {
                face->icon = new NetImage(face);
                face->icon->setFit(NetImage::Fit::contain);
                // An empty widget paints nothing, so the symbol drawn by the face shows through
                // until the picture is there.
                face->icon->setPlaceholder(new QWidget);
                face->icon->setAttribute(Qt::WA_TransparentForMouseEvents);
                // The face may already have its final size, in which case no resizeEvent would
                // come to place the new icon.
                face->icon->setGeometry(face->iconBox().toRect());
            }
            face->icon->setUrl(*channel.icon());
            // A child added to a visible parent stays hidden until shown; this also undoes an
            // earlier hide.
            face->icon->show();
        } else if (face->icon) {
            face->icon->hide();
        }
        face->update();
        tile->setObjectName(QStringLiteral("kid-channel-") + key);
        tile->setAccessibleName(channel.name());
        tile->setOnTap([this, key] { toggle(key); });
    });
    body()->addWidget(m_list, 1);
    body()->addSpacing(30);

    connect(m_addKids, &QPushButton::clicked, this, &KidChannelPicker::addKids);
    connect(m_selectShown, &QPushButton::clicked, this, &KidChannelPicker::selectShown);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_selection.clear();
        sync();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { detach(save(), QStringLiteral("Kids channels")); });
}

KidChannelPicker::~KidChannelPicker() = default;

void KidChannelPicker::refresh()
{
    AppState *state = AppScope::tryOf(this);
    if (!state)
        return;
    Catalogues &catalogues = state->catalogues();
    const quint64 version = catalogues.catalogVersion(MediaKind::live);
    // The catalogue is copied only on the first call or when its version has changed. Positions in
    // m_shown belong to one index, so filter has to follow at once when the index is replaced.
    if (!m_index || m_index->version() != version) {
        m_index = std::make_shared<const KidChannelIndex>(catalogues.itemsOf(MediaKind::live),
                                                          catalogues.categoriesOf(MediaKind::live), version);
        filter();
    }
}

void KidChannelPicker::setSearch(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    filter();
}

// No value stands for all groups. The button takes the group's name from the index, and the search
// text stays in force beside the new group.
void KidChannelPicker::setGroup(std::optional<QString> groupId)
{
    m_groupId = std::move(groupId);
    QString label = Luro::tr(QStringLiteral("All groups"));
    if (m_groupId && m_index) {
        for (const Category &group : m_index->groups()) {
            if (group.id == *m_groupId)
                label = group.name;
        }
    }
    m_group->setText(label + QStringLiteral("  \u25BE"));
    filter();
}

// The one place that sets m_shown. It must be filled before setCount, as the binder indexes into
// it, and sync is needed even if the count stays the same, because the rows may now stand for
// other channels.
void KidChannelPicker::filter()
{
    m_shown = m_index ? m_index->shown(m_groupId, m_text) : std::vector<qint32>{};
    m_list->setCount(int(m_shown.size()));
    m_selectShown->setText(Luro::tr(m_groupId || !m_text.isEmpty() ? QStringLiteral("Select all shown")
                                                                   : QStringLiteral("Select all channels")));
    sync();
}

void KidChannelPicker::toggle(const QString &key)
{
    toggleIn(m_selection, key);
    sync();
}

// Takes suggestions from the whole index, whatever group or search text is set.
void KidChannelPicker::addKids()
{
    if (!m_index)
        return;
    for (const QString &key : m_index->suggestions())
        m_selection.insert(key);
    sync();
}

// Only adds: with 12 of 3000 channels shown, those 12 are ticked and earlier ticks outside the
// filter remain.
void KidChannelPicker::selectShown()
{
    if (!m_index)
        return;
    for (const qint32 at : m_shown)
        m_selection.insert(m_index->channels().at(at).key());
    sync();
}

void KidChannelPicker::sync()
{
    // Counts the whole selection, including channels that the filter hides.
    titleLabel()->setText(Luro::tr(QStringLiteral("Kids channels · {0} chosen"), {QString::number(m_selection.size())}));
    const auto [first, last] = m_list->visibleRange();
    for (int i = std::max(0, first - 3); first >= 0 && i <= std::min(m_list->count() - 1, last + 3); ++i)
        m_list->rebind(i);
}

QCoro::Task<void> KidChannelPicker::chooseGroup()
{
    if (!m_index)
        co_return;
    QPointer<KidChannelPicker> self(this);
    // The empty key means all groups. The "g:" in front of the others keeps a group whose own id
    // is empty apart from it; "g:12" becomes "12" again through mid(2).
    QList<ChoiceOption> options{{QString(), QStringLiteral("All groups")}};
    for (const Category &group : m_index->groups())
        options << ChoiceOption{QStringLiteral("g:") + group.id, group.name};
    auto asking = pickOption(this, options, QStringLiteral("All groups"), m_groupId ? QStringLiteral("g:") + *m_groupId : QString());
    const std::optional<QString> chosen = co_await std::move(asking);
    // No value is a dismissal and leaves the filter alone, unlike the empty key, which removes the
    // group.
    if (!self || !chosen)
        co_return;
    setGroup(chosen->isEmpty() ? std::nullopt : std::optional<QString>(chosen->mid(2)));
}

QCoro::Task<void> KidChannelPicker::save()
{
    // As on the group page, the page may be gone after the write. The whole selection is stored,
    // not just the channels that pass the filter.
    QPointer<KidChannelPicker> self(this);
    auto writing = AppScope::read(this).settings().kids().setKidChannels(m_selection);
    co_await std::move(writing);
    if (!self)
        co_return;
    AppScope::read(self).notifyListeners();
    closePage(true);
}

void KidChannelPicker::showEvent(QShowEvent *event)
{
    KidsGrownUpPage::showEvent(event);
    if (m_read)
        return;
    m_read = true;
    // Has to come before refresh, which through filter and sync already draws ticks and the count
    // from m_selection.
    m_selection = AppScope::read(this).settings().kids().kidChannels();
    refresh();
    // Each row is a channel, so the first one qualifies; only an empty list sends the focus to the
    // back arrow.
    focusPickerWhenShown(this, m_list, [](int) { return true; });
}
