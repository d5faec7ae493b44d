// The seekling program: parses the command line, chooses the front end and services, runs.
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run.h"

int main(int argc, char** argv) {
    sk::app::SetUpAllocator();
    std::vector<std::string> args(argv + 1, argv + argc);
    sk::app::Options opts;
    std::string error;
    if (!sk::app::ParseOptions(args, opts, error)) {
        std::fprintf(stderr, "seekling: %s\n%s", error.c_str(), sk::app::UsageText());
        return 2;
    }
    if (opts.help) {
        std::fputs(sk::app::UsageText(), stdout);
        return 0;
    }
    return sk::app::Run(opts);
}
