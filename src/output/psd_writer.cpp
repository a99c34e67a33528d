// Placeholder until this stage is built.
#include "output/writers.h"
namespace rawvane { void write_psd(std::FILE*) {} }
