// Placeholder until the emulator lands.
#include <cstdio>
int main() {
  std::fputs("camera-emulator: not built yet\n", stderr);
  return 70;
}
