/*
 * Centres a wordmark in a one-cell grid, sized by the interface scale at the time of construction.
 */
#include "ui/screens/root/splash.h"

#include "ui/kit/ui_scale.h"

#include <QGridLayout>

Splash::Splash(QWidget *parent) : QWidget(parent), m_mark(new Wordmark(44 * Ui::scale(), this))
{
    setObjectName(QStringLiteral("splash"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_mark, 0, 0, Qt::AlignCenter);
}
