#include "main/app_main.h"
#include "shell/stdio_guard.h"

int main() {
  sorn::guard_standard_streams();
  sorn::app_main();
}
