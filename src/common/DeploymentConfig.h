#pragma once

#include <QString>

// Values a deployment sets: the platform server and the customer-service hotline of the about
// page. Each comes from the command line, else the environment, else the deployer's
// system-wide file, else the built-in default.
//
// The system-wide file is Korvane/korvane-merchant.conf in the first folder of
// $XDG_CONFIG_DIRS (default /etc/xdg) that has one, in INI form with the keys `server` and
// `hotline`. Main thread only.
class DeploymentConfig {
public:
    // The --hotline option, else KORVANE_HOTLINE, else the file's `hotline`, else the default line.
    static QString hotline();
    static void setHotline(const QString& number);

    // The system-wide file in use, empty when there is none.
    static QString systemFile();
    // A key of the system-wide file, trimmed; empty when the file or the key is missing.
    static QString systemValue(const QString& key);
};
