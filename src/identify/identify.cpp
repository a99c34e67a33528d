// Placeholder until this stage is built.
#include "identify/identify.h"
namespace rawvane { bool open_and_identify(const char*) { return false; } }
