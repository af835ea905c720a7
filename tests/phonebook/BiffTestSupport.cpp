/*
 * Test helpers that build BIFF workbook streams record by record and wrap them in compound files
 * with hand-laid sectors, allocation tables and directories, so tests can feed exact bytes to the
 * workbook readers. Integers are read and written little-endian with Get/Set16 and Get32/Set32.
 * Record, CellData and NumberRecord assemble records, FindRecord and FirstSheetEnd locate them,
 * and Splice edits a stream while keeping its 0x0085 offsets valid. Container places streams of at
 * least 4096 bytes in regular sectors, while UnpaddedContainer places one smaller stream in the
 * mini stream. ReadAll reads a file back through either workbook holder.
 */
#include "tests/phonebook/BiffTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "util/StringOp.h"

namespace BiffTest {

std::uint16_t Get16(const std::string& bytes, size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t Get32(const std::string& bytes, size_t at)
{
    return Get16(bytes, at) | static_cast<std::uint32_t>(Get16(bytes, at + 2)) << 16;
}

void Set16(std::string& bytes, size_t at, unsigned value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Set32(std::string& bytes, size_t at, std::uint32_t value)
{
    Set16(bytes, at, value & 0xFFFF);
    Set16(bytes, at + 2, value >> 16);
}

// Each record is a 4-byte head (type, then data length) followed by the data, so the length must
// fit in 16 bits.
std::string Record(std::uint16_t type, const std::string& data)
{
    std::string record(4, '\0');
    Set16(record, 0, type);
    Set16(record, 2, static_cast<unsigned>(data.size()));
    return record + data;
}

std::string CellData(unsigned row, unsigned column, unsigned xf, const std::string& value)
{
    std::string data(6, '\0');
    Set16(data, 0, row);
    Set16(data, 2, column);
    Set16(data, 4, xf);
    return data + value;
}

std::string NumberRecord(unsigned row, unsigned column, unsigned xf, double number)
{
    std::string value(8, '\0');
    // The double is copied in host byte order, not through Set32.
    std::memcpy(value.data(), &number, 8);
    return Record(0x0203, CellData(row, column, xf, value));
}

size_t FindRecord(const std::string& stream, std::uint16_t type, size_t from)
{
    // Steps record to record by 4 plus each data length; it never checks bytes that fall inside a
    // record's data.
    for (size_t at = from; at + 4 <= stream.size(); at += 4 + Get16(stream, at + 2))
        if (Get16(stream, at) == type)
            return at;
    // Returning stream.size() lets a caller go on after the failure is recorded.
    ADD_FAILURE() << "no record " << type;
    return stream.size();
}

void Splice(std::string& stream, size_t at, size_t erase, const std::string& insert)
{
    stream.replace(at, erase, insert);
    const auto shift = static_cast<std::int64_t>(insert.size()) - static_cast<std::int64_t>(erase);
    // Walks from offset 0 to the first 0x000A record and moves each 0x0085 offset that lies past
    // the edit. Inserting 10 bytes over 4 gives a shift of 6, so an offset of 100 with at = 50
    // becomes 106.
    for (size_t entry = 0; Get16(stream, entry) != 0x000A; entry += 4 + Get16(stream, entry + 2))
        if (Get16(stream, entry) == 0x0085 && Get32(stream, entry + 4) > at)
            Set32(stream, entry + 4, static_cast<std::uint32_t>(Get32(stream, entry + 4) + shift));
}

size_t FirstSheetEnd(const std::string& stream)
{
    // Reads the sheet offset held in the first four data bytes of the first 0x0085 record, then
    // finds the first 0x000A record from there.
    return FindRecord(stream, 0x000A, Get32(stream, FindRecord(stream, 0x0085) + 4));
}

std::string WorkbookStream(const std::filesystem::path& path)
{
    const std::string bytes = SheetTest::ReadBytes(path);
    // Dereferences the lookup without a check, so the file must hold a Workbook stream.
    return *Spreadsheet::CompoundFile::Reader(bytes).Stream(L"Workbook");
}

Rows ReadAll(const std::filesystem::path& path, Through through)
{
    std::unique_ptr<Spreadsheet::Holder> holder;
    if (through == Through::Excel)
        holder = std::make_unique<ExcelWorkbook>();
    else
        holder = std::make_unique<WpsWorkbook>();
    const auto worksheet = holder->Open(holder->CreateApplication(), Util::Text::StringOp::FromUTF8(path.string()));
    const auto size = holder->GetUsedSize(worksheet);
    const auto cells = holder->GetCells(worksheet);
    Rows rows;
    // Rows are numbered from 1, and each row is read across the full used width.
    for (int row = 1; row <= size.rows; ++row)
        rows.push_back(holder->ReadRow(cells, row, size.columns));
    return rows;
}

namespace {

constexpr size_t Sector = 512;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FatSector = 0xFFFFFFFD;
constexpr std::uint32_t NoEntry = 0xFFFFFFFF;

// The header of a compound file of 512-byte sectors with one allocation table sector.
std::string Header(std::uint32_t directory, std::uint32_t fatSector, std::uint32_t miniFat,
                   std::uint32_t miniFatSectors)
{
    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.resize(Sector, '\0');
    Set16(header, 24, 0x003E);
    Set16(header, 26, 3);
    Set16(header, 28, 0xFFFE);
    Set16(header, 30, 9);
    Set16(header, 32, 6);
    Set32(header, 44, 1);
    Set32(header, 48, directory);
    Set32(header, 56, 4096);
    Set32(header, 60, miniFat);
    Set32(header, 64, miniFatSectors);
    Set32(header, 68, EndOfChain);
    Set32(header, 76, fatSector);
    // Slots 80 to 508 are marked NoEntry, so only the sector given at offset 76 is listed as an
    // allocation table sector.
    for (size_t i = 1; i < 109; ++i)
        Set32(header, 76 + 4 * i, NoEntry);
    return header;
}

// A directory entry without a left sibling.
std::string DirectoryEntry(const std::string& name, int type, int colour, std::uint32_t right, std::uint32_t child,
                           std::uint32_t start, size_t size)
{
    std::string bytes(128, '\0');
    // Each name byte becomes the low byte of a UTF-16 unit, so names must be single-byte
    // characters.
    for (size_t i = 0; i < name.size(); ++i)
        bytes[2 * i] = name[i];
    // The stored length counts bytes, including the terminating null: "Workbook" gives 18.
    Set16(bytes, 64, static_cast<unsigned>(2 * (name.size() + 1)));
    bytes[66] = static_cast<char>(type);
    bytes[67] = static_cast<char>(colour);
    Set32(bytes, 68, NoEntry);
    Set32(bytes, 72, right);
    Set32(bytes, 76, child);
    Set32(bytes, 116, start);
    Set32(bytes, 120, static_cast<std::uint32_t>(size));
    return bytes;
}

// One directory sector: the entries, then unused ones.
std::string Directory(std::string entries)
{
    // A 512-byte sector holds four 128-byte entries, and unused slots get NoEntry in all three
    // links.
    const size_t used = entries.size() / 128;
    entries.resize(Sector, '\0');
    for (size_t i = used; i < Sector / 128; ++i)
        for (const size_t link : {68, 72, 76})
            Set32(entries, i * 128 + link, NoEntry);
    return entries;
}

// One sector of an allocation table; the rest of it is free.
std::string Table(const std::vector<std::uint32_t>& entries)
{
    EXPECT_LE(entries.size(), Sector / 4);
    // Entries left unset stay 0xFFFFFFFF, the same value as NoEntry.
    std::string bytes(Sector, '\xFF');
    for (size_t i = 0; i < entries.size(); ++i)
        Set32(bytes, 4 * i, entries[i]);
    return bytes;
}

} // namespace

std::string Container(const std::vector<std::pair<std::string, std::string>>& streams)
{
    // Streams one after another, then the directory (one sector: root and three entries), then
    // one allocation table sector.
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> starts;
    std::string body;
    for (const auto& [name, bytes] : streams) {
        // At least 4096 bytes, the size written at header offset 56, keeps each stream in regular
        // sectors rather than the mini stream.
        EXPECT_GE(bytes.size(), 4096u) << name;
        starts.push_back(static_cast<std::uint32_t>(fat.size()));
        // A 5000-byte stream takes (5000 + 511) / 512 = 10 sectors: its table entries chain
        // 0→1…→9, sector 9 holds EndOfChain, and the next stream starts at sector 10.
        const size_t count = (bytes.size() + Sector - 1) / Sector;
        for (size_t i = 0; i < count; ++i)
            fat.push_back(i + 1 < count ? static_cast<std::uint32_t>(fat.size() + 1) : EndOfChain);
        body += bytes;
        // The last sector of each stream is padded with zeros, so the next one starts on a sector
        // boundary.
        body.resize(fat.size() * Sector, '\0');
    }
    EXPECT_LE(streams.size(), 2u);
    const auto directory = static_cast<std::uint32_t>(fat.size());
    fat.push_back(EndOfChain);
    const auto table = static_cast<std::uint32_t>(fat.size());
    fat.push_back(FatSector);

    // The root's child is the first stream, black, and the second its right sibling, red: a
    // valid red-black tree when the second name sorts after the first.
    std::string entries = DirectoryEntry("Root Entry", 5, 1, NoEntry, 1, EndOfChain, 0);
    for (size_t i = 0; i < streams.size(); ++i)
        entries += DirectoryEntry(streams[i].first, 2, i == 0 ? 1 : 0,
                                  i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : NoEntry, NoEntry,
                                  starts[i], streams[i].second.size());
    return Header(directory, table, EndOfChain, 0) + body + Directory(entries) + Table(fat);
}

std::string SmallWorkbook(const std::string& sheetRecords)
{
    auto bof = [](unsigned kind) {
        std::string data(16, '\0');
        Set16(data, 0, 0x0600);
        Set16(data, 2, kind);
        return data;
    };
    std::string xf(20, '\0');
    Set16(xf, 4, 0x0001);
    std::string stream = Record(0x0809, bof(0x0005)) + Record(0x00E0, xf);
    // Points at the first four data bytes of the 0x0085 record, which are filled in once the
    // position of the second part is known.
    const size_t sheetOffset = stream.size() + 4;
    stream += Record(0x0085, std::string("\0\0\0\0\0\0\x06\x00Sheet1", 14)) + Record(0x000A, {});
    // The first part ends here, so the second part's 0x0809 record starts at this offset.
    Set32(stream, sheetOffset, static_cast<std::uint32_t>(stream.size()));
    return stream + Record(0x0809, bof(0x0010)) + sheetRecords + Record(0x000A, {});
}

std::string UnpaddedContainer(const std::string& stream)
{
    constexpr size_t miniSector = 64;
    EXPECT_LT(stream.size(), 4096u);
    // Sector 0 the allocation table, 1 the directory, 2 the mini allocation table, from 3 on
    // the mini stream, which holds the stream from its first mini sector on.
    const size_t miniSectors = (stream.size() + miniSector - 1) / miniSector;
    // For a 1000-byte stream, 16 mini sectors make 1024 bytes, which fill 2 sectors, 3 and 4.
    const size_t miniStreamSectors = (miniSectors * miniSector + Sector - 1) / Sector;
    std::vector<std::uint32_t> fat{FatSector, EndOfChain, EndOfChain};
    for (size_t i = 0; i < miniStreamSectors; ++i)
        fat.push_back(i + 1 < miniStreamSectors ? static_cast<std::uint32_t>(fat.size() + 1) : EndOfChain);
    std::vector<std::uint32_t> miniFat;
    for (size_t i = 0; i < miniSectors; ++i)
        miniFat.push_back(i + 1 < miniSectors ? static_cast<std::uint32_t>(i + 1) : EndOfChain);

    const std::string entries = DirectoryEntry("Root Entry", 5, 1, NoEntry, 1, 3, miniSectors * miniSector) +
        DirectoryEntry("Workbook", 2, 1, NoEntry, NoEntry, 0, stream.size());
    // The stream is appended without padding, so the file ends at its last byte rather than on a
    // 512-byte boundary.
    return Header(1, 0, 2, 1) + Table(fat) + Directory(entries) + Table(miniFat) + stream;
}

} // namespace BiffTest
