#include "main.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Luro Player"));
    window.resize(1280, 720);
    window.move(10, 10);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    QWidget *root = luroMain(&window, arguments);
    if (!root)
        return 1;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    window.show();
    app.exec();
    return 0;
}
