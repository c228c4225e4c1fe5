// The version mark GetFileVersion finds in a program file (it stands in for a version
// resource). The suite's version is set once, in the top-level CMakeLists.txt; every program
// carries this mark because the shared library asks the linker for it by name.
#ifndef TAMSEL_FILE_VERSION
#define TAMSEL_FILE_VERSION "0.0.0.0"
#endif

extern "C" {
extern const char tamsel_file_version_mark[];
[[gnu::used]] const char tamsel_file_version_mark[] = "\n@TAMSEL-FILE-VERSION:" TAMSEL_FILE_VERSION "@\n";
}
