#pragma once

#include <QDate>
#include <QSize>
#include <QString>
#include <QStringList>

// korvane-merchant's command line.
struct LaunchOptions {
    QString server;         // scheme, host and port of the platform; empty: KORVANE_SERVER or the default
    QString settingsFile;   // the preferences file; empty: the user's configuration folder
    QSize screen{320, 568};
    QString hotline;
    QString screenshotDir;
    QString decoder;         // "zbar" (default) or "zxing"
    QString journalFile;     // the redemption journal; empty: the user's data folder
    QString exportJournal;   // set: write the journal as CSV to this file and exit, no window
    QDate exportFrom;        // export range, inclusive; invalid: open-ended
    QDate exportTo;
    int appointmentPoll = 60;   // seconds between polls for waiting appointments; 0: none
    int zoom = 0;               // percent, one of the zoom steps; 0: the one kept in the preferences
    bool help = false;
    QString error;   // set when the command line is wrong

    // `arguments` includes the program name first, as QCoreApplication::arguments() gives it.
    static LaunchOptions parse(const QStringList& arguments);
    static QString usage();
};
