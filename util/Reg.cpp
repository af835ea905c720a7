/*
 * Implements Reg's typed reads and writes on top of RegStore's files. Each write encodes its value
 * as little-endian bytes and passes them to Store. Store replaces or appends the named value
 * inside RegStore::Update's locked load-change-save. Each read goes through Query, which loads the
 * key's whole value list and copies the data of the first entry whose name matches without regard
 * to ASCII case. The key folder is found once in the constructor and is empty when the key could
 * not be opened; every operation checks that first.
 */
#include "util/Reg.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "util/RegStore.h"
#include "util/StringOp.h"

namespace Util {
namespace {

std::string NameOf(const wchar_t* name)
{
    // A null name becomes the empty name, which is the default value.
    return name ? Text::StringOp::ToUTF8(name) : std::string();
}

// Stored text is UTF-16 little-endian, as the registry keeps it, so sizes mean what callers expect.
std::string ToUtf16Bytes(std::wstring_view text)
{
    std::string bytes;
    const auto put = [&bytes](std::uint32_t unit) {
        bytes += static_cast<char>(unit & 0xff);
        bytes += static_cast<char>((unit >> 8) & 0xff);
    };
    for (const wchar_t c : text) {
        const auto point = static_cast<std::uint32_t>(c);
        // A code point above 0xFFFF becomes a surrogate pair. For 0x1F600, 0xF600 >> 10 = 0x3D
        // gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
        if (point > 0xffff) {
            put(0xd800 + ((point - 0x10000) >> 10));
            put(0xdc00 + ((point - 0x10000) & 0x3ff));
        } else {
            put(point);
        }
    }
    // The terminator is stored too, so "ab" takes 6 bytes.
    put(0);
    return bytes;
}

// Decodes UTF-16 bytes into at most `capacity` characters; returns how many were stored.
std::size_t FromUtf16Bytes(const std::string& bytes, wchar_t* out, std::size_t capacity)
{
    const auto unit = [&bytes](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i])) |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
    };
    // Halving drops an odd trailing byte.
    const std::size_t units = bytes.size() / 2;
    std::size_t count = 0;
    for (std::size_t i = 0; i < units && count < capacity; ++i) {
        std::uint32_t point = unit(i);
        // A high surrogate is joined only when a low one follows it; a lone surrogate is stored as
        // a character of its own.
        if (point >= 0xd800 && point < 0xdc00 && i + 1 < units && unit(i + 1) >= 0xdc00 && unit(i + 1) < 0xe000) {
            point = 0x10000 + ((point - 0xd800) << 10) + (unit(i + 1) - 0xdc00);
            ++i;
        }
        out[count++] = static_cast<wchar_t>(point);
    }
    return count;
}

} // namespace

// FindKey creates nothing below the root key, and an empty path marks a key that did not open.
Reg::Reg(HKEY root, const wchar_t* subKey) : key(RegStore::FindKey(root, subKey ? subKey : L""))
{}

std::filesystem::path Reg::KeyFolder(HKEY root, const wchar_t* subKey)
{
    return RegStore::KeyFolder(root, subKey ? subKey : L"");
}

long Reg::Store(const wchar_t* name, DWORD type, std::string data)
{
    if (key.empty())
        return ERROR_INVALID_HANDLE;
    const std::string valueName = NameOf(name);
    // The search runs inside the callback so that it sees the list just loaded under the key's
    // lock. A match keeps its stored spelling; only its type and data change.
    return RegStore::Update(key, [&](std::vector<RegStore::Value>& values) {
        const auto found = std::find_if(values.begin(), values.end(), [&](const RegStore::Value& value) {
            return RegStore::SameName(value.name, valueName);
        });
        if (found == values.end()) {
            values.push_back({valueName, type, std::move(data)});
        } else {
            found->type = type;
            found->data = std::move(data);
        }
    });
}

long Reg::Query(const wchar_t* name, std::string& data) const
{
    if (key.empty())
        return ERROR_INVALID_HANDLE;
    std::vector<RegStore::Value> values;
    // Load's status is passed on unchanged: for example ERROR_KEY_DELETED when the folder went
    // away after opening, or ERROR_BADDB for a damaged file.
    if (const long status = RegStore::Load(key, values))
        return status;

    const std::string valueName = NameOf(name);
    for (const RegStore::Value& value : values) {
        if (RegStore::SameName(value.name, valueName)) {
            data = value.data;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

long Reg::Write(const wchar_t* name, DWORD value)
{
    std::string data;
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        data += static_cast<char>((value >> shift) & 0xff);
    return Store(name, REG_DWORD, std::move(data));
}

long Reg::Write(const wchar_t* name, const wchar_t* text)
{
    return Store(name, REG_SZ, ToUtf16Bytes(text ? text : L""));
}

long Reg::Write(const wchar_t* name, const BYTE* data, DWORD size)
{
    if (!data && size != 0)
        return ERROR_INVALID_PARAMETER;
    // `data` is read only when size is nonzero, so (nullptr, 0) stores an empty value.
    return Store(name, REG_BINARY, size ? std::string(reinterpret_cast<const char*>(data), size) : std::string());
}

long Reg::Read(const wchar_t* name, DWORD& value)
{
    std::string data;
    if (const long status = Query(name, data))
        return status;
    // The stored type is not checked, and shorter data is zero-extended: the two bytes 34 12 read
    // as 0x1234.
    if (data.size() > sizeof(DWORD))
        return ERROR_MORE_DATA;
    DWORD read = 0;
    for (std::size_t i = 0; i < data.size(); ++i)
        read |= static_cast<DWORD>(static_cast<unsigned char>(data[i])) << (8 * i);
    value = read;
    return ERROR_SUCCESS;
}

long Reg::Read(const wchar_t* name, wchar_t* buffer)
{
    std::string data;
    if (const long status = Query(name, data))
        return status;
    // The limit is in bytes. Ninety-nine characters plus the terminator are 200 bytes and fit; one
    // hundred plus the terminator are 202 bytes and give ERROR_MORE_DATA.
    if (data.size() > 2 * textCapacity)
        return ERROR_MORE_DATA;
    // A null buffer only tells whether the value exists and fits.
    if (!buffer)
        return ERROR_SUCCESS;
    const std::size_t count = FromUtf16Bytes(data, buffer, textCapacity);
    // A value stored without its terminator still reads back as a terminated text when there is room.
    if (count < textCapacity && (count == 0 || buffer[count - 1] != L'\0'))
        buffer[count] = L'\0';
    return ERROR_SUCCESS;
}

long Reg::Read(const wchar_t* name, BYTE* data, DWORD& size)
{
    std::string stored;
    if (const long status = Query(name, stored))
        return status;
    // The capacity is saved before `size` is overwritten, so the caller learns the needed size
    // even with a null buffer or ERROR_MORE_DATA.
    const DWORD capacity = size;
    size = static_cast<DWORD>(stored.size());
    if (!data)
        return ERROR_SUCCESS;
    if (stored.size() > capacity)
        return ERROR_MORE_DATA;
    std::copy(stored.begin(), stored.end(), data);
    return ERROR_SUCCESS;
}

} // namespace Util
