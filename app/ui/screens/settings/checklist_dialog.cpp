/*
 * Lets the user tick entries in a list that may be very long, narrow it by a search and save or
 * cancel. m_entries is put in order once; m_folded and m_letters run parallel to it, and m_shown
 * holds the indexes of the entries that match the search. The list's rows count along m_shown, not
 * m_entries. Ticks change m_selection, the dialog's own set, which close() sends out through
 * answered() on Save; ask() opens the dialog and waits for that signal.
 */
#include "ui/screens/settings/checklist_dialog.h"

#include "i18n.h"
#include "platform/release_over_turns.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/glyph_view.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// One row: the check box and the label on one line.
class ChecklistRowFace final : public QWidget
{
public:
    // Taps go through the face to the FocusTile that holds it.
    ChecklistRowFace() { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QString label;
    bool ticked = false;
    bool lit = false;

protected:
    // Everything is measured from left to right and then mirrored by TilePaint::flip() for
    // right-to-left languages.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::surface2());
            p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        }
        const bool rtl = isRightToLeft();
        const qreal icon = Ui::u(22);
        const QRectF box(Ui::u(12), (height() - icon) / 2, icon, icon);
        IconGlyphs::paint(p, TilePaint::flip(box, width(), rtl),
                          Glyph{ticked ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                                GlyphStyle::rounded},
                          ticked ? N3::accent() : N3::muted());
        // The box ends at 34 units, the text starts at 46 and stops 12 short of the edge: a row of
        // 424 units leaves 424 - 34 - 24 = 366. The floor of 0 keeps a very narrow row from giving
        // a negative width.
        const QRectF text(box.right() + Ui::u(12), 0, std::max<qreal>(0, width() - box.right() - Ui::u(24)), height());
        TilePaint::text(p, TilePaint::flip(text, width(), rtl), label, Layout::textFont(15, 600), N3::text(), 1, rtl);
    }
};

// One bit for each character a text holds, folded onto 64 bits: a label lacking a bit of the
// query cannot contain it, which rules out most labels without reading them.
quint64 charMask(QStringView text)
{
    // Characters whose codes differ by a multiple of 64 share a bit: "a" (97) and "!" (33) both
    // set bit 33. A bit that is set therefore proves nothing, only a missing one does.
    quint64 mask = 0;
    for (const QChar c : text)
        mask |= quint64(1) << (c.unicode() & 63);
    return mask;
}

// Whether the text holds the part, compared exactly. A direct look along the text: the labels
// are short, and a search that prepares itself for each one costs more than it saves.
bool holds(QStringView text, QStringView part)
{
    // The part must not be empty, as its first character is read without a check; setQuery() deals
    // with an empty query before calling this.
    const qsizetype n = part.size();
    if (n > text.size())
        return false;
    const char16_t *at = text.utf16();
    const char16_t *wanted = part.utf16();
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        // Looks at the first character alone before comparing the rest: for "ort" in "sports" it
        // passes over "s" and "p", stops at "o" and then compares "rt".
        if (at[i] == wanted[0] && std::equal(wanted + 1, wanted + n, at + i + 1))
            return true;
    }
    return false;
}

} // namespace

ChecklistDialog::ChecklistDialog(const QString &title, const QList<ChecklistEntry> &entries, TextSet chosen,
                                 QWidget *parent)
    : OverlayBase(16, parent), m_selection(std::move(chosen)), m_search(new TvTextField), m_list(new VirtualList),
      m_nothing(new QLabel), m_save(new QPushButton)
{
    // Two passes put the chosen entries first and keep the given order within each group: A, B, C,
    // D with C chosen become C, A, B, D. Later ticks do not move a row. A chosen value without an
    // entry has no row but stays in the selection, so it is counted and returned.
    m_entries.reserve(entries.size());
    for (const ChecklistEntry &entry : entries) {
        if (m_selection.contains(entry.value))
            m_entries << entry;
    }
    for (const ChecklistEntry &entry : entries) {
        if (!m_selection.contains(entry.value))
            m_entries << entry;
    }
    // Lower-cased labels and their masks are made once here, so that a change of the search text
    // does not have to fold every label again.
    m_folded.reserve(m_entries.size());
    m_letters.reserve(size_t(m_entries.size()));
    for (const ChecklistEntry &entry : std::as_const(m_entries)) {
        m_folded << entry.label.toLower();
        m_letters.push_back(charMask(m_folded.constLast()));
    }

    QWidget *box = panel();
    centreInOverlay(this, box);
    // At most 460 units each way, and on a small screen no more than 95% of its width and 90% of
    // its height.
    box->setFixedSize(qRound(std::min(Ui::u(460), Ui::screen().width() * 0.95)),
                      qRound(std::min(Ui::u(460), Ui::screen().height() * 0.9)));
    auto *column = new QVBoxLayout(box);
    const int pad = qRound(Ui::u(18));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(qRound(Ui::u(10)));
    auto *heading = new QLabel(Luro::tr(title), box);
    heading->setObjectName(QStringLiteral("checklist-title"));
    heading->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(19))));
    column->addWidget(heading);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(qRound(Ui::u(8)));
    auto *icon = new GlyphView(Glyph{QStringLiteral("search")}, N3::muted(), box);
    icon->setFixedSize(qRound(Ui::u(22)), qRound(Ui::u(22)));
    searchRow->addWidget(icon);
    m_search->setParent(box);
    m_search->setObjectName(QStringLiteral("checklist-search"));
    m_search->setPlaceholderText(Luro::tr(QStringLiteral("Search")));
    m_search->setOnChanged([this](const QString &text) { setQuery(text); });
    searchRow->addWidget(m_search, 1);
    column->addLayout(searchRow);

    m_list->setParent(box);
    m_list->setObjectName(QStringLiteral("checklist-list"));
    m_list->setUniformExtent(qRound(Ui::u(46)));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A new tile knows nothing of any entry; the binder below fills in all that depends on the
    // index.
    m_list->setFactory([] {
        auto *tile = new FocusTile;
        tile->setFocusedScale(1);
        tile->setRadius(Ui::u(10));
        auto *face = new ChecklistRowFace;
        tile->setContent(face);
        tile->setOnFocus([face](bool on) {
            face->lit = on;
            face->update();
        });
        return tile;
    });
    m_list->setBinder([this](FocusTile *tile, int index) {
        // The cast relies on the factory giving every tile a ChecklistRowFace as its content.
        auto *face = static_cast<ChecklistRowFace *>(tile->content());
        const ChecklistEntry &entry = shownAt(index);
        face->label = Luro::bidi(entry.label);
        face->ticked = m_selection.contains(entry.value);
        face->update();
        tile->setObjectName(QStringLiteral("checklist-row"));
        tile->setAccessibleName(entry.label);
        // The index is the row's position among the entries shown, so the action is set anew with
        // each binding.
        tile->setOnTap([this, index] { toggle(index); });
    });
    column->addWidget(m_list, 1);
    m_nothing->setParent(box);
    m_nothing->setObjectName(QStringLiteral("checklist-nothing"));
    m_nothing->setText(Luro::tr(QStringLiteral("Nothing matches")));
    m_nothing->setAlignment(Qt::AlignCenter);
    m_nothing->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(15))));
    column->addWidget(m_nothing, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(Luro::tr(QStringLiteral("Cancel")), box);
    cancelButton->setObjectName(QStringLiteral("checklist-cancel"));
    cancelButton->setStyleSheet(dialogButtonSheet(false));
    m_save->setParent(box);
    m_save->setObjectName(QStringLiteral("checklist-save"));
    m_save->setStyleSheet(dialogButtonSheet(true));
    for (QPushButton *b : {cancelButton, m_save}) {
        b->setFocusPolicy(Qt::StrongFocus);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    // Cancel answers with no set at all, which differs from saving with nothing ticked: that gives
    // an empty set.
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    connect(m_save, &QPushButton::clicked, this, [this] { close(m_selection); });
    FocusTile::markHost(this);
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
    // The empty query shows all the entries and settles whether the list or the "Nothing matches"
    // label is visible. It comes after the factory and the binder, which the list needs to make
    // its rows.
    setQuery(QString());
    syncSave();
}

// A list of every channel holds hundreds of thousands of texts: they are let go of over a few
// turns.
ChecklistDialog::~ChecklistDialog()
{
    // These are indexes into m_entries, so they go before the entries do.
    m_shown.clear();
    // The exchange leaves the member empty, so its own destruction has nothing left to free in
    // this turn.
    releaseOverTurns(std::exchange(m_entries, {}));
    releaseOverTurns(std::exchange(m_folded, {}));
}

// Finds the query as one piece anywhere in a label, spaces included and whatever the case, since
// both sides are lower-cased.
void ChecklistDialog::setQuery(const QString &text)
{
    const QString query = text.toLower();
    const quint64 needed = charMask(query);
    m_shown.clear();
    for (int i = 0; i < m_folded.size(); ++i) {
        // The mask is tested first because it is cheap: the query "rt" needs bits 50 and 52,
        // "news" has neither, and holds() is not called for it.
        if (query.isEmpty() || ((m_letters[size_t(i)] & needed) == needed && holds(m_folded.at(i), query)))
            m_shown << i;
    }
    m_list->setCount(int(m_shown.size()));
    m_list->setVisible(!m_shown.isEmpty());
    m_nothing->setVisible(m_shown.isEmpty());
}

// The index counts the rows shown; one outside them is ignored.
void ChecklistDialog::toggle(int index)
{
    if (index < 0 || index >= m_shown.size())
        return;
    const QString &value = shownAt(index).value;
    // remove() tells whether the value was there, so a value not found is the one to add.
    if (!m_selection.remove(value))
        m_selection.insert(value);
    // A tick changes neither the order nor the matches, so binding this one row again is enough.
    m_list->rebind(index);
    syncSave();
}

void ChecklistDialog::syncSave()
{
    // Counts the whole selection, including ticked entries the search hides at the moment.
    m_save->setText(Luro::tr(QStringLiteral("Save ({0})"), {QString::number(m_selection.size())}));
}

void ChecklistDialog::keyPressEvent(QKeyEvent *event)
{
    const bool sideways = event->key() == Qt::Key_Right || event->key() == Qt::Key_Left;
    // From any row Right goes to Save and Left to Cancel, so the buttons can be reached without
    // walking down a long list. Cancel is looked up by its object name, which must stay the one
    // set in the constructor.
    if (sideways && m_list->isAncestorOf(focusWidget())) {
        (event->key() == Qt::Key_Right ? m_save : findChild<QPushButton *>(QStringLiteral("checklist-cancel")))
            ->setFocus(Qt::TabFocusReason);
        event->accept();
        return;
    }
    OverlayBase::keyPressEvent(event);
}

void ChecklistDialog::close(std::optional<TextSet> chosen)
{
    dismiss([&] { Q_EMIT answered(std::move(chosen)); });
}

// Gives the saved set, or nothing when the dialog is cancelled or there is no context. The context
// is used only before the wait.
QCoro::Task<std::optional<TextSet>> ChecklistDialog::ask(QWidget *context, QString title, QList<ChecklistEntry> entries,
                                                        TextSet chosen)
{
    if (!context)
        co_return std::nullopt;
    Navigator *nav = Navigator::of(context);
    // The dialog lies over the navigator with all its pages, or over the whole window where there
    // is none.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<ChecklistDialog> dialog = new ChecklistDialog(title, entries, std::move(chosen), host);
    dialog->setObjectName(QStringLiteral("checklist-dialog"));
    dialog->enter(context);
    // Chosen entries come first, so the focus starts on one of them if there are any. With no
    // entries there is no row to take it and the search field does.
    if (dialog->shownCount() > 0)
        dialog->m_list->setCurrentIndex(0, true);
    else
        dialog->m_search->setFocus(Qt::OtherFocusReason);
    const auto answer = co_await qCoro(dialog.data(), &ChecklistDialog::answered);
    co_return answer;
}
