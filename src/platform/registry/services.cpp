#include "platform/registry/services.h"

namespace sk {
Services& Svc() {
    static Services s;
    return s;
}
}  // namespace sk
