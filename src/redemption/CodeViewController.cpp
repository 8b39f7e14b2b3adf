#include "CodeViewController.h"

#include <QLabel>

CodeViewController::CodeViewController(QObject* parent)
    : BasicViewController(parent)
{
}

void CodeViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("串码"));
}
