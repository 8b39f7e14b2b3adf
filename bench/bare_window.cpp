// The floor of start-up for a Qt Widgets program: one white 320x568 window and nothing else,
// timed from process start to the end of its first paint by the same probe as korvane-merchant
// (KORVANE_FIRST_PAINT_FILE, KORVANE_EXIT_AFTER_FIRST_PAINT). bench/run-all compares the two.

#include "FirstPaintReport.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(320, 568);
    window.show();
    FirstPaintReport::watch(&window);
    return QApplication::exec();
}
