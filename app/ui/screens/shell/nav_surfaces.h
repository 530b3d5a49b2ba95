#pragma once

#include "ui/kit/widgets/camera_cutout.h"
#include "ui/screens/shell/destinations.h"
#include "ui/screens/shell/rail_layout.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class LookIcon;
class Wordmark;
class QLabel;
class QScrollArea;
class QVariantAnimation;

// One square button of the side rail. UI thread only.
class RailItem final : public QWidget
{
    Q_OBJECT
public:
    RailItem(const Destination &dest, QWidget *parent = nullptr);

    void setSelected(bool selected);
    void setSide(double size);
    void setOnTap(std::function<void()> tap) { m_onTap = std::move(tap); }
    // The translated label on one line.
    QString label() const;
    bool isLit() const { return m_focused || m_hovered; }
    bool isSelected() const { return m_selected; }
    const Destination &destination() const { return m_dest; }

Q_SIGNALS:
    void litChanged(bool lit);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void changed();

    Destination m_dest;
    bool m_selected = false;
    bool m_focused = false;
    bool m_hovered = false;
    double m_size = 44;
    std::function<void()> m_onTap;
    LookIcon *m_icon;
    QVariantAnimation *m_look; // 0 plain .. 1 lit, over the theme's time
    double m_lit = 0;
};

// The floating rail of wide screens: the word mark, the top buttons in a column that scrolls
// when it does not fit, Settings at the bottom, and a label bubble beside the lit button (drawn
// by the bubble host given, over the pages). UI thread only.
class SideRail final : public QWidget
{
    Q_OBJECT
public:
    SideRail(QWidget *bubbleHost, QWidget *parent = nullptr);

    void setDestinations(const QList<Destination> &dests, int index);
    void setOnSelect(std::function<void(int)> select) { m_onSelect = std::move(select); }
    // The screen's size and insets, and its display features, for the size search.
    void setScreen(QSizeF screen, double topInset, const QList<DisplayFeature> &features);

    const RailLayout &layoutNow() const { return m_layout; }
    QList<RailItem *> items() const { return m_items; }
    QWidget *bubble() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void place();
    void placeMark();
    void showBubble(RailItem *item, bool lit);

    QList<Destination> m_dests;
    int m_index = 0;
    std::function<void(int)> m_onSelect;
    QSizeF m_screen{1280, 800};
    double m_topInset = 0;
    QList<DisplayFeature> m_features;
    RailLayout m_layout;
    QList<RailItem *> m_items;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QWidget *m_pinned;
    QPointer<QWidget> m_bubbleHost;
    QLabel *m_bubble;
    Wordmark *m_mark;
};

// The bottom bar of narrow screens. UI thread only.
class BottomBar final : public QWidget
{
    Q_OBJECT
public:
    explicit BottomBar(QWidget *parent = nullptr);

    void setDestinations(const QList<Destination> &dests, int index, FormFactor form);
    void setOnSelect(std::function<void(int)> select) { m_onSelect = std::move(select); }

    // The destination positions of the entries, and the entry that looks selected (-1: none).
    const QList<int> &entries() const { return m_entries; }
    int selectedEntry() const { return m_selected; }
    QStringList labels() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<Destination> m_dests;
    QList<int> m_entries;
    int m_selected = -1;
    FormFactor m_form = FormFactor::phone;
    std::function<void(int)> m_onSelect;
    QList<QWidget *> m_buttons;
};

// The top bar of narrow phones and tablets: the title and the search and settings buttons.
// UI thread only.
class TopBar final : public QWidget
{
    Q_OBJECT
public:
    explicit TopBar(QWidget *parent = nullptr);

    // title: none on the first destination and on Settings, and then no settings button.
    void setTitle(const std::optional<QString> &title);
    void setOnSearch(std::function<void()> action) { m_onSearch = std::move(action); }
    void setOnSettings(std::function<void()> action) { m_onSettings = std::move(action); }
    QString title() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_title;
    QWidget *m_mic;
    QWidget *m_settings;
    std::function<void()> m_onSearch;
    std::function<void()> m_onSettings;
};
