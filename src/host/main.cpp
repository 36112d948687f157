// The orvalis executable.
#include <clocale>

#include "host/start.h"

int main(int argc, char** argv) {
  // Japanese file names and texts need a UTF-8 locale whatever the environment says.
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "");
  return orv::RunOrvalis(argc, argv);
}
