#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// korvane-merchant's command line.
struct LaunchOptions
{
    QString server;         // scheme, host and port of the platform; empty: KORVANE_SERVER or the default
    QString settingsFile;   // the preferences file; empty: the user's configuration folder
    QSize screen{320, 568};
    QString hotline;
    QString screenshotDir;
    bool help = false;
    QString error;          // set when the command line is wrong

    // `arguments` includes the program name first, as QCoreApplication::arguments() gives it.
    static LaunchOptions parse(const QStringList& arguments);
    static QString usage();
};
