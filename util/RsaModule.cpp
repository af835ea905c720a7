/*
 * Opens a shared library once with dlopen, resolving its symbols immediately and locally, looks
 * functions up with dlsym, and closes the library on destruction.
 */
#include "util/RsaModule.h"

#include <dlfcn.h>

namespace Util {

RsaModule::~RsaModule()
{
    if (handle_)
        dlclose(handle_);
}

bool RsaModule::Load(const std::string& fileName)
{
    if (!handle_)
        handle_ = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

void* RsaModule::Symbol(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

} // namespace Util
