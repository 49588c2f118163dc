/* The floor under a comparison: a program that only reads both nodelist
 * files, each into a fresh buffer of its size, and exits. ZELKA's plain run
 * is measured against it (bench/real.py builds it with the C compiler).
 *     read_floor NEWER OLDER */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static long readWhole(const char* path) {
  int fd = open(path, O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) return -1;
  char* buffer = malloc((size_t)status.st_size + 1);
  long done = 0;
  for (ssize_t n; buffer && (n = read(fd, buffer + done, (size_t)status.st_size + 1 - (size_t)done)) > 0;) done += n;
  /* One byte of each page is looked at, so that no read is optimised away. */
  long sum = 0;
  for (long k = 0; k < done; k += 4096) sum += buffer[k];
  close(fd);
  free(buffer);
  return done + (sum & 0);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: read_floor NEWER OLDER\n", stderr);
    return 2;
  }
  return readWhole(argv[1]) < 0 || readWhole(argv[2]) < 0;
}
