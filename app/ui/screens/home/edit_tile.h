#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PickRow;

// "Edit tile" for one slot: "Change shortcut" (focused first), "Clear this tile" only for a slot
// that holds a value, and "Reset all tiles". Each row closes it with its choice; Back or a click
// outside answers none. UI thread only.
class EditTileDialog final : public OverlayBase
{
    Q_OBJECT
public:
    enum class Choice { change, clear, reset };

    static QCoro::Task<std::optional<Choice>> ask(QWidget *context, bool slotEmpty);

    explicit EditTileDialog(bool slotEmpty, QWidget *parent = nullptr);

    const QList<PickRow *> &rows() const { return m_rows; }
    void close(std::optional<Choice> choice);

Q_SIGNALS:
    void answered(std::optional<EditTileDialog::Choice> choice);

protected:
    void cancel() override { close(std::nullopt); }

private:
    QList<PickRow *> m_rows;
};

// The home screen as the tile edits see it: the screen, shown or not, and its rebuild (run only
// while it is shown).
struct SlotEditing
{
    QPointer<QWidget> screen;
    std::function<void()> rebuild;

    bool shown() const { return screen && screen->isVisible(); }
};

// "Edit tile" for the slot, then what was chosen there: the picker, clearing the slot, or the
// default twelve slots. After every dialog the steps go on only while the screen is still shown;
// the store is awaited before the rebuild. UI thread only.
QCoro::Task<void> editSlot(SlotEditing home, int slot);
// The shortcut picker over the state read without following it; a chosen value is stored at the
// slot's index. A dismissed picker changes nothing.
QCoro::Task<void> changeSlot(SlotEditing home, int slot);
