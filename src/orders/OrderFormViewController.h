#pragma once

#include "BasicViewController.h"

class OrderFormViewController : public BasicViewController
{
    Q_OBJECT
public:
    explicit OrderFormViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
};
