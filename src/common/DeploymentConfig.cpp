#include "DeploymentConfig.h"

namespace {
QString g_hotline;
constexpr char kDefaultHotline[] = "400-000-0000";
} // namespace

QString DeploymentConfig::hotline()
{
    if (!g_hotline.isEmpty())
        return g_hotline;
    const QString env = qEnvironmentVariable("KORVANE_HOTLINE").trimmed();
    return env.isEmpty() ? QString::fromLatin1(kDefaultHotline) : env;
}

void DeploymentConfig::setHotline(const QString& number)
{
    g_hotline = number.trimmed();
}
