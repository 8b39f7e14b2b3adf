/*
 * Parses the simulator's arguments into a Server::Config and a few run flags, and takes each
 * option either as "--name value" or as "--name=value". The numeric options share one bounded
 * parser, so a non-digit or out-of-range value always ends in an error that names the option and
 * its range. Parsing stops at the first bad argument, with error set and the fields filled as far
 * as that point.
 */
#include "CommandLine.h"

#include <optional>

namespace sim {

namespace {

// A whole number from 0 to `max` written in plain digits, or nothing.
std::optional<int> numberUpTo(const std::string& value, int max)
{
    // Limiting the length to the digit count of max keeps stoi from overflowing: for max 65535 at
    // most five digits pass, and "99999" is then refused by the comparison below. A sign or a
    // space is not a digit, so negatives fail, while leading zeros pass ("007" gives 7).
    if (value.empty() || value.size() > std::to_string(max).size()
        || value.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int number = std::stoi(value);
    if (number > max)
        return std::nullopt;
    return number;
}

} // namespace

std::string CommandLine::usage()
{
    return "Usage: korvane-platform-sim [options]\n"
           "  --port N        port to listen on (default 8787; 0 picks a free port)\n"
           "  --bind ADDR     address to bind (default 127.0.0.1)\n"
           "  --db FILE       SQLite database file, seeded with the demo data when new\n"
           "                  (default: a fresh in-memory database)\n"
           "  --orders N      add N generated orders to the demo shop at start, for trying\n"
           "                  long lists (0 to 100000; added again at every start with --db)\n"
           "  --control       enable the test endpoints under /__sim/ (loopback peers only)\n"
           "  --request-deadline SECONDS\n"
           "                  time a request has to send its headers and body (default 10;\n"
           "                  1 to 3600); slower peers are cut off\n"
           "  --max-skew MINUTES\n"
           "                  refuse a request whose timestamp is further than this from the\n"
           "                  clock, as a replay (default 15; 0 turns the check off)\n"
           "  --print-demo    print the demo accounts and codes as JSON and exit\n"
           "  --quiet         do not log requests on standard error\n"
           "  --help          show this text\n"
           "The first line on standard output is the server root, e.g. http://127.0.0.1:8787\n";
}

bool CommandLine::parse(const std::vector<std::string>& arguments)
{
    // These defaults are set at the start of every parse, before any option can override them; a
    // repeated option keeps its last value.
    config.log = true;
    config.maxSkewMinutes = 15;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = name.find('=');
        // Only arguments starting with "--" are split at their first '=', so "-h=x" stays whole
        // and is reported as unknown.
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        const auto takeValue = [&]() {
            if (hasValue)
                return true;
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is taken as the value whatever it looks like, and the loop moves
            // past it.
            value = arguments[++i];
            return true;
        };
        // The option's value as a whole number from low to high, into target.
        const auto takeNumber = [&](int low, int high, const char* unit, int& target) {
            if (!takeValue())
                return false;
            const auto number = numberUpTo(value, high);
            // numberUpTo already enforces the upper bound, so only low is checked here:
            // "--request-deadline 0" fails with the "from 1 to 3600" message.
            if (!number || *number < low) {
                error = name + " takes a number" + unit + " from " + std::to_string(low) + " to "
                    + std::to_string(high);
                return false;
            }
            target = *number;
            return true;
        };
        if (name == "--port") {
            if (!takeNumber(0, 65535, "", config.port))
                return false;
        } else if (name == "--bind") {
            if (!takeValue())
                return false;
            if (value.empty()) {
                error = "--bind needs an address";
                return false;
            }
            config.bind = value;
        } else if (name == "--db") {
            if (!takeValue())
                return false;
            if (value.empty()) {
                error = "--db needs a file name";
                return false;
            }
            config.database = value;
        } else if (name == "--orders") {
            if (!takeNumber(0, 100000, "", generatedOrders))
                return false;
        } else if (name == "--request-deadline") {
            int seconds = 0;
            if (!takeNumber(1, 3600, " of seconds", seconds))
                return false;
            config.requestDeadline = std::chrono::seconds(seconds);
        } else if (name == "--max-skew") {
            if (!takeNumber(0, 525600, " of minutes", config.maxSkewMinutes))
                return false;
        } else if (name == "--control" && !hasValue) {
            config.control = true;
        } else if ((name == "--print-demo" || name == "--seed") && !hasValue) {
            printDemo = true;
        } else if (name == "--quiet" && !hasValue) {
            config.log = false;
        } else if ((name == "--help" || name == "-h") && !hasValue) {
            help = true;
        } else {
            // The argument is reported as written, including any "=value" part.
            error = "unknown option " + arguments[i];
            return false;
        }
    }
    return true;
}

} // namespace sim
