#pragma once

#include <string>
#include <vector>

#include "Server.h"

namespace sim {

// korvane-platform-sim's options.
class CommandLine {
public:
    static std::string usage();
    // Fills the fields below; false with error set when an option is wrong.
    bool parse(const std::vector<std::string>& arguments);

    Server::Config config;
    int generatedOrders = 0;
    bool printDemo = false;
    bool help = false;
    std::string error;
};

} // namespace sim
