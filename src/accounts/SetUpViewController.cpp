#include "SetUpViewController.h"

#include <QLabel>

SetUpViewController::SetUpViewController(QObject* parent)
    : BasicViewController(parent)
{
}

void SetUpViewController::viewDidLoad()
{
    BasicViewController::viewDidLoad();
    Nav_title->setText(QStringLiteral("设 置"));
}
