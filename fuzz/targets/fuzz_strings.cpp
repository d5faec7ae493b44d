// The string-table reader ({"map": {key: text}}) on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "i18n/localization.h"
#include "platform/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sk::SetLogSink([](sk::LogLevel, std::string_view) {});
    return 0;
}

// An accepted table has each of its texts run through the number substitution, with a negative
// value too large for 32 bits, so the texts are used as well as parsed. A refused one must leave a
// message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<Language> table = Localization::ParseLanguage(text, error);
    if (!table && error.empty()) {
        fprintf(stderr, "string table refused without an error message\n");
        __builtin_trap();
    }
    if (table)
        for (const auto& [key, value] : table->map) (void)Localization::ReplaceNumber(value, -1234567890123LL);
    return 0;
}
