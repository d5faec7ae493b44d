// seekling-devserver: the game's event, log, geolocation and content server for development.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <atomic>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dashboard.h"
#include "dev_server.h"
#include "options.h"
#include "record_store.h"

int main(int argc, char** argv) {
    using namespace sk::devserver;
    const ParseResult parsed = ParseArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "seekling-devserver: %s\n%s", parsed.error.c_str(), UsageText().c_str());
        return 2;
    }
    Options options = *parsed.options;
    if (!options.reportFile.empty()) {
        if (!IsPostgresLocation(options.db) && !std::filesystem::is_regular_file(options.db)) {
            std::fprintf(stderr, "seekling-devserver: no record database at %s (pass --db FILE)\n",
                         options.db.c_str());
            return 1;
        }
        try {
            const auto store = OpenRecordStore(options.db, options.batching);
            WriteReport(*store, options.reportFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "seekling-devserver: %s\n", e.what());
            return 1;
        }
        std::printf("seekling-devserver: dashboard of %s written to %s\n", MaskedLocation(options.db).c_str(),
                    options.reportFile.string().c_str());
        return 0;
    }
    if (options.contentDir.empty()) options.contentDir = DefaultContentDir();
    if (options.contentDir.empty()) {
        std::fputs("seekling-devserver: the build's content directory was not found; pass --content DIR\n", stderr);
        return 2;
    }

    // Blocked before any thread starts so that every thread inherits the mask and
    // only the waiter below sees SIGINT/SIGTERM.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        DevServer server(options);
        std::printf("seekling-devserver listening on http://%s:%d (records in %s, content from %s)\n",
                    options.host.c_str(), server.Port(), MaskedLocation(options.db).c_str(),
                    options.contentDir.string().c_str());
        std::fflush(stdout);

        std::atomic<bool> done{false};
        std::thread waiter([&] {
            // Polls every 200 ms so that it also ends when the server stops on its own.
            const timespec poll{0, 200'000'000};
            while (!done) {
                const int sig = sigtimedwait(&stopSignals, nullptr, &poll);
                if (sig == SIGINT || sig == SIGTERM) {
                    std::printf("seekling-devserver: signal %d, stopping\n", sig);
                    std::fflush(stdout);
                    server.Stop();
                    return;
                }
            }
        });
        server.Run();
        done = true;
        waiter.join();
        std::puts("seekling-devserver: stopped");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seekling-devserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
