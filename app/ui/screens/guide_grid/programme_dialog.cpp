/*
 * Builds the options for a programme and the dialog that asks the user to pick one.
 * programmeChoices() turns three flags into a list of ProgrammeChoice records; ask() makes a
 * ProgrammeDialog from such a list and waits for its answer. The constructor gives each record a
 * row with a ProgrammeChoiceFace as its content, measured beforehand so that wrapped text fits.
 * The answer is only the record's id, so the caller has to know what the id means in the present
 * state.
 */
#include "ui/screens/guide_grid/programme_dialog.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPanelWidth = 520;
constexpr int kPanelMargin = 20;

// One option as shown: its icon, the label and the second line below it, on a rounded plate
// that lightens while the row has focus. The labels wrap, so the row grows rather than cutting.
class ProgrammeChoiceFace final : public QWidget
{
public:
    explicit ProgrammeChoiceFace(const ProgrammeChoice &choice)
    {
        // The face and its labels only show the option; mouse events pass through to what lies
        // beneath, so the row gets the click.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(qRound(Ui::u(14)), qRound(Ui::u(10)), qRound(Ui::u(14)), qRound(Ui::u(10)));
        row->setSpacing(qRound(Ui::u(14)));
        // The glyph is an icon's name, such as "notifications", which becomes a picture only in
        // the icon font set on the next line.
        auto *icon = new QLabel(choice.glyph, this);
        icon->setFont(IconGlyphs::font(Ui::u(24)));
        icon->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(choice.colour.name()));
        // The fixed width makes the labels of all rows start at the same place: 14 units of
        // margin, 26 of icon and 14 of spacing put them at 54.
        icon->setFixedWidth(qRound(Ui::u(26)));
        icon->setAlignment(Qt::AlignCenter);
        row->addWidget(icon);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(qRound(Ui::u(2)));
        auto *label = new QLabel(choice.label, this);
        label->setObjectName(QStringLiteral("choice-label"));
        label->setWordWrap(true);
        label->setFont(Layout::textFont(16, 700));
        label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
        lines->addWidget(label);
        // An option without a detail gets no second label at all, so its row has no empty line or
        // extra spacing.
        if (!choice.detail.isEmpty()) {
            auto *detail = new QLabel(choice.detail, this);
            detail->setObjectName(QStringLiteral("choice-detail"));
            detail->setWordWrap(true);
            detail->setFont(Layout::textFont(13));
            detail->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
            lines->addWidget(detail);
        }
        // The stretch gives the text column all the width the icon leaves, which is the width the
        // labels wrap at.
        row->addLayout(lines, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The lit state belongs to the enclosing tile, not to the face, so the face must be
        // repainted when it changes; the dialog connects litChanged for that.
        const FocusTile *tile = FocusTile::tileOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tile && tile->isLit() ? N3::surface2() : N3::surface());
        p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
    }
};

} // namespace

QList<ProgrammeChoice> programmeChoices(bool reminded, bool recorded, bool toFile)
{
    QList<ProgrammeChoice> choices;
    // The flags change the icon and the label but not the id: "remind" stands for adding and for
    // removing a reminder, and "record" likewise for starting and cancelling.
    choices << ProgrammeChoice{QStringLiteral("remind"), QStringLiteral("guide-remind"),
                               reminded ? QStringLiteral("notifications_off") : QStringLiteral("notifications"),
                               N3::text(),
                               reminded ? Luro::tr(QStringLiteral("Remove reminder")) : Luro::tr(QStringLiteral("Remind me")),
                               {}};
    // The second line depends on toFile alone, so it stays the same when the label offers to
    // cancel.
    choices << ProgrammeChoice{
        QStringLiteral("record"), QStringLiteral("guide-record"), QStringLiteral("fiber_manual_record"), N3::danger(),
        recorded ? Luro::tr(QStringLiteral("Cancel recording")) : Luro::tr(QStringLiteral("Record")),
        toFile ? Luro::tr(QStringLiteral("Saved on this device (cancel it in Recordings)"))
               : Luro::tr(QStringLiteral("Kept from catch-up: no space needed"))};
    // The list has two options for catch-up recording and three for recording to a file.
    if (toFile) {
        choices << ProgrammeChoice{QStringLiteral("series"), QStringLiteral("guide-series"),
                                   QStringLiteral("video_library"), N3::accent(),
                                   Luro::tr(QStringLiteral("Record series")),
                                   Luro::tr(QStringLiteral("Record matching episodes from future guide updates"))};
    }
    return choices;
}

ProgrammeDialog::ProgrammeDialog(const QString &title, const QString &times, const QList<ProgrammeChoice> &choices,
                                 QWidget *parent)
    : LiveChoiceOverlay(false, kPanelWidth, parent)
{
    setObjectName(QStringLiteral("guide-remind-or-record"));
    // The rows' rings stay inside the dialog, over its scrim.
    FocusTile::markHost(this);
    QWidget *box = panel();
    const int margin = qRound(Ui::u(kPanelMargin));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(margin, qRound(Ui::u(18)), margin, qRound(Ui::u(18)));
    column->setSpacing(qRound(Ui::u(4)));
    addTitle(column, title, QStringLiteral("dialog-title"));
    auto *timesLabel = new QLabel(times, box);
    timesLabel->setObjectName(QStringLiteral("dialog-text"));
    timesLabel->setFont(Layout::textFont(15));
    timesLabel->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
    alignToStart(timesLabel);
    column->addWidget(timesLabel);

    auto *rows = new QWidget(box);
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, qRound(Ui::u(10)), 0, 0);
    rowColumn->setSpacing(qRound(Ui::u(8)));
    const int rowWidth = box->maximumWidth() - 2 * margin; // the panel's width is fixed
    for (const ProgrammeChoice &choice : choices) {
        // The face is created without a parent and handed to addChoiceRow() as the row's content.
        auto *face = new ProgrammeChoiceFace(choice);
        // The height is asked for at the width the row will have, because wrapping decides it. A
        // face needing 40 pixels gets the scaled minimum of 48, one needing 70 gets 70. The
        // minimum also covers the -1 that Qt returns when a layout has no height for width.
        FocusTile *row = addChoiceRow(rowColumn, choice.id, choice.key, face,
                                      std::max(qRound(Ui::u(48)), face->heightForWidth(rowWidth)));
        // The texts are in child labels, so the row itself is given both lines as its name for
        // screen readers.
        row->setAccessibleName(choice.detail.isEmpty() ? choice.label : choice.label + u'\n' + choice.detail);
        // The face is the connection's context, so the connection ends with the face and the
        // captured pointer is not used after that.
        connect(row, &FocusTile::litChanged, face, [face] { face->update(); });
        // Only the first row is kept, as the starting focus that ask() passes on; with an empty
        // list it stays null.
        if (!m_first)
            m_first = row;
    }
    column->addWidget(new TvGroup(rows, box));
}

QCoro::Task<std::optional<QString>> ProgrammeDialog::ask(QWidget *context, QString title, QString times,
                                                         QList<ProgrammeChoice> choices)
{
    // The dialog is created without a parent; presentAndWait() gets it together with the context
    // to show it over. This function is no coroutine itself and returns that task directly.
    auto *dialog = new ProgrammeDialog(title, times, choices);
    return presentAndWait(dialog, context, dialog->first());
}
