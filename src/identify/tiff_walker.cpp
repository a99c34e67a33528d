// Placeholder until this stage is built.
#include "identify/walkers.h"
namespace rawvane { void parse_tiff() {} }
