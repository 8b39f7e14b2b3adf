#pragma once

#include <QString>

// Values of the deployment that screens show: the customer-service hotline of the about page.
class DeploymentConfig
{
public:
    // The --hotline option, else KORVANE_HOTLINE, else the default line.
    static QString hotline();
    static void setHotline(const QString& number);
};
