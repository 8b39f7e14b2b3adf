#pragma once

#include "BasicViewController.h"

class TwoDimensionalViewController : public BasicViewController
{
    Q_OBJECT
public:
    explicit TwoDimensionalViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
};
