/*
 * Lets the user tick teams in a modal panel and hands back the result as a coroutine value. The
 * dialog works on its own copy of the chosen set, which the rows change through toggle(); the
 * caller's set is untouched, so Cancel needs no undo. Both buttons and cancel() end in close(),
 * which emits answered, and that signal resumes ask(). The set travels with the signal only on
 * Save.
 */
#include "ui/screens/sport/my_teams_dialog.h"

#include "i18n.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A team's row: a check box and the name, tinted while lit.
class TeamRowFace final : public QWidget
{
public:
    TeamRowFace(QString name, bool ticked, QWidget *parent = nullptr)
        : QWidget(parent), m_name(std::move(name)), m_ticked(ticked)
    {
        // Clicks pass through the face to the FocusTile around it, which owns the tap handler.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setTicked(bool ticked)
    {
        m_ticked = ticked;
        update();
    }
    QSize sizeHint() const override { return {qRound(Ui::u(360)), qRound(Ui::u(44))}; }

protected:
    // With Ui::u(n) equal to n and a row of 360 by 44, the box is painted at x 12 and y (44 - 24)
    // / 2 = 10, the name starts at 12 + 24 + 12 = 48, and 360 - 48 - 12 = 300 is left for it
    // before it is cut with an ellipsis.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The lit state is looked up from the surrounding tile at each paint and not stored, so a
        // repaint is enough to follow it; outside a tile the face stays plain.
        const FocusTile *tile = FocusTile::tileOf(this);
        if (tile && tile->isLit()) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::mix(N3::surface(), N3::accent(), 0.14));
            p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        }
        const qreal box = Ui::u(24);
        IconGlyphs::paint(p, QRectF(Ui::u(12), (height() - box) / 2, box, box),
                          Glyph{m_ticked ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                                GlyphStyle::rounded},
                          m_ticked ? N3::accent() : N3::muted());
        const qreal left = Ui::u(12) + box + Ui::u(12);
        p.setFont(Layout::textFont(15, 600));
        p.setPen(N3::text());
        p.drawText(QRectF(left, 0, width() - left - Ui::u(12), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(Luro::bidi(m_name), Qt::ElideRight, int(width() - left - Ui::u(12))));
    }

private:
    QString m_name;
    bool m_ticked;
};

} // namespace

MyTeamsDialog::MyTeamsDialog(const QStringList &names, TextSet chosen, QWidget *parent)
    : OverlayBase(20, parent), m_chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("my-teams"));
    returnFocusOnDismiss();
    QWidget *box = panel();
    centreInOverlay(this, box);
    // The panel has a fixed size, capped at 90% of the screen: where Ui::u(460) is 460, a screen
    // 400 wide gives 360. Long lists scroll inside it.
    box->setFixedSize(qMin(qRound(Ui::u(460)), qRound(Ui::screen().width() * 0.9)),
                      qMin(qRound(Ui::u(520)), qRound(Ui::screen().height() * 0.9)));

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    auto *title = new QLabel(Luro::tr(QStringLiteral("My teams")), box);
    title->setObjectName(QStringLiteral("my-teams-title"));
    title->setFont(Layout::textFont(20, 800));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(N3::text().name()));
    column->addWidget(title);

    if (names.isEmpty()) {
        auto *empty = new QLabel(Luro::tr(QStringLiteral("No teams were found in today's guide.")), box);
        empty->setObjectName(QStringLiteral("my-teams-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setFont(Layout::textFont(15, 500));
        empty->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
        column->addWidget(empty, 1);
    } else {
        auto *area = new QScrollArea(box);
        area->setObjectName(QStringLiteral("my-teams-list"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setFocusPolicy(Qt::NoFocus);
        area->setStyleSheet(QStringLiteral("background:transparent;"));
        // The scroll area would take the arrow keys for scrolling before they reach the rows.
        area->installEventFilter(new TvFocusPolicy(area));
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(4, 4, 4, 4);
        rows->setSpacing(2);
        for (const QString &name : names) {
            auto *row = new FocusTile(list);
            row->setObjectName(QStringLiteral("my-teams-row"));
            row->setAccessibleName(name);
            // Ticks come from the chosen set alone. Chosen teams missing from the names get no
            // row, stay in m_chosen and are therefore part of what Save returns.
            auto *face = new TeamRowFace(name, m_chosen.contains(name));
            row->setContent(face);
            row->setFocusedScale(1);
            row->setRadius(Ui::u(10));
            // The name is copied into the handler, since the list being looped over need not
            // outlive the constructor. The face is set from m_chosen after the toggle instead of
            // being flipped, so the tick and the set can't drift apart.
            row->setOnTap([this, name, face] {
                toggle(name);
                face->setTicked(m_chosen.contains(name));
            });
            rows->addWidget(row);
            m_rows << row;
        }
        rows->addStretch(1);
        // The list gets its layout before this call, as QScrollArea expects, and belongs to the
        // scroll area from here on.
        area->setWidget(list);
        FocusTile::markHost(area->viewport());
        column->addWidget(new TvGroup(area, box), 1);
    }

    auto *buttons = new QWidget(box);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 6, 0, 0);
    buttonRow->addStretch();
    auto *cancelButton = new QPushButton(Luro::tr(QStringLiteral("Cancel")), buttons);
    cancelButton->setObjectName(QStringLiteral("my-teams-cancel"));
    cancelButton->setStyleSheet(dialogButtonSheet(false));
    cancelButton->setFocusPolicy(Qt::StrongFocus);
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(false); });
    auto *save = new QPushButton(Luro::tr(QStringLiteral("Save")), buttons);
    save->setObjectName(QStringLiteral("my-teams-save"));
    save->setStyleSheet(dialogButtonSheet(true));
    save->setFocusPolicy(Qt::StrongFocus);
    connect(save, &QPushButton::clicked, this, [this] { close(true); });
    buttonRow->addWidget(cancelButton);
    buttonRow->addWidget(save);
    column->addWidget(new TvGroup(buttons, box));
    // The widget ask() hands to enter() along with the context: the first team, or Save when there
    // are no rows.
    m_first = m_rows.isEmpty() ? static_cast<QWidget *>(save) : m_rows.first();
}

// remove() reports whether the name was in the set, so one lookup decides: a name that was there
// is now gone, any other is added.
void MyTeamsDialog::toggle(const QString &name)
{
    if (!m_chosen.remove(name))
        m_chosen.insert(name);
}

void MyTeamsDialog::close(bool save)
{
    // An empty set and no set mean different things: Save with nothing ticked answers with an
    // empty TextSet, Cancel with nullopt. The callback captures by reference, so it is valid only
    // while this call runs.
    dismiss([&] { Q_EMIT answered(save ? std::optional<TextSet>(m_chosen) : std::nullopt); });
}

// The names and the set are taken by value, so the coroutine keeps its own copies while it is
// suspended.
QCoro::Task<std::optional<TextSet>> MyTeamsDialog::ask(QWidget *context, QStringList names, TextSet chosen)
{
    Navigator *nav = Navigator::of(context);
    // Without a Navigator above the context the dialog lies over the whole window instead.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<MyTeamsDialog> dialog = new MyTeamsDialog(names, std::move(chosen), host);
    dialog->enter(context, dialog->m_first);
    // Listening starts here, after the dialog has entered; an answer emitted before this point
    // would be missed.
    const auto answer = co_await qCoro(dialog.data(), &MyTeamsDialog::answered);
    co_return answer;
}
