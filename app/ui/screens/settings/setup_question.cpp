/*
 * Draws the preview of a quick set-up preset and asks whether to apply it. SetupQuestion::ask puts
 * the dialog over the navigator, or over the window when there is none, and waits for its answered
 * signal; a button calls close, which sends that signal and so ends the wait. The dialog takes the
 * list of changes ready-made and applies nothing itself. SetupPicture paints its own text and
 * signs, and its height is worked out from the same fonts and gaps as the painting, so the two
 * must be changed together.
 */
#include "ui/screens/settings/setup_question.h"

#include "i18n.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/settings/setup_presets.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr qreal kPicturePad = 14;
constexpr qreal kSignBox = 40;
constexpr qreal kSignGap = 12;

// "recommended" has no branch and takes the last text, as would a preset added without one. The
// texts are returned in English and translated where they are measured or drawn.
QString pictureHeadline(const QString &presetId)
{
    if (presetId == u"simple")
        return QStringLiteral("Large Home choices");
    if (presetId == u"older")
        return QStringLiteral("Lighter movement, more time to buffer");
    if (presetId == u"best")
        return QStringLiteral("Picture and sound options");
    if (presetId == u"hearing")
        return QStringLiteral("Easier to hear and follow");
    if (presetId == u"colour")
        return QStringLiteral("Colours that are easy to tell apart");
    if (presetId == u"easy")
        return QStringLiteral("Easier to see and hear");
    return QStringLiteral("Everyday Home choices");
}

// "simple" and "recommended" both take the three signs at the end; the named branches give two
// signs each. paintEvent divides the width by this number, so further signs make narrower columns.
QList<SetupPicture::Sign> pictureSigns(const QString &presetId)
{
    using Sign = SetupPicture::Sign;
    if (presetId == u"older")
        return {Sign{QStringLiteral("motion_photos_off"), QStringLiteral("Steadier picture")},
                Sign{QStringLiteral("hourglass_bottom"), QStringLiteral("More buffer")}};
    if (presetId == u"best")
        return {Sign{QStringLiteral("hd"), QStringLiteral("Picture")}, Sign{QStringLiteral("speaker"), QStringLiteral("Soundbar")}};
    if (presetId == u"hearing")
        return {Sign{QStringLiteral("record_voice_over"), QStringLiteral("Clearer speech")},
                Sign{QStringLiteral("subtitles"), QStringLiteral("Subtitles")}};
    if (presetId == u"colour")
        return {Sign{QStringLiteral("palette"), QStringLiteral("Orange and blue")},
                Sign{QStringLiteral("child_care"), QStringLiteral("Kids buttons too")}};
    if (presetId == u"easy")
        return {Sign{QStringLiteral("format_size"), QStringLiteral("Bigger text")},
                Sign{QStringLiteral("subtitles"), QStringLiteral("Subtitles")}};
    return {Sign{QStringLiteral("live_tv"), QStringLiteral("Live TV")}, Sign{QStringLiteral("movie"), QStringLiteral("Movies")},
            Sign{QStringLiteral("tv"), QStringLiteral("TV Shows")}};
}

// The picture fonts each have a function because heightForWidth and paintEvent both need them; a
// font changed in only one of the two would make the text overrun or leave a gap.
QFont pictureHeadingFont()
{
    return Layout::textFont(12, QFont::Bold);
}

QFont pictureHeadlineFont()
{
    return Layout::textFont(16, QFont::Bold);
}

QFont pictureSignFont()
{
    return Layout::textFont(12.5, QFont::DemiBold);
}

QLabel *questionText(const QString &text, qreal px, const QColor &colour, int weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Layout::textFont(px, weight));
    // name() gives the colour as #rrggbb, so a see-through colour would lose its transparency
    // here. The sheet sets only the colour and leaves the font to setFont.
    label->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name()));
    return label;
}

} // namespace

// ---- SetupPicture -------------------------------------------------------------------------------

SetupPicture::SetupPicture(const QString &presetId, QWidget *parent)
    : QWidget(parent), m_headline(pictureHeadline(presetId)), m_signs(pictureSigns(presetId))
{
    setObjectName(QStringLiteral("setup-picture"));
    // The words are painted, not held in labels, so a screen reader gets the headline only through
    // this name.
    setAccessibleName(Luro::tr(QStringLiteral("Preview: {0}"), {Luro::tr(m_headline)}));
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag a layout would not ask heightForWidth, and a headline that wraps in a
    // narrow panel would not get its extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Adds up the parts in the order they are painted: pad, heading, gap, headline, gap, sign square,
// gap, two lines of label, pad. With a scale of 1 the fixed parts come to 14 + 4 + 12 + 40 + 6 +
// 14 = 90, and the font heights are added to that.
int SetupPicture::heightForWidth(int width) const
{
    const qreal inner = qMax<qreal>(40, width - 2 * Ui::u(kPicturePad));
    const qreal heading = QFontMetricsF(pictureHeadingFont()).height();
    // The height of 1e6 is only a limit that no headline reaches, so the box returned is as high
    // as the wrapped text.
    const qreal headline = QFontMetricsF(pictureHeadlineFont())
                               .boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, Luro::tr(m_headline))
                               .height();
    const qreal sign = Ui::u(kSignBox) + Ui::u(6) + 2 * QFontMetricsF(pictureSignFont()).height();
    return qCeil(2 * Ui::u(kPicturePad) + heading + Ui::u(4) + headline + Ui::u(12) + sign);
}

QSize SetupPicture::sizeHint() const
{
    const int width = qRound(Ui::u(480));
    return QSize(width, heightForWidth(width));
}

void SetupPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel outline on pixel centres and keeps it whole inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(N3::line(), 1));
    p.setBrush(N3::surface2());
    p.drawRoundedRect(box, Ui::u(14), Ui::u(14));

    const qreal pad = Ui::u(kPicturePad);
    const qreal inner = width() - 2 * pad;
    qreal y = pad;
    const QFontMetricsF headingMetrics(pictureHeadingFont());
    p.setFont(pictureHeadingFont());
    p.setPen(N3::muted());
    p.drawText(QRectF(pad, y, inner, headingMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               Luro::tr(QStringLiteral("What you will notice")));
    y += headingMetrics.height() + Ui::u(4);
    const QString headline = Luro::tr(m_headline);
    const qreal headlineHeight = QFontMetricsF(pictureHeadlineFont())
                                     .boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, headline)
                                     .height();
    p.setFont(pictureHeadlineFont());
    p.setPen(N3::text());
    p.drawText(QRectF(pad, y, inner, headlineHeight), Qt::TextWordWrap, headline);
    y += headlineHeight + Ui::u(12);

    // The signs share the inner width in equal columns. For a width of 376 at scale 1 the inner
    // width is 348; three signs leave 348 - 2 * 12 = 324, or 108 each, starting at 14, 134 and
    // 254. The least of 1 avoids dividing by zero for an empty list.
    const qreal columns = qMax<qsizetype>(1, m_signs.size());
    const qreal column = (inner - (columns - 1) * Ui::u(kSignGap)) / columns;
    const QFontMetricsF signMetrics(pictureSignFont());
    for (int i = 0; i < m_signs.size(); ++i) {
        const qreal x = pad + i * (column + Ui::u(kSignGap));
        const QRectF square(x + column / 2 - Ui::u(kSignBox) / 2, y, Ui::u(kSignBox), Ui::u(kSignBox));
        p.setPen(Qt::NoPen);
        p.setBrush(N3::withOpacity(N3::accent(), 0.16));
        p.drawRoundedRect(square, Ui::u(12), Ui::u(12));
        const qreal glyph = Ui::u(24);
        IconGlyphs::paint(p, QRectF(square.center().x() - glyph / 2, square.center().y() - glyph / 2, glyph, glyph),
                          Glyph{m_signs[i].icon, GlyphStyle::rounded}, N3::accent());
        p.setFont(pictureSignFont());
        p.setPen(N3::text());
        p.drawText(QRectF(x, square.bottom() + Ui::u(6), column, 2 * signMetrics.height()),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, Luro::tr(m_signs[i].label));
    }
}

// ---- SetupQuestion ------------------------------------------------------------------------------

SetupQuestion::SetupQuestion(const SetupPreset &preset, const QList<SetupChange> &changes, QWidget *parent)
    : OverlayBase(20, parent), m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("setup-question"));
    QWidget *box = panel();
    centreInOverlay(this, box);
    box->setMaximumWidth(qRound(Ui::u(560)));
    // The smaller of the two wins, so a narrow screen does not force the panel wider than 90% of
    // itself: at scale 1 a screen 400 wide gives 360, not 440.
    box->setMinimumWidth(qMin(qRound(Ui::u(440)), qRound(Ui::screen().width() * 0.9)));
    box->setMaximumHeight(qRound(Ui::screen().height() * 0.9));

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(qRound(Ui::u(24)), qRound(Ui::u(22)), qRound(Ui::u(24)), qRound(Ui::u(18)));
    column->setSpacing(qRound(Ui::u(12)));
    QLabel *title = questionText(Luro::tr(QStringLiteral("Set up for: {0}"), {Luro::tr(preset.title)}), 20, N3::text(),
                                 QFont::ExtraBold, box);
    title->setObjectName(QStringLiteral("setup-question-title"));
    column->addWidget(title);
    QLabel *text = questionText(Luro::tr(changes.isEmpty() ? QStringLiteral("You already have this set-up.")
                                                           : QStringLiteral("This changes the settings below. Nothing "
                                                                            "else is touched.")),
                                15, N3::muted(), QFont::Normal, box);
    text->setObjectName(QStringLiteral("setup-question-text"));
    column->addWidget(text);

    // The picture and the changes scroll together when they are taller than the window allows.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("setup-question-list"));
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(qRound(Ui::u(10)));
    listColumn->addWidget(new SetupPicture(preset.id, list));
    for (const SetupChange &change : changes) {
        auto *entry = new QWidget(list);
        entry->setObjectName(QStringLiteral("setup-change"));
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(qRound(Ui::u(2)));
        QLabel *label = questionText(change.label, 14, N3::text(), QFont::DemiBold, entry);
        label->setObjectName(QStringLiteral("setup-change-label"));
        lines->addWidget(label);
        auto *words = new QLabel(entry);
        words->setObjectName(QStringLiteral("setup-change-words"));
        words->setWordWrap(true);
        words->setTextFormat(Qt::RichText);
        words->setFont(Layout::textFont(14));
        // Both values are escaped because this label reads rich text: the "&" in "Live beside
        // Movies & Shows" has to show as itself. arg takes the four texts in one call, so a
        // percent sign and digit inside a value is not taken for a place to fill.
        words->setText(QStringLiteral("<span style=\"color:%1;text-decoration:line-through;\">%2</span>"
                                      "&nbsp;&nbsp;<span style=\"color:%1;\">→</span>&nbsp;&nbsp;"
                                      "<span style=\"color:%3;font-weight:700;\">%4</span>")
                           .arg(N3::muted().name(), change.before.toHtmlEscaped(), N3::accent().name(),
                                change.after.toHtmlEscaped()));
        lines->addWidget(words);
        listColumn->addWidget(entry);
        m_entries << entry;
    }
    listColumn->addStretch();
    m_scroll->setParent(box);
    m_scroll->setObjectName(QStringLiteral("setup-question-scroll"));
    // From here the scroll area owns the list. setWidget also turns on the list's own background
    // fill, which is why setAutoFillBackground(false) on the list has to come after it.
    m_scroll->setWidget(list);
    // The list follows the viewport's width, so texts wrap instead of running out sideways, where
    // there is no scroll bar.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, qRound(Ui::u(6)), 0, 0);
    row->addStretch();
    auto add = [&](const QString &label, const QString &key, bool filled) {
        auto *b = new QPushButton(Luro::tr(label), buttons);
        b->setObjectName(key);
        b->setStyleSheet(dialogButtonSheet(filled));
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAutoDefault(true);
        // Lets eventFilter see the arrow keys of the focused button, since the scroll area itself
        // takes no focus.
        b->installEventFilter(this);
        row->addWidget(b);
        return b;
    };
    m_cancel = add(QStringLiteral("Cancel"), QStringLiteral("setup-question-cancel"), false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(false); });
    // With nothing to change only Cancel is offered, and firstFocus falls back to it.
    if (!changes.isEmpty()) {
        m_apply = add(QStringLiteral("Set it up"), QStringLiteral("setup-question-apply"), true);
        connect(m_apply, &QPushButton::clicked, this, [this] { close(true); });
    }
    column->addWidget(new TvGroup(buttons, box));
    returnFocusOnDismiss();
    setFocusProxy(firstFocus());

    // The list takes the height of its content, up to what the window leaves.
    list->adjustSize();
    // At scale 1 and a screen 1080 high the limit is 972 - 220 = 752: a list of 500 asks for 500
    // and shows whole, while one of 900 asks for 752 and scrolls when it gets no more.
    m_scroll->setMinimumHeight(qMin(list->sizeHint().height(), qRound(Ui::screen().height() * 0.9 - Ui::u(220))));
}

QWidget *SetupQuestion::firstFocus() const
{
    return m_apply ? static_cast<QWidget *>(m_apply) : m_cancel;
}

bool SetupQuestion::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Up and Down scroll by 60 scaled units per press. The scroll bar keeps its value within
        // its range, so a press at either end scrolls nothing, but the key is still taken and does
        // not move the focus. Other keys go on to OverlayBase.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            QScrollBar *bar = m_scroll->verticalScrollBar();
            bar->setValue(bar->value() + (key == Qt::Key_Down ? 1 : -1) * qRound(Ui::u(60)));
            return true;
        }
    }
    return OverlayBase::eventFilter(watched, event);
}

// True means apply and false means Cancel; the optional type also allows an answer with no value,
// which a caller must tell apart from false. preset is a reference but is read only while the
// dialog is built, before the wait.
QCoro::Task<std::optional<bool>> SetupQuestion::ask(QWidget *context, const SetupPreset &preset, QList<SetupChange> changes)
{
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<SetupQuestion> question = new SetupQuestion(preset, changes, host);
    question->enter(context, question->firstFocus());
    const auto answer = co_await qCoro(question.data(), &SetupQuestion::answered);
    co_return answer;
}

void SetupQuestion::close(std::optional<bool> yes)
{
    // The signal is sent from the function given to dismiss, and it is what resumes ask.
    dismiss([&] { Q_EMIT answered(yes); });
}
