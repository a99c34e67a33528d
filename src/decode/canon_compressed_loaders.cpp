// Placeholder until this stage is built.
#include "decode/loaders.h"
namespace rawvane { void pro90_read_crw() {} void g1_read_crw() {} void g2_read_crw() {} }
