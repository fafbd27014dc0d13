/*
 * Wraps dlopen so that unresolved symbols fail at load, and keeps a null handle from reaching
 * dlsym or dlclose.
 */
#include "base/os_services.h"

#include <QFile>
#include <dlfcn.h>

namespace base {

void *LoadLibrary(const QString &pathOrName) {
    return dlopen(QFile::encodeName(pathOrName).constData(), RTLD_NOW | RTLD_LOCAL);
}

void *LibraryFunction(void *library, const char *name) { return library ? dlsym(library, name) : nullptr; }

void FreeLibrary(void *library) {
    if (library)
        dlclose(library);
}

}  // namespace base
