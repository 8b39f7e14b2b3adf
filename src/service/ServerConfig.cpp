/*
 * Works out the server root and the base URLs built on it, and holds the request time-out. Both
 * live in file-level values: the setters write them and every getter reads them.
 */
#include "ServerConfig.h"

#include "DeploymentConfig.h"

#include <QUrl>

namespace {
QString g_root;
int g_timeoutMs = ServerConfig::kDefaultTimeoutMs;

QString normalised(QString root)
{
    root = root.trimmed();
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}
}   // namespace

QString ServerConfig::serverRoot()
{
    // An empty stored root means "not set", so setServerRoot("") brings back the fallbacks. The
    // fallbacks are read again on each call, each one normalised.
    if (!g_root.isEmpty())
        return g_root;
    const QString env = normalised(qEnvironmentVariable("KORVANE_SERVER"));
    if (!env.isEmpty())
        return env;
    const QString configured = normalised(DeploymentConfig::systemValue(QStringLiteral("server")));
    if (!configured.isEmpty())
        return configured;
    return QString::fromLatin1(kDefaultRoot);
}

void ServerConfig::setServerRoot(const QString& root)
{
    g_root = normalised(root);
}

QString ServerConfig::clientBase()
{
    return platformBase() + QStringLiteral("client!");
}
QString ServerConfig::enterpriseBase()
{
    return platformBase() + QStringLiteral("enterprise!");
}
QString ServerConfig::gjBase()
{
    return platformBase() + QStringLiteral("gj!");
}
QString ServerConfig::platformBase()
{
    return serverRoot() + QStringLiteral("/KorvaneAutoPlatform/");
}

int ServerConfig::requestTimeoutMs()
{
    return g_timeoutMs;
}

void ServerConfig::setRequestTimeoutMs(int ms)
{
    // Zero or a negative value resets the time-out to the 30000 ms default rather than being
    // stored.
    g_timeoutMs = ms > 0 ? ms : kDefaultTimeoutMs;
}
