// Started by the self-update tests in place of a new launcher: writes its arguments, one a line,
// to "command-line.txt" in its current folder. The file appears under that name only once it is
// complete, so the test never reads half of it.
#include <cstdio>

int main(int argc, char** argv) {
  FILE* file = std::fopen("command-line.tmp", "wb");
  if (!file) return 1;
  for (int i = 0; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
  if (std::fclose(file) != 0) return 1;
  return std::rename("command-line.tmp", "command-line.txt") == 0 ? 0 : 1;
}
