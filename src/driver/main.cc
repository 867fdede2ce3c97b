/*
 * Hands the command line to RunConverter and exits with its result.
 */
#include "driver/run.h"

int main(int argc, char** argv) { return RunConverter(argc, argv); }
