/*
 * Reads and writes the compound container that holds a binary workbook. Reader takes the whole
 * file as bytes and checks the header. It then builds the sector allocation table from the
 * header's list and the DIFAT chain, reads the directory, collects the root's top-level entries,
 * and loads the mini table and mini stream. Stream then returns one top-level stream by name,
 * ignoring letter case: from the mini stream when the stream is smaller than the cutoff, from full
 * sectors otherwise. Offsets and chains are checked against the file, and a breach throws
 * Error(Damaged). Write builds a new container with 512-byte sectors holding a single stream.
 */
#include "app/phonebook/spreadsheet/CompoundFile.h"

#include <algorithm>
#include <cwctype>

#include "app/phonebook/spreadsheet/ByteOrder.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"

namespace Spreadsheet::CompoundFile {
namespace {

using Bytes::U16;
using Bytes::U32;

constexpr char Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t HeaderSize = 512;
// Table entries above any sector number mark a free sector, the end of a chain, or a sector
// holding the table or the DIFAT. Chain stops at EndOfChain and treats the others as damage.
constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FatSector = 0xFFFFFFFD;
constexpr std::uint32_t DifatSector = 0xFFFFFFFC;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
constexpr std::size_t EntrySize = 128;
constexpr std::size_t MiniSectorSize = 64;
constexpr std::size_t HeaderDifatCount = 109;
constexpr int StorageEntry = 1;
constexpr int StreamEntry = 2;
constexpr int RootEntry = 5;

[[noreturn]] void Broken(const char* what)
{
    // Every container fault becomes Error(Damaged), with a short reason appended.
    throw Error(Problem::Damaged, std::string("the workbook's container is damaged: ") + what);
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towupper(x) == std::towupper(y);
           });
}

} // namespace

bool HasSignature(const std::string& bytes)
{
    return bytes.size() >= 8 && bytes.compare(0, 8, Signature, 8) == 0;
}

Reader::Reader(const std::string& bytes) : bytes_(bytes)
{
    if (bytes.size() < HeaderSize || !HasSignature(bytes))
        Broken("no header");
    // The field at 30 is the power of two of the sector size: 9 for 512 bytes, 12 for 4096. The
    // field at 32 must hold 6.
    const unsigned shift = U16(bytes, 30);
    if ((shift != 9 && shift != 12) || U16(bytes, 32) != 6)
        Broken("unknown sector size");
    // Sector n starts at (n + 1) * sectorSize_, because the header takes the first sector-sized
    // block even when sectors are 4096 bytes.
    sectorSize_ = std::size_t{1} << shift;
    if (bytes.size() < sectorSize_)
        Broken("cut short");
    // Counts the sectors after the header, rounding up so a short last sector counts: a 1600-byte
    // file with 512-byte sectors has (1600 - 512 + 511) / 512 = 3.
    sectorCount_ = (bytes.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_;
    miniCutoff_ = U32(bytes, 56);
    const std::uint32_t fatCount = U32(bytes, 44);
    const std::uint32_t difatCount = U32(bytes, 72);
    // Every table or DIFAT sector is a sector of the file, so neither count can exceed
    // sectorCount_. This also bounds the DIFAT walk below.
    if (fatCount > sectorCount_ || difatCount > sectorCount_)
        Broken("allocation table larger than the file");

    // The sectors of the allocation table: 109 in the header, the rest in a chain of DIFAT sectors.
    std::vector<std::uint32_t> fatSectors;
    for (std::size_t i = 0; i < HeaderDifatCount && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(U32(bytes, 76 + 4 * i));
    // Each DIFAT sector lists sectorSize/4 - 1 table sectors (127 for 512 bytes) and ends with the
    // number of the next DIFAT sector.
    const std::size_t perDifat = sectorSize_ / 4 - 1;
    std::uint32_t difat = U32(bytes, 68);
    for (std::uint32_t seen = 0; fatSectors.size() < fatCount; ++seen) {
        // seen caps the walk at the header's DIFAT count, so a chain that loops ends as damage.
        if (seen >= difatCount || difat >= sectorCount_)
            Broken("allocation table chain");
        const std::size_t at = (difat + 1) * sectorSize_;
        if (at + sectorSize_ > bytes.size())
            Broken("allocation table chain cut short");
        for (std::size_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(U32(bytes, at + 4 * i));
        difat = U32(bytes, at + 4 * perDifat);
    }
    fat_.reserve(fatSectors.size() * (sectorSize_ / 4));
    for (const std::uint32_t sector : fatSectors) {
        if (sector >= sectorCount_)
            Broken("allocation table sector");
        const std::size_t at = (sector + 1) * sectorSize_;
        if (at + sectorSize_ > bytes.size())
            Broken("allocation table cut short");
        for (std::size_t i = 0; i < sectorSize_ / 4; ++i)
            fat_.push_back(U32(bytes, at + 4 * i));
    }

    // The directory chain starts at the sector named at offset 48. Each 128-byte entry holds a
    // UTF-16 name of up to 64 bytes, a type, left, right and child links, a first sector and a
    // size.
    const std::string directory = ReadSectors(Chain(U32(bytes, 48), fat_, sectorCount_));
    for (std::size_t at = 0; at + EntrySize <= directory.size(); at += EntrySize) {
        Entry entry;
        const std::size_t nameBytes = std::min<std::size_t>(U16(directory, at + 64), 64);
        // The name length field counts bytes including the terminator; a zero unit also ends the
        // name.
        for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
            const wchar_t unit = U16(directory, at + i);
            if (unit == 0)
                break;
            entry.name += unit;
        }
        entry.type = static_cast<unsigned char>(directory[at + 66]);
        entry.left = U32(directory, at + 68);
        entry.right = U32(directory, at + 72);
        entry.child = U32(directory, at + 76);
        entry.start = U32(directory, at + 116);
        entry.size = U32(directory, at + 120);
        // Only files with 4096-byte sectors use the upper 32 bits of a size.
        if (shift == 12)
            entry.size |= static_cast<std::uint64_t>(U32(directory, at + 124)) << 32;
        entries_.push_back(std::move(entry));
    }
    if (entries_.empty() || entries_[0].type != RootEntry)
        Broken("no root entry");

    // The root's children form a tree through their sibling links; each entry is visited once.
    std::vector<bool> visited(entries_.size(), false);
    // Only the root's child and the sibling links are followed, never a storage's own children, so
    // rootChildren_ lists just the top-level entries. visited turns a link cycle or a shared entry
    // into an error instead of an endless walk.
    std::vector<std::uint32_t> pending{entries_[0].child};
    while (!pending.empty()) {
        const std::uint32_t index = pending.back();
        pending.pop_back();
        if (index == NoStream)
            continue;
        if (index >= entries_.size() || visited[index])
            Broken("directory tree");
        visited[index] = true;
        rootChildren_.push_back(index);
        pending.push_back(entries_[index].left);
        pending.push_back(entries_[index].right);
    }

    const std::uint32_t miniFatCount = U32(bytes, 64);
    if (miniFatCount > 0) {
        // The mini table's chain may be no longer than the sector count the header gives for it.
        const std::string table = ReadSectors(Chain(U32(bytes, 60), fat_, miniFatCount));
        for (std::size_t at = 0; at + 4 <= table.size(); at += 4)
            miniFat_.push_back(U32(table, at));
        const Entry& root = entries_[0];
        // The root entry's size is the mini stream's length, which cannot exceed the sector bytes
        // in the file.
        if (root.size > static_cast<std::uint64_t>(sectorCount_) * sectorSize_)
            Broken("mini stream larger than the file");
        // Some writers store the file's last sector short, so the mini stream may hold less
        // than its size: each stream in it is checked for its own bytes.
        miniStream_ = ReadSectors(Chain(root.start, fat_, sectorCount_));
        if (miniStream_.size() > root.size)
            miniStream_.resize(root.size);
    }
}

std::vector<std::uint32_t> Reader::Chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                         std::size_t limit) const
{
    std::vector<std::uint32_t> chain;
    // Follows table links from start until EndOfChain. The index is checked before table[sector]
    // is read, and limit caps the length, so a cycle ends as damage instead of looping.
    for (std::uint32_t sector = start; sector != EndOfChain; sector = table[sector]) {
        if (sector >= table.size() || chain.size() >= limit || sector == FreeSector || sector == FatSector ||
            sector == DifatSector)
            Broken("sector chain");
        chain.push_back(sector);
    }
    return chain;
}

std::string Reader::ReadSectors(const std::vector<std::uint32_t>& chain) const
{
    std::string out;
    out.reserve(chain.size() * sectorSize_);
    for (const std::uint32_t sector : chain) {
        // With 512-byte sectors, sector 2 starts at byte 1536.
        const std::size_t at = (static_cast<std::size_t>(sector) + 1) * sectorSize_;
        if (sector >= sectorCount_ || at >= bytes_.size())
            Broken("sector outside the file");
        // The last sector of a file may be stored short.
        out.append(bytes_, at, std::min(sectorSize_, bytes_.size() - at));
    }
    return out;
}

const Reader::Entry* Reader::Find(const std::wstring& name) const
{
    // A linear search over the top-level entries; when names repeat, the first one in walk order
    // wins.
    for (const std::size_t index : rootChildren_)
        if (SameName(entries_[index].name, name))
            return &entries_[index];
    return nullptr;
}

bool Reader::Has(const std::wstring& name) const
{
    return Find(name) != nullptr;
}

std::optional<std::string> Reader::Stream(const std::wstring& name) const
{
    const Entry* entry = Find(name);
    if (entry == nullptr || entry->type != StreamEntry)
        return std::nullopt;
    // A size beyond all the sector bytes of the file is rejected before any chain is read.
    if (entry->size > static_cast<std::uint64_t>(sectorCount_) * sectorSize_)
        Broken("stream larger than the file");
    std::string data;
    if (entry->size < miniCutoff_) {
        // A stream smaller than the cutoff lives in the mini stream, in 64-byte mini sectors
        // linked by the mini table. The limit is how many mini sectors the mini stream can hold,
        // plus one.
        const auto chain = Chain(entry->start, miniFat_, miniStream_.size() / MiniSectorSize + 1);
        for (std::size_t i = 0; i < chain.size(); ++i) {
            // Mini sector n starts at n * 64 within the mini stream, which has no header of its
            // own.
            const std::size_t at = static_cast<std::size_t>(chain[i]) * MiniSectorSize;
            // Only a stream's last mini sector may lie in a short end of the mini stream.
            if (at >= miniStream_.size() || (i + 1 < chain.size() && at + MiniSectorSize > miniStream_.size()))
                Broken("mini sector outside the mini stream");
            data.append(miniStream_, at, std::min(MiniSectorSize, miniStream_.size() - at));
        }
    } else {
        data = ReadSectors(Chain(entry->start, fat_, sectorCount_));
    }
    // Chains cover whole sectors, so the data is then cut to the recorded size. Fewer bytes than
    // that means the chain ended early.
    if (data.size() < entry->size)
        Broken("stream cut short");
    data.resize(entry->size);
    return data;
}

std::string Write(const std::wstring& streamName, std::string stream)
{
    constexpr std::size_t sectorSize = 512;
    constexpr std::size_t perSector = sectorSize / 4;
    // A stream shorter than 4096 bytes is padded with zeros and recorded as 4096 bytes long. That
    // equals the cutoff written into the header, so Reader never looks for it in a mini stream and
    // the container needs none.
    const std::size_t contentSize = std::max<std::size_t>(stream.size(), 4096);
    const std::size_t streamSectors = (contentSize + sectorSize - 1) / sectorSize;
    const std::size_t directorySectors = 1;
    // The allocation table covers every sector, its own and the DIFAT's included.
    std::size_t fatSectors = 1;
    std::size_t difatSectors = 0;
    // Grows the table until it has an entry for every sector. A 10000-byte stream takes 20
    // sectors; with 1 directory and 1 table sector that is 22, within one table sector's 128
    // entries.
    for (;;) {
        difatSectors =
            fatSectors > HeaderDifatCount ? (fatSectors - HeaderDifatCount + perSector - 2) / (perSector - 1) : 0;
        const std::size_t total = streamSectors + directorySectors + fatSectors + difatSectors;
        if (fatSectors * perSector >= total)
            break;
        ++fatSectors;
    }
    // Layout after the header: stream sectors from sector 0, then the directory sector, then the
    // table sectors, then the DIFAT sectors.
    const std::uint32_t directoryStart = static_cast<std::uint32_t>(streamSectors);
    const std::uint32_t fatStart = directoryStart + directorySectors;
    const std::uint32_t difatStart = fatStart + static_cast<std::uint32_t>(fatSectors);

    // Fields go in at the offsets Reader reads: shift 9 at 30 and 6 at 32, table sector count at
    // 44, directory start at 48, cutoff 4096 at 56, no mini table at 60 and 64, DIFAT start and
    // count at 68 and 72, and 109 table sector numbers from 76 up to byte 512.
    std::string header;
    header.append(Signature, 8);
    header.append(16, '\0');
    Bytes::Put16(header, 0x003E);
    Bytes::Put16(header, 3);
    Bytes::Put16(header, 0xFFFE);
    Bytes::Put16(header, 9);
    Bytes::Put16(header, 6);
    header.append(6, '\0');
    Bytes::Put32(header, 0);
    Bytes::Put32(header, static_cast<std::uint32_t>(fatSectors));
    Bytes::Put32(header, directoryStart);
    Bytes::Put32(header, 0);
    Bytes::Put32(header, 4096);
    Bytes::Put32(header, EndOfChain);
    Bytes::Put32(header, 0);
    Bytes::Put32(header, difatSectors > 0 ? difatStart : EndOfChain);
    Bytes::Put32(header, static_cast<std::uint32_t>(difatSectors));
    for (std::size_t i = 0; i < HeaderDifatCount; ++i)
        Bytes::Put32(header, i < fatSectors ? fatStart + static_cast<std::uint32_t>(i) : FreeSector);

    // The container is laid out around the stream's own bytes, which are not copied anew.
    const std::size_t streamSize = stream.size();
    std::string out = std::move(stream);
    out.reserve(sectorSize * (1 + streamSectors + directorySectors + fatSectors + difatSectors));
    out.insert(0, header);
    // Zeros fill the last stream sector, and a short stream up to 4096 bytes.
    out.append(streamSectors * sectorSize - streamSize, '\0');

    // Directory: the root and the one stream; the other two slots are unused.
    auto entry = [&out](const std::wstring& name, int type, std::uint32_t child, std::uint32_t start,
                        std::uint32_t size) {
        const std::size_t begin = out.size();
        for (const wchar_t c : name)
            Bytes::Put16(out, static_cast<unsigned>(c));
        // The name is padded to 64 bytes, and its length counts the terminator, as Reader expects.
        out.append(64 - 2 * name.size(), '\0');
        Bytes::Put16(out, name.empty() ? 0 : static_cast<unsigned>(2 * (name.size() + 1)));
        Bytes::Put8(out, static_cast<unsigned>(type));
        Bytes::Put8(out, 1); // black
        Bytes::Put32(out, NoStream);
        Bytes::Put32(out, NoStream);
        Bytes::Put32(out, child);
        // Bytes 80 to 115 stay zero; the first sector goes at 116, the size at 120, and its zero
        // upper half at 124.
        out.append(16 + 4 + 16, '\0');
        Bytes::Put32(out, start);
        Bytes::Put32(out, size);
        Bytes::Put32(out, 0);
        out.resize(begin + EntrySize, '\0');
    };
    // Child 1 makes the stream the root's only top-level entry. Start EndOfChain and size 0 mean
    // no mini stream.
    entry(L"Root Entry", RootEntry, 1, EndOfChain, 0);
    entry(streamName, StreamEntry, NoStream, 0, static_cast<std::uint32_t>(contentSize));
    // Two empty entries fill the directory's single 512-byte sector with four 128-byte entries.
    entry(L"", 0, NoStream, 0, 0);
    entry(L"", 0, NoStream, 0, 0);

    std::vector<std::uint32_t> fat(fatSectors * perSector, FreeSector);
    // Stream sectors link in order, 0 to 1 and onward, and the last one ends the chain.
    for (std::size_t i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? static_cast<std::uint32_t>(i + 1) : EndOfChain;
    fat[directoryStart] = EndOfChain;
    for (std::size_t i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = FatSector;
    for (std::size_t i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = DifatSector;
    for (const std::uint32_t value : fat)
        Bytes::Put32(out, value);

    // DIFAT entries continue the table sector numbers past the 109 in the header. Each DIFAT
    // sector's last slot names the next DIFAT sector, or EndOfChain for the last one.
    for (std::size_t d = 0; d < difatSectors; ++d) {
        for (std::size_t i = 0; i < perSector - 1; ++i) {
            const std::size_t index = HeaderDifatCount + d * (perSector - 1) + i;
            Bytes::Put32(out, index < fatSectors ? fatStart + static_cast<std::uint32_t>(index) : FreeSector);
        }
        Bytes::Put32(out, d + 1 < difatSectors ? difatStart + static_cast<std::uint32_t>(d + 1) : EndOfChain);
    }
    return out;
}

} // namespace Spreadsheet::CompoundFile
