#include "main.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget *luroMain(QWidget *window, const QStringList &arguments)
{
    Q_UNUSED(arguments);
    if (!window)
        return nullptr;
    auto *root = new QWidget(window);
    root->setObjectName(QStringLiteral("rootView"));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor(0x10, 0x12, 0x18));
    palette.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    root->setPalette(palette);
    auto *layout = new QVBoxLayout(root);
    auto *title = new QLabel(QStringLiteral("Luro Player"), root);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(32);
    title->setFont(font);
    layout->addWidget(title);
    return root;
}
