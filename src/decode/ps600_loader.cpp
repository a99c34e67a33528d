// Placeholder until this stage is built.
#include "decode/loaders.h"
namespace rawvane { void ps600_read_crw() {} }
