#include <csignal>
#include <iostream>
#include <pthread.h>

#include "CommandLine.h"
#include "DemoData.h"
#include "Server.h"
#include "Store.h"

int main(int argc, char** argv)
{
    sim::CommandLine options;
    if (!options.parse(std::vector<std::string>(argv + 1, argv + argc))) {
        std::cerr << "korvane-platform-sim: " << options.error << "\n" << sim::CommandLine::usage();
        return 2;
    }
    if (options.help) {
        std::cout << sim::CommandLine::usage();
        return 0;
    }
    if (options.printDemo) {
        std::cout << sim::DemoData::describe().dump(2) << std::endl;
        return 0;
    }

    // Block the stop signals before any thread starts, so they all inherit the mask and the
    // signals reach sigwait() below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        sim::Server server(options.config);
        if (options.generatedOrders > 0) {
            server.store().transaction(
                [&] { sim::DemoData::addGeneratedOrders(server.store(), options.generatedOrders); });
        }
        server.start();
        std::cout << server.root() << std::endl;
        std::cerr << "korvane-platform-sim listening on " << server.root()
                  << (options.config.database.empty() ? " (in-memory database)"
                                                      : " (database " + options.config.database + ")")
                  << (options.config.control ? ", test endpoints on" : "") << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "korvane-platform-sim: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
