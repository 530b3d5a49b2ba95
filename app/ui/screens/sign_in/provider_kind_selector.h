#pragma once

#include "services/sources/provider_config.h"

#include <QWidget>

#include <functional>

class PageButton;

// The choice between the three kinds of TV source typed in by hand ("Address and login",
// "Playlist link or file", "Portal and device ID"), or, folded, one button that unfolds them.
// While inactive the chips and the button are shown but do nothing. UI thread only.
class ProviderKindSelector final : public QWidget
{
    Q_OBJECT
public:
    explicit ProviderKindSelector(QWidget *parent = nullptr);

    void setKind(ProviderKind kind);
    void setActive(bool active) { m_active = active; }
    void setExpanded(bool expanded);
    void setOnSelected(std::function<void(ProviderKind)> f) { m_onSelected = std::move(f); }
    void setOnMore(std::function<void()> f) { m_onMore = std::move(f); }

    ProviderKind kind() const { return m_kind; }
    bool isActive() const { return m_active; }
    bool isExpanded() const { return m_expanded; }
    // The chip of a kind; null for a kind without one.
    PageButton *chip(ProviderKind kind) const;
    PageButton *moreButton() const { return m_more; }

private:
    void refresh();

    ProviderKind m_kind = ProviderKind::xtream;
    bool m_active = true;
    bool m_expanded = false;
    std::function<void(ProviderKind)> m_onSelected;
    std::function<void()> m_onMore;
    QWidget *m_chips;
    QWidget *m_group = nullptr;
    QList<QPair<ProviderKind, PageButton *>> m_chipList;
    PageButton *m_more;
};
