/*
 * Hands the arguments to run, whose result becomes the exit status.
 */
#include "driver/driver.h"

int main(int argc, char** argv) { return rawvane::run(argc, argv); }
