#include "OrderFormViewController.h"

#include <QLabel>

OrderFormViewController::OrderFormViewController(QObject* parent)
    : BasicViewController(parent)
{
}

void OrderFormViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("订单管理"));
}
