// Placeholder until this stage is built.
#include "decode/loaders.h"
namespace rawvane { void nikon_d1x_read_crw() {} }
