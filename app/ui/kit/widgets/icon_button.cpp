/*
 * Builds a flat push button whose text is a glyph name set in the icon font. Where the glyph has a
 * mirrored twin, an event filter on the button swaps that text when the layout direction changes.
 */
#include "ui/kit/widgets/icon_button.h"

#include "i18n.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QEvent>
#include <QPushButton>

namespace {

// Turns an arrow or chevron round whenever its button comes to read in the other direction.
class GlyphAlong final : public QObject
{
public:
    // The button is also the QObject parent, so the filter is deleted with it.
    GlyphAlong(QPushButton *button, QString glyph) : QObject(button), m_button(button), m_glyph(std::move(glyph))
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // m_glyph keeps the name first given, so each change starts from it: arrow_back becomes
        // arrow_forward in right-to-left and arrow_back again afterwards.
        if (event->type() == QEvent::LayoutDirectionChange)
            m_button->setText(IconGlyphs::along(Glyph{m_glyph}, m_button->isRightToLeft()).name);
        // The button still handles the event itself.
        return false;
    }

private:
    QPushButton *m_button;
    QString m_glyph;
};

} // namespace

QPushButton *makeIconButton(const QString &glyph, const QString &tip, const QColor &colour)
{
    auto *b = new QPushButton(glyph);
    b->setFont(IconGlyphs::font(Ui::u(24)));
    b->setToolTip(Luro::tr(tip));
    b->setFocusPolicy(Qt::StrongFocus);
    b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid transparent;"
                                    "border-radius:20px;padding:6px;}QPushButton:focus{border:3px solid %2;}"
                                    "QPushButton:disabled{color:%3;}")
                         .arg(colour.name(), N3::accent().name(), N3::withOpacity(colour, 0.35).name(QColor::HexArgb)));
    // Asked for right-to-left, since left-to-right returns every glyph unchanged.
    if (IconGlyphs::along(Glyph{glyph}, true) != Glyph{glyph})
        new GlyphAlong(b, glyph);
    // The button has no parent yet; the caller has to give it one or delete it.
    return b;
}
