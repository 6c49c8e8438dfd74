#include "presentation/_ddraw.h"
#include "_demo.h"

int main() {
  LoadDirectDraw();
  const int code = RunDemo();
  FreeDirectDraw();
  return code;
}
