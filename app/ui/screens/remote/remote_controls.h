#pragma once

#include "ui/screens/kids/kids_skin.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class FocusTile;
class QVariantAnimation;

// One action button of the remote: its English label, the key name it sends (empty for the
// keyboard and the two easy page switches) and its icon.
struct RemoteButtonSpec
{
    QString label;
    QString key;
    QString glyph;
    bool operator==(const RemoteButtonSpec &) const = default;
};

// The colours of the remote's pad and buttons in one kids look.
struct RemoteKidsColours
{
    QRgb pad;
    QRgb glow;
    std::array<QRgb, 4> tiles;
    QString okGlyph;
};

// The press feedback around one button of the remote: while a pointer is down on the child the
// shadow comes close and the child sinks by 3.5 % of its height and shrinks to 0.97, over
// 110 ms (at once when animations are reduced). It changes only the drawing; the child still
// handles the press. round: a circle, else a rectangle with 16-unit corners. UI thread only.
class TactilePress final : public QWidget
{
    Q_OBJECT
public:
    TactilePress(QWidget *child, bool round, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    bool pressed() const { return m_pressed; }
    // 0 released, 1 pressed.
    qreal progress() const { return m_progress; }
    void setPressed(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_child;
    bool m_round;
    bool m_pressed = false;
    qreal m_progress = 0;
    QVariantAnimation *m_anim;
};

// What the remote's controls draw from: the page's callbacks and state.
struct RemoteControlsInputs
{
    std::function<void(const QString &)> onKey;
    std::function<void()> onKeyboard;
    bool easy = false;
    bool moreControls = false;
    bool queueActive = false;
    std::optional<KidsSkin> skin;
    std::function<void()> onToggleMore;
};

// The remote's round direction pad with OK and its grid of action buttons, in the standard
// layout (four rows of three) or the easy one (two a row, on two pages), laid out for the area
// it fills: landscape with the pad on the left, portrait with the pad on top. Every button
// sends one key through onKey, except Keyboard and the easy page switches. UI thread only.
class RemoteControls final : public QWidget
{
    Q_OBJECT
public:
    explicit RemoteControls(RemoteControlsInputs inputs, QWidget *parent = nullptr);

    // Rebuilds the buttons for new inputs; the focused button keeps the focus when it stays.
    void setInputs(RemoteControlsInputs inputs);
    const RemoteControlsInputs &inputs() const { return m_inputs; }

    // The action rows of a layout, English labels.
    static QList<QList<RemoteButtonSpec>> rows(bool easy, bool moreControls, bool queueActive);
    // The icon and border colour of a label without a kids look.
    static QRgb accentOf(const QString &label);
    // Which of a kids look's four tile colours a label takes.
    static int tileIndex(const QString &label);
    // The icon and label colour on a kids tile colour.
    static QRgb inkOn(QRgb tile);
    static const RemoteKidsColours &kidsColours(const QString &skinId);
    // The pad's diameter for an area in design units.
    static qreal padDiameter(bool portrait, qreal areaHeight, bool easy);

    // The button of an English label ("Back", "Up", "OK", ...), or null.
    FocusTile *button(const QString &label) const;
    QList<FocusTile *> actionButtons() const { return m_actions; }
    QWidget *pad() const { return m_pad; }
    bool portrait() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Pad;
    class Face;

    void build();
    void place();
    FocusTile *makeAction(const RemoteButtonSpec &spec);
    FocusTile *makePadButton(const QString &label, const QString &key, const QString &glyph, qreal side);
    void run(const RemoteButtonSpec &spec);

    RemoteControlsInputs m_inputs;
    QWidget *m_pad = nullptr;
    QWidget *m_grid = nullptr;
    QList<FocusTile *> m_actions;
    QList<QPair<QString, FocusTile *>> m_byLabel;
};

// The row under the controls: "Add content" and the "Easy remote" chip. UI thread only.
class RemoteShortcuts final : public QWidget
{
    Q_OBJECT
public:
    RemoteShortcuts(std::function<void()> onAddContent, bool easy, std::function<void(bool)> onEasyChanged,
                    std::optional<KidsSkin> skin, QWidget *parent = nullptr);

    void setState(bool easy, std::optional<KidsSkin> skin);
    FocusTile *addButton() const { return m_add; }
    FocusTile *easyChip() const { return m_easy; }
    bool easy() const { return m_easyOn; }
    // The colour of "Add content" in a look (none: no kids look).
    static QRgb addColour(const std::optional<KidsSkin> &skin);

private:
    void repaintFaces();

    std::function<void()> m_onAdd;
    std::function<void(bool)> m_onEasy;
    bool m_easyOn;
    std::optional<KidsSkin> m_skin;
    FocusTile *m_add;
    FocusTile *m_easy;
};
