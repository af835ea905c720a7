#pragma once

#include <string>

namespace Util {

// A shared library loaded at run time by file name; unloaded with its owner.
class RsaModule {
public:
    RsaModule() = default;
    RsaModule(const RsaModule&) = delete;
    RsaModule& operator=(const RsaModule&) = delete;
    ~RsaModule();

    bool Load(const std::string& fileName);
    bool IsLoaded() const { return handle_ != nullptr; }

    // The named function, or null when the library is not loaded or lacks it.
    template <class Function>
    Function Find(const char* name) const
    {
        return reinterpret_cast<Function>(Symbol(name));
    }

private:
    void* Symbol(const char* name) const;

    void* handle_ = nullptr;
};

} // namespace Util
