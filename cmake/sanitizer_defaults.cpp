// Leak-check defaults compiled into every executable of a sanitizer build.
// The toolkit libraries keep process-lifetime allocations (type systems,
// caches, fontconfig) that they never free by design; those are not ours.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango\n"
           "leak:libcairo.so\n"
           "leak:libwebkit2gtk-4.1.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libX11.so\n"
           "leak:libdbus-1.so\n";
}
