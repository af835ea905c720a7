#!/usr/bin/python3
"""Saves the spreadsheet fixtures of the engine tests with LibreOffice Calc.

The .fods files, written by hand, are the sources:
- cells.fods: its first sheet starts at C3 and holds one cell of each kind (text, CJK text,
  integer, 11-digit number, decimal, date, boolean, empty, formats, formulas). Saved as cells.xls
  and cells.xlsx; as encrypted.xls and encrypted.xlsx (Standard encryption) protected by a
  password; as default-password.xls with its structure protected, which LibreOffice encrypts
  with the spreadsheet programs' built-in default password; and as default-password.xlsx
  encrypted with that password.
- formulas.fods: formulas whose results lie right of and below every constant cell, one of
  each result kind (number, text, boolean, error, empty text). Saved as formulas.xls.
- dates.fods: dates with a time of day under a date-only format, under a time-only format, and
  years after 3000. Saved as dates.xls.

Run by hand after changing cells.fods, then commit the outputs. Needs Debian's
libreoffice-calc-nogui and python3-uno; neither is needed by the build or the tests.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import NamedValue, PropertyValue

HERE = os.path.dirname(os.path.abspath(__file__))
PASSWORD = "kestrine"
# The password spreadsheet programs encrypt a workbook with when it has none of its own.
DEFAULT_PASSWORD = "VelvetSweatshop"
XLS = "MS Excel 97"
XLSX = "Calc MS Excel 2007 XML"


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def encryption(password):
    """The store argument that encrypts an .xlsx (Standard encryption) with the password."""
    def named(name, value):
        v = NamedValue()
        v.Name = name
        v.Value = value
        return v

    return prop("EncryptionData", uno.Any("[]com.sun.star.beans.NamedValue",
                                          (named("OOXPassword", password), named("CryptoType", "Standard"))))


def connect(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.time() + 60
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if time.time() > deadline:
                raise
            time.sleep(0.2)


def main():
    profile = tempfile.mkdtemp(prefix="kestrine-fixtures-")
    pipe = "kestrine_fixtures_%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--nologo", "--norestore",
                               "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                               "--accept=pipe,name=%s;urp;" % pipe], start_new_session=True)
    try:
        remote = connect(pipe)
        desktop = remote.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", remote)
        # (source, output, filter, extra store arguments, protect the structure first)
        outputs = [
            ("cells.fods", "cells.xls", XLS, [], False),
            ("cells.fods", "cells.xlsx", XLSX, [], False),
            ("cells.fods", "encrypted.xls", XLS, [prop("Password", PASSWORD)], False),
            ("cells.fods", "encrypted.xlsx", XLSX, [encryption(PASSWORD)], False),
            ("cells.fods", "default-password.xlsx", XLSX, [encryption(DEFAULT_PASSWORD)], False),
            ("cells.fods", "default-password.xls", XLS, [], True),
            ("formulas.fods", "formulas.xls", XLS, [], False),
            ("dates.fods", "dates.xls", XLS, [], False),
        ]
        for source, name, filter_name, extra, protect in outputs:
            url = uno.systemPathToFileUrl(os.path.join(HERE, source))
            document = desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))
            if protect:
                document.protect("")
            args = (prop("FilterName", filter_name), prop("Overwrite", True), *extra)
            # uno.invoke keeps the typed sequence of an encryption argument.
            uno.invoke(document, "storeToURL", (uno.systemPathToFileUrl(os.path.join(HERE, name)), args))
            document.close(True)
            print("make-fixtures: wrote", name)
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes down with the office
        office.wait(timeout=60)
    finally:
        # soffice runs the office as a child of its own: end the whole session it started.
        if office.poll() is None:
            os.killpg(office.pid, signal.SIGTERM)
            office.wait()
        shutil.rmtree(profile, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
