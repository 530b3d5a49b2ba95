#pragma once

#include "ui/kit/widgets/icon_glyph.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <optional>

class QVariantAnimation;

// The button of the sign-in screens: filled (the main action), outlined or plain text, with an
// optional icon. OK, Enter and Space press it. While busy it shows a small progress ring
// instead of its label and does nothing. UI thread only.
class PageButton final : public QPushButton
{
    Q_OBJECT
public:
    enum class Look { filled, outlined, text };

    PageButton(const QString &label, Look look, QWidget *parent = nullptr, Glyph icon = {});

    void setBusy(bool on);
    bool isBusy() const { return m_busy; }
    void setLook(Look look);
    Look look() const { return m_look; }
    void setIcon(Glyph icon);
    // The colour in place of the accent (a danger button); none: the accent.
    void setTint(std::optional<QColor> tint);
    // A label too long for the width given goes on to a second line and the button grows to hold
    // it, in place of being cut. For buttons in a column of a narrow card.
    void setWrapping(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void restyle();
    // The width left for the label in a button of this width.
    qreal labelRoom(qreal width) const;

    Look m_look;
    Glyph m_icon;
    std::optional<QColor> m_tint;
    bool m_busy = false;
    bool m_wrapping = false;
    QVariantAnimation *m_spin;
};

// A glyph of the icon font in a fixed box. UI thread only.
class GlyphLabel final : public QWidget
{
    Q_OBJECT
public:
    GlyphLabel(Glyph glyph, QColor colour, double size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_glyph;
    QColor m_colour;
};

// The scrolled content of a full page: it paints the page's backdrop (the theme's, or the plain
// page colour) under its children, since a scroll area's viewport paints its own. UI thread only.
class PageBackdrop final : public QWidget
{
    Q_OBJECT
public:
    explicit PageBackdrop(bool themed, QWidget *parent = nullptr) : QWidget(parent), m_themed(themed) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_themed;
};

class QScrollArea;
class QVBoxLayout;

namespace SignInLook {
// A centred column at most maxWidth design units wide inside owner, with a margin around it;
// the column's lines go into the layout handed back, spaced by gap.
QVBoxLayout *centredColumn(QWidget *owner, double maxWidth, double margin, double gap);
// A frameless scroll area over the content, with the application's scroll behaviour.
QScrollArea *scrollArea(QWidget *content, QWidget *parent);
// A word-wrapped label in the theme's text colour (muted when asked) at a size in design units.
QLabel *text(const QString &text, double size, QWidget *parent, bool muted = false, int weight = 400);
// The label of a text field.
QLabel *fieldLabel(const QString &text, QWidget *parent);
// Re-colours a message label in the danger colour.
void styleMessage(QLabel *label);
} // namespace SignInLook
