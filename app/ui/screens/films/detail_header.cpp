/*
 * Builds three blocks of the detail page: the header column, the facts card and the cast row. Each
 * is constructed once with its fixed parts and then fed through its own show(), which remembers
 * what it last displayed and rebuilds child widgets only where the content differs. Optional parts
 * are hidden together with the gap before them, so a missing one leaves no hole. The text queries
 * answer from the remembered values or from the labels, not from what is on screen.
 */
#include "ui/screens/films/detail_header.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/detail_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    // The HexArgb form keeps the colour's alpha, which the overview needs for its 0.88 opacity;
    // the plain name() would drop it.
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name(QColor::HexArgb)));
    return label;
}

// Text at a line height, as rich text of the plain text.
QString spaced(const QString &text, int percent)
{
    // The text is filled in last, so a "%1" inside it is not taken for a place marker. It is
    // escaped because the result is read as HTML.
    return QStringLiteral("<p style=\"line-height:%1%;margin:0\">%2</p>").arg(percent).arg(text.toHtmlEscaped());
}

} // namespace

// ---- DetailHeader ----------------------------------------------------------------------------

DetailHeader::DetailHeader(bool wide, QWidget *actions, QWidget *parent) : QWidget(parent), m_wide(wide)
{
    setObjectName(QStringLiteral("detail-header"));
    // The order of the addWidget calls is the order on the page. Gaps that belong to an optional
    // part are kept as members so that show() can hide them with it; the others are permanent.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    QFont titleFont = Layout::textFont(wide ? 46 : 30, QFont::Black);
    m_title = textLabel(titleFont, N3::text(), this);
    m_title->setObjectName(QStringLiteral("detail-title"));
    m_title->setTextFormat(Qt::RichText);
    m_logo = new NetImage(this);
    m_logo->setObjectName(QStringLiteral("detail-logo"));
    m_logo->setFit(NetImage::Fit::contain);
    m_logo->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_logo->setPlaceholder(new QWidget);
    m_logo->setFixedSize(qRound(Ui::u(wide ? 440 : 280)), qRound(Ui::u(wide ? 150 : 100)));
    m_logo->hide();
    // Title and logo share one place and exactly one of them is shown after a load: the logo when
    // it succeeded, else the title.
    connect(m_logo, &NetImage::finished, this, [this](bool ok) {
        m_logoLoaded = ok;
        m_logo->setVisible(ok);
        m_title->setVisible(!ok);
    });
    m_column->addWidget(m_title);
    m_column->addWidget(m_logo);
    m_column->addWidget(fixedGap(Ui::u(14), this));

    m_facts = new FlowBox(Ui::u(14), Ui::u(6), this);
    m_facts->setObjectName(QStringLiteral("detail-facts"));
    m_column->addWidget(m_facts);

    m_seriesGap = fixedGap(Ui::u(10), this);
    m_column->addWidget(m_seriesGap);
    // Stays hidden until show() puts a series panel after it.
    m_seriesGap->hide();

    m_taglineGap = fixedGap(Ui::u(12), this);
    m_column->addWidget(m_taglineGap);
    m_tagline = textLabel(Layout::textFont(15), N3::muted(), this);
    m_tagline->setObjectName(QStringLiteral("detail-tagline"));
    QFont italic = m_tagline->font();
    italic.setItalic(true);
    m_tagline->setFont(italic);
    m_column->addWidget(m_tagline);

    m_column->addWidget(fixedGap(Ui::u(12), this));
    m_overview = textLabel(Layout::textFont(15.5), N3::withOpacity(N3::text(), 0.88), this);
    m_overview->setObjectName(QStringLiteral("detail-overview"));
    m_overview->setTextFormat(Qt::RichText);
    m_column->addWidget(m_overview);

    m_resumeGap = fixedGap(Ui::u(16), this);
    m_column->addWidget(m_resumeGap);
    m_resume = new ResumeBar(Ui::u(4), this);
    m_resume->setObjectName(QStringLiteral("detail-resume"));
    m_resume->setFixedWidth(qRound(Ui::u(320)));
    m_column->addWidget(m_resume);

    m_column->addWidget(fixedGap(Ui::u(20), this));
    // Adding the actions to the layout makes this header their parent, so they are destroyed with
    // it.
    m_column->addWidget(actions);
}

// This name hides QWidget::show() on the class, so the widget itself is shown through
// setVisible(). Parts are compared one by one, so a refresh with the same logo, facts or series
// keeps those widgets as they are.
void DetailHeader::show(const DetailHeaderContent &content)
{
    m_title->setText(QStringLiteral("<div style=\"line-height:105%\">%1</div>").arg(content.title.toHtmlEscaped()));
    const QString logo = content.logo.value_or(QString());
    // An unchanged address leaves a loaded logo standing. For a new one the title returns and the
    // flag is cleared before setUrl(), so a finished signal sent during that call would not be
    // overwritten.
    if (logo != m_logoUrl) {
        m_logoUrl = logo;
        m_logoLoaded = false;
        m_logo->hide();
        m_title->show();
        m_logo->setUrl(logo);
    }
    showFacts(content.facts);

    // The same means both absent, or both present with equal labels. The first comparison guards
    // the second: labels are read only when both optionals hold a value.
    const bool sameSeries = content.series.has_value() == m_shownSeries.has_value()
        && (!content.series || content.series->labels() == m_shownSeries->labels());
    if (!sameSeries) {
        // Deleting the panel also takes it out of the layout, so the index looked up below is
        // already the right one.
        delete m_series;
        m_series = nullptr;
        if (content.series) {
            m_series = new CascadeInformationPanel(*content.series, this);
            // The position is found from the gap instead of a fixed number, so it holds if parts
            // are added above.
            m_column->insertWidget(m_column->indexOf(m_seriesGap) + 1, m_series);
        }
        m_shownSeries = content.series;
    }
    m_seriesGap->setVisible(m_series != nullptr);

    // An empty tagline counts as none. The old text then stays in the hidden label and is replaced
    // before the label is shown again.
    const bool tagline = content.tagline && !content.tagline->isEmpty();
    m_tagline->setVisible(tagline);
    m_taglineGap->setVisible(tagline);
    if (tagline)
        m_tagline->setText(Luro::tr(*content.tagline));

    m_overview->setText(spaced(content.overview, 150));
    m_resume->setVisible(content.resume.has_value());
    m_resumeGap->setVisible(content.resume.has_value());
    if (content.resume)
        m_resume->setValue(*content.resume);
}

// Replaces all fact labels when the list differs from the last one, and remembers the list for
// factTexts().
void DetailHeader::showFacts(const QList<DetailRules::Fact> &facts)
{
    if (facts == m_shownFacts)
        return;
    m_shownFacts = facts;
    m_facts->clear();
    for (const DetailRules::Fact &fact : facts) {
        auto *label = new QLabel;
        label->setFont(Layout::textFont(15, 600));
        label->setTextFormat(Qt::RichText);
        // The label's own text becomes markup below, so the plain fact is kept beside it as a
        // property.
        label->setProperty("factText", fact.text);
        label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
        const QString text = fact.text.toHtmlEscaped();
        // Both places are filled in one arg() call, so a "%1" within the fact's text stays as it
        // is. A starred "8.1" becomes a coloured star, a space and "8.1".
        label->setText(fact.star ? QStringLiteral("<span style=\"color:%1\">★</span> %2").arg(starColour().name(), text)
                                 : text);
        m_facts->addWidget(label);
    }
    m_facts->setVisible(!facts.isEmpty());
}

bool DetailHeader::logoShown() const
{
    // The flag is used instead of isVisible(), which would be false whenever the page itself is
    // not on screen.
    return m_logoLoaded;
}

QStringList DetailHeader::factTexts() const
{
    QStringList out;
    for (const DetailRules::Fact &fact : m_shownFacts)
        out << (fact.star ? QStringLiteral("★ ") + fact.text : fact.text);
    return out;
}

QString DetailHeader::overviewText() const
{
    // The label holds markup, so the plain text is recovered by parsing it, which also undoes the
    // escaping. Before the first show() the label is empty and so is the answer.
    return m_overview->text().isEmpty() ? QString() : QTextDocumentFragment::fromHtml(m_overview->text()).toPlainText();
}

QStringList DetailHeader::seriesLabels() const
{
    return m_shownSeries && m_series ? m_shownSeries->labels() : QStringList();
}

bool DetailHeader::resumeShown() const
{
    // isHidden() tells whether the bar itself was hidden; it does not depend on the header being
    // on screen.
    return !m_resume->isHidden();
}

// ---- FactsCard -------------------------------------------------------------------------------

FactsCard::FactsCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("detail-facts-card"));
    setFixedWidth(qRound(Ui::u(340)));
    m_column = new QVBoxLayout(this);
    const int pad = qRound(Ui::u(22));
    // Each row ends with its own gap of 12 u, so the bottom margin is 12 u smaller: 10 + 12 makes
    // the same 22 u as on the other sides.
    m_column->setContentsMargins(pad, pad, pad, pad - qRound(Ui::u(12)));
    m_column->setSpacing(0);
    auto *heading = textLabel(Layout::textFont(18, QFont::Black), N3::text(), this);
    heading->setText(Luro::tr(QStringLiteral("Details")));
    m_column->addWidget(heading);
    m_column->addWidget(fixedGap(Ui::u(12), this));
    // This stretch stays last and keeps the rows at the top when the card is given more height.
    m_column->addStretch();
    hide();
}

// A row appears only when the record has its value. The season count is used for series alone, and
// a release date that prettyDate() gives no result for is shown as it stands in the record.
QList<DetailFactRow> FactsCard::rowsOf(const TmdbInfo &info)
{
    QList<DetailFactRow> rows;
    if (info.director && !info.director->isEmpty())
        rows << DetailFactRow{Luro::tr(QStringLiteral("Director")), *info.director};
    if (info.kind == MediaKind::series && info.seasonCount)
        rows << DetailFactRow{Luro::tr(QStringLiteral("Seasons")), QString::number(*info.seasonCount)};
    if (info.releaseDate && !info.releaseDate->isEmpty())
        rows << DetailFactRow{Luro::tr(QStringLiteral("Released")), prettyDate(info.releaseDate).value_or(*info.releaseDate)};
    if (!info.languages.isEmpty())
        rows << DetailFactRow{Luro::tr(QStringLiteral("Languages")), info.languages.join(QStringLiteral(", "))};
    return rows;
}

void FactsCard::show(const QList<DetailFactRow> &rows)
{
    setVisible(!rows.isEmpty());
    // The loop runs only when the sizes match, so the index is valid in both lists.
    bool same = rows.size() == m_rows.size();
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = rows[i].label == m_rows[i].label && rows[i].value == m_rows[i].value;
    if (same)
        return;
    m_rows = rows;
    // Deleted widgets leave the layout by themselves, which brings it back to heading, gap and
    // stretch.
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    // Heading and gap hold places 0 and 1. Each row takes four places, so the first fills 2 to 5,
    // the second starts at 6, and the stretch is pushed along behind them.
    int at = 2;
    for (const DetailFactRow &row : rows) {
        auto *label = textLabel(Layout::textFont(12.5, QFont::Bold), N3::muted(), this);
        QFont spacedFont = label->font();
        spacedFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        label->setFont(spacedFont);
        label->setText(row.label.toUpper());
        auto *value = textLabel(Layout::textFont(15), N3::text(), this);
        value->setTextFormat(Qt::RichText);
        value->setText(spaced(row.value, 135));
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (QWidget *w : {static_cast<QWidget *>(label), fixedGap(Ui::u(3), this), static_cast<QWidget *>(value),
                           fixedGap(Ui::u(12), this)}) {
            m_column->insertWidget(at++, w);
            m_rowWidgets << w;
        }
    }
}

void FactsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(N3::line(), 1));
    p.setBrush(N3::withOpacity(N3::surface(), 0.85));
    const qreal r = Ui::u(18);
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole stroke inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

// ---- CastRow ---------------------------------------------------------------------------------

namespace {

// One cast entry: a round portrait standing in with the initial, the name and the character.
QWidget *castEntry(const CastMember &member, const CastRow::ImageUrl &image, QWidget *parent)
{
    auto *entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("cast-entry"));
    entry->setFixedWidth(qRound(Ui::u(84)));
    auto *column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const int side = qRound(Ui::u(72));
    auto *portrait = new NetImage(entry);
    portrait->setObjectName(QStringLiteral("cast-portrait"));
    portrait->setFixedSize(side, side);
    // The mask cuts both the picture and the initial to a circle.
    portrait->setMask(QRegion(0, 0, side, side, QRegion::Ellipse));
    auto *initial = new QLabel(CastRow::initialOf(member.name));
    initial->setObjectName(QStringLiteral("cast-initial"));
    initial->setAlignment(Qt::AlignCenter);
    initial->setFont(Layout::textFont(26, QFont::Bold));
    initial->setStyleSheet(QStringLiteral("color:%1;background:%2;").arg(N3::text().name(), N3::surface2().name()));
    portrait->setPlaceholder(initial);
    // Without an address nothing is loaded and the initial stays as the portrait.
    if (const std::optional<QString> url = image(member.profilePath, QStringLiteral("w185")))
        portrait->setUrl(*url);
    column->addWidget(portrait, 0, Qt::AlignHCenter);
    column->addWidget(fixedGap(Ui::u(6), entry));
    auto line = [entry](const QString &text, const QFont &font, const QColor &colour) {
        auto *label = new QLabel(entry);
        label->setFont(font);
        label->setAlignment(Qt::AlignHCenter);
        label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
        // Names are cut to the entry's fixed width, so a long one cannot widen its column.
        label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, qRound(Ui::u(84))));
        return label;
    };
    column->addWidget(line(member.name, Layout::textFont(12.5, QFont::Bold), N3::text()));
    if (member.character && !member.character->isEmpty())
        column->addWidget(line(Luro::tr(*member.character), Layout::textFont(11.5), N3::muted()));
    column->addStretch();
    return entry;
}

} // namespace

CastRow::CastRow(qreal gutter, QWidget *parent) : QWidget(parent), m_gutter(gutter)
{
    setObjectName(QStringLiteral("detail-cast"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, qRound(Ui::u(30)), 0, 0);
    column->setSpacing(0);
    auto *heading = textLabel(Layout::textFont(19, QFont::Bold), N3::text(), this);
    heading->setText(Luro::tr(QStringLiteral("Cast")));
    auto *headingBox = new QWidget(this);
    auto *headingRow = new QHBoxLayout(headingBox);
    // The gutter is a margin inside the heading and inside the strip, not around the scroll area,
    // so portraits can scroll right up to the edges.
    headingRow->setContentsMargins(qRound(gutter), 0, qRound(gutter), 0);
    headingRow->addWidget(heading);
    column->addWidget(headingBox);
    column->addWidget(fixedGap(Ui::u(12), this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(qRound(Ui::u(128)));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("background:transparent;"));
    scroll->viewport()->setAutoFillBackground(false);
    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(m_strip);
    row->setContentsMargins(qRound(gutter), 0, qRound(gutter), 0);
    row->setSpacing(qRound(Ui::u(16)));
    // The trailing stretch keeps a short cast at the left; show() relies on it being the last
    // item.
    row->addStretch();
    scroll->setWidget(m_strip);
    // QScrollArea::setWidget() turns the background fill on, so it has to be turned off again
    // after that call.
    m_strip->setAutoFillBackground(false);
    scroll->setWidgetResizable(true);
    column->addWidget(scroll);
    hide();
}

QString CastRow::initialOf(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("?") : Luro::tr(name.left(1));
}

// Only name, portrait path and character decide whether the row is rebuilt; a different image
// function alone changes nothing.
void CastRow::show(const QList<CastMember> &cast, const ImageUrl &image)
{
    setVisible(!cast.isEmpty());
    bool same = cast.size() == m_cast.size();
    for (qsizetype i = 0; same && i < cast.size(); ++i)
        same = cast[i].name == m_cast[i].name && cast[i].profilePath == m_cast[i].profilePath
            && cast[i].character == m_cast[i].character;
    if (same)
        return;
    m_cast = cast;
    auto *row = static_cast<QHBoxLayout *>(m_strip->layout());
    // Old entries are found by the object name castEntry() gives them, so the two names must stay
    // equal. The search returns its own list, which makes deleting inside the loop possible.
    for (QWidget *old : m_strip->findChildren<QWidget *>(QStringLiteral("cast-entry"), Qt::FindDirectChildrenOnly))
        delete old;
    for (const CastMember &member : cast)
        row->insertWidget(row->count() - 1, castEntry(member, image, m_strip));
    m_count = int(cast.size());
}
