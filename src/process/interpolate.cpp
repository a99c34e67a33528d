// Placeholder until this stage is built.
#include "process/interpolate.h"
namespace rawvane { void first_interpolate() {} }
