#include "TwoDimensionalViewController.h"

#include <QLabel>

TwoDimensionalViewController::TwoDimensionalViewController(QObject* parent)
    : BasicViewController(parent)
{
}

void TwoDimensionalViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("二维码扫描"));
}
