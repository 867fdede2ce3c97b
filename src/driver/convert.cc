#include "driver/convert.h"

void ConvertAreas(RunState&) {}
