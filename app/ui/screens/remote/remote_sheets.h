#pragma once

#include "services/link/link_types.h"
#include "ui/kit/widgets/bottom_sheet.h"
#include "ui/screens/kids/kids_skin.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class FamilyRemote;
class FocusTile;
class QLabel;
class TvTextField;

// The keyboard sheet of the remote: "Select a search or text box on the TV first", the field
// "Type here for the TV" (at most 200 characters, the device's limit) with "Clear" at its end,
// and "Done". Every edit goes to onTyped, the keyboard's search key to onSubmit, Clear empties
// the field and calls onClear; Done closes the sheet and sends nothing. UI thread only.
class RemoteKeyboardSheet final : public BottomSheet
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(const QString &)> onTyped;
        std::function<void()> onSubmit;
        std::function<void()> onClear;
    };

    RemoteKeyboardSheet(const QString &text, Hooks hooks, QWidget *parent = nullptr);

    TvTextField *field() const { return m_field; }
    FocusTile *clearButton() const { return m_clear; }
    FocusTile *doneButton() const { return m_done; }

private:
    Hooks m_hooks;
    TvTextField *m_field;
    FocusTile *m_clear;
    FocusTile *m_done;
};

// The captions chooser while the device plays a video queue: "Subtitles off" and "Subtitles on",
// on the kids world surface of the device's kids look when it has one. It closes with on
// (true), off (false) or none when dismissed. UI thread only.
class RemoteCaptionsSheet final : public BottomSheet
{
    Q_OBJECT
public:
    RemoteCaptionsSheet(qreal heightShare, const std::optional<KidsSkin> &skin = std::nullopt, QWidget *parent = nullptr);

    FocusTile *offRow() const { return m_off; }
    FocusTile *onRow() const { return m_on; }
    const std::optional<bool> &choice() const { return m_choice; }
    void choose(bool on);

private:
    FocusTile *m_off;
    FocusTile *m_on;
    std::optional<bool> m_choice;
};

// "Devices & parent requests": one row per device the family view knows, rebuilt as it
// changes, with its request or profile and account; a device that did not answer cannot be
// chosen; "Refresh devices" asks the family view again. It closes with the chosen device, or
// none. UI thread only.
class RemoteDevicesSheet final : public BottomSheet
{
    Q_OBJECT
public:
    static constexpr qreal kHeightShare = 0.8;

    RemoteDevicesSheet(FamilyRemote &family, QString currentId, QWidget *parent = nullptr);

    // The row of a device, or null.
    FocusTile *rowOf(const QString &id) const;
    FocusTile *refreshButton() const { return m_refresh; }
    const std::optional<LinkDevice> &chosen() const { return m_chosen; }
    void choose(const LinkDevice &device);
    QWidget *firstFocus() const;
    // The subtitle of a device's row from its last status.
    static QString subtitleOf(const QJsonObject &status);

private:
    void rebuild();

    FamilyRemote &m_family;
    const QString m_current;
    QWidget *m_rows;
    FocusTile *m_refresh;
    QList<QPair<QString, FocusTile *>> m_rowTiles;
    std::optional<LinkDevice> m_chosen;
};
