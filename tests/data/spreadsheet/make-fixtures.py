#!/usr/bin/python3
"""Saves the spreadsheet fixtures of the engine tests with LibreOffice Calc.

cells.fods, written by hand, is the source: its first sheet starts at C3 and holds one cell of
each kind (text, CJK text, integer, 11-digit number, decimal, date, boolean, empty, formats,
formulas). This script has a headless LibreOffice save it as cells.xls and cells.xlsx, and as
encrypted.xls protected by a password. (A headless LibreOffice does not encrypt .xlsx; the
tests build that container themselves.)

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
from com.sun.star.beans import PropertyValue

HERE = os.path.dirname(os.path.abspath(__file__))
PASSWORD = "kestrine"


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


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
        source = uno.systemPathToFileUrl(os.path.join(HERE, "cells.fods"))
        document = desktop.loadComponentFromURL(source, "_blank", 0, (prop("Hidden", True),))
        outputs = [
            ("cells.xls", "MS Excel 97", None),
            ("cells.xlsx", "Calc MS Excel 2007 XML", None),
            ("encrypted.xls", "MS Excel 97", PASSWORD),
        ]
        for name, filter_name, password in outputs:
            args = [prop("FilterName", filter_name), prop("Overwrite", True)]
            if password:
                args.append(prop("Password", password))
            document.storeToURL(uno.systemPathToFileUrl(os.path.join(HERE, name)), tuple(args))
            print("make-fixtures: wrote", name)
        document.close(True)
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
