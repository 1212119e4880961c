// txtsite_calls: the floor's reads and writes with nothing else at all, for the
// user time that merely entering and leaving that many system calls costs.
//
//   txtsite_calls TEXT_READS TEXT_WRITES COPY_READS COPY_WRITES INPUT OUTPUT
//
// It reads INPUT over and over, in 256-byte reads and in 2048-byte reads, and
// writes as many blocks of 256 and of 2048 bytes to OUTPUT; a few seeks back to
// the start of INPUT are all it adds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

unsigned char Buffer[2048];

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "txtsite_calls: %s\n", what);
  std::exit(2);
}

void Read(int fd, std::size_t size) {
  ssize_t got = read(fd, Buffer, size);
  if (got < 0) {
    Die("cannot read");
  }
  if (static_cast<std::size_t>(got) < size && lseek(fd, 0, SEEK_SET) != 0) {
    Die("cannot seek");
  }
}

void Write(int fd, std::size_t size) {
  if (write(fd, Buffer, size) != static_cast<ssize_t>(size)) {
    Die("cannot write");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    Die("usage: txtsite_calls TEXT_READS TEXT_WRITES COPY_READS COPY_WRITES INPUT OUTPUT");
  }
  unsigned long long counts[4];
  for (int i = 0; i < 4; ++i) {
    counts[i] = std::strtoull(argv[1 + i], nullptr, 10);
  }
  int in = open(argv[5], O_RDONLY);
  int out = open(argv[6], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) {
    Die("cannot open");
  }
  for (unsigned long long i = 0; i < counts[0] || i < counts[1]; ++i) {
    if (i < counts[0]) {
      Read(in, 256);
    }
    if (i < counts[1]) {
      Write(out, 256);
    }
  }
  for (unsigned long long i = 0; i < counts[2] || i < counts[3]; ++i) {
    if (i < counts[2]) {
      Read(in, 2048);
    }
    if (i < counts[3]) {
      Write(out, 2048);
    }
  }
  close(in);
  close(out);
  return 0;
}
