/*
 * Turns the command line into a LaunchOptions value. Each option comes from its own factory
 * function, so the same option can be registered with the parser and later queried on it. parse
 * checks the options in a fixed order and stops at the first bad one, setting error and returning
 * whatever was filled so far. Callers must check error before using the other fields. Options not
 * given keep the struct's defaults.
 */
#include "LaunchOptions.h"

#include "FrameDecoder.h"
#include "Zoom.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Each call returns a fresh option with the same names. QCommandLineParser matches options by
// name, so a new copy works for isSet and value.
QCommandLineOption serverOption()
{
    return {QStringLiteral("server"),
            QStringLiteral("Platform server root, e.g. http://127.0.0.1:8787 (default: $KORVANE_SERVER, "
                           "else http://127.0.0.1:8787)."),
            QStringLiteral("URL")};
}
QCommandLineOption settingsOption()
{
    return {QStringLiteral("settings"),
            QStringLiteral("Preferences file (INI; default: in the user's configuration folder)."),
            QStringLiteral("FILE")};
}
QCommandLineOption screenOption()
{
    return {QStringLiteral("screen"), QStringLiteral("Screen size in points (default 320x568)."),
            QStringLiteral("WxH")};
}
QCommandLineOption hotlineOption()
{
    return {QStringLiteral("hotline"), QStringLiteral("Customer-service number shown on the about page."),
            QStringLiteral("NUMBER")};
}
QCommandLineOption screenshotOption()
{
    return {QStringLiteral("screenshot-dir"),
            QStringLiteral("Write a PNG of the window into DIR whenever the screen or an alert changes."),
            QStringLiteral("DIR")};
}

QCommandLineOption decoderOption()
{
    return {QStringLiteral("decoder"), QStringLiteral("QR decoding library."), QStringLiteral("auto|zbar|zxing")};
}
QCommandLineOption journalOption()
{
    return {QStringLiteral("journal"), QStringLiteral("Redemption journal file."), QStringLiteral("FILE")};
}
QCommandLineOption exportOption()
{
    return {QStringLiteral("export-journal"), QStringLiteral("Write the journal as CSV and exit."),
            QStringLiteral("FILE")};
}
QCommandLineOption fromOption()
{
    return {QStringLiteral("from"), QStringLiteral("First day to export."), QStringLiteral("YYYY-MM-DD")};
}
QCommandLineOption toOption()
{
    return {QStringLiteral("to"), QStringLiteral("Last day to export."), QStringLiteral("YYYY-MM-DD")};
}

QCommandLineOption appointmentPollOption()
{
    return {QStringLiteral("appointment-poll"),
            QStringLiteral("Seconds between checks for new appointments (default 60; 0: none)."),
            QStringLiteral("SECONDS")};
}
QCommandLineOption zoomOption()
{
    return {QStringLiteral("zoom"), QStringLiteral("Start at this zoom."), QStringLiteral("PERCENT")};
}

// A real calendar day written exactly as YYYY-MM-DD.
QDate dayValue(const QString& text)
{
    // Static, so the pattern is compiled once. It admits only digits and dashes in exactly this
    // shape. fromString then turns an impossible day, such as a 30th of February, into an invalid
    // QDate, which callers treat as refused.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return pattern.match(text).hasMatch() ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd")) : QDate();
}

// Every option parse looks up must be registered here; -h/--help is added directly, since only its
// name is ever asked for.
void addOptions(QCommandLineParser& parser)
{
    parser.addOption(decoderOption());
    parser.addOption(journalOption());
    parser.addOption(exportOption());
    parser.addOption(fromOption());
    parser.addOption(toOption());
    parser.addOption(serverOption());
    parser.addOption(settingsOption());
    parser.addOption(screenOption());
    parser.addOption(hotlineOption());
    parser.addOption(screenshotOption());
    parser.addOption(appointmentPollOption());
    parser.addOption(zoomOption());
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")});
}

}   // namespace

// Written by hand, so it must be kept in step with addOptions and with the ranges parse enforces,
// such as the zoom steps and the poll limit of 86400.
QString LaunchOptions::usage()
{
    // Written out rather than asked of the parser, so --help works before any display is opened.
    return QStringLiteral("Usage: korvane-merchant [options]\n"
                          "Korvane merchant client: redeem customer codes, follow orders and settlements.\n"
                          "\n"
                          "Options:\n"
                          "  --server URL          platform server root, e.g. http://127.0.0.1:8787\n"
                          "                        (default: $KORVANE_SERVER, else 'server' of the\n"
                          "                        system-wide file below, else http://127.0.0.1:8787)\n"
                          "  --settings FILE       preferences file, INI format (default: in the user's\n"
                          "                        configuration folder)\n"
                          "  --screen WxH          screen size in points (default 320x568)\n"
                          "  --hotline NUMBER      customer-service number shown on the about page\n"
                          "                        (default: $KORVANE_HOTLINE, else 'hotline' of the\n"
                          "                        system-wide file below, else 400-000-0000)\n"
                          "  --screenshot-dir DIR  write a PNG of the window into DIR whenever the screen\n"
                          "                        or an alert changes\n"
                          "  --appointment-poll SECONDS\n"
                          "                        how often to check for new appointments waiting for\n"
                          "                        the shop (default 60; 0 turns the check off)\n"
                          "  --zoom PERCENT        start at this zoom: 100, 125, 150, 175 or 200 (default:\n"
                          "                        the last one used; Ctrl+=, Ctrl+- and Ctrl+0 change it)\n"
                          "  --decoder NAME        QR decoding: auto (default: every code zbar or ZXing-cpp\n"
                          "                        reads), zbar, or zxing (QR only, faster)\n"
                          "  --journal FILE        redemption journal (default: journal.sqlite in the\n"
                          "                        user's data folder)\n"
                          "  --export-journal FILE write the journal as CSV (UTF-8) to FILE and exit;\n"
                          "                        needs no display\n"
                          "  --from YYYY-MM-DD     first day to export (default: the first entry)\n"
                          "  --to YYYY-MM-DD       last day to export (default: the last entry)\n"
                          "  -h, --help            show this help\n"
                          "\n"
                          "Each value comes from the command line, else the environment, else the\n"
                          "deployer's system-wide file Korvane/korvane-merchant.conf in the first folder\n"
                          "of $XDG_CONFIG_DIRS that has one (default /etc/xdg), INI form, for example:\n"
                          "  server=http://10.0.0.5:8080\n"
                          "  hotline=400-000-0000\n"
                          "else the built-in default.\n");
}

// Returns at the first failure, so error holds a single message, and options checked after the
// failing one stay at their defaults.
LaunchOptions LaunchOptions::parse(const QStringList& arguments)
{
    LaunchOptions options;
    QCommandLineParser parser;
    addOptions(parser);
    // parse() rather than process(): an unknown option or a missing value becomes errorText
    // instead of ending the program.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    // Every value must come through an option. A stray word, such as a URL given without --server,
    // is refused and named in the message.
    if (!parser.positionalArguments().isEmpty()) {
        options.error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return options;
    }
    options.help = parser.isSet(QStringLiteral("help"));

    if (parser.isSet(serverOption())) {
        const QString value = parser.value(serverOption()).trimmed();
        const QUrl url(value, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            || url.host().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery()
            || url.hasFragment() || !url.userInfo().isEmpty()) {
            options.error
                = QStringLiteral("--server takes http://HOST[:PORT] or https://HOST[:PORT], not '%1'.").arg(value);
            return options;
        }
        options.server = value;
    }
    if (parser.isSet(settingsOption())) {
        options.settingsFile = parser.value(settingsOption());
        if (options.settingsFile.isEmpty()) {
            options.error = QStringLiteral("--settings needs a file name.");
            return options;
        }
    }
    if (parser.isSet(screenOption())) {
        // Three or four digits on each side, with x or X between them. "320x568" passes; "200x400"
        // fails because the width is below 240. Text that does not match gives 0x0, which fails
        // the same range check.
        static const QRegularExpression pattern(QStringLiteral("^(\\d{3,4})[xX](\\d{3,4})$"));
        const QRegularExpressionMatch m = pattern.match(parser.value(screenOption()).trimmed());
        const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (w < 240 || h < 320 || w > 2000 || h > 3000) {
            options.error
                = QStringLiteral("--screen takes WIDTHxHEIGHT in points, from 240x320 to 2000x3000, not '%1'.")
                      .arg(parser.value(screenOption()));
            return options;
        }
        options.screen = QSize(w, h);
    }
    // Not checked: any text, even an empty one, is taken after trimming.
    if (parser.isSet(hotlineOption()))
        options.hotline = parser.value(hotlineOption()).trimmed();
    if (parser.isSet(screenshotOption())) {
        options.screenshotDir = parser.value(screenshotOption());
        if (options.screenshotDir.isEmpty()) {
            options.error = QStringLiteral("--screenshot-dir needs a folder.");
            return options;
        }
    }
    if (parser.isSet(appointmentPollOption())) {
        // At most five digits, so no sign, fraction or int overflow can get past the 86400 cap. 0
        // is accepted.
        static const QRegularExpression digits(QStringLiteral("^\\d{1,5}$"));
        const QString value = parser.value(appointmentPollOption()).trimmed();
        if (!digits.match(value).hasMatch() || value.toInt() > 86400) {
            options.error = QStringLiteral("--appointment-poll takes seconds from 0 to 86400, not '%1'.").arg(value);
            return options;
        }
        options.appointmentPoll = value.toInt();
    }
    if (parser.isSet(zoomOption())) {
        const QString value = parser.value(zoomOption()).trimmed();
        // One trailing percent sign is allowed, so "150%" and "150" both give 150. isStep then
        // admits only the zoom steps, and the error echoes the text as typed.
        const QString number = value.endsWith(QLatin1Char('%')) ? value.chopped(1) : value;
        bool ok = false;
        const int percent = number.toInt(&ok);
        if (!ok || !uikit::Zoom::isStep(percent)) {
            options.error = QStringLiteral("--zoom takes 100, 125, 150, 175 or 200, not '%1'.").arg(value);
            return options;
        }
        options.zoom = percent;
    }
    if (parser.isSet(decoderOption())) {
        options.decoder = parser.value(decoderOption());
        // backendNamed also works as the check: a name it gives nothing for is refused. The name
        // itself is stored as typed.
        if (!FrameDecoder::backendNamed(options.decoder)) {
            options.error = QStringLiteral("--decoder takes auto, zbar or zxing, not '%1'.").arg(options.decoder);
            return options;
        }
    }
    if (parser.isSet(journalOption())) {
        options.journalFile = parser.value(journalOption());
        // An empty name is refused here. Without the option, journalFile stays empty.
        if (options.journalFile.isEmpty()) {
            options.error = QStringLiteral("--journal needs a file name.");
            return options;
        }
    }
    if (parser.isSet(exportOption())) {
        options.exportJournal = parser.value(exportOption());
        if (options.exportJournal.isEmpty()) {
            options.error = QStringLiteral("--export-journal needs a file name.");
            return options;
        }
    }
    // --from and --to are handled the same way: each is paired with the field it fills. Both need
    // --export-journal, which is why that option is read before this loop.
    for (const auto& [option, day] :
         {std::pair{fromOption(), &options.exportFrom}, std::pair{toOption(), &options.exportTo}}) {
        if (!parser.isSet(option))
            continue;
        // The option's only name, used in the messages, e.g. "--from goes with --export-journal.".
        const QString name = option.names().first();
        if (options.exportJournal.isEmpty()) {
            options.error = QStringLiteral("--%1 goes with --export-journal.").arg(name);
            return options;
        }
        *day = dayValue(parser.value(option));
        if (!day->isValid()) {
            options.error
                = QStringLiteral("--%1 takes a date as YYYY-MM-DD, not '%2'.").arg(name, parser.value(option));
            return options;
        }
    }
    // Checked only when both days are given. One day alone leaves the other end open, and equal
    // days pass.
    if (options.exportFrom.isValid() && options.exportTo.isValid() && options.exportFrom > options.exportTo) {
        options.error = QStringLiteral("--from %1 is after --to %2.")
                            .arg(options.exportFrom.toString(Qt::ISODate), options.exportTo.toString(Qt::ISODate));
        return options;
    }
    return options;
}
