"""Writes the Access fixtures into a folder, with expected.json: what each one holds.

    python3 fixtures.py FOLDER
"""
import datetime
import json
import os
import sys

from jetwriter import DATETIME, LONG, MEMO, TEXT, Column, Table, Writer

LONG_BODY = "Ein langer Text über mehr als eine Seite. € 日本語 " * 200


def cat_table():
    return Table("tblCat", [Column("UniqueID", LONG, auto=True), Column("Name", TEXT, 255)])


def note_table():
    return Table("tblVedivad", [Column("UniqueID", LONG, auto=True), Column("CatID", LONG), Column("DateID", DATETIME),
                                Column("Title", TEXT, 255), Column("Body", MEMO), Column("WindowTop", LONG),
                                Column("WindowLeft", LONG), Column("WindowHeight", LONG), Column("WindowWidth", LONG)])


def note(uid, cat, date, title, body, top=0, left=0, height=2000, width=2000):
    return {"UniqueID": uid, "CatID": cat, "DateID": date, "Title": title, "Body": body,
            "WindowTop": top, "WindowLeft": left, "WindowHeight": height, "WindowWidth": width}


def notes_of(jet3):
    """Every kind of value the conversion must bring over (Jet 3 text is cp1252: no CJK)."""
    wide = "ä € Œ" if jet3 else "日本語 ä €"
    long_body = LONG_BODY.replace("日本語 ", "") if jet3 else LONG_BODY
    cats = [{"UniqueID": 1, "Name": "Work"}, {"UniqueID": 2, "Name": "Ünïcödé " + wide}, {"UniqueID": 4, "Name": "Empty category"}]
    notes = [
        note(1, 1, datetime.datetime(2008, 3, 1, 17, 30, 5), "Plan ä", "Short body\r\nsecond line", 120, 240, 2100, 3300),
        note(2, 2, datetime.datetime(1899, 12, 31, 23, 59, 59), wide, long_body, 1500, 16000, 4000, 5000),
        note(3, 99, datetime.datetime(1899, 12, 30, 0, 0, 0), "Orphan", "m" * 300 + " €"),
        note(7, 1, datetime.datetime(2026, 12, 13, 0, 0, 0), "No body", None, -300, -15, 900, 1200),
    ]
    return cats, notes


def write(folder, name, version, compressed, cats, notes, deleted_cats=(), deleted_notes=(), tables=None, **header):
    cat, tbl = cat_table(), note_table()
    cat.rows, cat.deleted = cats, list(deleted_cats)
    tbl.rows, tbl.deleted = notes, list(deleted_notes)
    Writer(version, compressed).write(os.path.join(folder, name), tables if tables is not None else [cat, tbl], **header)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    expected = {}
    gone_cat = [{"UniqueID": 3, "Name": "Deleted category"}]
    gone_note = [note(5, 1, datetime.datetime(2001, 1, 1), "Deleted note", "gone")]
    for name, version, compressed in (("jet4-compressed.mdb", 4, True), ("jet4-ucs2.mdb", 4, False), ("jet3.mdb", 3, False)):
        cats, notes = notes_of(version == 3)
        write(folder, name, version, compressed, cats, notes, gone_cat, gone_note)
        expected[name] = {"tblCat": cats, "tblVedivad": notes}
    cats = [{"UniqueID": 1, "Name": "Only a category"}]
    write(folder, "jet4-empty.mdb", 4, True, cats, [])
    expected["jet4-empty.mdb"] = {"tblCat": cats, "tblVedivad": []}
    # Dates before 30 December 1899 count their days back and their time forward. mdbtools
    # 1.0 reads none of them and mdb-reader reads them as plain numbers, so only the
    # conversion's own check (expected-conversion.json) reads this one.
    old = [note(1, 1, datetime.datetime(1850, 7, 4, 6, 30, 0), "Old", "b"), note(2, 1, datetime.datetime(1899, 12, 29, 18, 0, 0), "Eve", "b"),
           note(3, 1, datetime.datetime(1753, 1, 1, 0, 0, 0), "Oldest", "b")]
    write(folder, "jet4-old-dates.mdb", 4, True, [{"UniqueID": 1, "Name": "Past"}], old)
    conversion = dict(expected)
    conversion["jet4-old-dates.mdb"] = {"tblCat": [{"UniqueID": 1, "Name": "Past"}], "tblVedivad": old}
    # Refused: a password, an encrypted file, a table missing, a file cut short.
    cats, notes = notes_of(False)
    write(folder, "refused-password.mdb", 4, True, cats, notes, password="secret")
    write(folder, "refused-encrypted.mdb", 4, True, cats, notes, key=0x12345678)
    cat = cat_table()
    cat.rows = cats
    write(folder, "refused-no-notes-table.mdb", 4, True, cats, notes, tables=[cat])
    write(folder, "refused-damaged.mdb", 4, True, cats, notes)
    path = os.path.join(folder, "refused-damaged.mdb")
    with open(path, "r+b") as f:
        f.truncate(3 * 4096 + 100)
    for name, content in (("expected.json", expected), ("expected-conversion.json", conversion)):
        with open(os.path.join(folder, name), "w") as out:
            json.dump(content, out, ensure_ascii=False, indent=1, default=lambda d: d.strftime("%Y-%m-%d %H:%M:%S"))


if __name__ == "__main__":
    main(sys.argv[1])
