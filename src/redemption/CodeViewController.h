#pragma once

#include "BasicViewController.h"

class CodeViewController : public BasicViewController
{
    Q_OBJECT
public:
    explicit CodeViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
};
