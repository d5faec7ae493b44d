/*
 * Empty definitions of both content writers, so calling them writes nothing.
 */
#include "tasks.h"
namespace levelgen {
void WriteUiArt(const std::string&) {}
void WriteAudio(const std::string&) {}
}
