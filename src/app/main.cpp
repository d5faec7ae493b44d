// The seekling program: parses the command line, chooses the front end and services, runs.
#include <cstdio>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

#include "app/options.h"
#include "app/run.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Each level decodes 20-28 MiB of pictures. glibc raises its mmap threshold each time a
    // mapped buffer is freed, so from the second level on these buffers come from the heap
    // arenas, whose freed pages stay resident: after 50 levels the process held a third more
    // memory than after 5 for the same live data. A fixed threshold (which also turns that
    // adjustment off) gives every large buffer its own mapping, returned to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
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
