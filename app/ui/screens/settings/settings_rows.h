#pragma once

#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QVBoxLayout;
class QVariantAnimation;
class TvTextField;

// One section of the settings page as it was built: its title, the rows it shows, how many of
// its advanced rows are hidden and shown, and the switch of its advanced rows (none for a section
// made of other items).
struct SettingsSection
{
    QString title;
    QList<QWidget *> rows;
    int hiddenAdvanced = 0;
    int shownAdvanced = 0;
    std::function<void(bool show)> toggle;
};

// A settings row: a leading icon, the title with its "Advanced" pill when the title is an
// advanced one and the help button when the title has help, an optional subtitle and a trailing
// part (a chevron, a value and a chevron, a switch, a busy ring or a swatch of the accent). OK, Space or a click activate
// it unless it is busy. Painted in one piece, so a rebuild only changes its texts. UI thread only.
class SettingsListRow final : public QWidget
{
    Q_OBJECT
public:
    enum class Trailing { none, chevron, value, toggle, busy, swatch };

    explicit SettingsListRow(QWidget *parent = nullptr);

    void setIcon(std::optional<Glyph> icon, std::optional<QColor> colour = std::nullopt);
    // A leading picture of its own in place of the icon, painted into a square box of the given
    // side (design units); none: the icon.
    using LeadingPainter = std::function<void(QPainter &painter, const QRectF &box)>;
    void setLeading(LeadingPainter paint, qreal side);
    // English; translated here.
    void setTitle(const QString &title);
    // Already translated; empty for none.
    void setSubtitle(const QString &subtitle);
    // Already translated.
    void setValue(const QString &value);
    void setTrailing(Trailing trailing);
    void setOn(bool on);
    void setOnActivate(std::function<void()> run) { m_onActivate = std::move(run); }

    const QString &title() const { return m_title; }
    const QString &titleText() const { return m_titleText; }
    const QString &subtitle() const { return m_subtitle; }
    const QString &value() const { return m_value; }
    Trailing trailing() const { return m_trailing; }
    bool isOn() const { return m_on; }
    bool hasAdvancedPill() const { return m_advanced; }
    void activate();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF textBox(qreal width) const;
    int subtitleHeight(qreal width) const;
    void placeHelp();

    std::optional<Glyph> m_icon;
    std::optional<QColor> m_iconColour;
    LeadingPainter m_leading;
    qreal m_leadingSide = 0;
    QString m_title;
    QString m_titleText;
    QString m_subtitle;
    QString m_value;
    Trailing m_trailing = Trailing::chevron;
    bool m_on = false;
    bool m_advanced = false;
    QWidget *m_help = nullptr;
    std::function<void()> m_onActivate;
};

// The focus light around one row: while anything inside has focus, an accent ring and a faint
// accent fill; it never takes focus itself. UI thread only.
class SettingsLit final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsLit(QWidget *row, QWidget *parent = nullptr);
    ~SettingsLit() override;
    QWidget *row() const { return m_row; }
    bool isLit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QWidget *m_row;
    bool m_lit = false;
    qreal m_t = 0;
    QVariantAnimation *m_anim;
    QMetaObject::Connection m_watch;
};

// A section's card: the title above it in upper case and the card holding its rows, each in
// its focus light, led by "All settings" when the section has advanced rows. Showing a section
// again keeps the rows that stay (and the focus on them). UI thread only.
class SettingsSectionCard final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsSectionCard(QWidget *parent = nullptr);

    // shownTitle: the English title the card shows above it.
    void show(const SettingsSection &section, const QString &shownTitle);
    const QString &shownTitle() const { return m_shownTitle; }
    // The "All settings" row, or null when the section shows none.
    SettingsListRow *allSettingsRow() const;
    // The rows as shown, without their lights and "All settings".
    QList<QWidget *> rows() const;
    QWidget *firstFocusable() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *litFor(QWidget *row);

    QString m_shownTitle;
    QLabel *m_heading;
    QWidget *m_card;
    QVBoxLayout *m_column;
    SettingsListRow *m_all;
    SettingsLit *m_allLit;
    QList<QWidget *> m_shown; // lights, in order
    QHash<QWidget *, QPointer<SettingsLit>> m_lights;
    std::function<void(bool)> m_toggle;
    int m_hidden = 0;
};

// The style sheet of a text button of the settings pages: the accent text on no background,
// ringed in the accent while focused; px: the text size in units.
QString settingsTextButtonSheet(double px);

// What the settings text dialog starts with.
struct SettingsTextOptions
{
    QString initial;
    Qt::InputMethodHints keyboard = Qt::ImhNone;
    bool obscure = false;
    std::optional<QString> reset;
};

// The settings text dialog: the title, the explanation and one text field; "Reset" (when a reset
// value is given) answers it, "Cancel" or Back none, "Save" the text as typed. UI thread only.
class SettingsTextDialog final : public OverlayBase
{
    Q_OBJECT
public:
    SettingsTextDialog(const QString &title, const QString &explanation, const SettingsTextOptions &options,
                       QWidget *parent = nullptr);

    // Title and explanation in English.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, QString title, QString explanation,
                                                   SettingsTextOptions options = {});
    TvTextField *field() const { return m_field; }
    void close(std::optional<QString> text);

Q_SIGNALS:
    void answered(std::optional<QString> text);

protected:
    void cancel() override { close(std::nullopt); }

private:
    TvTextField *m_field;
};

// The row builders of the settings sections and the rule for advanced rows. Rows are kept by
// section and title from one build to the next: a builder called again for the same row brings
// the existing row up to date and returns it. The advanced choice of each section lives as long
// as the builders and is forgotten when "showAdvanced" changes. UI thread only.
class SettingsRowKit
{
public:
    using Write = std::function<QCoro::Task<void>(QString value)>;
    using WriteBool = std::function<QCoro::Task<void>(bool on)>;

    // owner: the parent of new rows; rebuild: builds the page again.
    SettingsRowKit(QWidget *owner, std::function<void()> rebuild);

    // The row titles that are advanced.
    static const QStringList &advancedTitles();
    static bool isAdvanced(const QString &title) { return advancedTitles().contains(title); }
    // The "Advanced" pill.
    static QWidget *advTag(QWidget *parent = nullptr);
    // A row's title view: the translated title, its help button and the pill when advanced.
    static QWidget *advTitle(const QString &title, QWidget *parent = nullptr);

    // Starts a build with the stored "showAdvanced".
    void beginBuild(bool showAdvanced);
    // Builds one section: its rows, without the hidden advanced ones, and its counters.
    SettingsSection section(const QString &title, const std::function<QList<QWidget *>()> &rows);

    QWidget *choice(const QString &icon, Write write, const QList<ChoiceOption> &options, const QString &title,
                    const QString &current, const QString &subtitle = {});
    QWidget *switchRow(const QString &icon, WriteBool write, const QString &title, bool current,
                       const QString &subtitle = {});
    // A plain row: the icon (muted unless a colour is given), the title and the subtitle (English,
    // translated here) and the trailing part; OK runs the action, when there is one.
    SettingsListRow *plain(const QString &icon, const QString &title, const QString &subtitle = {},
                           std::function<void()> action = {},
                           SettingsListRow::Trailing trailing = SettingsListRow::Trailing::chevron,
                           std::optional<QColor> iconColour = std::nullopt);
    // The row, or the hidden placeholder when it is advanced and hidden now.
    QWidget *adv(const QString &title, QWidget *row);
    // The row kept under the key in the current section, made on first use.
    template<typename Row>
    Row *reuse(const QString &key, const std::function<Row *()> &make)
    {
        const QString at = m_section + QLatin1Char('|') + key;
        if (QWidget *kept = m_rows.value(at))
            return static_cast<Row *>(kept);
        Row *made = make();
        // Out of sight until a section card takes it.
        made->hide();
        m_rows.insert(at, made);
        return made;
    }

    bool showsAdvanced() const;
    const QHash<QString, bool> &overrides() const { return m_overrides; }
    QWidget *owner() const { return m_owner; }
    QWidget *hiddenPlaceholder() const { return m_hidden; }

private:
    QWidget *m_owner;
    std::function<void()> m_rebuild;
    QWidget *m_hidden;
    QHash<QString, QPointer<QWidget>> m_rows;
    QHash<QString, bool> m_overrides;
    std::optional<bool> m_lastShowAdvanced;
    QString m_section;
    int m_hiddenCount = 0;
    int m_shownCount = 0;
};
