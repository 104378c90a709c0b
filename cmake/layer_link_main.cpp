// The program that a library is linked into whole to show that it needs no library above it.
int main() {
  return 0;
}
