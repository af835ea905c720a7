// The .xlsx reader's XML scanner: on what it reads, the events libxml2 gives; the rest it
// declines, and the reader then reads the package with libxml2 alone.
#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include "app/phonebook/spreadsheet/XlsxReader.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "tests/phonebook/XmlEventLog.h"
#include "tests/util/TempFolder.h"
#include "util/StringOp.h"

namespace {

using Spreadsheet::SheetData;

// The XML parts of a zip archive by name.
std::vector<std::pair<std::string, std::string>> XmlParts(const std::filesystem::path& path)
{
    std::vector<std::pair<std::string, std::string>> parts;
    // `EXPECT_NE` rather than an assertion, so the path is reported and the loop below still runs.
    unzFile zip = unzOpen64(path.c_str());
    EXPECT_NE(zip, nullptr) << path;
    // Walks the entries in archive order and stops at the first status other than UNZ_OK, which
    // includes the end of the list.
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        // Sized from the entry's uncompressed size, so one read takes the whole entry.
        std::string bytes(info.uncompressed_size, '\0');
        unzOpenCurrentFile(zip);
        unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        unzCloseCurrentFile(zip);
        // Every entry is read, but only names ending in .xml or .rels are kept, so images and
        // other binaries never reach the scanner.
        if (std::string_view(name).ends_with(".xml") || std::string_view(name).ends_with(".rels"))
            parts.emplace_back(name, std::move(bytes));
    }
    unzClose(zip);
    return parts;
}

// The scanner reads the XML, cut in reads of several sizes, to libxml2's events.
void ExpectScannedAsLibxml2(std::string_view xml, const std::string& what)
{
    // libxml2 is the reference: if it refuses the text, the assertion stops here, before any
    // comparison.
    const XmlEvents::Outcome parsed = XmlEvents::WithLibxml2(xml);
    ASSERT_TRUE(parsed.accepted) << what;
    // Reads of 1 byte put a boundary between every pair of bytes, and reads of 3 split multi-byte
    // UTF-8 characters. Reads of 64 split long runs, and 1 << 20 hands over any part below a
    // megabyte in one read.
    for (const std::size_t chunk : {1, 3, 64, 1 << 20}) {
        const XmlEvents::Outcome scanned = XmlEvents::WithScanner(xml, chunk);
        EXPECT_TRUE(scanned.accepted) << what << ", reads of " << chunk;
        EXPECT_EQ(scanned.events, parsed.events) << what << ", reads of " << chunk;
    }
}

// Every cell the same, value, kind and format.
void ExpectSameSheets(const std::optional<SheetData>& one, const std::optional<SheetData>& other)
{
    // Both readers must fail together or succeed together; after that, an empty result on both
    // sides is a match.
    ASSERT_EQ(one.has_value(), other.has_value());
    if (!one)
        return;
    // Asserted rather than expected, because the loop walks the first sheet's bounds and looks up
    // the same cells in the second.
    ASSERT_EQ(one->LastRow(), other->LastRow());
    ASSERT_EQ(one->LastColumn(), other->LastColumn());
    EXPECT_EQ(one->Count(), other->Count());
    EXPECT_EQ(one->formats, other->formats);
    EXPECT_EQ(one->date1904, other->date1904);
    for (int row = 1; row <= one->LastRow(); ++row)
        for (int column = 1; column <= one->LastColumn(); ++column) {
            const auto* a = one->Find(row, column);
            const auto* b = other->Find(row, column);
            // A cell that exists in only one sheet stops the test and names the row and column.
            ASSERT_EQ(a == nullptr, b == nullptr) << row << "," << column;
            if (a != nullptr) {
                EXPECT_EQ(a->kind, b->kind) << row << "," << column;
                EXPECT_EQ(a->number, b->number) << row << "," << column;
                EXPECT_EQ(a->text, b->text) << row << "," << column;
                EXPECT_EQ(a->format, b->format) << row << "," << column;
            }
        }
}

TEST(XmlScanner, ReadsEveryPartOfTheFixturesAsLibxml2Does)
{
    // A loop so further fixtures can be added to the list; `name` is a copy, which lets it join
    // the message text.
    for (const std::string name : {"cells.xlsx"}) {
        const auto path = SheetTest::Fixture(name);
        const auto parts = XmlParts(path);
        // More than five parts shows that the archive opened and listed; an empty list would pass
        // the loop below without testing anything.
        ASSERT_GT(parts.size(), 5u);
        for (const auto& [part, xml] : parts)
            ExpectScannedAsLibxml2(xml, name + " " + part);
        const std::string bytes = SheetTest::ReadBytes(path);
        // Beyond the single parts, the whole workbook read through the scanner must equal the one
        // read by libxml2 alone.
        ExpectSameSheets(Spreadsheet::ReadXlsx(bytes), Spreadsheet::ReadXlsxWithLibxml2(bytes));
    }
}

TEST(XmlScanner, ReadsWhatSpreadsheetProgramsWriteAsLibxml2Does)
{
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // `ExpectScannedAsLibxml2` asserts that libxml2 accepts each case, so every text here must be
    // well formed.
    const std::string cases[] = {
        // A byte-order mark, a declaration, CR LF line ends, prefixed and default namespaces.
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<x:worksheet xmlns:x=\"" + main +
            "\" xmlns:mc=\"urn:mc\" mc:Ignorable=\"x14ac\"><x:sheetData>\r\n<x:row r=\"1\"><x:c "
            "r=\"A1\"><x:v>1</x:v></x:c>"
            "</x:row></x:sheetData></x:worksheet>\r\n",
        // References in text and values, white space in values, lone CRs, "]" and ">" in text.
        "<sst xmlns=\"" + main +
            "\"><si><t xml:space=\"preserve\"> a&amp;b &lt;&gt;&quot;&apos; &#x4E2D;&#25991;&#128512; ] > "
            "]]\r\nx\ry</t></si>"
            "<si a='t&#9;a\tb\r\nc&amp;d&#38;e&#10;\"' b=\"'&#x20;>\"><t>_x000D_</t></si></sst>",
        // A default namespace taken back, an empty element, blanks inside tags.
        "<?xml version='1.0'?><a xmlns=\"urn:a\" xmlns:r=\"urn:r\"><b xmlns=\"\" r:id = \"rId1\" /><c\t/></a \n>",
        // Text longer than a read, multi-byte characters across reads, a tag longer than the
        // scanner's first buffer.
        "<t>" + std::string(5000, 'x') + "中文" + std::string(3000, 'y') + "</t>",
        "<a b=\"" + std::string(100000, 'v') + "&amp;\"/>",
    };
    // Only the first 80 characters label a failure, so the 5000- and 100000-byte cases do not
    // flood the output.
    for (const std::string& xml : cases)
        ExpectScannedAsLibxml2(xml, xml.substr(0, 80));
}

TEST(XmlScanner, DeclinesWhatItDoesNotRead)
{
    const std::string cases[] = {
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<a><!-- note --></a>",
        "<a><![CDATA[x]]></a>",
        "<?xml-stylesheet href=\"s\"?><a/>",
        "<a><?pi x?></a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
        "<?xml version=\"1.1\"?><a/>",
        std::string("\xFF\xFE<\0a\0/\0>\0", 10),
        " <?xml version=\"1.0\"?><a/>",
        // Faults libxml2 refuses or reports.
        "<a><b></a></b>",
        "<a>x]]>y</a>",
        "<a b=\"1\" b=\"2\"/>",
        "<a xmlns:p=\"urn:1\" xmlns:q=\"urn:1\" p:b=\"1\" q:b=\"2\"/>",
        "<p:a/>",
        "<a p:b=\"1\"/>",
        "<a xmlns:p=\"\"/>",
        "<a b=1/>",
        "<a b=\"<\"/>",
        "<a b=\"1\"c=\"2\"/>",
        "<a>&nbsp;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#X41;</a>",
        "<a>\x01</a>",
        "<a>\xC0\x80</a>",
        "<a>\xED\xA0\x80</a>",
        "<a>\xEF\xBF\xBE</a>",
        "<a>\xF4\x90\x80\x80</a>",
        "<a>cut short",
        "<a/>x",
        "<a/><b/>",
        "",
    };
    // Each case must end in something other than `Scan::Done`, both when read byte by byte and
    // when read in one 4096-byte piece.
    for (const std::string& xml : cases)
        for (const std::size_t chunk : {1, 4096})
            EXPECT_FALSE(XmlEvents::WithScanner(xml, chunk).accepted) << xml << ", reads of " << chunk;

    // 200 nested elements are well formed, yet the scanner must decline them, so its depth bound
    // lies below 200.
    std::string deep;
    for (int i = 0; i < 200; ++i)
        deep += "<a>";
    for (int i = 0; i < 200; ++i)
        deep += "</a>";
    EXPECT_FALSE(XmlEvents::WithScanner(deep, 4096).accepted);

    // Past ScanLimit the part is libxml2's, whose bounds begin not far above.
    std::string large = "<a/>" + std::string(Spreadsheet::Ooxml::ScanLimit, ' ');
    // "<a/>" plus ScanLimit spaces makes ScanLimit + 4 bytes, which is declined even though the
    // root element ends at once.
    EXPECT_FALSE(XmlEvents::WithScanner(large, 1 << 20).accepted);
    large.resize(Spreadsheet::Ooxml::ScanLimit);
    // Exactly ScanLimit bytes, the root and ScanLimit - 4 spaces, is accepted, so the limit counts
    // whole parts up to and including ScanLimit.
    EXPECT_TRUE(XmlEvents::WithScanner(large, 1 << 20).accepted);
}

TEST(XmlScanner, ADeclinedPartIsReadWithLibxml2)
{
    const TempFolder folder;
    // The sheet holds a comment and the shared string a CDATA section, both cases the scanner
    // declines, so `ReadXlsx` must fall back to libxml2 to get these cells.
    auto parts = SheetTest::SimpleXlsx(R"(<row r="1"><!-- kept by a tool --><c r="A1" t="s"><v>0</v></c>)"
                                       R"(<c r="B1"><v>2.5</v></c></row>)",
                                       R"(<si><t><![CDATA[<甲>]]></t></si>)");
    SheetTest::WriteXlsx(folder.path() / "declined.xlsx", parts);
    const std::string bytes = SheetTest::ReadBytes(folder.path() / "declined.xlsx");
    const auto sheet = Spreadsheet::ReadXlsx(bytes);
    ASSERT_TRUE(sheet);
    ASSERT_NE(sheet->Find(1, 1), nullptr);
    // The CDATA content is taken as plain text, so its angle brackets and the CJK character come
    // through unchanged.
    EXPECT_EQ(sheet->Find(1, 1)->text, L"<甲>");
    ASSERT_NE(sheet->Find(1, 2), nullptr);
    EXPECT_EQ(sheet->Find(1, 2)->number, 2.5);
    ExpectSameSheets(sheet, Spreadsheet::ReadXlsxWithLibxml2(bytes));
}

// libxml2 hands an ampersand in an attribute value over as "&#38;": a part named with one was
// looked for under that name and the workbook refused as damaged.
TEST(XmlScanner, AnAmpersandInAnAttributeIsOneCharacter)
{
    const TempFolder folder;
    auto parts =
        SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1" s="1"><v>3</v></c></row>)", {},
                              R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="0&quot;&amp;&quot;"/>)"
                              R"(</numFmts><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs>)");
    const std::string sheet = parts.others.at("xl/worksheets/sheet1.xml");
    parts.others.erase("xl/worksheets/sheet1.xml");
    // The sheet part moves to a name with a bare '&', which is legal in a zip entry name.
    parts.others["xl/worksheets/a&b.xml"] = sheet;
    const std::string target = "worksheets/sheet1.xml";
    // Within the relationships XML the same target must be written as &amp;, so a reader finds the
    // part only if it decodes this to one character.
    parts.workbookRels.replace(parts.workbookRels.find(target), target.size(), "worksheets/a&amp;b.xml");
    SheetTest::WriteXlsx(folder.path() / "ampersand.xlsx", parts);
    const std::string bytes = SheetTest::ReadBytes(folder.path() / "ampersand.xlsx");
    // Both the scanner path and the libxml2 path must find the moved sheet.
    for (const auto& sheet : {Spreadsheet::ReadXlsx(bytes), Spreadsheet::ReadXlsxWithLibxml2(bytes)}) {
        ASSERT_TRUE(sheet);
        ASSERT_NE(sheet->Find(1, 1), nullptr);
        EXPECT_EQ(sheet->Find(1, 1)->number, 3);
        // The cell's s="1" picks the second xf, with numFmtId 164, whose code decodes from
        // 0&quot;&amp;&quot; to 0"&".
        EXPECT_EQ(sheet->formats.at(static_cast<std::size_t>(sheet->Find(1, 1)->format)), L"0\"&\"");
    }
}

} // namespace
