#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class FocusTile;

// The face of a chip: an optional icon and a label on a pill. A choice chip that is selected is
// filled in the accent colour; an on/off chip that is on is tinted and edged in the accent colour
// and shows a tick when it has no icon of its own; a tonal chip is a button, always tinted in
// the accent colour. A chip whose tile is disabled is faded. It follows its tile's lit state.
// UI thread only.
class ChipFace final : public QWidget
{
public:
    enum class Kind { choice, toggle, tonal };

    ChipFace(QString label, QString icon, bool selected, Kind kind = Kind::choice, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    const QString &label() const { return m_label; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString shownIcon() const;

    QString m_label;
    QString m_icon;
    bool m_selected;
    Kind m_kind;
};

// A chip: a focus tile named `key` around a ChipFace, without zoom, running `action` on OK.
FocusTile *makeChip(const QString &key, const QString &label, const QString &icon, bool selected,
                    std::function<void()> action, QWidget *parent = nullptr,
                    ChipFace::Kind kind = ChipFace::Kind::choice);
// The face of a chip made by makeChip; null for any other tile.
ChipFace *chipFaceOf(const FocusTile *chip);
