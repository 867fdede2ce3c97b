// The program with the file-area file read again for every area, as it was
// first designed: what the differential test holds the index to.
#include "driver/run.h"

int main(int argc, char** argv) {
  RunSettings settings;
  settings.reread_every_area = true;
  return RunConverter(argc, argv, settings);
}
