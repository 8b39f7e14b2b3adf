#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <thread>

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
        // stop() cuts every connection and ends held answers, so it returns at once. Should a
        // request still be stuck inside the simulator, leave without it rather than keep the
        // caller waiting: SQLite's journal keeps a --db file whole whenever the process ends.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            std::cerr << "korvane-platform-sim: stopped without waiting for a request in progress"
                      << std::endl;
            std::_Exit(0);
        }).detach();
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "korvane-platform-sim: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
