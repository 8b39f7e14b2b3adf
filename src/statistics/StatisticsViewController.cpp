#include "StatisticsViewController.h"

#include <QLabel>

StatisticsViewController::StatisticsViewController(QObject* parent)
    : BasicViewController(parent)
{
}

void StatisticsViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("订单统计"));
}
