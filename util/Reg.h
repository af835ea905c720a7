#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// A registry of keys and typed values kept in files under the user's config folder:
// every root key and sub-key is a folder, the values of a key live in one file inside it.
namespace Util {

using DWORD = std::uint32_t;
using BYTE = unsigned char;

enum HKEY : std::uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
    HKEY_CURRENT_CONFIG = 0x80000005u,
};

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// Status codes; callers compare results with these numbers.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_WRITE_FAULT = 29;
constexpr long ERROR_INVALID_PARAMETER = 87;
constexpr long ERROR_MORE_DATA = 234;
constexpr long ERROR_BADDB = 1009;
constexpr long ERROR_KEY_DELETED = 1018;

// One open key with read and write access. A missing key is not created; every operation on a key
// that did not open fails with ERROR_INVALID_HANDLE. A null or empty value name is the default value.
class Reg {
public:
    // Text reads take a buffer of this many wide characters: 200 bytes of stored UTF-16.
    static constexpr DWORD textCapacity = 100;

    // `subKey` separates its levels with backslashes; names match without regard to ASCII case.
    Reg(HKEY root, const wchar_t* subKey);
    Reg(const Reg&) = delete;
    Reg& operator=(const Reg&) = delete;

    // REG_DWORD of 4 bytes.
    long Write(const wchar_t* name, DWORD value);
    // REG_SZ: the text as UTF-16 units with a terminator, 2 x length + 2 bytes.
    long Write(const wchar_t* name, const wchar_t* text);
    // REG_BINARY of `size` bytes.
    long Write(const wchar_t* name, const BYTE* data, DWORD size);

    // At most 4 bytes of any type; `value` is changed only on success.
    long Read(const wchar_t* name, DWORD& value);
    // Any type, read as UTF-16 into a buffer of textCapacity characters; longer values give ERROR_MORE_DATA.
    long Read(const wchar_t* name, wchar_t* buffer);
    // `size` is the buffer's capacity on entry and the value's size on return, also with ERROR_MORE_DATA.
    long Read(const wchar_t* name, BYTE* data, DWORD& size);

    bool IsOpen() const { return !key.empty(); }

    // The folder that stands for a key, whether it exists or not.
    static std::filesystem::path KeyFolder(HKEY root, const wchar_t* subKey);

private:
    long Store(const wchar_t* name, DWORD type, std::string data);
    long Query(const wchar_t* name, std::string& data) const;

    std::filesystem::path key;
};

} // namespace Util
