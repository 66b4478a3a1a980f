// Linked into every program of a VELMORA_SANITIZE build. Qt's platform plugins keep their
// screen objects until the process ends; LeakSanitizer would count them as our leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n"
           "leak:libqxcb.so\n"
           "leak:libfontconfig.so\n";
}
