#pragma once

#include "ui/screens/settings/settings_rows.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class FocusTile;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SettingsBackController;
struct SettingsHit;

// One item the settings page hands to its area view: a section, or another view (a row, a gap,
// a text) that goes into "About".
struct SettingsItem
{
    std::optional<SettingsSection> section;
    QWidget *view = nullptr;
};

// An area as grouped for one build: its name, icon and sections (under their titles in the area).
struct SettingsTab
{
    QString name;
    QString icon;
    QList<SettingsSection> items;
};

// What the area view is opened with.
struct TabbedSettingsArgs
{
    std::function<void()> onBack; // the shell's: select its first page
    SettingsBackController *backController = nullptr;
    QString area;    // open at once at this area...
    QString section; // ...with only this section
};

// The area view of the settings page: an overview of area cards, and inside an area its section
// cards; Back closes the open section, then the area. Sections and cards are kept between builds,
// so a build of the page keeps the focus and the scroll position. UI thread only.
class TabbedSettings final : public QWidget
{
    Q_OBJECT
public:
    explicit TabbedSettings(TabbedSettingsArgs args, QWidget *parent = nullptr);
    ~TabbedSettings() override;

    // Groups the items into areas: a section goes to its area under its title there, every other
    // item into "About" at the end of the last area; the areas in their display order.
    static QList<SettingsTab> group(const QList<SettingsItem> &items);

    // Shows the page's items (on every build of the page).
    void show(const QList<SettingsItem> &items);

    void openArea(int index);
    // The header's Back: back to the help article when opened for one, else handleBack().
    void goBack();
    // Closes the open section, else the open area: false when no area is open.
    bool handleBack();
    // "Find a setting".
    void find();
    // What the search does with a chosen hit.
    void openHit(const SettingsHit &hit);

    const QList<SettingsTab> &tabs() const { return m_tabs; }
    int selected() const { return m_selected; }
    bool areaOpen() const { return m_areaOpen; }
    const std::optional<QString> &openSection() const { return m_openSection; }
    bool showsTargetNotice() const;
    // The section cards now shown (inside an open area), in order.
    QList<SettingsSectionCard *> shownCards() const;
    QList<FocusTile *> areaCards() const { return m_cards; }
    QWidget *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *findButton() const { return m_find; }
    QScrollArea *areaBody() const { return m_body; }
    int columns() const { return m_columns; }
    int cardHeight() const { return m_cardHeight; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void syncHeader();
    void syncOverview();
    void syncBody();
    void layoutOverview();
    void focusBackSoon();
    void focusFirstCardSoon();
    bool openedForTarget() const { return !m_args.area.isEmpty(); }
    QWidget *page() const;
    // The page is the top page of the stack, above the first.
    bool canPop() const;
    SettingsSectionCard *cardFor(const QString &shownTitle);
    QWidget *firstRow() const;

    TabbedSettingsArgs m_args;
    QList<SettingsTab> m_tabs;
    int m_selected = 0;
    bool m_areaOpen = false;
    std::optional<QString> m_openSection;
    bool m_openedDirectly = false;
    bool m_targetHandled = false;
    bool m_covered = false;
    bool m_wasHidden = false;
    int m_ticket = 0;

    QWidget *m_header;
    QWidget *m_headerGroup;
    QPushButton *m_back;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_find;
    QStackedWidget *m_pages;
    QScrollArea *m_overviewScroll;
    QWidget *m_overview;
    QList<FocusTile *> m_cards;
    QScrollArea *m_body;
    QWidget *m_column;
    QVBoxLayout *m_rows;
    QLabel *m_notice;
    QHash<QString, QPointer<SettingsSectionCard>> m_sectionCards;
    QList<SettingsSectionCard *> m_cardOrder;
    QString m_bodyId;
    int m_columns = 1;
    int m_cardHeight = 92;
};
