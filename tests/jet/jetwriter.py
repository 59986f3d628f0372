"""A small writer of Access (Jet 3 and Jet 4) database files, for test fixtures only.

It writes what readers of the format need and nothing more: the database definition page,
the catalog table MSysObjects, and for each table its definition page, a usage map, data
pages and long-value (LVAL) pages for memos. No indexes. The layout follows the publicly
documented page formats (mdbtools' notes on the file format).
"""
import struct
from dataclasses import dataclass, field

BOOL, INT, LONG, DATETIME, TEXT, OLE, MEMO = 0x01, 0x03, 0x04, 0x08, 0x0A, 0x0B, 0x0C
FIXED_SIZE = {INT: 2, LONG: 4, DATETIME: 8}
HEADER_KEY = bytes([0xC7, 0xDA, 0x39, 0x6B])


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


@dataclass
class Column:
    name: str
    type: int
    size: int = 0      # characters of a TEXT column
    auto: bool = False  # an AutoNumber


@dataclass
class Table:
    name: str
    columns: list
    rows: list = field(default_factory=list)   # dicts by column name; a value None is NULL
    deleted: list = field(default_factory=list)  # rows written and then marked deleted


class Format:
    def __init__(self, version):
        self.jet4 = version == 4
        self.page_size = 4096 if self.jet4 else 2048
        self.data_header = 14 if self.jet4 else 10   # up to the first row offset
        self.count_offset = 12 if self.jet4 else 8
        self.int_size = 2 if self.jet4 else 1          # a row's column count and offsets

    def text(self, value, compressed):
        if not self.jet4:
            return value.encode("cp1252")
        if compressed and all(ord(c) < 0x10000 and (ord(c) & 0xFF) != 0 for c in value):
            # Compressed form: characters below 256 take one byte; a 0 byte switches
            # between one-byte and two-byte characters.
            out, narrow = bytearray(b"\xff\xfe"), True
            for c in value:
                if (ord(c) < 0x100) != narrow:
                    out.append(0)
                    narrow = not narrow
                out += bytes([ord(c)]) if narrow else c.encode("utf-16-le")
            if len(out) < 2 * len(value):
                return bytes(out)
        return value.encode("utf-16-le")


def jet_date(value):
    """Days since 30 December 1899 and the time of day as a fraction; before that day the
    whole days count back while the time still counts forward: 29 Dec 1899 6:00 is -1.25."""
    import datetime
    days = (value.date() - datetime.date(1899, 12, 30)).days
    time = (value.hour * 3600 + value.minute * 60 + value.second) / 86400.0
    return days - time if days < 0 else days + time


class Writer:
    def __init__(self, version, compressed=True):
        self.f = Format(version)
        self.compressed = compressed
        self.pages = [None, None, None]   # 0: definition; 1: usage maps; 2: the catalog's definition

    def new_page(self):
        self.pages.append(None)
        return len(self.pages) - 1

    def data_page(self, owner, rows):
        """A data page of `owner` (a tdef page number, or b'LVAL') holding rows (bytes, deleted)."""
        f = self.f
        page = bytearray(f.page_size)
        page[0:2] = b"\x01\x01"
        page[4:8] = owner if isinstance(owner, bytes) else struct.pack("<I", owner)
        struct.pack_into("<H", page, f.count_offset, len(rows))
        end = f.page_size
        for i, (row, deleted) in enumerate(rows):
            end -= len(row)
            page[end:end + len(row)] = row
            struct.pack_into("<H", page, f.count_offset + 2 + 2 * i, end | (0x4000 if deleted else 0))
        free = end - (f.count_offset + 2 + 2 * len(rows))
        assert free >= 0, "page overflow"
        struct.pack_into("<H", page, 2, free)
        return page

    def lval(self, data):
        """Stores a long value in LVAL pages: one row (type 1) or a chain (type 2)."""
        f = self.f
        room = f.page_size - f.data_header - 2
        if len(data) <= room:
            page = self.new_page()
            self.pages[page] = self.data_page(b"LVAL", [(data, False)])
            return 0x40, (page << 8)
        chunks = [data[i:i + room - 4] for i in range(0, len(data), room - 4)]
        numbers = [self.new_page() for _ in chunks]
        for i, (page, chunk) in enumerate(zip(numbers, chunks)):
            following = (numbers[i + 1] << 8) if i + 1 < len(chunks) else 0
            self.pages[page] = self.data_page(b"LVAL", [(struct.pack("<I", following) + chunk, False)])
        return 0x00, (numbers[0] << 8)

    def memo(self, value, inline_limit):
        data = self.f.text(value, self.compressed and len(value) <= 1024)
        if len(data) <= inline_limit:
            return struct.pack("<I", len(data) | 0x80000000) + bytes(8) + data
        kind, pointer = self.lval(data)
        return struct.pack("<I", len(data) | (kind << 24)) + struct.pack("<I", pointer) + bytes(4)

    def encode(self, column, value):
        if column.type == LONG:
            return struct.pack("<i", value)
        if column.type == INT:
            return struct.pack("<h", value)
        if column.type == DATETIME:
            return struct.pack("<d", value if isinstance(value, float) else jet_date(value))
        if column.type == TEXT:
            return self.f.text(value, self.compressed)
        if column.type == MEMO:
            return self.memo(value, 64)
        raise ValueError(column.type)

    def row(self, table, values):
        f = self.f
        columns = table.columns
        fixed = [c for c in columns if c.type in FIXED_SIZE]
        variable = [c for c in columns if c.type not in FIXED_SIZE]
        out = bytearray(struct.pack("<H" if f.jet4 else "<B", len(columns)))
        for c in fixed:
            value = values.get(c.name)
            out += self.encode(c, value) if value is not None else bytes(FIXED_SIZE[c.type])
        offsets = []
        for c in variable:
            offsets.append(len(out))
            value = values.get(c.name)
            if value is not None:
                out += self.encode(c, value)
        offsets.append(len(out))   # the end of the data
        pack = "<H" if f.jet4 else "<B"
        for offset in reversed(offsets):
            out += struct.pack(pack, offset)
        out += struct.pack(pack, len(variable))
        mask = bytearray((len(columns) + 7) // 8)
        for i, c in enumerate(columns):
            if values.get(c.name) is not None:
                mask[i // 8] |= 1 << (i % 8)
        out += mask
        assert f.jet4 or len(out) <= 256, "a Jet 3 row longer than 256 bytes needs a jump table"
        return bytes(out)

    def tdef(self, table, usage, free, system):
        f = self.f
        columns = table.columns
        fixed_offsets, var_index = {}, {}
        offset = 0
        for c in columns:
            if c.type in FIXED_SIZE:
                fixed_offsets[c.name] = offset
                offset += FIXED_SIZE[c.type]
            else:
                var_index[c.name] = len(var_index)
        page = bytearray(f.page_size)
        page[0:2] = b"\x02\x01"
        rows = len(table.rows)
        autonumber = max([r.get(c.name, 0) for r in table.rows for c in columns if c.auto] + [0]) + 1
        if f.jet4:
            head = struct.pack("<IIII", 0, 0, rows, autonumber) + b"\x01\x00\x00\x00" + bytes(4) + bytes(8)
        else:
            head = struct.pack("<III", 0, rows, autonumber)
        head += bytes([0x53 if system else 0x4E])
        head += struct.pack("<HHHIIII", len(columns), len(var_index), len(columns), 0, 0, usage, free)
        body = bytearray(head)
        for number, c in enumerate(columns):
            is_fixed = c.type in FIXED_SIZE
            flags = (0x01 if is_fixed else 0) | 0x02 | (0x04 if c.auto else 0)
            size = FIXED_SIZE.get(c.type, 0) if is_fixed else (c.size * (2 if f.jet4 else 1) if c.type == TEXT else 0)
            fixed_offset = fixed_offsets.get(c.name, 0)
            var = var_index.get(c.name, 0)
            if f.jet4:
                misc = 0x409 if c.type in (TEXT, MEMO) else 0
                compressed = 0x01 if c.type in (TEXT, MEMO) else 0
                body += struct.pack("<BIHHHHHBBIHH", c.type, 0, number, var, number, misc, 0, flags, compressed, 0, fixed_offset, size)
            else:
                sort, code_page = (0x409, 0x4E4) if c.type in (TEXT, MEMO) else (0, 0)
                body += struct.pack("<BHHHHHHBHH", c.type, number, var, number, sort, code_page, 0, flags, fixed_offset, size)
        for c in columns:
            if f.jet4:
                name = c.name.encode("utf-16-le")
                body += struct.pack("<H", len(name)) + name
            else:
                name = c.name.encode("cp1252")
                body += struct.pack("<B", len(name)) + name
        struct.pack_into("<I", body, 0, len(body))
        page[8:8 + len(body)] = body
        if f.jet4:
            struct.pack_into("<H", page, 2, f.page_size - 8 - len(body) - 8)
        else:
            page[2:4] = b"VC"
        return page

    def usage_map(self, pages):
        bitmap = bytearray(64 if self.f.jet4 else 128)
        start = min(pages) if pages else 0
        for p in pages:
            bitmap[(p - start) // 8] |= 1 << ((p - start) % 8)
        return b"\x00" + struct.pack("<I", start) + bytes(bitmap)

    def write(self, path, tables, password=None, key=0):
        f = self.f
        catalog = Table("MSysObjects", [Column("Id", LONG), Column("ParentId", LONG), Column("Name", TEXT, 128),
                                       Column("Type", INT), Column("Flags", LONG), Column("LvProp", OLE)])
        maps = []        # rows of page 1: two per table (used pages, pages with room)
        layout = []      # (table, tdef page, data pages)
        for table in [catalog] + tables:
            tdef = 2 if table is catalog else self.new_page()
            layout.append([table, tdef, []])
        for entry in layout[1:]:
            catalog.rows.append({"Id": entry[1], "ParentId": 0, "Name": entry[0].name, "Type": 1, "Flags": 0})
        catalog.rows.insert(0, {"Id": 2, "ParentId": 0, "Name": "MSysObjects", "Type": 1, "Flags": -2147483646})
        for entry in layout:
            table, tdef, data_pages = entry
            pending, size = [], 0
            rows = [(self.row(table, r), False) for r in table.rows]
            # Deleted rows sit among the others, where they once were.
            rows[1:1] = [(self.row(table, r), True) for r in table.deleted]
            for row in rows:
                if size + len(row[0]) + 2 > f.page_size - f.data_header - 8:
                    data_pages.append(self.new_page())
                    self.pages[data_pages[-1]] = self.data_page(tdef, pending)
                    pending, size = [], 0
                pending.append(row)
                size += len(row[0]) + 2
            if pending:
                data_pages.append(self.new_page())
                self.pages[data_pages[-1]] = self.data_page(tdef, pending)
        for table, tdef, data_pages in layout:
            used = len(maps)
            maps.append((self.usage_map(data_pages), False))
            maps.append((self.usage_map([]), False))
            self.pages[tdef] = self.tdef(table, (1 << 8) | used, (1 << 8) | (used + 1), table is catalog)
        self.pages[1] = self.data_page(0, maps)

        head = bytearray(f.page_size)
        head[0:4] = b"\x00\x01\x00\x00"
        head[4:20] = b"Standard Jet DB\x00"
        struct.pack_into("<I", head, 0x14, 1 if f.jet4 else 0)
        plain = bytearray(128 if f.jet4 else 126)
        struct.pack_into("<H", plain, 0x3C - 0x18, 1252)
        struct.pack_into("<I", plain, 0x3E - 0x18, key)
        if password:
            secret = password.encode("utf-16-le" if f.jet4 else "cp1252")
            plain[0x42 - 0x18:0x42 - 0x18 + len(secret)] = secret
        head[0x18:0x18 + len(plain)] = rc4(HEADER_KEY, bytes(plain))
        self.pages[0] = head
        with open(path, "wb") as out:
            for page in self.pages:
                out.write(bytes(page))
