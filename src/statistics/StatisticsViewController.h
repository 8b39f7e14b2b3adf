#pragma once

#include "BasicViewController.h"

class StatisticsViewController : public BasicViewController
{
    Q_OBJECT
public:
    explicit StatisticsViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
};
