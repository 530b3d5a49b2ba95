/*
 * Builds the bottom sheets of the phone remote: typing text for the TV, switching subtitles on or
 * off, and picking another paired device. The keyboard sheet passes each edit on through its
 * hooks, while the captions and devices sheets store one answer and then close themselves. Their
 * rows are tiles made by a shared helper, with a painted face for icon, title and subtitle. The
 * device list is rebuilt from the family service whenever that service signals a change, and
 * keyboard focus is carried over by device id.
 */
#include "ui/screens/remote/remote_sheets.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/link/family_services.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/kids/kids_world_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A sheet row: an icon, a bold title and up to three lines under it; a selected row is tinted,
// a disabled one faded.
class RemoteRowFace final : public QWidget
{
public:
    RemoteRowFace(QString glyph, QString title, QString subtitle, bool selected)
        : m_glyph(std::move(glyph)), m_title(std::move(title)), m_subtitle(std::move(subtitle)), m_selected(selected)
    {
        // Mouse events pass through the face to the tile under it, which owns the tap action.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // With a subtitle the row is 72 units high: 8 above the title and 22 for the title leave
        // 42 for the wrapped text.
        setMinimumHeight(qRound(Ui::u(m_subtitle.isEmpty() ? 48 : 72)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The enabled state is read from the surrounding tile at each paint, so the face holds no
        // copy that could go stale. A face outside a tile paints as enabled.
        const bool enabled = !FocusTile::tileOf(this) || FocusTile::tileOf(this)->isEnabled();
        p.setOpacity(enabled ? 1.0 : 0.45);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::withOpacity(N3::accent(), 0.18));
            p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        }
        const qreal pad = Ui::u(12);
        const qreal icon = Ui::u(26);
        if (!m_glyph.isEmpty())
            IconGlyphs::paint(p, QRectF(pad, (height() - icon) / 2, icon, icon), Glyph{m_glyph}, N3::accent());
        // Text starts at 12 + 26 + 12 = 50 units beside an icon, and at 12 when the glyph is
        // empty.
        const qreal left = m_glyph.isEmpty() ? pad : pad * 2 + icon;
        QFont font = p.font();
        font.setPixelSize(qRound(Ui::u(16)));
        font.setBold(true);
        p.setFont(font);
        p.setPen(N3::text());
        const qreal titleHeight = Ui::u(22);
        // A lone title is centred, so in a 48-unit row it starts at (48 - 22) / 2 = 13. With a
        // subtitle it starts at 8 and the subtitle follows at 30.
        const qreal top = m_subtitle.isEmpty() ? (height() - titleHeight) / 2 : Ui::u(8);
        p.drawText(QRectF(left, top, width() - left - pad, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        if (!m_subtitle.isEmpty()) {
            font.setBold(false);
            font.setPixelSize(qRound(Ui::u(13)));
            p.setFont(font);
            p.setPen(N3::muted());
            p.drawText(QRectF(left, top + titleHeight, width() - left - pad, height() - top - titleHeight),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_subtitle);
        }
    }

private:
    QString m_glyph;
    QString m_title;
    QString m_subtitle;
    bool m_selected;
};

// The key becomes the tile's object name. The caller still has to put the returned tile into a
// layout.
FocusTile *makeRow(const QString &key, const QString &glyph, const QString &title, const QString &subtitle, bool selected,
                   std::function<void()> action, QWidget *parent)
{
    auto *tile = new FocusTile(parent);
    tile->setObjectName(key);
    tile->setContent(new RemoteRowFace(glyph, title, subtitle, selected));
    // A scale of 1 keeps a focused row at its own size, so it does not grow over its neighbours.
    tile->setFocusedScale(1);
    tile->setRadius(Ui::u(10));
    tile->setOnTap(std::move(action));
    return tile;
}

QLabel *makeTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(qRound(Ui::u(20)));
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, N3::text());
    label->setPalette(palette);
    return label;
}

} // namespace

// ---- Keyboard ----------------------------------------------------------------------------------

RemoteKeyboardSheet::RemoteKeyboardSheet(const QString &text, Hooks hooks, QWidget *parent)
    : BottomSheet(0.42, parent), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("remote-keyboard-sheet"));
    // content() is the layout, so its parent widget is what the sheet's children are created
    // under.
    QWidget *body = content()->parentWidget();
    auto *line = new QLabel(Luro::tr("Select a search or text box on the TV first"), body);
    line->setObjectName(QStringLiteral("remote-keyboard-line"));
    line->setWordWrap(true);
    QPalette muted = line->palette();
    muted.setColor(QPalette::WindowText, N3::muted());
    line->setPalette(muted);
    content()->addWidget(line);

    auto *row = new QHBoxLayout;
    row->setSpacing(qRound(Ui::u(8)));
    m_field = new TvTextField(body);
    m_field->setObjectName(QStringLiteral("remote-keyboard-field"));
    m_field->setPlaceholderText(Luro::tr("Type here for the TV"));
    // The same limit as RemoteScreen::kMaxText; the two have to change together.
    m_field->setMaxLength(200);
    m_field->setTextInputAction(TvTextField::Action::search);
    // The kept text goes in before the change handler is set, so reopening the sheet does not
    // report old text as newly typed.
    m_field->setText(text);
    m_field->setOnChanged([this](const QString &typed) {
        if (m_hooks.onTyped)
            m_hooks.onTyped(typed);
    });
    m_field->setOnSubmitted([this](const QString &) {
        if (m_hooks.onSubmit)
            m_hooks.onSubmit();
    });
    row->addWidget(m_field, 1);
    // The field is emptied before onClear runs. Each hook is tested first because calling an empty
    // std::function throws.
    m_clear = makeChip(QStringLiteral("remote-keyboard-clear"), Luro::tr("Clear"), QStringLiteral("backspace"), false,
                       [this] {
                           m_field->setText(QString());
                           if (m_hooks.onClear)
                               m_hooks.onClear();
                       },
                       body, ChipFace::Kind::tonal);
    row->addWidget(m_clear);
    content()->addLayout(row);
    // Done only closes the sheet; it does not call onSubmit, which belongs to the field's own
    // submit action.
    m_done = makeChip(QStringLiteral("remote-keyboard-done"), Luro::tr("Done"), QString(), false, [this] { close(); }, body,
                      ChipFace::Kind::tonal);
    content()->addWidget(m_done, 0, Qt::AlignLeft);
    content()->addStretch(1);
}

// ---- Captions ----------------------------------------------------------------------------------

RemoteCaptionsSheet::RemoteCaptionsSheet(qreal heightShare, const std::optional<KidsSkin> &skin, QWidget *parent)
    : BottomSheet(heightShare, parent)
{
    setObjectName(QStringLiteral("remote-captions-sheet"));
    QWidget *body = content()->parentWidget();
    QVBoxLayout *column = content();
    // With a kids skin the rows go into a new body shown inside the themed surface, and the outer
    // margins drop to zero so that surface fills the content area. The rows below must therefore
    // use body and column, not content().
    if (skin) {
        body = new QWidget;
        column = new QVBoxLayout(body);
        content()->setContentsMargins(0, 0, 0, 0);
        content()->addWidget(new KidsWorldSurface(*skin, body), 1);
    }
    // Both rows are made unselected, since the sheet is not told whether subtitles are on now.
    m_off = makeRow(QStringLiteral("remote-captions-off"), QStringLiteral("closed_caption_disabled"), Luro::tr("Subtitles off"),
                    QString(), false, [this] { choose(false); }, body);
    m_on = makeRow(QStringLiteral("remote-captions-on"), QStringLiteral("closed_caption"), Luro::tr("Subtitles on"), QString(),
                   false, [this] { choose(true); }, body);
    column->addWidget(m_off);
    column->addWidget(m_on);
    column->addStretch(1);
}

// Taps count only while the sheet is showing, so a late one cannot replace the choice. The choice
// is stored before close() so that it is already there for whatever the closing sets off.
void RemoteCaptionsSheet::choose(bool on)
{
    if (!isShowing())
        return;
    m_choice = on;
    close();
}

// ---- Devices -----------------------------------------------------------------------------------

RemoteDevicesSheet::RemoteDevicesSheet(FamilyRemote &family, QString currentId, QWidget *parent)
    : BottomSheet(kHeightShare, parent), m_family(family), m_current(std::move(currentId))
{
    setObjectName(QStringLiteral("remote-devices-sheet"));
    QWidget *body = content()->parentWidget();
    content()->addWidget(makeTitle(Luro::tr("Devices & parent requests"), body));
    // The rows get a container of their own, so a rebuild replaces them without touching the title
    // or the refresh chip.
    m_rows = new QWidget(body);
    auto *column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(Ui::u(6)));
    content()->addWidget(m_rows);
    content()->addStretch(1);
    m_refresh = makeChip(QStringLiteral("remote-devices-refresh"), Luro::tr("Refresh devices"), QStringLiteral("refresh"), false,
                         [this] { detach(m_family.refresh(), QStringLiteral("Family devices")); }, body,
                         ChipFace::Kind::tonal);
    content()->addWidget(m_refresh, 0, Qt::AlignLeft);
    // The sheet keeps a reference to the family service, which must outlive it. The direct
    // rebuild() afterwards fills the list without waiting for a first signal.
    connect(&m_family, &FamilyRemote::changed, this, &RemoteDevicesSheet::rebuild);
    rebuild();
}

// Gives two lines, with a default for each empty part: an empty status reads "Profile · Current
// source" above "Tap to control this device". An offline device gets one line only.
QString RemoteDevicesSheet::subtitleOf(const QJsonObject &status)
{
    if (status.value(QStringLiteral("offline")).toBool())
        return Luro::tr("Not connected");
    const QString profile = status.value(QStringLiteral("profileName")).toString();
    const QString account = status.value(QStringLiteral("accountName")).toString();
    const QString label = status.value(QStringLiteral("parent")).toObject().value(QStringLiteral("label")).toString();
    return (profile.isEmpty() ? Luro::tr("Profile") : profile) + QStringLiteral(" · ")
           + (account.isEmpty() ? Luro::tr("Current source") : account) + u'\n'
           + (label.isEmpty() ? Luro::tr("Tap to control this device") : label);
}

// Replaces all rows. The focused row is remembered by id, before the deletion, because its tile is
// about to go.
void RemoteDevicesSheet::rebuild()
{
    QWidget *focused = nullptr;
    QString focusedId;
    for (const auto &[id, tile] : m_rowTiles) {
        if (tile->hasFocus())
            focusedId = id;
    }
    // Deleting at once also takes the old tiles out of the layout before new ones are added.
    for (const auto &[id, tile] : m_rowTiles)
        delete tile;
    m_rowTiles.clear();
    const QHash<QString, QJsonObject> statuses = m_family.statuses();
    for (const LinkDevice &device : m_family.devices()) {
        // A device with no status yet yields an empty object, so its row is enabled and shows the
        // default texts.
        const QJsonObject status = statuses.value(device.id);
        // The mere presence of "request" switches the icon, whatever its value.
        const bool request = status.value(QStringLiteral("parent")).toObject().contains(QStringLiteral("request"));
        // The device is captured by value, as the tap comes long after the loop variable is gone.
        FocusTile *row = makeRow(QStringLiteral("remote-device-") + device.id,
                                 request ? QStringLiteral("notifications_active") : QStringLiteral("tv"), device.name,
                                 subtitleOf(status), device.id == m_current, [this, device] { choose(device); }, m_rows);
        row->setEnabled(!status.value(QStringLiteral("offline")).toBool());
        m_rows->layout()->addWidget(row);
        m_rowTiles.append({device.id, row});
        if (device.id == focusedId)
            focused = row;
    }
    // If the focused device went offline or left the list, focus moves to the refresh chip. When
    // no row had focus, nothing moves, so an update does not steal it.
    if (focused && focused->isEnabled())
        focused->setFocus(Qt::OtherFocusReason);
    else if (!focusedId.isEmpty())
        m_refresh->setFocus(Qt::OtherFocusReason);
}

// Returns null when no row has this id, which callers must check.
FocusTile *RemoteDevicesSheet::rowOf(const QString &id) const
{
    for (const auto &[rowId, tile] : m_rowTiles) {
        if (rowId == id)
            return tile;
    }
    return nullptr;
}

// Prefers the current device, then the first enabled row, then the refresh chip. If the current
// device is offline and the next is not, the next one gets focus.
QWidget *RemoteDevicesSheet::firstFocus() const
{
    if (FocusTile *current = rowOf(m_current); current && current->isEnabled())
        return current;
    for (const auto &[id, tile] : m_rowTiles) {
        if (tile->isEnabled())
            return tile;
    }
    return m_refresh;
}

void RemoteDevicesSheet::choose(const LinkDevice &device)
{
    if (!isShowing())
        return;
    // The status is read afresh at the tap, so a device that has gone offline since the row was
    // built is still refused.
    if (m_family.statuses().value(device.id).value(QStringLiteral("offline")).toBool())
        return;
    m_chosen = device;
    close();
}
