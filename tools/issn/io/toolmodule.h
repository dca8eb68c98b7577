// The tool's modules: the few parts of the tool that need a library most
// runs never use (YAZ for MARC-8, libzip for a zipped table) are modules
// of their own, loaded the first time they are needed, and issn serve is a
// program of its own beside them. Linked into the program, those libraries
// and the dozens they bring would be loaded and relocated at every start,
// though most runs use none of them.
#ifndef ISSN_TOOL_TOOLMODULE_H
#define ISSN_TOOL_TOOLMODULE_H

#include <string>

// Where the tool's module or program named file (a file name, no folder)
// is. Looked for in order: where the running program's own install puts
// its modules; the program's own folder (where issn serve's program finds
// the modules beside it); the build tree's module folder, for a program
// inside the build tree; the module folder of the install the program was
// built for. Empty, with *error naming the folders, when it is in none.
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
