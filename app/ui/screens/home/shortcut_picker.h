#pragma once

#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_base.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMarginsF>
#include <QString>

#include <optional>

class AppState;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TvTextField;

// The title of the home's dialogs: 20 units, extra bold, in the text colour.
QLabel *homeDialogTitle(const QString &text, QWidget *parent);
// Puts a home dialog's panel in the middle of its overlay, `width` units wide (at most nine
// tenths of the screen) when given, and hands back the panel's column; margins and spacing in
// units.
QVBoxLayout *homeDialogColumn(QWidget *overlay, QWidget *panel, std::optional<double> width, QMarginsF margins,
                              double spacing);
// A line of buttons 12 units apart, in a widget of its own under the parent.
QHBoxLayout *homeButtonLine(QWidget *parent, QWidget **line);

// The two buttons at the foot of a home dialog, at the right end of a line added to its column:
// the way back in its look, then the main action, filled. Labels are English; keys name them.
struct HomeDialogActions
{
    PageButton *back;
    PageButton *main;
};
HomeDialogActions homeDialogActions(QWidget *panel, QVBoxLayout *column, const QString &back, PageButton::Look backLook,
                                    const char *backKey, const QString &main, const char *mainKey, Glyph mainIcon = {});

// One line of the shortcut picker: a section head, a row answering its value, or the row that
// asks for an Android package.
struct PickEntry
{
    enum class Kind { head, row, package };
    Kind kind = Kind::row;
    QString label; // translated; a head's text as shown (capitals)
    Glyph icon;
    QString value; // what a row answers

};

// The picker's lines over the state: "Pages", "Apps", then "Channel groups" and "Favourite
// channels", each of those only when the state has some.
QList<PickEntry> shortcutEntries(AppState &state);

// One row of the home's tile dialogs: an icon, a label and an optional second line on a 12-unit
// rounded box, filled with the accent at 24 % and outlined in it while focused (3 wide on a TV,
// 1.25 elsewhere). OK or a click picks it. The same tile also draws a section head, which takes
// no focus. UI thread only.
class PickRow final : public FocusTile
{
    Q_OBJECT
public:
    explicit PickRow(QWidget *parent = nullptr);

    void setRow(Glyph icon, QString label, QString subtitle = {});
    void setHead(QString text);
    void setOnPick(std::function<void()> onPick) { setOnTap(std::move(onPick)); }

    bool isHead() const { return m_head; }
    bool focused() const { return m_focused; }
    const QString &label() const { return m_label; }
    const QString &subtitle() const { return m_subtitle; }
    const Glyph &icon() const { return m_icon; }

    static qreal outlineWidth();
    static int rowHeight(bool withSubtitle = false);
    static int headHeight();

private:
    friend class PickRowLook;

    bool m_head = false;
    bool m_focused = false;
    Glyph m_icon;
    QString m_label;
    QString m_subtitle;
    QWidget *m_look;
};

// The picker's list: heads and rows in one virtual list, the arrows passing over the heads.
class PickerList final : public VirtualList
{
    Q_OBJECT
public:
    explicit PickerList(QList<PickEntry> entries, QWidget *parent = nullptr);

    const QList<PickEntry> &entries() const { return m_entries; }
    // The index of the first row whose label is this, or -1.
    int indexOfLabel(const QString &label) const;

protected:
    int step(int index, TvDirection direction) const override;

private:
    QList<PickEntry> m_entries;
};

// "Choose a shortcut": every value a tile can take, in one scrolling list 460 by 480 units,
// "Live TV" focused first. Choosing a row closes it with the row's value; "Other installed app…"
// asks for a package name first and closes with "app:" and the name, or stays open for a blank
// one. Back or a click outside answers none. UI thread only.
class ShortcutPicker final : public OverlayBase
{
    Q_OBJECT
public:
    // Over the state as it is now (read, not followed).
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, AppState &state);

    ShortcutPicker(QList<PickEntry> entries, QWidget *parent = nullptr);

    PickerList *list() const { return m_list; }
    // Runs what picking the entry does, as OK on its row would.
    void pick(int index);
    void close(std::optional<QString> value);

Q_SIGNALS:
    void answered(std::optional<QString> value);

protected:
    void cancel() override { close(std::nullopt); }

private:
    QCoro::Task<void> askPackage();

    PickerList *m_list;
};

// "Android app package": a "Package name" field focused at once, "Cancel" and "Use app"; answers
// the field's text trimmed, or none for Cancel, Back or a click outside. UI thread only.
class PackageDialog final : public OverlayBase
{
    Q_OBJECT
public:
    static QCoro::Task<std::optional<QString>> ask(QWidget *context);

    explicit PackageDialog(QWidget *parent = nullptr);

    TvTextField *field() const { return m_field; }
    void close(bool use);

Q_SIGNALS:
    void answered(std::optional<QString> name);

protected:
    void cancel() override { close(false); }

private:
    TvTextField *m_field;
};
