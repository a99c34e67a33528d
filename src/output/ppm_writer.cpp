// Placeholder until this stage is built.
#include "output/writers.h"
namespace rawvane { void write_ppm(std::FILE*) {} }
