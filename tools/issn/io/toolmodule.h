// The tool's modules: the few parts of the tool that need a library most
// runs never use (YAZ for MARC-8, libzip for a zipped table) are modules
// of their own, loaded the first time they are needed, and issn serve is a
// program of its own beside them. Linked into the program, those libraries
// and the dozens they bring would be loaded and relocated at every start,
// which was most of what starting issn cost (bench/compare_libraries.py,
// issn fix's time against least_fix_loop's).
#ifndef ISSN_TOOL_TOOLMODULE_H
#define ISSN_TOOL_TOOLMODULE_H

#include <string>

// Where the tool's module or program named file (a file name, no folder)
// is: beside an installed program, those installed with it (issn serve's
// program, among them, those in its own folder); in the build tree, those
// built there; then those installed where the program was built to go. Empty, with *error saying
// where it was looked for, when it is nowhere.
std::string toolModulePath(const char *file, std::string *error);

// The function named entry of the module file, which is loaded the first
// time it is asked for and stays until the program ends; null, with
// *error (where given) saying why, when the module cannot be found or
// loaded or lacks the function.
void *toolModuleFunction(const char *file, const char *entry, std::string *error);

template <class Function>
Function toolModuleFunction(const char *file, const char *entry, std::string *error)
{
    return reinterpret_cast<Function>(toolModuleFunction(file, entry, error));
}

#endif // ISSN_TOOL_TOOLMODULE_H
