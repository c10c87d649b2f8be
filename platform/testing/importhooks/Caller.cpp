// A library that imports FixtureAnswer from the target library.
extern "C" int FixtureAnswer();
extern "C" __attribute__((visibility("default"))) int CallFixtureAnswer() {
    return FixtureAnswer();
}
