#pragma once

#include <QString>

// Where the platform server is and how long a request may take.
class ServerConfig {
public:
    static constexpr char kDefaultRoot[] = "http://127.0.0.1:8787";
    static constexpr int kDefaultTimeoutMs = 30000;

    // Scheme, host and port: the --server option, else KORVANE_SERVER, else `server` of the
    // deployer's system-wide file (DeploymentConfig), else the local simulator.
    static QString serverRoot();
    static void setServerRoot(const QString& root);

    // The catalogue's four base URLs.
    static QString clientBase();       // .../KorvaneAutoPlatform/client!
    static QString enterpriseBase();   // .../KorvaneAutoPlatform/enterprise!
    static QString gjBase();           // .../KorvaneAutoPlatform/gj!
    static QString platformBase();     // .../KorvaneAutoPlatform/

    // The transport's request time-out (tests shorten it).
    static int requestTimeoutMs();
    static void setRequestTimeoutMs(int ms);
};
