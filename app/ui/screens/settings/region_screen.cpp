/*
 * Shows the page where a viewer picks a country and an interface language, and hands both to the
 * caller on Continue. A tile's action starts pickCountry, which moves the selection and, until a
 * language was chosen by hand, also switches the interface through the app's appearance state.
 * Both ways of picking a language end in retranslate, which rewrites the texts and the layout
 * direction from the two codes the page holds. The work runs as coroutines on the UI thread, and
 * the page can be destroyed while one waits, so each one checks a QPointer before touching a
 * member after an await. The grid is laid out again when a showing or a resize changes its column
 * count.
 */
#include "ui/screens/settings/region_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/region.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr double kRegionWidth = 760;

// The name in at most two lines of the width, the second cut with an ellipsis.
QString twoLines(const QString &text, const QFont &font, qreal width)
{
    // The layout is used only to find where the first line breaks; the second line is then cut by
    // the font metrics. Both must use the font the text is painted with, or the break and the
    // ellipsis would land in the wrong place.
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return text;
    }
    first.setLineWidth(width);
    const qsizetype rest = first.textStart() + first.textLength();
    layout.endLayout();
    // The first line took everything, so nothing is split and the name comes back as it was.
    if (rest >= text.size())
        return text;
    // If "United " fills the first line, the result is "United" and "Kingdom" with a line break
    // between them. Trimming removes the space at the break, which would otherwise indent the
    // second line.
    return text.left(rest).trimmed() + u'\n' + metrics.elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width);
}

} // namespace

QString languageOwnName(const QString &code)
{
    // The code has to match exactly, upper and lower case included; otherwise the fallback below
    // is used.
    for (const I18n::Language &language : I18n::languages()) {
        if (language.code == code)
            return language.name;
    }
    return QStringLiteral("English");
}

QString regionFlag(const QString &code)
{
    // Built on the first call and kept for the life of the program. "OTHER" has no entry, so it
    // takes the default in the lookup below.
    static const QHash<QString, QString> flags{
        {QStringLiteral("GB"), QStringLiteral("🇬🇧")}, {QStringLiteral("IE"), QStringLiteral("🇮🇪")},
        {QStringLiteral("US"), QStringLiteral("🇺🇸")}, {QStringLiteral("CA"), QStringLiteral("🇨🇦")},
        {QStringLiteral("DE"), QStringLiteral("🇩🇪")}, {QStringLiteral("FR"), QStringLiteral("🇫🇷")},
        {QStringLiteral("IT"), QStringLiteral("🇮🇹")}, {QStringLiteral("ES"), QStringLiteral("🇪🇸")},
        {QStringLiteral("PT"), QStringLiteral("🇵🇹")}, {QStringLiteral("NL"), QStringLiteral("🇳🇱")},
        {QStringLiteral("MX"), QStringLiteral("🇲🇽")}, {QStringLiteral("BR"), QStringLiteral("🇧🇷")},
    };
    return flags.value(code, QStringLiteral("🌍"));
}

// ---- CountryCard ----------------------------------------------------------------------------

CountryCard::CountryCard(QString code, QString flag, QString name, bool selected, bool firstFocus,
                         std::function<void()> action, QWidget *parent)
    : QWidget(parent), m_code(std::move(code)), m_flag(std::move(flag)), m_name(std::move(name)), m_selected(selected),
      m_firstFocus(firstFocus), m_action(std::move(action))
{
    setObjectName(QStringLiteral("country-") + m_code);
    // The name is painted by hand rather than held in a label, so screen readers get it only from
    // here.
    setAccessibleName(m_name);
    setFocusPolicy(Qt::StrongFocus);
    // The height stays at that of sizeHint while the width stretches, so the cards of a row share
    // the grid's width evenly.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CountryCard::setSelected(bool on)
{
    // pickCountry calls this on every card, so only the cards whose state really changes are
    // repainted. The action is not run from here.
    if (m_selected == on)
        return;
    m_selected = on;
    update();
}

void CountryCard::setName(QString name)
{
    m_name = std::move(name);
    // Has to change together with the painted name, or a screen reader would go on reading the
    // previous language.
    setAccessibleName(m_name);
    update();
}

QColor CountryCard::fillColour() const
{
    return m_selected ? N3::withOpacity(N3::accent(), 0.18) : N3::surface();
}

QColor CountryCard::borderColour() const
{
    return m_selected ? N3::accent() : N3::line();
}

double CountryCard::borderWidth() const
{
    return Ui::u(m_selected ? 2 : 1);
}

QSize CountryCard::sizeHint() const
{
    // Only the height is binding, through the fixed vertical policy; the grid may make the card
    // wider.
    return QSize(qRound(Ui::u(160)), qRound(Ui::u(112)));
}

void CountryCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = Ui::u(14);
    const qreal edge = borderWidth();
    // A pen is drawn half on each side of its path, so the box is pulled in by half the edge. With
    // an edge of 2 that is 1 on each side, and the border stays inside the widget instead of being
    // clipped.
    const QRectF box = QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2);
    p.setPen(QPen(borderColour(), edge));
    p.setBrush(fillColour());
    p.drawRoundedRect(box, radius, radius);
    // The focus ring is painted over the border and inside the same rectangle, so gaining focus
    // never changes the card's size or moves its neighbours.
    if (hasFocus()) {
        const qreal ring = Ui::u(3);
        p.setPen(QPen(N3::text(), ring));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2), radius, radius);
    }
    const qreal pad = Ui::u(12);
    QFont flagFont = font();
    flagFont.setPixelSize(qRound(Ui::u(34)));
    p.setFont(flagFont);
    p.setPen(N3::text());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF flagBox(pad, pad, width() - 2 * pad, Ui::u(42));
    p.drawText(flagBox, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, m_flag);
    if (m_selected) {
        const qreal s = Ui::u(22);
        // The check mark takes the top corner opposite the flag: right normally, left when the
        // layout runs right to left.
        const qreal x = rtl ? pad : width() - pad - s;
        IconGlyphs::paint(p, QRectF(x, pad, s, s), Glyph{QStringLiteral("check_circle"), GlyphStyle::rounded}, N3::accent());
    }
    QFont nameFont = font();
    nameFont.setPixelSize(qRound(Ui::u(15)));
    nameFont.setWeight(QFont::DemiBold);
    p.setFont(nameFont);
    // In design units the flag box ends at 12 + 42 = 54, so the name starts at 60 and has 112 - 54
    // - 6 - 12 = 40 left for its two lines of 15-pixel type.
    const QRectF nameBox(pad, flagBox.bottom() + Ui::u(6), width() - 2 * pad, height() - flagBox.bottom() - Ui::u(6) - pad);
    const int align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    // No word wrap flag is set: the line break put in by twoLines is the only one, which is why it
    // gets the width of this same box.
    p.drawText(nameBox, align, twoLines(m_name, nameFont, nameBox.width()));
}

void CountryCard::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isOkOrSpace(event->key())) {
        // Accepted before the repeat test, so the repeats of a held key are swallowed here: they
        // neither pick again nor travel on to the parents.
        event->accept();
        if (!event->isAutoRepeat() && m_action)
            m_action();
        return;
    }
    // QWidget ignores the key, which lets it travel up to the parents; Back is handled in
    // RegionScreen::keyPressEvent.
    QWidget::keyPressEvent(event);
}

void CountryCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Releasing outside the card cancels the click, as with an ordinary button.
    if (m_action && rect().contains(event->position().toPoint()))
        m_action();
}

void CountryCard::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The ring is drawn only while hasFocus() is true, so gaining and losing focus each need a
    // repaint.
    update();
    revealGently(this);
}

void CountryCard::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- RegionScreen ---------------------------------------------------------------------------

RegionScreen::RegionScreen(QString region, QString language, Completion completion, QWidget *parent)
    : QWidget(parent), m_region(std::move(region)), m_language(std::move(language)), m_completion(std::move(completion))
{
    setObjectName(QStringLiteral("RegionScreen"));
    TvFocusPolicy::markScope(this);
    auto *content = new PageBackdrop(true);
    QVBoxLayout *column = SignInLook::centredColumn(content, kRegionWidth, 24, 16);
    m_mark = new Wordmark(Ui::u(34), content);
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    // The labels and buttons start out empty; retranslate fills them at the end of the
    // constructor.
    m_title = SignInLook::text(QString(), 28, content, false, 800);
    m_title->setObjectName(QStringLiteral("region-title"));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    m_text = SignInLook::text(QString(), 16, content, true);
    m_text->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_text);

    m_grid = new QWidget(content);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(qRound(Ui::u(12)));
    column->addWidget(m_grid);
    buildCards();

    auto *languageRow = new QHBoxLayout;
    languageRow->setSpacing(qRound(Ui::u(12)));
    languageRow->addWidget(new GlyphLabel(Glyph{QStringLiteral("translate")}, N3::accent(), Ui::u(24), content));
    m_languageLabel = SignInLook::text(QString(), 16, content, false, 600);
    languageRow->addWidget(m_languageLabel);
    m_languageButton = new QPushButton(content);
    m_languageButton->setObjectName(QStringLiteral("region-language"));
    m_languageButton->setFocusPolicy(Qt::StrongFocus);
    m_languageButton->setAutoDefault(true); // OK presses it, as outside a dialog it would not
    // The first arg call fills %1 to %3 together, then each further call fills the lowest number
    // left: radius 10, padding 10 and 16, type size 16, and the accent for the focus border.
    // Adding a placeholder means keeping this order.
    m_languageButton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:%4px;"
                                                   "padding:%5px %6px;font-size:%7px;text-align:left;}"
                                                   "QPushButton:focus{border:3px solid %8;}")
                                        .arg(N3::surface().name(), N3::text().name(), N3::line().name())
                                        .arg(qRound(Ui::u(10)))
                                        .arg(qRound(Ui::u(10)))
                                        .arg(qRound(Ui::u(16)))
                                        .arg(qRound(Ui::u(16)))
                                        .arg(N3::accent().name()));
    connect(m_languageButton, &QPushButton::clicked, this, [this] { detach(chooseLanguage(), QStringLiteral("Language")); });
    languageRow->addWidget(m_languageButton, 1);
    column->addLayout(languageRow);

    m_continue = new PageButton(QString(), PageButton::Look::filled, content);
    m_continue->setObjectName(QStringLiteral("region-continue"));
    connect(m_continue, &QPushButton::clicked, this, [this] { detach(submit(), QStringLiteral("Region")); });
    column->addWidget(m_continue);
    column->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = SignInLook::scrollArea(content, this);
    scroll->setFocusPolicy(Qt::NoFocus); // never a stop of the arrow keys, nor where a dialog leaves the focus
    page->addWidget(new TvGroup(scroll, this));
    // Has to stay after the widgets are made: it writes through the label and button pointers,
    // which hold no valid value before that.
    retranslate();
}

int RegionScreen::columnsFor(int windowWidth)
{
    // The limits belong to the wider layout: 760 gives four columns, 759 three and 479 two.
    if (windowWidth >= 760)
        return 4;
    if (windowWidth >= 480)
        return 3;
    return 2;
}

CountryCard *RegionScreen::card(const QString &code) const
{
    for (CountryCard *c : m_cards) {
        if (c->code() == code)
            return c;
    }
    // Null for a code without a card; showEvent then falls back to the first one.
    return nullptr;
}

void RegionScreen::buildCards()
{
    for (const Region &r : Region::all()) {
        // Copied so that the action can hold it by value, as it outlives the loop. The comparison
        // is passed twice: the selection moves later, while the first-focus mark stays on the card
        // the page opened with.
        const QString code = r.code;
        auto *c = new CountryCard(code, regionFlag(code), Luro::tr(r.name), code == m_region, code == m_region,
                                  [this, code] { detach(pickCountry(code), QStringLiteral("Region")); }, m_grid);
        m_cards << c;
    }
    placeCards();
}

void RegionScreen::placeCards()
{
    // Measured on the window, not on the page. While the page is being built it may be its own
    // window, so this first count is provisional; showEvent and resizeEvent ask again.
    const int wanted = columnsFor(window() ? window()->width() : width());
    // m_columns starts at 0, which columnsFor never returns, so the first call always places the
    // cards.
    if (wanted == m_columns)
        return;
    m_columns = wanted;
    // Removing a card from the layout does not delete it; it stays a child of m_grid and is placed
    // again below.
    for (CountryCard *c : std::as_const(m_cards))
        m_gridLayout->removeWidget(c);
    // Cards keep the order of Region::all() row by row: with three columns, card 7 goes to row 2,
    // column 1, counted from 0.
    for (int i = 0; i < m_cards.size(); ++i)
        m_gridLayout->addWidget(m_cards[i], i / m_columns, i % m_columns);
    // Runs over the largest column count, not the current one: after a change from 4 to 2, columns
    // 2 and 3 must return to 0 or they would still claim a share of the width.
    for (int c = 0; c < 4; ++c)
        m_gridLayout->setColumnStretch(c, c < m_columns ? 1 : 0);
}

void RegionScreen::retranslate()
{
    // The children inherit the direction, and the cards read it when they paint to choose their
    // sides.
    setLayoutDirection(I18n::rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    m_title->setText(Luro::tr(QStringLiteral("Where are you?")));
    m_text->setText(Luro::tr(QStringLiteral(
        "We'll put your country's channels, sport and language first. You can change this any time in Settings.")));
    for (CountryCard *c : std::as_const(m_cards))
        c->setName(Luro::tr(Region::of(c->code()).name));
    m_languageLabel->setText(Luro::tr(QStringLiteral("Language")));
    m_languageButton->setText(languageOwnName(m_language) + QStringLiteral("  ▾"));
    m_languageButton->setAccessibleName(Luro::tr(QStringLiteral("Language")) + QStringLiteral(": ") + languageOwnName(m_language));
    m_continue->setText(Luro::tr(QStringLiteral("Continue")));
}

// The code is taken by value: a coroutine keeps its parameters across an await, whereas a
// reference could outlive the string it points to.
QCoro::Task<void> RegionScreen::pickCountry(QString code)
{
    QPointer<RegionScreen> self(this);
    m_region = code;
    // Comes before any await, so the tile reacts at once even if the language takes time to load.
    for (CountryCard *c : std::as_const(m_cards))
        c->setSelected(c->code() == code);
    if (m_pickedByHand || code == u"OTHER")
        co_return;
    const QString language = Region::of(code).language;
    // A region without a language of its own leaves the present one in place.
    if (language.isEmpty())
        co_return;
    auto load = AppScope::read(this).appearance().tryLanguage(language);
    co_await std::move(load);
    if (!self)
        co_return;
    // Set only once the switch has completed, so the button goes on naming the earlier language
    // until then.
    m_language = language;
    retranslate();
}

QCoro::Task<void> RegionScreen::pickLanguage(QString code)
{
    QPointer<RegionScreen> self(this);
    // Set before the wait, so a country picked while this language is loading already leaves the
    // language alone.
    m_pickedByHand = true;
    auto load = AppScope::read(this).appearance().tryLanguage(code);
    co_await std::move(load);
    if (!self)
        co_return;
    m_language = code;
    retranslate();
}

QCoro::Task<void> RegionScreen::chooseLanguage()
{
    QPointer<RegionScreen> self(this);
    QList<ChoiceOption> options;
    for (const I18n::Language &language : I18n::languages())
        options << ChoiceOption{language.code, language.name};
    auto asking = pickOption(this, options, Luro::tr(QStringLiteral("Language")), m_language);
    const std::optional<QString> picked = co_await std::move(asking);
    if (!self)
        co_return;
    // Focus returns to the button whether or not a language was chosen, so the arrow keys go on
    // from where the dialog was opened.
    m_languageButton->setFocus(Qt::OtherFocusReason);
    if (!picked)
        co_return;
    auto pick = pickLanguage(*picked);
    co_await std::move(pick);
}

QCoro::Task<void> RegionScreen::submit()
{
    // The disabled button stops clicks only; submit is public, so a second call during a run has
    // to be turned away here.
    if (m_busy || !m_completion)
        co_return;
    QPointer<RegionScreen> self(this);
    m_busy = true;
    m_continue->setEnabled(false);
    m_continue->setBusy(true);
    // Ends the busy state from a destructor, so it happens when the completion returns and also
    // when it throws. The pointer is tested because the completion may have closed the page by
    // then.
    struct Done
    {
        QPointer<RegionScreen> screen;
        ~Done()
        {
            if (!screen)
                return;
            screen->m_busy = false;
            screen->m_continue->setBusy(false);
            screen->m_continue->setEnabled(true);
        }
    } done{self};
    // Both codes are passed by value, so picks made while the completion runs do not alter what it
    // was given.
    auto running = m_completion(m_region, m_language);
    co_await std::move(running);
}

void RegionScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page is in the tree from its first showing: from then on it follows the language.
    if (!m_following) {
        // Without a scope m_following stays false and the next showing tries again; once it is
        // set, later showings cannot connect a second time.
        if (AppState *state = AppScope::tryOf(this)) {
            m_following = true;
            connect(&state->appearance().language(), &I18n::changes, this, [this] { retranslate(); });
            // Catches up with a language change made between construction and this showing.
            retranslate();
        }
    }
    placeCards();
    CountryCard *first = card(m_region);
    // Focus goes to the card of the current region, not the one marked at the start. value(0)
    // gives null for an empty list where an index would fail.
    focusWhenShown(this, first ? first : m_cards.value(0));
}

void RegionScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Cheap to call on every step of a resize, since it returns at once unless the column count
    // changes.
    placeCards();
}

void RegionScreen::keyPressEvent(QKeyEvent *event)
{
    if (!TvKeys::isBack(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    leave();
}

void RegionScreen::leave()
{
    // The completion is not run, so the picks go no further; this method does not switch back a
    // language that is already in force.
    Navigator::popIfTop(this);
}
