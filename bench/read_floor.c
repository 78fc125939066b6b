/* The floor of the --diff and --summary figures: reads every file named on
 * the command line to its end and does nothing with the bytes, so running it
 * costs what starting a small C program and reading the files must cost. */
#include <stdio.h>

int main(int argc, char** argv) {
  char buffer[4096];
  for (int i = 1; i < argc; ++i) {
    FILE* file = fopen(argv[i], "rb");
    if (file == NULL) return 2;
    while (fread(buffer, 1, sizeof buffer, file) == sizeof buffer) {
    }
    fclose(file);
  }
  return 0;
}
