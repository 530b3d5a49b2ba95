/*
 * Finds settings by typed words and shows the hits in a dialog that a coroutine waits on. The
 * fixed table of titles is folded once into plain search texts, which are kept until the interface
 * language or its translations change. Each new query is folded the same way, matched against
 * those texts and shown in a pool of reused rows. Opening the dialog, typing, choosing and
 * answering all meet in the dialog's hit list: a row knows only its position there, and the answer
 * travels back through one signal. The caches are unguarded statics, so all calls belong on one
 * thread.
 */
#include "ui/screens/settings/settings_search.h"

#include "i18n.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/screens/settings/settings_areas.h"

#include <QCoro/QCoroSignal>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

const QList<SettingsSearchSection> &settingsSearchTable()
{
    // These strings are the untranslated keys: they are passed to Luro::tr for display and for
    // folding, and a hit carries them unchanged. The order of sections and titles here is the
    // order of the results.
    static const QList<SettingsSearchSection> table{
        {QStringLiteral("Quick set-up"), {QStringLiteral("How much to show")}},
        {QStringLiteral("Account"),
         {QStringLiteral("TV accounts"), QStringLiteral("Movies & TV Shows login"), QStringLiteral("Users"),
          QStringLiteral("Sign in another device")}},
        {QStringLiteral("Profiles"),
         {QStringLiteral("Switch profile"), QStringLiteral("Manage profiles"), QStringLiteral("Watch history"),
          QStringLiteral("Update master profile now"), QStringLiteral("Protect automatic backups with a password"),
          QStringLiteral("Load a protected backup copy"), QStringLiteral("Load master profile")}},
        {QStringLiteral("Language & region"), {QStringLiteral("Where are you?"), QStringLiteral("Language")}},
        {QStringLiteral("Accessibility"),
         {QStringLiteral("Easy remote"), QStringLiteral("Text and menu size"), QStringLiteral("High contrast"),
          QStringLiteral("Colour-blind friendly colours"), QStringLiteral("Reduce motion"),
          QStringLiteral("Subtitles on by themselves"), QStringLiteral("Subtitle size"),
          QStringLiteral("Subtitles on a dark box"), QStringLiteral("Yellow subtitles"), QStringLiteral("Mono sound"),
          QStringLiteral("Clearer speech"), QStringLiteral("Sound balance"), QStringLiteral("Match sound to picture"),
          QStringLiteral("Using hearing aids")}},
        {QStringLiteral("Send to TV"),
         {QStringLiteral("Let phones send to this device"), QStringLiteral("Carry on on my other devices"),
          QStringLiteral("Phone remote"), QStringLiteral("Open remote"), QStringLiteral("This device's name"),
          QStringLiteral("Home network")}},
        {QStringLiteral("Help & guides"), {QStringLiteral("Something's wrong?"), QStringLiteral("Guides")}},
        {QStringLiteral("Display"),
         {QStringLiteral("Colours"), QStringLiteral("Highlight colour"), QStringLiteral("24-hour clock"),
          QStringLiteral("Show channel numbers")}},
        {QStringLiteral("Player"),
         {QStringLiteral("Play videos with"), QStringLiteral("Picture size"), QStringLiteral("Picture-in-picture"),
          QStringLiteral("Hardware decoding"), QStringLiteral("Match frame rate"),
          QStringLiteral("Surround sound to a soundbar"), QStringLiteral("Auto-switch to a backup stream"),
          QStringLiteral("Buffer ahead"), QStringLiteral("Live stream format")}},
        {QStringLiteral("Live TV"),
         {QStringLiteral("No-spoiler mode"), QStringLiteral("When the app opens"), QStringLiteral("Top picks come from"),
          QStringLiteral("Guide time correction"), QStringLiteral("Manage groups"),
          QStringLiteral("Refresh channels & guide"), QStringLiteral("Clear recently watched")}},
        {QStringLiteral("Kids mode"),
         {QStringLiteral("Daily time limit"), QStringLiteral("Bedtime"), QStringLiteral("Keep this device on Luro"),
          QStringLiteral("Choose films & series for kids"), QStringLiteral("Kids home: tiles and Top picks"),
          QStringLiteral("Look"), QStringLiteral("Start Kids mode")}},
        {QStringLiteral("Parental lock"),
         {QStringLiteral("Set a PIN"), QStringLiteral("Change PIN"), QStringLiteral("Remove PIN and unlock everything")}},
        {QStringLiteral("Collector's Cabinet"), {QStringLiteral("Cabinet look")}},
        {QStringLiteral("Recording"), {QStringLiteral("Recordings"), QStringLiteral("Record to"), QStringLiteral("Live rewind")}},
        {QStringLiteral("Library"), {QStringLiteral("Clear Continue watching & My List")}},
        {QStringLiteral("Storage"), {QStringLiteral("Clear cache")}},
        {QStringLiteral("Feedback"), {QStringLiteral("Send feedback")}},
        {QStringLiteral("Privacy"), {QStringLiteral("Send crash reports")}},
        {QStringLiteral("Legal"),
         {QStringLiteral("Privacy policy"), QStringLiteral("Terms of use"), QStringLiteral("Copyright and content")}},
    };
    return table;
}

// Used on the query as well as on the table's texts, so both sides are folded alike. For example,
// " What’s " becomes "what's", which then matches whichever apostrophe was typed.
QString settingsPlain(const QString &text)
{
    QString folded = text.toLower();
    folded.replace(QChar(0x2019), QLatin1Char('\'')).replace(QChar(0x2018), QLatin1Char('\''));
    return folded.trimmed();
}

namespace {

// The folded text of every setting, made for one translation table.
struct FoldedSettingsTable
{
    QHash<QString, QString> table;
    QString language;
    // Tells the first call apart: with an empty language and translation table, the fresh fields
    // would already compare equal and the empty text list would be returned.
    bool made = false;
    QList<QStringList> texts; // per section of the table, per title
};

// Returns the cached texts, rebuilding them in place when the language or translations differ from
// those they were made for. The reference is to a static, so a later call may change what it
// refers to.
const FoldedSettingsTable &foldedSettings()
{
    static FoldedSettingsTable folded;
    const QHash<QString, QString> table = I18n::table();
    const QString language = I18n::current();
    // The sharing test comes first because it only compares pointers; the full comparison of the
    // hashes runs just when the two no longer share data. The copy kept in the cache keeps that
    // shared data alive between calls.
    if (folded.made && folded.language == language && (folded.table.isSharedWith(table) || folded.table == table))
        return folded;
    folded.table = table;
    folded.language = language;
    folded.made = true;
    folded.texts.clear();
    for (const SettingsSearchSection &section : settingsSearchTable()) {
        // Translated and untranslated wording both go in, so a query in either language matches.
        // The joining spaces keep words apart: a query word has no white space in it, so it cannot
        // match across two parts.
        const QString sectionText = settingsPlain(Luro::tr(section.section)) + QLatin1Char(' ') + settingsPlain(section.section);
        QStringList texts;
        texts.reserve(section.titles.size());
        for (const QString &title : section.titles)
            texts << settingsPlain(Luro::tr(title)) + QLatin1Char(' ') + settingsPlain(title) + QLatin1Char(' ') + sectionText;
        // One list is added for each section, in table order, so that texts[s][t] belongs to title
        // t of section s.
        folded.texts << texts;
    }
    return folded;
}

} // namespace

// Every query word must occur somewhere in a setting's text, in any order and also inside longer
// words. For example, "box sub" finds "Subtitles on a dark box", as both "box" and "sub" are in
// it, though in the other order.
QList<SettingsHit> findSettings(const QString &query, const std::function<bool(const QString &section)> &filter)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = settingsPlain(query).split(space, Qt::SkipEmptyParts);
    // Without this a blank query would match everything, since all_of is true for an empty list of
    // words.
    if (words.isEmpty())
        return {};
    const FoldedSettingsTable &folded = foldedSettings();
    QList<SettingsHit> hits;
    const QList<SettingsSearchSection> &table = settingsSearchTable();
    for (int s = 0; s < table.size(); ++s) {
        // The filter gets the section's name as the table has it, untranslated. An empty filter
        // admits every section.
        if (filter && !filter(table[s].section))
            continue;
        for (int t = 0; t < table[s].titles.size(); ++t) {
            const QString &text = folded.texts[s][t];
            const bool all = std::all_of(words.begin(), words.end(), [&](const QString &w) { return text.contains(w); });
            if (all)
                hits << SettingsHit{table[s].section, table[s].titles[t]};
        }
    }
    return hits;
}

namespace {

// One hit: the setting's title over its area and section, and a chevron; lit while focused.
class SettingsHitRow final : public QPushButton
{
public:
    explicit SettingsHitRow(QWidget *parent) : QPushButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(qRound(Ui::u(58)));
        setFlat(true);
        setAutoDefault(true); // OK opens the hit
    }

    // This overload hides QWidget::show(), so a row is made visible with setVisible(). It only
    // sets what is painted and can be called again whenever the row is reused for another hit.
    void show(const SettingsHit &hit)
    {
        m_title = Luro::tr(hit.title);
        m_where = Luro::tr(settingsAreaFor(hit.section)) + QStringLiteral(" · ") + Luro::tr(settingsTitleInArea(hit.section));
        // Built from the untranslated title, so the object name stays the same in every language.
        setObjectName(QStringLiteral("settings-hit-") + hit.title);
        // The button has no text of its own because the title is painted by hand, so assistive
        // tools need the name set here.
        setAccessibleName(m_title);
        update();
    }
    const QString &where() const { return m_where; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::withOpacity(N3::accent(), 0.25));
            p.drawRoundedRect(box, Ui::u(12), Ui::u(12));
        }
        const qreal pad = Ui::u(14);
        const qreal chevron = Ui::u(22);
        // Leaves room on the right for the chevron, its margin and a gap. With one pixel to a unit
        // and a row 520 wide, the box is 518 and the text gets 518 - 14 - 44 = 460. Title and
        // place share this rectangle, one aligned to its top and the other to its bottom.
        QRectF text = box.adjusted(pad, Ui::u(8), -pad - chevron - Ui::u(8), -Ui::u(8));
        QFont f = font();
        f.setPixelSize(qRound(Ui::u(15)));
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(N3::text());
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop,
                   QFontMetrics(f).elidedText(m_title, Qt::ElideRight, int(text.width())));
        f.setPixelSize(qRound(Ui::u(12.5)));
        f.setWeight(QFont::Normal);
        p.setFont(f);
        p.setPen(N3::muted());
        p.drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                   QFontMetrics(f).elidedText(m_where, Qt::ElideRight, int(text.width())));
        IconGlyphs::paint(p, QRectF(box.right() - pad - chevron, box.center().y() - chevron / 2, chevron, chevron),
                          Glyph{QStringLiteral("chevron_right"), GlyphStyle::rounded}, N3::muted());
    }

private:
    QString m_title;
    QString m_where;
};

} // namespace

SettingsFindDialog::SettingsFindDialog(QStringList shownSections, QWidget *parent)
    : OverlayBase(20, parent), m_shown(std::move(shownSections))
{
    QWidget *box = panel();
    centreInOverlay(this, box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    auto *title = new QLabel(Luro::tr(QStringLiteral("Find a setting")), box);
    title->setObjectName(QStringLiteral("settings-find-title"));
    title->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(20))));
    column->addWidget(title);
    column->addSpacing(qRound(Ui::u(14)));

    auto *content = new QWidget(box);
    // 520 units, but no more than 86% of the screen's width: on a screen 500 pixels wide the limit
    // is 430.
    content->setFixedWidth(qMin(qRound(Ui::u(520)), qRound(Ui::screen().width() * 0.86)));
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    m_box = new TvTextField(content);
    m_box->setObjectName(QStringLiteral("settings-find-box"));
    m_box->setPlaceholderText(Luro::tr(QStringLiteral("For example: subtitles, PIN, clock")));
    m_box->setTextInputAction(TvTextField::Action::search);
    m_box->setAutofocus(true);
    m_box->setArrowsLeave(true);
    m_box->setOnChanged([this](const QString &text) { setQuery(text); });
    inner->addWidget(m_box);
    inner->addSpacing(qRound(Ui::u(8)));
    m_nothing = new QLabel(Luro::tr(QStringLiteral("Nothing found. Try one short word.")), content);
    m_nothing->setObjectName(QStringLiteral("settings-find-nothing"));
    m_nothing->setWordWrap(true);
    m_nothing->setContentsMargins(qRound(Ui::u(12)), qRound(Ui::u(12)), qRound(Ui::u(12)), qRound(Ui::u(12)));
    m_nothing->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(14))));
    // The dialog opens with no query, so the note stays hidden until setQuery() finds nothing for
    // a text that isn't blank.
    m_nothing->hide();
    inner->addWidget(m_nothing);

    m_rowsHost = new QWidget;
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(qRound(Ui::u(2)));
    // The stretch stays last, as rows are inserted before it; it takes up the spare height and
    // keeps a short list at the top.
    m_rows->addStretch();
    QScrollArea *scroll = tvRowScroll(m_rowsHost, content);
    scroll->setObjectName(QStringLiteral("settings-find-hits"));
    // 300 units hold five rows of 58 and the four gaps of 2 between them (298); further hits are
    // reached by scrolling. Half the screen's height is the upper limit.
    scroll->setFixedHeight(qRound(qMin(Ui::u(58 * 5 + 10), Ui::screen().height() * 0.5)));
    inner->addWidget(scroll);
    column->addWidget(new TvGroup(content, box));

    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, qRound(Ui::u(12)), 0, 0);
    row->addStretch();
    auto *closeButton = new QPushButton(Luro::tr(QStringLiteral("Close")), buttons);
    closeButton->setObjectName(QStringLiteral("settings-find-close"));
    closeButton->setStyleSheet(dialogButtonSheet(false));
    closeButton->setAutoDefault(true);
    connect(closeButton, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    row->addWidget(closeButton);
    column->addWidget(new TvGroup(buttons, box));
    // Focus given to the dialog itself goes to the search field.
    setFocusProxy(m_box);
}

// Returns the row at this position, first making rows until the pool is long enough. Position in
// the pool, in the layout and in m_hits are the same number, and rows are never removed, which
// keeps that true.
QPushButton *SettingsFindDialog::hitRow(int index)
{
    while (m_rowPool.size() <= index) {
        auto *row = new SettingsHitRow(m_rowsHost);
        const int at = int(m_rowPool.size());
        // Captures the position and not the hit, so a reused row answers with whatever m_hits
        // holds there when it is clicked. The size check covers a position past the end of a
        // shorter, newer list.
        connect(row, &QPushButton::clicked, this, [this, at] {
            if (at < m_hits.size())
                close(m_hits[at]);
        });
        m_rows->insertWidget(at, row);
        m_rowPool << row;
    }
    return m_rowPool[index];
}

void SettingsFindDialog::setQuery(const QString &text)
{
    const QStringList shown = m_shown;
    // The page's sections are known by the titles the areas show, while the table uses its own
    // names, so each name is converted before it is compared.
    m_hits = findSettings(text, [&shown](const QString &section) { return shown.contains(settingsTitleInArea(section)); });
    // m_hits keeps all results, but rows are made for the first twelve at most: 20 hits give 12
    // rows, 3 hits give 3.
    const int count = int(qMin<qsizetype>(m_hits.size(), kShownHits));
    for (int i = 0; i < count; ++i) {
        // The cast holds because hitRow() puts nothing but SettingsHitRow objects into the pool.
        auto *row = static_cast<SettingsHitRow *>(hitRow(i));
        row->show(m_hits[i]);
        row->setVisible(true);
    }
    // Rows left over from a longer result are hidden and kept for reuse: going from 12 hits to 3
    // hides positions 3 to 11.
    for (int i = count; i < m_rowPool.size(); ++i)
        m_rowPool[i]->setVisible(false);
    // A blank query has no hits either, so the text is checked too; otherwise the note would
    // appear as soon as the field was cleared.
    m_nothing->setVisible(!text.trimmed().isEmpty() && m_hits.isEmpty());
}

// A chosen row, the Close button and cancel() all come through here, the last two with no hit. The
// signal sent from the dismissal is what ask() waits for.
void SettingsFindDialog::close(std::optional<SettingsHit> hit)
{
    dismiss([&] { Q_EMIT answered(std::move(hit)); });
}

// The section list is taken by value so that the coroutine owns it. The context is used only
// before the wait, so it need not outlive the dialog on this function's account.
QCoro::Task<std::optional<SettingsHit>> SettingsFindDialog::ask(QWidget *context, QStringList shownSections)
{
    if (!context)
        co_return std::nullopt;
    Navigator *nav = Navigator::of(context);
    // The dialog is placed over the navigator around the context, or over the whole window when
    // there is none.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<SettingsFindDialog> dialog = new SettingsFindDialog(std::move(shownSections), host);
    dialog->setObjectName(QStringLiteral("settings-find"));
    dialog->enter(context, dialog->box());
    // Listening for the signal starts here, after the dialog has been entered; an answer sent
    // earlier would not be seen.
    const auto answer = co_await qCoro(dialog.data(), &SettingsFindDialog::answered);
    co_return answer;
}
