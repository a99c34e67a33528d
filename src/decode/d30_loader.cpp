// Placeholder until this stage is built.
#include "decode/loaders.h"
namespace rawvane { void d30_read_crw() {} }
