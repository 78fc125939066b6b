// The floor of the whole-process benchmark: does nothing, but is built with
// the program's flags and linked with the same libraries (bench/CMakeLists.txt),
// so starting it costs what starting any program of ours must cost.
int main() { return 0; }
