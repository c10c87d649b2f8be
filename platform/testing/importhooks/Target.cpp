// A library exporting the function the tests redirect.
extern "C" __attribute__((visibility("default"))) int FixtureAnswer() {
    return 1;
}
