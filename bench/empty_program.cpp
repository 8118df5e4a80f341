// The least a C++ program costs to start and end: the measure that the programs'
// start-up is compared with in startup_benchmark.
int main() { return 0; }
