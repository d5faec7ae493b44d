/*
 * Answers the page addresses from the settings service, or from default-constructed settings when
 * that service is absent, looking it up on each call.
 */
#include "data/config_constant.h"

#include "platform/registry/services.h"
#include "platform/services/settings.h"

namespace {
const sk::Settings& Current() {
    static const sk::Settings defaults;
    return sk::Svc().settings ? *sk::Svc().settings : defaults;
}
}  // namespace

std::string Constant::url_privacy() { return Current().url_privacy; }
std::string Constant::url_terms() { return Current().url_terms; }
