#pragma once

#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class FocusTile;
class QScrollArea;
class SettingsScreen;

// One scheme's card in the colour picker: a sample of the scheme in its own colours (its
// background and line, a panel with an accent square and two bars of text), its name and, on
// the active scheme, a check mark and a 2-unit accent border. UI thread only.
class PaletteCard final : public QWidget
{
    Q_OBJECT
public:
    PaletteCard(const Palette &scheme, bool active, QWidget *parent = nullptr);

    const Palette &scheme() const { return m_scheme; }
    bool isActive() const { return m_active; }
    int heightFor(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Palette &m_scheme;
    bool m_active;
};

// "Colours": every scheme whose accent is not fixed, as cards in a scrolling grid of 2 to 5
// columns; the active scheme's card has the focus first. OK on a card answers its id; Back
// answers nothing. UI thread only.
class PalettePicker final : public OverlayBase
{
    Q_OBJECT
public:
    // The widest the dialog grows, and its inner margin.
    static constexpr qreal kMaxWidth = 760;
    static constexpr qreal kMargin = 20;

    explicit PalettePicker(QWidget *parent = nullptr);

    // The schemes offered, in the list's order.
    static QList<const Palette *> offered();
    // The columns of a grid this many units wide.
    static int columnsFor(qreal widthUnits);
    // Shows the picker over the context's page stack; the chosen id or none.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context);
    // The picker, then the chosen scheme made active and stored while the screen is still there.
    static QCoro::Task<void> pick(QPointer<SettingsScreen> screen);

    const QList<FocusTile *> &cards() const { return m_tiles; }
    int columns() const { return m_columns; }
    FocusTile *activeCard() const;
    void close(std::optional<QString> id);

Q_SIGNALS:
    void answered(std::optional<QString> id);

protected:
    void cancel() override { close(std::nullopt); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange();

    QScrollArea *m_scroll;
    QWidget *m_grid;
    QList<FocusTile *> m_tiles;
    QList<PaletteCard *> m_faces;
    int m_columns = 2;
};
