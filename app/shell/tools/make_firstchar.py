#!/usr/bin/env python3
"""Writes the initials table firstchar.txt.

One byte per position of the GB2312 hanzi rows (lead bytes 0xB0 to 0xF7, trail bytes
0xA1 to 0xFE, 6768 positions in code order): the lower-case initial letter of the
character's most common Mandarin reading, taken from the Unihan database that the Debian
package unicode-data ships. The first 3755 characters (rows 0xB0 to 0xD7) are ordered by
reading in GB2312, so a character with several readings there gets the reading that fits
its place in that order (曾 sits among the z, not the c). The five empty positions at the
end of row 0xD7 get "?".

Usage: make_firstchar.py [output]   (default: resources/firstchar.txt of the repository)
"""
import bz2
import os
import sys
import unicodedata

READINGS = "/usr/share/unicode/Unihan_Readings.txt.bz2"
# Fields in order of preference; kMandarin holds the most common reading first.
FIELDS = ("kMandarin", "kHanyuPinlu", "kXHC1983", "kHanyuPinyin", "kTGHZ2013")


def load_readings(path):
    readings = {}
    with bz2.open(path, "rt", encoding="utf-8") as source:
        for line in source:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field in FIELDS:
                readings.setdefault(int(code[2:], 16), {})[field] = value
    return readings


def all_readings(fields):
    """Every reading of the character, the most common first."""
    result = []
    for name in FIELDS:
        for item in fields.get(name, "").split():
            # "1455.060:zhāng" and "10019.020:tiàn,tián" carry a location before the colon.
            for reading in item.split(":", 1)[-1].split(","):
                reading = reading.split("(")[0]
                if reading and reading not in result:
                    result.append(reading)
    return result


def initial(reading):
    for ch in unicodedata.normalize("NFD", reading):
        if "a" <= ch.lower() <= "z":
            return ch.lower()
    return None


def initials_of(fields):
    letters = []
    for reading in all_readings(fields):
        letter = initial(reading)
        if letter and letter not in letters:
            letters.append(letter)
    return letters


LEVEL_ONE = 3755


def fit_level_one(candidates):
    """Picks, for each level-one character, the initial that keeps the order."""
    chosen = [c[0] for c in candidates]
    for i in range(LEVEL_ONE):
        previous = chosen[i - 1] if i > 0 else "a"
        following = candidates[i + 1][0] if i + 1 < LEVEL_ONE else "z"
        if previous <= chosen[i] <= following:
            continue
        fitting = [c for c in candidates[i] if previous <= c <= following]
        if fitting:
            chosen[i] = fitting[0]
    return chosen


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "..", "resources", "firstchar.txt")
    readings = load_readings(READINGS)
    candidates = []
    missing = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                character = bytes((lead, trail)).decode("gb2312")
            except UnicodeDecodeError:
                candidates.append(["?"])
                continue
            letters = initials_of(readings.get(ord(character), {}))
            if not letters:
                missing.append(character)
            candidates.append(letters or ["?"])
    if missing:
        sys.exit("no reading for: " + "".join(missing))
    table = bytes(ord(letter) for letter in fit_level_one(candidates))
    assert len(table) == 6768
    with open(output, "wb") as target:
        target.write(table)


if __name__ == "__main__":
    main()
