/*
 * Builds the home's modal dialogs: shared pieces for title, column and buttons, the shortcut
 * picker and a small prompt for a package name. shortcutEntries turns the state into a flat list
 * of heads and rows, and PickerList shows it through PickRow tiles that a binder fills by index. A
 * pick comes back as that index and either closes the picker with the row's value or first waits
 * for PackageDialog. Both dialogs end in close(), which dismisses them and emits answered, the
 * signal their static ask() coroutines wait for.
 */
#include "ui/screens/home/shortcut_picker.h"

#include "i18n.h"
#include "platform/detach.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Capitals are applied after translation, so the lookup still gets the English text as written.
PickEntry pickHead(const QString &english)
{
    return PickEntry{PickEntry::Kind::head, Luro::tr(english).toUpper(), {}, {}};
}

// Only the label is translated. The value is what the picker answers, so it must stay the same in
// every language.
PickEntry pickRow(const QString &english, const char *icon, const QString &value)
{
    return PickEntry{PickEntry::Kind::row, Luro::tr(english), Glyph{QLatin1String(icon)}, value};
}

} // namespace

QLabel *homeDialogTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("dialog-title"));
    title->setWordWrap(true);
    title->setFont(Layout::textFont(20, QFont::ExtraBold));
    // The colour is written into the style sheet once, when the label is made; the transparent
    // background lets the panel show through.
    title->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
    return title;
}

// The panel must not have a layout yet, since the new column is installed as its layout.
QVBoxLayout *homeDialogColumn(QWidget *overlay, QWidget *panel, std::optional<double> width, QMarginsF margins,
                              double spacing)
{
    centreInOverlay(overlay, panel);
    // With one pixel to the unit, a width of 440 on a 400-pixel screen becomes 360. Without a
    // width the panel is left to size itself from its contents.
    if (width)
        panel->setFixedWidth(std::min(qRound(Ui::u(*width)), qRound(Ui::screen().width() * 0.9)));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(qRound(Ui::u(margins.left())), qRound(Ui::u(margins.top())), qRound(Ui::u(margins.right())),
                               qRound(Ui::u(margins.bottom())));
    column->setSpacing(qRound(Ui::u(spacing)));
    return column;
}

// Hands back two things: the layout to fill, and through line the widget that carries it. The
// caller must still add that widget to its own column, or the buttons stay outside the dialog's
// layout.
QHBoxLayout *homeButtonLine(QWidget *parent, QWidget **line)
{
    *line = new QWidget(parent);
    auto *row = new QHBoxLayout(*line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(12)));
    return row;
}

HomeDialogActions homeDialogActions(QWidget *panel, QVBoxLayout *column, const QString &back, PageButton::Look backLook,
                                    const char *backKey, const QString &main, const char *mainKey, Glyph mainIcon)
{
    QWidget *line = nullptr;
    QHBoxLayout *row = homeButtonLine(panel, &line);
    // The stretch comes before the buttons and takes the spare width, which pushes them to the
    // right end.
    row->addStretch();
    HomeDialogActions out{new PageButton(Luro::tr(back), backLook, line),
                          new PageButton(Luro::tr(main), PageButton::Look::filled, line, std::move(mainIcon))};
    out.back->setObjectName(QLatin1String(backKey));
    out.main->setObjectName(QLatin1String(mainKey));
    row->addWidget(out.back);
    row->addWidget(out.main);
    column->addWidget(line);
    return out;
}


// The value's form tells the kinds of target apart: a bare word for a page, then the prefixes
// "app:", "group:" and "channel:". A group with id 7 answers "group:7", so two groups with the
// same name still give different values.
QList<PickEntry> shortcutEntries(AppState &state)
{
    // The order matters: ShortcutPicker::ask focuses index 1, which has to remain the row after
    // the first head. The package entry has an empty value because pick() goes by its kind and
    // never reads it.
    QList<PickEntry> entries{
        pickHead(QStringLiteral("Pages")),
        pickRow(QStringLiteral("Live TV"), "live_tv", QStringLiteral("live")),
        pickRow(QStringLiteral("TV Guide"), "grid_on", QStringLiteral("guide")),
        pickRow(QStringLiteral("Sport"), "sports_soccer", QStringLiteral("sport")),
        pickRow(QStringLiteral("Catch-up"), "history", QStringLiteral("catchup")),
        pickRow(QStringLiteral("Favourites"), "star", QStringLiteral("fav")),
        pickRow(QStringLiteral("Multiview"), "grid_view", QStringLiteral("multiview")),
        pickRow(QStringLiteral("Movies & Shows"), "movie", QStringLiteral("movies")),
        pickRow(QStringLiteral("Search"), "search", QStringLiteral("search")),
        pickRow(QStringLiteral("Kids"), "child_care", QStringLiteral("kids")),
        pickRow(QStringLiteral("Settings"), "settings", QStringLiteral("settings")),
        pickHead(QStringLiteral("Apps")),
        pickRow(QStringLiteral("YouTube"), "smart_display", QStringLiteral("app:youtube")),
        pickRow(QStringLiteral("YouTube Kids"), "child_care", QStringLiteral("app:youtube_kids")),
        pickRow(QStringLiteral("Netflix"), "movie_filter", QStringLiteral("app:netflix")),
        PickEntry{PickEntry::Kind::package, Luro::tr(QStringLiteral("Other installed app…")), Glyph{QStringLiteral("apps")},
                  {}},
    };
    const QList<Category> groups = state.liveLists().liveGroups();
    if (!groups.isEmpty()) {
        entries << pickHead(QStringLiteral("Channel groups"));
        for (const Category &group : groups)
            entries << PickEntry{PickEntry::Kind::row, Luro::tr(group.name), Glyph{QStringLiteral("folder")},
                                 QStringLiteral("group:") + group.id};
    }
    // A channel is identified by its key, while its name serves only as the label.
    const QList<MediaItem> favourites = state.liveLists().favouriteChannels();
    if (!favourites.isEmpty()) {
        entries << pickHead(QStringLiteral("Favourite channels"));
        for (const MediaItem &channel : favourites)
            entries << PickEntry{PickEntry::Kind::row, Luro::tr(channel.name()), Glyph{QStringLiteral("play_arrow")},
                                 QStringLiteral("channel:") + channel.key()};
    }
    return entries;
}

// ---- PickRow ----

// The passive look of a pick row, painted from the row's state.
class PickRowLook final : public QWidget
{
public:
    explicit PickRowLook(PickRow *row) : m_row(row) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        const QColor accent = N3::accent();
        // A head is text alone and returns here, so it never gets an icon or a focus box. The text
        // sits near the bottom of its line, which leaves the gap above it, towards the previous
        // section.
        if (m_row->m_head) {
            QFont f = Layout::textFont(11.5, QFont::ExtraBold);
            f.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(1.2));
            p.setFont(f);
            p.setPen(accent);
            p.drawText(box.adjusted(Ui::u(16), 0, -Ui::u(8), -Ui::u(4)), Qt::AlignLeft | Qt::AlignBottom,
                       m_row->m_label);
            return;
        }
        const qreal radius = Ui::u(12);
        if (m_row->m_focused) {
            // A pen is centred on its path, so the box is drawn in by half the outline: at 3 wide
            // it moves in 1.5, and the stroke covers 0 to 3 instead of being cut at the widget's
            // edge.
            const qreal w = PickRow::outlineWidth();
            const QRectF inner = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
            p.setBrush(N3::withOpacity(accent, 0.24));
            p.setPen(QPen(accent, w));
            p.drawRoundedRect(inner, radius, radius);
        }
        const qreal side = Ui::u(24);
        const qreal left = Ui::u(16);
        IconGlyphs::paint(p, QRectF(left, box.center().y() - side / 2, side, side), m_row->m_icon,
                          m_row->m_focused ? accent : N3::muted());
        const qreal textLeft = left + side + Ui::u(16);
        const QRectF textBox(textLeft, box.top(), box.width() - textLeft - Ui::u(12), box.height());
        const QFont labelFont = Layout::textFont(15, QFont::DemiBold);
        const QFontMetricsF fm(labelFont);
        p.setFont(labelFont);
        p.setPen(N3::text());
        // Without a second line the label is centred over the full height.
        if (m_row->m_subtitle.isEmpty()) {
            p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                       fm.elidedText(m_row->m_label, Qt::ElideRight, textBox.width()));
            return;
        }
        // The two lines meet just below the middle. In a row 62 high with one pixel to the unit,
        // the label's box ends at 33, the subtitle's starts at 35 and is 27 high, which reaches 62
        // exactly.
        const QRectF top(textBox.left(), textBox.top(), textBox.width(), textBox.height() / 2 + Ui::u(2));
        p.drawText(top, Qt::AlignBottom | Qt::AlignLeft, fm.elidedText(m_row->m_label, Qt::ElideRight, top.width()));
        const QFont subFont = Layout::textFont(12.5);
        p.setFont(subFont);
        p.setPen(N3::muted());
        const QRectF bottom(textBox.left(), top.bottom() + Ui::u(2), textBox.width(), textBox.height() / 2 - Ui::u(4));
        p.drawText(bottom, Qt::AlignTop | Qt::AlignLeft,
                   QFontMetricsF(subFont).elidedText(m_row->m_subtitle, Qt::ElideRight, bottom.width()));
    }

private:
    PickRow *m_row;
};

// The tile's own ring and growth are turned off because PickRowLook paints the focus itself. It
// reads m_focused, so the handler stores the new value before asking for a repaint.
PickRow::PickRow(QWidget *parent) : FocusTile(parent), m_look(new PickRowLook(this))
{
    setContent(m_look);
    setRing(false);
    setFocusedScale(1.0);
    setRadius(Ui::u(12));
    setQuickFlash(true);
    connect(this, &FocusTile::focusChanged, this, [this](bool on) {
        m_focused = on;
        m_look->update();
    });
}

// Reverses the head state as well as setting the texts, so a tile that served as a head can become
// a row. The tap handler is not touched here; the caller sets it with setOnPick.
void PickRow::setRow(Glyph icon, QString label, QString subtitle)
{
    m_head = false;
    m_icon = std::move(icon);
    m_label = std::move(label);
    m_subtitle = std::move(subtitle);
    setObjectName(QStringLiteral("pick-row"));
    setFocusPolicy(Qt::StrongFocus);
    TvFocusPolicy::setSkipTraversal(this, false);
    m_look->update();
}

void PickRow::setHead(QString text)
{
    m_head = true;
    m_icon = {};
    m_label = std::move(text);
    m_subtitle.clear();
    setObjectName(QStringLiteral("pick-head"));
    // Drops the handler of the row this tile may have been before, so a tap on the head cannot
    // pick that old index.
    setOnTap({});
    // Changing the focus policy does not take focus away from a widget that already has it, so it
    // is cleared first.
    if (hasFocus())
        clearFocus();
    setFocusPolicy(Qt::NoFocus);
    TvFocusPolicy::setSkipTraversal(this, true);
    m_look->update();
}

qreal PickRow::outlineWidth()
{
    // These widths do not go through Ui::u, so the outline does not grow with the interface scale.
    return Ui::isTv() ? 3.0 : 1.25;
}

int PickRow::rowHeight(bool withSubtitle)
{
    // Height follows the text scale too, so that enlarged text still fits: where 52 units are 52
    // pixels, a text scale of 1.5 gives 78.
    return qRound(Ui::u(withSubtitle ? 62 : 52) * Ui::textScale());
}

int PickRow::headHeight()
{
    return qRound(Ui::u(34) * Ui::textScale());
}

// ---- PickerList ----

PickerList::PickerList(QList<PickEntry> entries, QWidget *parent)
    : VirtualList(Qt::Vertical, parent), m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("shortcut-list"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSpacing(qRound(Ui::u(2)));
    setFactory([] { return new PickRow; });
    // The package entry counts as an ordinary row here, both in height and for the arrows; only
    // heads differ.
    setExtents([this](int i) {
        return m_entries.at(i).kind == PickEntry::Kind::head ? PickRow::headHeight() : PickRow::rowHeight();
    });
    setTraversable([this](int i) { return m_entries.at(i).kind != PickEntry::Kind::head; });
}

// Compares the translated label exactly. Heads are passed over, so a section title never matches,
// but the package entry can.
int PickerList::indexOfLabel(const QString &label) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).kind != PickEntry::Kind::head && m_entries.at(i).label == label)
            return i;
    return -1;
}

// Takes the base list's step and repeats the same distance while it lands on a head. From
// "Settings" at 10, a step to the head at 11 moves on by 1 to "YouTube" at 12. From "Live TV" at
// 1, a step up to the head at 0 goes on to -1, meaning there is nowhere to go. The test on by
// prevents an endless loop if the base stays on a head.
int PickerList::step(int index, TvDirection direction) const
{
    int next = VirtualList::step(index, direction);
    const int by = next - index;
    while (next >= 0 && next < m_entries.size() && m_entries.at(next).kind == PickEntry::Kind::head && by != 0)
        next += by;
    return next >= 0 && next < m_entries.size() ? next : -1;
}

// ---- ShortcutPicker ----

ShortcutPicker::ShortcutPicker(QList<PickEntry> entries, QWidget *parent) : OverlayBase(20, parent)
{
    setObjectName(QStringLiteral("shortcut-picker"));
    QWidget *box = panel();
    // No width is given, so the fixed size of the list below sets the panel's width.
    QVBoxLayout *column = homeDialogColumn(this, box, std::nullopt, QMarginsF(4, 20, 4, 12), 10);
    QLabel *title = homeDialogTitle(Luro::tr(QStringLiteral("Choose a shortcut")), box);
    // The column's side margins are only 4 units, so that rows run almost to the panel's edges;
    // the title needs its own indent.
    title->setContentsMargins(qRound(Ui::u(20)), 0, qRound(Ui::u(20)), 0);
    column->addWidget(title);

    m_list = new PickerList(std::move(entries), box);
    // On small screens the list shrinks to nine tenths of the width and 72 % of the height: with
    // one pixel to the unit, a screen 600 high gives 432 and not 480.
    m_list->setFixedSize(std::min(qRound(Ui::u(460)), qRound(Ui::screen().width() * 0.9)),
                         std::min(qRound(Ui::u(480)), qRound(Ui::screen().height() * 0.72)));
    // The cast relies on the list's factory making nothing but PickRow. The handler keeps the
    // index by value, which stays right because the list's entries do not change after
    // construction.
    m_list->setBinder([this](FocusTile *tile, int index) {
        auto *row = static_cast<PickRow *>(tile);
        const PickEntry &entry = m_list->entries().at(index);
        if (entry.kind == PickEntry::Kind::head) {
            row->setHead(entry.label);
            return;
        }
        row->setRow(entry.icon, entry.label);
        row->setOnPick([this, index] { pick(index); });
    });
    // The count comes after the factory, the extents and the binder, which the list needs to make,
    // size and fill its tiles.
    m_list->setCount(int(m_list->entries().size()));
    column->addWidget(m_list, 0, Qt::AlignHCenter);
    FocusTile::markHost(this);
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
}

// Answers none at once without a context. The state is read before the wait, so later changes to
// groups or favourites do not show in an open picker.
QCoro::Task<std::optional<QString>> ShortcutPicker::ask(QWidget *context, AppState &state)
{
    if (!context)
        co_return std::nullopt;
    // The picker covers the navigator when the context is inside one, and otherwise the whole
    // window.
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<ShortcutPicker> picker = new ShortcutPicker(shortcutEntries(state), host);
    picker->enter(context);
    // "Live TV", the first row under the first head.
    picker->m_list->setCurrentIndex(1, true);
    // Only the answer is used after the wait, so the picker need not exist any more by then.
    const auto answer = co_await qCoro(picker.data(), &ShortcutPicker::answered);
    co_return answer;
}

// Ignores a pick after dismissal or outside the list, and a head matches neither branch, so it
// does nothing. A row closes the picker with its value, while the package entry leaves it open and
// asks in a second dialog.
void ShortcutPicker::pick(int index)
{
    if (isDismissed() || index < 0 || index >= m_list->entries().size())
        return;
    const PickEntry &entry = m_list->entries().at(index);
    if (entry.kind == PickEntry::Kind::row)
        close(entry.value);
    else if (entry.kind == PickEntry::Kind::package)
        detach(askPackage(), QStringLiteral("Android app package"));
}

QCoro::Task<void> ShortcutPicker::askPackage()
{
    QPointer<ShortcutPicker> self = this;
    auto asking = PackageDialog::ask(this);
    const std::optional<QString> name = co_await std::move(asking);
    // The picker may have been destroyed or dismissed while the name was being typed, so it is
    // checked before any use.
    if (!self || self->isDismissed())
        co_return;
    // A cancelled prompt gives none and a blank field an empty string; both leave the picker open
    // for another choice. The name "com.example.app" closes it with "app:com.example.app".
    if (name && !name->isEmpty())
        self->close(QStringLiteral("app:") + *name);
}

void ShortcutPicker::close(std::optional<QString> value)
{
    // The lambda borrows value by reference, so it can be run only until close returns.
    dismiss([&] { Q_EMIT answered(std::move(value)); });
}

// ---- PackageDialog ----

PackageDialog::PackageDialog(QWidget *parent) : OverlayBase(20, parent), m_field(new TvTextField)
{
    setObjectName(QStringLiteral("package-dialog"));
    QWidget *box = panel();
    QVBoxLayout *column = homeDialogColumn(this, box, 440, QMarginsF(24, 22, 24, 18), 10);
    column->addWidget(homeDialogTitle(Luro::tr(QStringLiteral("Android app package")), box));
    column->addWidget(SignInLook::fieldLabel(Luro::tr(QStringLiteral("Package name")), box));
    // The field was created without a parent in the initialiser list, before the panel was at
    // hand, so it is adopted here.
    m_field->setParent(box);
    m_field->setObjectName(QStringLiteral("package-name"));
    m_field->setPlaceholderText(QStringLiteral("com.example.app"));
    // Android package names are case-sensitive, so the keyboard is asked not to capitalise by
    // itself.
    m_field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhUrlCharactersOnly);
    m_field->setTextInputAction(TvTextField::Action::done);
    // Submitting from the keyboard does the same as "Use app". The text passed in is ignored
    // because close() reads the field itself.
    m_field->setOnSubmitted([this](const QString &) { close(true); });
    column->addWidget(m_field);

    const HomeDialogActions actions =
        homeDialogActions(box, column, QStringLiteral("Cancel"), PageButton::Look::text, "package-cancel",
                          QStringLiteral("Use app"), "package-use");
    connect(actions.back, &QPushButton::clicked, this, [this] { close(false); });
    connect(actions.main, &QPushButton::clicked, this, [this] { close(true); });
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
}

// The context must not be null: its window is the host when there is no navigator.
QCoro::Task<std::optional<QString>> PackageDialog::ask(QWidget *context)
{
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<PackageDialog> dialog = new PackageDialog(host);
    dialog->enter(context, dialog->m_field);
    const auto answer = co_await qCoro(dialog.data(), &PackageDialog::answered);
    co_return answer;
}

// Keeps two outcomes apart: none when the dialog is cancelled, and a string, possibly empty, when
// the text is to be used. Trimming turns a field of spaces into an empty string, which
// ShortcutPicker::askPackage does not accept as a name.
void PackageDialog::close(bool use)
{
    std::optional<QString> name;
    if (use)
        name = m_field->text().trimmed();
    dismiss([&] { Q_EMIT answered(std::move(name)); });
}
