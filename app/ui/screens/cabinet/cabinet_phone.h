#pragma once

#include "models/media.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CabinetCase;
class CabinetFocusNode;
class QLineEdit;
class SignInServices;
struct CabinetSkin;

// The small-window grid of an area W wide and H high, in pixels (design units times u): n cases
// of width w to a row of height h, with gaps g.
struct CabinetPhoneGeometry
{
    double gap = 14;
    int columns = 3;
    double caseWidth = 0;
    double rowHeight = 0;
    int rows = 0;

    static CabinetPhoneGeometry of(QSizeF area, int titles, double u);
};

// The small-window layout: the search field on the Search tab of the main page, and below it
// the vertical list of shelf rows ("cabinet-phone-shelves"), each exactly one row high. Only the
// rows in view and one view height beyond each edge exist; rows leaving that band are kept
// aside and bound to the rows coming in. Its cases move the focus by the ordinary arrow-key
// rule; a case taking the focus scrolls its row into view. UI thread only.
class CabinetPhoneLayout final : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        QList<MediaItem> items;
        const CabinetSkin *skin = nullptr;
        MediaKind kind = MediaKind::movie;
        bool searchField = false;
        QString search;
        std::function<void(const QString &)> onSearch;
        // Shown in row 0 when there are no titles (untranslated).
        std::optional<QString> message;
        bool offerAddSource = false;
        SignInServices *signIn = nullptr;
        std::function<void(const MediaItem &)> onOpen;
    };

    explicit CabinetPhoneLayout(QWidget *parent = nullptr);
    ~CabinetPhoneLayout() override;

    // Binds the rows again only when the titles, the look or the size changed.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_in; }
    const CabinetPhoneGeometry &geometry() const { return m_geometry; }
    QLineEdit *searchField() const { return m_field; }
    QWidget *shelves() const { return m_list; }

    double offset() const { return m_offset; }
    double maxOffset() const;
    void jumpTo(double offset);
    // Scrolls just enough to show the row, with room for the rows next to it where the view has it.
    void reveal(int row);
    // Rows that exist as widgets now, and how many were ever made.
    int rowsBuilt() const;
    int rowsMade() const { return int(m_all.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row;
    void relayout();
    void layoutRows();
    void bind(Row &row, int index);
    // Where a case of that size stands in its row's slot.
    QPoint placeOf(int slot, QSize caseSize) const;
    void place(Row &row, int slot, CabinetCase *c);
    // Gives the slots bind left empty their cases: those whose titles went, else new ones.
    void fillWanting(int bandSlots);

    Inputs m_in;
    CabinetPhoneGeometry m_geometry;
    QLineEdit *m_field = nullptr;
    QWidget *m_list;
    double m_offset = 0;
    quint64 m_generation = 0;
    bool m_laying = false;
    std::vector<std::unique_ptr<Row>> m_all;
    std::vector<CabinetCase *> m_loose; // cases of rows being bound afresh
    std::vector<std::pair<Row *, int>> m_wanting; // slots bind found no case for
    std::vector<CabinetCase *> m_waiting;          // hidden cases no slot wants now
};

// The tab bar under the small-window layout: Cabinet, Search, Carry on and My List at equal
// widths ("cabinet-tab-" + index); the selected one in the skin's glow colour. UI thread only.
class CabinetTabBar final : public QWidget
{
    Q_OBJECT
public:
    CabinetTabBar(const CabinetSkin &skin, int selected, std::function<void(int)> onChoose, QWidget *parent = nullptr);

    void setSelected(int index);
    int selected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Tab;
    const CabinetSkin &m_skin;
    int m_selected;
    std::array<Tab *, 4> m_tabs{};
};
