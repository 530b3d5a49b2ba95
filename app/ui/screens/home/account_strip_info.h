#pragma once

#include "ui/kit/widgets/icon_glyph.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// One labelled cell of the account strip: the icon (in the colour, else the accent), and the
// label translated and upper-cased (small, muted) over the value, translated as well (in the
// colour, else the text colour). Set again in place on every refresh. UI thread only.
class InfoCell final : public QWidget
{
    Q_OBJECT
public:
    InfoCell(Glyph icon, QString label, QString value, std::optional<QColor> colour, QWidget *parent = nullptr);

    void set(Glyph icon, QString label, QString value, std::optional<QColor> colour);

    const Glyph &icon() const { return m_icon; }
    // As drawn: the label upper-cased, the value translated.
    QString shownLabel() const;
    QString shownValue() const;
    std::optional<QColor> colour() const { return m_colour; }
    QColor iconColour() const;
    QColor valueColour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_icon;
    QString m_label;
    QString m_value;
    std::optional<QColor> m_colour;
};
