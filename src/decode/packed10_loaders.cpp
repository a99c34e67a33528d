// Placeholder until this stage is built.
#include "decode/loaders.h"
namespace rawvane { void a5_read_crw() {} void a50_read_crw() {} void pro70_read_crw() {} }
