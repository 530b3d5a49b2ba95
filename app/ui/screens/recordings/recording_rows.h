#pragma once

#include "ui/kit/widgets/focus_tile.h"

#include <QString>

#include <functional>

// The icon in front of a recordings row.
enum class RecordingIcon { series, recordingNow, waiting, replay, file };

// One line of the recordings list: a section heading, a row of a section's panel, or the space
// under the last panel. A value; UI thread only (its actions).
struct RecordingsLine
{
    enum class Kind { heading, row, foot };
    Kind kind = Kind::row;
    QString key{};    // names the row's tile ("recordings-row-" + key) and keeps its place
    QString title{};  // a heading's text, or the row's title
    QString subtitle{};
    RecordingIcon icon = RecordingIcon::file;
    QString binTip{}; // the delete button's tooltip, translated
    bool firstInBox = false;
    bool lastInBox = false;
    std::function<void()> tap{};
    std::function<void()> bin{};
};

// The colour of a row's icon under the active theme: the record dot in the danger colour, the
// clock muted, the replay amber (blue when colour-safe), the series mark in the accent.
QColor recordingIconColour(RecordingIcon icon);

// The tile every line of the recordings list is shown on. A row takes the focus and paints its
// part of its section's panel, its icon, bold title, muted subtitle and, at its end, the delete
// button; Right moves the focus onto that button and Left back, and OK on it deletes. A heading
// and the foot take no focus. UI thread only.
class RecordingsLineTile final : public FocusTile
{
    Q_OBJECT
public:
    explicit RecordingsLineTile(QWidget *parent = nullptr);

    void bind(const RecordingsLine &line);
    const RecordingsLine &line() const { return m_line; }
    // Whether the delete button has the focus inside the row.
    bool binFocused() const { return m_binFocused; }
    // The delete button's box in the tile.
    QRect binRect() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setBinFocused(bool on);

    RecordingsLine m_line;
    bool m_binFocused = false;
    bool m_binPressed = false;
};
