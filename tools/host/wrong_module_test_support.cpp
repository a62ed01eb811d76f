// Test support (TESTONLY): a shared library that loads but exports no entry point.
extern "C" __attribute__((visibility("default"))) int NotTheEntryPoint() {
    return 0;
}
