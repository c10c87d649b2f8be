// Like the caller library, but loaded by the tests with dlopen.
extern "C" int FixtureAnswer();
extern "C" __attribute__((visibility("default"))) int LateCallFixtureAnswer() {
    return FixtureAnswer();
}
