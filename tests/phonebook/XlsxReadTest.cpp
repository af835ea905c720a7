// What the .xlsx reader takes from a package: string forms, value types, number formats,
// sparse rows, the first worksheet in workbook order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/phonebook/spreadsheet/Workbook.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "tests/util/TempFolder.h"

namespace {

using Rows = std::vector<std::vector<std::wstring>>;

// Reads every cell of the first worksheet through the given holder type, rows 1 to the used size.
// Every row is read to the used column count, so short or missing rows come back as empty strings.
template <typename Holder>
Rows ReadAll(const TempFolder& folder, const std::string& name)
{
    Holder holder;
    const auto worksheet = holder.Open(holder.CreateApplication(), folder.wide(name));
    const auto size = holder.GetUsedSize(worksheet);
    const auto cells = holder.GetCells(worksheet);
    Rows rows;
    for (int row = 1; row <= size.rows; ++row)
        rows.push_back(holder.ReadRow(cells, row, size.columns));
    return rows;
}

TEST(XlsxRead, StringFormsValueTypesAndFormats)
{
    // Three shared strings: a plain one, a rich text of two runs with a phonetic run, and an empty
    // item. The runs are joined and the rPh text is left out, which gives 富 文本, with the space
    // kept by xml:space.
    const std::string shared = R"(<si><t>plain</t></si>)"
                               R"(<si><r><rPr><b/></rPr><t>富</t></r><r><t xml:space="preserve"> 文本</t></r>)"
                               R"(<rPh sb="0" eb="1"><t>fu</t></rPh></si>)"
                               R"(<si/>)";
    // A cell's s attribute indexes cellXfs: s=1 uses built-in 14, s=2 the custom 164, s=3 built-in
    // 22 and s=4 built-in 49.
    const std::string styles =
        R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/></numFmts>)"
        R"(<cellStyleXfs count="1"><xf numFmtId="2"/></cellStyleXfs>)"
        R"(<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="22"/><xf numFmtId="49"/></cellXfs>)";
    // Row 5 is absent. Row 6's second cell has no r, so it takes the column after B6. Row 7 has no
    // r, so it follows row 6.
    const std::string sheet =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><r><t>内</t></r><r><t>联</t></r></is></c></row>)"
        R"(<row r="2"><c r="A2" t="b"><v>0</v></c><c r="B2" t="e"><v>#N/A</v></c><c r="C2" t="str"><f>A1</f><v>公式</v></c></row>)"
        R"(<row r="3"><c r="A3" s="1"><v>42068</v></c><c r="B3" s="2"><v>42068</v></c><c r="C3" s="3"><v>42068.5</v></c></row>)"
        R"(<row r="4"><c r="A4" t="d"><v>2015-03-05</v></c><c r="B4" s="4"><v>13800138000</v></c><c r="C4" t="s"><v>2</v></c></row>)"
        R"(<row r="6"><c r="B6"><v>1.5</v></c><c><v>2.5</v></c></row>)"
        R"(<row><c r="A7"><v>7</v></c></row>)";
    TempFolder folder;
    SheetTest::WriteXlsx(folder.path() / "book.xlsx", SheetTest::SimpleXlsx(sheet, shared, styles));

    const Rows byValue = ReadAll<ExcelWorkbook>(folder, "book.xlsx");
    // By value, 42068 is 2015/3/5 and 42068.5 adds noon, whatever the date format. The t="d" cell
    // gives the same day. 13800138000 keeps all its digits, and the empty shared string reads as
    // empty.
    const Rows expectedValues = {
        {L"plain", L"富 文本", L"内联"},
        {L"FALSE", L"#N/A", L"公式"},
        {L"2015/3/5", L"2015/3/5", L"2015/3/5 12:00:00"},
        {L"2015/3/5", L"13800138000", L""},
        {L"", L"", L""},
        {L"", L"1.5", L"2.5"},
        {L"7", L"", L""},
    };
    EXPECT_EQ(byValue, expectedValues);

    // The displayed form follows each format: 164 gives 2015-03-05, 22 drops the seconds, and 49
    // leaves the digits as they are.
    const Rows displayed = ReadAll<WpsWorkbook>(folder, "book.xlsx");
    EXPECT_EQ(displayed[2], (std::vector<std::wstring>{L"2015/3/5", L"2015-03-05", L"2015/3/5 12:00"}));
    EXPECT_EQ(displayed[3], (std::vector<std::wstring>{L"2015/3/5", L"13800138000", L""}));
}

TEST(XlsxRead, ElementsCountOnlyInTheSpreadsheetNamespace)
{
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // The extension's own workbookPr, as a spreadsheet program writes it, says nothing of dates;
    // a dxf's number format shares the id of a cell format; a foreign element is named "c".
    const std::string styles = R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy/mm/dd"/></numFmts>)"
                               R"(<cellXfs count="2"><xf numFmtId="164"/><xf numFmtId="0"/></cellXfs>)"
                               R"(<dxfs count="1"><dxf><numFmt numFmtId="164" formatCode="0.00%"/></dxf></dxfs>)";
    // A1 has no s, so it takes cellXfs 0, the yyyy/mm/dd format, and not the dxf format that
    // shares id 164. The foreign o:c element adds no third column.
    auto parts = SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1"><v>41334</v></c><c r="B1" s="1"><v>5</v></c>)"
                                       R"(<o:c xmlns:o="urn:other" r="C1"><o:v>9</o:v></o:c></row>)",
                                       {}, styles);
    // The workbookPr in the main namespace sets the 1904 system, and the x15 one inside the
    // extension must not reset it.
    parts.workbook = R"(<workbook xmlns=")" + main +
        R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<workbookPr date1904="1"/><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets><extLst>)"
        R"(<ext uri="{140A7794-F4DE-4A83-A9FC-1B5E6E4A2E7C}" xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main">)"
        R"(<x15:workbookPr chartTrackingRefBase="1"/></ext></extLst></workbook>)";
    TempFolder folder;
    SheetTest::WriteXlsx(folder.path() / "1904.xlsx", parts);
    // 41334 would be 2013/3/1 in the 1900 system. Adding the 1462 days between the two systems
    // gives 2017/3/2.
    EXPECT_EQ(ReadAll<ExcelWorkbook>(folder, "1904.xlsx"), (Rows{{L"2017/3/2", L"5"}}));
    EXPECT_EQ(ReadAll<WpsWorkbook>(folder, "1904.xlsx"), (Rows{{L"2017/03/02", L"5"}}));

    // The same package with the spreadsheet namespace under a prefix, and in its strict form.
    for (const std::string& space : {main, std::string("http://purl.oclc.org/ooxml/spreadsheetml/main")}) {
        auto prefixed = SheetTest::SimpleXlsx("");
        prefixed.workbook = R"(<x:workbook xmlns:x=")" + space +
            R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
            R"(<x:workbookPr date1904="true"/><x:sheets><x:sheet name="S" sheetId="1" r:id="rId1"/></x:sheets></x:workbook>)";
        prefixed.others["xl/worksheets/sheet1.xml"] = R"(<x:worksheet xmlns:x=")" + space +
            R"("><x:sheetData><x:row r="2"><x:c r="B2" t="inlineStr"><x:is><x:t>前缀</x:t></x:is></x:c>)"
            R"(<x:c r="C2"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
        SheetTest::WriteXlsx(folder.path() / "prefixed.xlsx", prefixed);
        // Row 1 is absent, so it reads empty. The values in row 2 appear only if prefixed elements
        // are matched by their namespace rather than by their spelling.
        EXPECT_EQ(ReadAll<ExcelWorkbook>(folder, "prefixed.xlsx"), (Rows{{L"", L"", L""}, {L"", L"前缀", L"1"}}))
            << space;
    }
}

TEST(XlsxRead, PartsOutsideTheSpreadsheetNamespaceAreRefusedNotReadAsEmpty)
{
    using Spreadsheet::Problem;
    const std::string cells = R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)";
    struct Case {
        const char* name;
        Problem problem;
        std::function<void(SheetTest::XlsxParts&)> change;
    };
    // A worksheet outside the spreadsheet namespace is Damaged. A workbook part that is another
    // kind of office document is NotSpreadsheet.
    const Case cases[] = {
        {"worksheet without a namespace", Problem::Damaged,
         [&](auto& parts) { parts.others["xl/worksheets/sheet1.xml"] = "<worksheet>" + cells + "</worksheet>"; }},
        {"worksheet of another namespace", Problem::Damaged,
         [&](auto& parts) {
             parts.others["xl/worksheets/sheet1.xml"] = R"(<worksheet xmlns="urn:other">)" + cells + "</worksheet>";
         }},
        {"office document that is no workbook", Problem::NotSpreadsheet,
         [](auto& parts) {
             parts.workbook = R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                              R"(<w:body/></w:document>)";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh package and changes a single part.
        auto parts = SheetTest::SimpleXlsx("");
        c.change(parts);
        TempFolder folder;
        SheetTest::WriteXlsx(folder.path() / "other.xlsx", parts);
        ExcelWorkbook excel;
        try {
            // Open must throw here. Reaching the next line means the changed part was accepted.
            excel.Open(excel.CreateApplication(), folder.wide("other.xlsx"));
            ADD_FAILURE() << "opened";
        } catch (const Spreadsheet::Error& error) {
            EXPECT_EQ(error.GetProblem(), c.problem) << error.what();
        }
    }
}

TEST(XlsxRead, EscapedCharactersInStringsAreDecoded)
{
    // _xHHHH_ stands for the UTF-16 unit HHHH, in either case of hex digit. _x005F_ is an escaped
    // underscore, so _x005F_x0041_ reads _x0041_ rather than A, and a_x005f__x005F_b reads a__b. A
    // surrogate pair split over two escapes joins into one emoji. Bad hex, an upper-case X and a
    // missing closing underscore stay as written.
    const std::string shared = R"(<si><t>一_x000D_二</t></si>)"
                               R"(<si><t>_x005F_x0041_</t></si>)"
                               R"(<si><r><t>_x004a__x004B_</t></r><r><t>_x0043</t></r><r><t>_</t></r></si>)"
                               R"(<si><t>_xD83D__xDE00_ _x00G1_ _X0041_ _x0041</t></si>)"
                               R"(<si><t>a_x005f__x005F_b</t></si>)";
    // The cells carry no r, so they fill columns A to G in order. The inline string's runs decode
    // to a leading tab and a trailing underscore.
    const std::string sheet =
        R"(<row r="1"><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c><c t="s"><v>3</v></c>)"
        R"(<c t="s"><v>4</v></c><c t="inlineStr"><is><r><t>_x0009_制表</t></r><r><t>_x005F_</t></r></is></c>)"
        R"(<c t="str"><f>A1</f><v>一_x000D_二_x005F_x0041_</v></c></row>)";
    TempFolder folder;
    SheetTest::WriteXlsx(folder.path() / "escapes.xlsx", SheetTest::SimpleXlsx(sheet, shared));
    // Each <t> is decoded on its own: an escape cut across two runs stays as written. A formula's
    // text result is decoded as any other string.
    const Rows expected = {{L"一\r二", L"_x0041_", L"JK_x0043_", L"\U0001F600 _x00G1_ _X0041_ _x0041", L"a__b",
                            L"\t制表_", L"一\r二_x0041_"}};
    // Both holders decode alike, so they share one expectation.
    EXPECT_EQ(ReadAll<ExcelWorkbook>(folder, "escapes.xlsx"), expected);
    EXPECT_EQ(ReadAll<WpsWorkbook>(folder, "escapes.xlsx"), expected);
}

TEST(XlsxRead, SharedStringAndBooleanCellsWithoutAValueAreEmpty)
{
    // A boolean formula never calculated has no value: it neither reads FALSE nor widens the sheet.
    TempFolder folder;
    // A1 has no v and B1 an empty v, so both read empty rather than as shared string 0. C1 is
    // string 0, 有, and D1 is TRUE. Rows 2 and 3 hold only valueless cells, so the used size stays
    // one row by four columns.
    SheetTest::WriteXlsx(folder.path() / "novalue.xlsx",
                         SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1" t="s"/><c r="B1" t="s"><v></v></c>)"
                                               R"(<c r="C1" t="s"><v>0</v></c><c r="D1" t="b"><v>1</v></c></row>)"
                                               R"(<row r="2"><c r="A2" t="b"/><c r="B2" t="b"><f>A1=B1</f></c>)"
                                               R"(<c r="E2" t="b"><v></v></c></row><row r="3"><c r="F3" t="b"/></row>)",
                                               "<si><t>有</t></si>"));
    const Rows expected = {{L"", L"", L"有", L"TRUE"}};
    EXPECT_EQ(ReadAll<ExcelWorkbook>(folder, "novalue.xlsx"), expected);
    EXPECT_EQ(ReadAll<WpsWorkbook>(folder, "novalue.xlsx"), expected);
}

TEST(XlsxRead, IsoDateCellsAreTheDatesAndTimesTheyNameInEitherDateSystem)
{
    // Style 1 is a date format, 2 a time format; cells without one get a format for their value.
    const std::string styles =
        R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/></numFmts>)"
        R"(<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="20"/></cellXfs>)";
    // text is the cell's ISO text and style its cellXfs index. value is what ExcelWorkbook reads,
    // and displayed is what WpsWorkbook shows.
    struct Case {
        std::string text;
        int style;
        const wchar_t* value;
        const wchar_t* displayed;
    };
    // An ISO text names a date directly, not a day count, so both date systems must give the same
    // results.
    for (const bool date1904 : {false, true}) {
        // The day a time alone lies on: day 0 of the workbook's system.
        const std::string dayZero = date1904 ? "1904-01-01" : "1899-12-31";
        // Fractional seconds round, so 51.894 reads as 52 wherever seconds are shown. A time alone
        // reads without a date, and dayZero with a time reads as the time only. A trailing Z is
        // accepted, but an offset such as +08:00 is not.
        const Case cases[] = {
            {"2015-03-05", 0, L"2015/3/5", L"2015/3/5"},
            {"2015-03-05", 1, L"2015/3/5", L"2015-03-05"},
            {"2015-03-05T00:00:00.000Z", 0, L"2015/3/5", L"2015/3/5"},
            {"2015-03-05T12:30:01.894", 0, L"2015/3/5 12:30:02", L"2015/3/5 12:30"},
            {"2015-03-05T18:00", 1, L"2015/3/5 18:00:00", L"2015-03-05"},
            {"9999-12-31", 0, L"9999/12/31", L"9999/12/31"},
            {"23:44:51.894", 0, L"23:44:52", L"23:44:52"},
            {"23:44:51.894", 2, L"23:44:52", L"23:44"},
            {"T08:05Z", 0, L"8:05:00", L"8:05:00"},
            {dayZero, 2, L"0:00:00", L"0:00"},
            {dayZero + "T23:44:51", 0, L"23:44:51", L"23:44:51"},
            // Not dates: read as they are written.
            {"2015-02-29", 0, L"2015-02-29", L"2015-02-29"},
            {"2015-3-5", 0, L"2015-3-5", L"2015-3-5"},
            {"2015-03-05T24:00:00", 0, L"2015-03-05T24:00:00", L"2015-03-05T24:00:00"},
            {"2015-03-05T12:00:00+08:00", 0, L"2015-03-05T12:00:00+08:00", L"2015-03-05T12:00:00+08:00"},
            {"2015-03-05 12:00:00", 0, L"2015-03-05 12:00:00", L"2015-03-05 12:00:00"},
            {"1899-12-29", 1, L"1899-12-29", L"1899-12-29"},
            {"三月五日", 1, L"三月五日", L"三月五日"},
        };
        SCOPED_TRACE(date1904 ? "1904 system" : "1900 system");
        std::string row;
        for (std::size_t i = 0; i < std::size(cases); ++i)
            row += R"(<c t="d" s=")" + std::to_string(cases[i].style) + R"("><v>)" + cases[i].text + "</v></c>";
        auto parts = SheetTest::SimpleXlsx(R"(<row r="1">)" + row + "</row>", {}, styles);
        // Inserting workbookPr before <sheets> switches the package to the 1904 system.
        if (date1904)
            parts.workbook.replace(parts.workbook.find("<sheets>"), 0, R"(<workbookPr date1904="1"/>)");
        TempFolder folder;
        SheetTest::WriteXlsx(folder.path() / "dates.xlsx", parts);
        const Rows byValue = ReadAll<ExcelWorkbook>(folder, "dates.xlsx");
        const Rows displayed = ReadAll<WpsWorkbook>(folder, "dates.xlsx");
        ASSERT_EQ(byValue.size(), 1u);
        ASSERT_EQ(byValue[0].size(), std::size(cases));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(byValue[0][i], cases[i].value) << cases[i].text;
            EXPECT_EQ(displayed[0][i], cases[i].displayed) << cases[i].text;
        }
    }
}

TEST(XlsxRead, TheWorkbookPartsOwnContentTypeTellsABinaryWorkbook)
{
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string binary = "application/vnd.ms-excel.sheet.binary.macroEnabled.main";
    const std::string main = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    // Default entries give a content type by file extension, Override entries by full part name.
    const auto byExtension = [](const std::string& extension, const std::string& type) {
        return R"(<Default Extension=")" + extension + R"(" ContentType=")" + type + R"("/>)";
    };
    const auto byName = [](const std::string& part, const std::string& type) {
        return R"(<Override PartName=")" + part + R"(" ContentType=")" + type + R"("/>)";
    };
    struct Case {
        const char* name;
        std::string types;
        std::string workbook; // its name in xl/
        bool refused;
    };
    // Only the type that applies to the workbook part itself decides. An Override for it wins over
    // its extension's Default, and a binary Default for another extension is ignored. Both part
    // names and extensions match without regard to letter case, as /XL/Workbook.bin and BIN show.
    const Case cases[] = {
        // As a JavaScript spreadsheet library writes its packages.
        {"the extension bin is binary, the workbook XML",
         byExtension("bin", binary) + byExtension("XML", "application/xml") + byName("/xl/workbook.xml", main),
         "workbook.xml", false},
        {"an XML workbook named .bin", byName("/XL/Workbook.bin", main), "workbook.bin", false},
        {"the workbook's own type is binary", byExtension("xml", main) + byName("/xl/workbook.xml", binary),
         "workbook.xml", true},
        {"the workbook's extension is binary", byExtension("BIN", binary), "workbook.bin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parts =
            SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>读入</t></is></c></row>)");
        // The package is built by hand, so the workbook part can take the case's name, with its
        // relationships file named to match.
        std::vector<std::pair<std::string, std::string>> entries = {
            {"[Content_Types].xml",
             R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)" + c.types + "</Types>"},
            {"_rels/.rels",
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId1" Type=")" +
                 rel + R"(/officeDocument" Target="xl/)" + c.workbook + R"("/></Relationships>)"},
            {"xl/" + c.workbook, parts.workbook},
            {"xl/_rels/" + c.workbook + ".rels", parts.workbookRels}};
        for (const auto& [name, content] : parts.others)
            entries.emplace_back(name, content);
        TempFolder folder;
        SheetTest::WriteZip(folder.path() / "types.xlsx", entries);
        if (c.refused) {
            ExcelWorkbook excel;
            try {
                excel.Open(excel.CreateApplication(), folder.wide("types.xlsx"));
                ADD_FAILURE() << "opened";
            } catch (const Spreadsheet::Error& error) {
                // A binary workbook is refused as Unsupported.
                EXPECT_EQ(error.GetProblem(), Spreadsheet::Problem::Unsupported) << error.what();
            }
        } else {
            EXPECT_EQ(ReadAll<ExcelWorkbook>(folder, "types.xlsx"), (Rows{{L"读入"}}));
        }
    }
}

TEST(XlsxRead, EntriesNamedWithBackslashesAreReadAsWithSlashes)
{
    // A package zipped again on Windows: every entry below the root named with backslashes.
    const auto parts =
        SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="0"><v>0.5</v></c></row>)",
                              "<si><t>反斜杠</t></si>", R"(<cellXfs count="1"><xf numFmtId="10"/></cellXfs>)");
    // [Content_Types].xml lies at the root and has no separator to change.
    std::vector<std::pair<std::string, std::string>> entries = {{"[Content_Types].xml", parts.contentTypes},
                                                                {"_rels\\.rels", parts.rootRels},
                                                                {"xl\\workbook.xml", parts.workbook},
                                                                {"xl\\_rels\\workbook.xml.rels", parts.workbookRels}};
    for (const auto& [part, content] : parts.others) {
        std::string name = part;
        // Every other part name has its slashes turned into backslashes.
        std::replace(name.begin(), name.end(), '/', '\\');
        entries.emplace_back(name, content);
    }
    TempFolder folder;
    SheetTest::WriteZip(folder.path() / "windows.xlsx", entries);
    // Style 0 uses built-in format 10, so B1 reads 0.5 by value and displays as 50.00%.
    EXPECT_EQ(ReadAll<ExcelWorkbook>(folder, "windows.xlsx"), (Rows{{L"反斜杠", L"0.5"}}));
    EXPECT_EQ(ReadAll<WpsWorkbook>(folder, "windows.xlsx"), (Rows{{L"反斜杠", L"50.00%"}}));
}

TEST(XlsxRead, PartNamesCompareWithoutLetterCase)
{
    auto parts = SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="0"><v>2</v></c></row>)",
                                       "<si><t>大小写</t></si>", R"(<cellXfs count="1"><xf numFmtId="10"/></cellXfs>)");
    // Moves a part's content to a new name. The parts that refer to it are left unchanged, so the
    // reader must match names without regard to letter case.
    const auto rename = [&](const std::string& from, const std::string& to) {
        parts.others[to] = parts.others.at(from);
        parts.others.erase(from);
    };
    rename("xl/sharedStrings.xml", "xl/SharedStrings.xml");
    rename("xl/styles.xml", "XL/Styles.XML");
    rename("xl/worksheets/sheet1.xml", "xl/Worksheets/Sheet1.xml");
    TempFolder folder;
    SheetTest::WriteXlsx(folder.path() / "case.xlsx", parts);
    // The percent display, 200.00% for 2, shows that the renamed styles part was still found.
    EXPECT_EQ(ReadAll<WpsWorkbook>(folder, "case.xlsx"), (Rows{{L"大小写", L"200.00%"}}));
}

TEST(XlsxRead, TheFirstWorksheetInWorkbookOrder)
{
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    auto parts = SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>file one</t></is></c></row>)");
    // A chart sheet comes first, then the worksheet stored as sheet2.xml, then sheet1.xml.
    parts.workbook = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" + rel +
        R"("><sheets><sheet name="Chart" sheetId="3" r:id="rId3"/><sheet name="B" sheetId="2" r:id="rId2"/>)"
        R"(<sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    // rId2's target starts with a slash, so it is taken from the package root. The other targets
    // are relative to xl/.
    parts.workbookRels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                         R"(<Relationship Id="rId1" Type=")" +
        rel + R"(/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type=")" + rel +
        R"(/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId3" Type=")" + rel +
        R"(/chartsheet" Target="chartsheets/sheet1.xml"/></Relationships>)";
    parts.others["xl/worksheets/sheet2.xml"] =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="2"><c r="B2" t="inlineStr"><is><t>file two</t></is></c></row></sheetData></worksheet>)";
    parts.others["xl/chartsheets/sheet1.xml"] = R"(<chartsheet/>)";
    TempFolder folder;
    SheetTest::WriteXlsx(folder.path() / "order.xlsx", parts);
    // The chart sheet is passed over, and B, the first worksheet listed, is read, not the file
    // named sheet1.xml.
    EXPECT_EQ(ReadAll<ExcelWorkbook>(folder, "order.xlsx"), (Rows{{L"", L""}, {L"", L"file two"}}));
}

TEST(XlsxRead, MacroWorkbooksAreReadButNeverWritten)
{
    auto parts = SheetTest::SimpleXlsx(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>宏</t></is></c></row>)");
    const std::string main = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    // The main content type becomes the macro-enabled one, which makes the package a macro
    // workbook.
    parts.contentTypes.replace(parts.contentTypes.find(main), main.size(),
                               "application/vnd.ms-excel.sheet.macroEnabled.main+xml");
    // A vbaProject.bin part is added beside the others.
    parts.others["xl/vbaProject.bin"] = std::string(64, '\x01');
    TempFolder folder;
    SheetTest::WriteXlsx(folder.path() / "macro.xlsm", parts);
    const std::string before = SheetTest::ReadBytes(folder.path() / "macro.xlsm");
    {
        ExcelWorkbook excel;
        const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide("macro.xlsm")));
        EXPECT_EQ(excel.ReadRow(cells, 1, 1), std::vector<std::wstring>{L"宏"});
        // Writing throws. The byte comparison below shows that nothing was saved when the holder
        // closed.
        EXPECT_THROW(excel.WriteRow(cells, 2, {L"x"}), Spreadsheet::Error);
    }
    EXPECT_EQ(SheetTest::ReadBytes(folder.path() / "macro.xlsm"), before);
}

TEST(XlsxRead, AWorkbookWithoutWorksheetsGivesAnEmptyWorksheet)
{
    auto parts = SheetTest::SimpleXlsx("");
    parts.workbook =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)";
    TempFolder folder;
    SheetTest::WriteXlsx(folder.path() / "none.xlsx", parts);
    WpsWorkbook wps;
    const auto worksheet = wps.Open(wps.CreateApplication(), folder.wide("none.xlsx"));
    // With no sheets, Open returns an empty handle instead of throwing. GetCells of it is empty
    // too, and WriteRow on that returns false.
    EXPECT_FALSE(worksheet);
    EXPECT_FALSE(wps.GetCells(worksheet));
    EXPECT_FALSE(wps.WriteRow(wps.GetCells(worksheet), 1, {L"x"}));
}

} // namespace
