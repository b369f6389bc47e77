/* A stand-in sibling library for the loader's tests. */
__attribute__((visibility("default"))) int ZTestDoble(int value) { return value * 2; }
