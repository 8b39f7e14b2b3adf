#pragma once

#include "BasicViewController.h"

class SetUpViewController : public BasicViewController
{
    Q_OBJECT
public:
    explicit SetUpViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
};
