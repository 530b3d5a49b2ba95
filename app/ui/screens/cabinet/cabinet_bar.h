#pragma once

#include "ui/kit/widgets/focus_tile.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CabinetFocusNode;
class CabinetScreen;
class QHBoxLayout;
class QLabel;

// One control of the cabinet's bar: a rounded pill with an icon, a label and an optional second
// line, the accent fill when focused. UI thread only.
class CabinetPill final : public FocusTile
{
    Q_OBJECT
public:
    CabinetPill(CabinetFocusNode *node, bool compact, QString icon, QString label, std::optional<QString> value,
                std::function<void()> onTap, QWidget *parent = nullptr);

    void setValue(std::optional<QString> value);
    const QString &label() const { return m_label; }
    const std::optional<QString> &value() const { return m_value; }
    const QString &icon() const { return m_icon; }
    bool compact() const { return m_compact; }

private:
    class Face;
    bool m_compact;
    QString m_icon;
    QString m_label;
    std::optional<QString> m_value;
};

// The top bar of the cabinet page: Back, the category pill, My List, the drawer page's title and
// View, as the page's kind calls for. With keys on, a first press of Down on My List goes to the
// soundbar. UI thread only.
class CabinetBar final : public QWidget
{
    Q_OBJECT
public:
    CabinetBar(CabinetScreen &screen, bool small, bool showBack, bool keys, QWidget *parent = nullptr);

    // Shows the category in force.
    void refresh();
    CabinetPill *pill(const QString &key) const;
    bool small() const { return m_small; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    CabinetScreen &m_screen;
    bool m_small;
    bool m_keys;
    CabinetPill *m_category = nullptr;
};
