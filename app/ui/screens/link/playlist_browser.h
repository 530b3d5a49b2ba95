#pragma once

#include "ui/kit/widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class FocusTile;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TvTextField;

// What a playlist browser lists, fixed for its life. A video is known by its position in
// `titles`; the per-position lists may be shorter than the titles.
struct PlaylistBrowserInputs
{
    QStringList titles;
    int queueIndex = -1; // the video that plays now, -1 for none
    QString title;
    QString actionLabel;
    QStringList actionLabels;
    QStringList creators;
    QStringList ages;
    // Runs the row's action; true closes the sheet.
    std::function<QCoro::Task<bool>(int position)> onAction;
    // When set, the sheet's content is built in a widget of its own, which this wraps (a
    // themed surface) before it goes into the sheet.
    std::function<QWidget *(QWidget *content)> surround;
};

// The bottom-sheet chooser over a list of videos, 76 % of the height: a title with "Close", a
// "Search playlist" field, the playlist or A–Z order, rows of creator and age chips when there is
// more than one value, and one row per kept video with its action. Choosing a row runs the
// action, while which no row can be chosen. UI thread only.
class PlaylistBrowser final : public BottomSheet
{
    Q_OBJECT
public:
    static constexpr qreal kHeightShare = 0.76;

    explicit PlaylistBrowser(PlaylistBrowserInputs inputs, QWidget *parent = nullptr);

    // Shows the sheet over the context and waits until it has closed.
    static QCoro::Task<void> show(QWidget *context, PlaylistBrowserInputs inputs);

    void setSearch(const QString &text);
    void setAz(bool on);
    void setCreator(const QString &creator);
    void setAge(const QString &age);
    // The positions shown, in order.
    const std::vector<int> &shown() const { return m_shown; }
    bool busy() const { return m_busy; }
    // The row of a shown position, or none.
    FocusTile *rowOf(int position) const;
    // The row that takes the focus first.
    QWidget *firstFocus() const;
    // Chooses the row of the position as OK on it would.
    void choose(int position);

private:
    void rebuild();
    QWidget *makeRow(int position);
    void addChipRow(const QString &key, const QString &all, const QStringList &values, const QString *chosen,
                    std::function<void(const QString &)> choose);
    void refreshChips();
    QCoro::Task<void> run(int position);

    const PlaylistBrowserInputs m_inputs;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column = nullptr;
    QString m_search;
    bool m_az = false;
    bool m_busy = false;
    QString m_creator;
    QString m_age;
    std::vector<int> m_shown;
    TvTextField *m_field = nullptr;
    QList<FocusTile *> m_orderChips;
    QList<QPair<FocusTile *, QString>> m_creatorChips;
    QList<QPair<FocusTile *, QString>> m_ageChips;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rows = nullptr;
    QLabel *m_empty = nullptr;
    QList<QPair<int, FocusTile *>> m_rowTiles;
};

// The distinct values of a per-position list in order of first appearance, the empty value
// included.
QStringList distinctValues(const QStringList &values);
