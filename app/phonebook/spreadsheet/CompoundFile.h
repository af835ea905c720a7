#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The compound-file container that holds an .xls workbook: a small file system of sectors
// with an allocation table and a directory of named streams.
namespace Spreadsheet::CompoundFile {

bool HasSignature(const std::string& bytes);

// Reads the container from memory, which must outlive the reader. The constructor checks the header, the allocation
// tables and the directory and throws Error(Problem::Damaged) when they do not hold together; every chain it follows is
// bounded by the number of sectors, so a loop cannot hang it.
class Reader {
public:
    explicit Reader(const std::string& bytes);

    // How many streams and storages lie directly below the root.
    std::size_t RootCount() const { return rootChildren_.size(); }
    // True when an entry of that name (compared without case) is directly below the root.
    bool Has(const std::wstring& name) const;
    // The bytes of a stream directly below the root; empty when there is none.
    std::optional<std::string> Stream(const std::wstring& name) const;

private:
    struct Entry {
        std::wstring name;
        int type = 0;
        std::uint32_t left = 0, right = 0, child = 0, start = 0;
        std::uint64_t size = 0;
    };

    std::vector<std::uint32_t> Chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                     std::size_t limit) const;
    std::string ReadSectors(const std::vector<std::uint32_t>& chain) const;
    const Entry* Find(const std::wstring& name) const;

    const std::string& bytes_;
    std::size_t sectorSize_ = 512;
    std::size_t sectorCount_ = 0;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
    std::vector<std::size_t> rootChildren_;
    std::string miniStream_;
};

// A container with one stream of that name, in 512-byte sectors. The stream is padded with
// zeros to 4096 bytes when shorter, so it never lives in the mini stream.
std::string Write(const std::wstring& streamName, std::string stream);

} // namespace Spreadsheet::CompoundFile
