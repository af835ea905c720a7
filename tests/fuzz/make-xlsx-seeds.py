#!/usr/bin/python3
"""Writes the .xlsx fuzz seeds that are not LibreOffice's (seeds/xlsx/cells.xlsx is the engine
tests' LibreOffice fixture): small packages written part by part with Python's zipfile.

entities.xlsx: its shared strings declare an internal entity (a package may not, but one can),
and its workbook carries an extension's workbookPr. The parser builds a document of its own for
the entity, which LeakSanitizer reports when it is not freed.

windows.xlsx: a package zipped again on Windows (entries below the root named with backslashes)
whose content types give the extension bin a binary workbook's type, as a JavaScript library
writes them; a workbook of the 1904 date system with ISO date and time cells of each form, a
formula's text result with escapes and a boolean without a value.

Run by hand after changing it, then commit the output.
"""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_REL = "http://schemas.openxmlformats.org/package/2006/relationships"

PARTS = {
    "[Content_Types].xml":
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>',
    "_rels/.rels":
        f'<Relationships xmlns="{PACKAGE_REL}">'
        f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml":
        f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><workbookPr date1904="1"/>'
        '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets><extLst>'
        '<ext uri="{140A7794-F4DE-4A83-A9FC-1B5E6E4A2E7C}" '
        'xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main">'
        '<x15:workbookPr chartTrackingRefBase="1"/></ext></extLst></workbook>',
    "xl/_rels/workbook.xml.rels":
        f'<Relationships xmlns="{PACKAGE_REL}">'
        f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
    "xl/sharedStrings.xml":
        '<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE sst [<!ENTITY name "张三">]>'
        f'<sst xmlns="{MAIN}"><si><t>张三_x000D_</t></si></sst>',
    "xl/worksheets/sheet1.xml":
        f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c>'
        '<c r="B1"><v>310101195608230976</v></c></row></sheetData></worksheet>',
}

WINDOWS_PARTS = {
    "[Content_Types].xml":
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Default Extension="bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>',
    "_rels\\.rels": PARTS["_rels/.rels"],
    "xl\\workbook.xml":
        f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><workbookPr date1904="1"/>'
        '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl\\_rels\\workbook.xml.rels":
        f'<Relationships xmlns="{PACKAGE_REL}">'
        f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{REL}/styles" Target="styles.xml"/></Relationships>',
    "xl\\styles.xml":
        f'<styleSheet xmlns="{MAIN}"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/>'
        '</numFmts><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="21"/></cellXfs>'
        '</styleSheet>',
    "xl\\worksheets\\sheet1.xml":
        f'<worksheet xmlns="{MAIN}"><sheetData><row r="1">'
        '<c r="A1" t="d"><v>2015-03-05</v></c><c r="B1" t="d" s="1"><v>2015-03-05T12:30:01.894Z</v></c>'
        '<c r="C1" t="d" s="2"><v>23:44:51.894</v></c><c r="D1" t="d"><v>1904-01-01T06:00</v></c>'
        '<c r="E1" t="d"><v>2015-02-29</v></c></row><row r="2">'
        '<c r="A2" t="str"><f>"a"</f><v>_x000D__x005F_x0041_</v></c><c r="B2" t="b"/>'
        '<c r="C2" t="b"><v>1</v></c></row></sheetData></worksheet>',
}


def write(name, parts):
    path = os.path.join(HERE, "seeds", "xlsx", name)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        for part, text in parts.items():
            package.writestr(zipfile.ZipInfo(part, (1980, 1, 1, 0, 0, 0)), text.encode("utf-8"),
                             zipfile.ZIP_DEFLATED)
    print("make-xlsx-seeds: wrote", path)


def main():
    write("entities.xlsx", PARTS)
    write("windows.xlsx", WINDOWS_PARTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
