#!/usr/bin/python3
"""Independent reader of compact compound index files, written from the public description of the
format, for the tests: it walks every tag and checks the structure strictly.

usage: cdx_reference.py FILE.CDX [--binary NAME,...]
Keys are padded with blanks, those of the tags named by --binary (numeric and date keys) with
zero bytes.
Prints lines: "tag NAME KEYLEN OPTIONS DESCENDING", then "entry HEX RECNO" for each of its entries in
stored (ascending) order, and "problem TEXT" for each problem found. A key is given as the hex of
its stored bytes, without its trailing pad bytes ("-" when nothing is left). Exit status 0 when no problem was found, 1
otherwise.
"""
import sys

PAGE = 512
NONE = 0xFFFFFFFF


def le(b, o, n):
    return int.from_bytes(b[o:o + n], "little")


def be(b, o, n):
    return int.from_bytes(b[o:o + n], "big")


class Reader:
    def __init__(self, data):
        self.data = data
        self.problems = []
        self.owner = {}

    def claim(self, off, who):
        if off in self.owner:
            self.problems.append("page %#x used by %s and %s" % (off, self.owner[off], who))
        self.owner[off] = who

    def page(self, off):
        if off % PAGE or off + PAGE > len(self.data) or off < 1024:
            raise ValueError("node pointer %#x is invalid" % off)
        return self.data[off:off + PAGE]

    def header(self, off):
        h = self.data[off:off + 1024]
        if len(h) < 1024:
            raise ValueError("header at %#x is cut off" % off)
        keylen = le(h, 12, 2)
        kel = le(h, 510, 2)
        forl = le(h, 506, 2)
        pool = h[512:]
        expr = pool[:max(kel - 1, 0)].split(b"\0")[0]
        fexpr = pool[kel:kel + max(forl - 1, 0)].split(b"\0")[0] if forl > 1 else b""
        return {
            "root": le(h, 0, 4),
            "free": le(h, 4, 4),
            "keylen": keylen,
            "options": h[14],
            "descending": le(h, 502, 2) != 0,
            "expr": expr.decode("latin-1").strip(),
            "for": fexpr.decode("latin-1").strip(),
        }

    def node(self, off, kl, pad=b" "):
        p = self.page(off)
        attr = le(p, 0, 2)
        n = le(p, 2, 2)
        left, right = le(p, 4, 4), le(p, 8, 4)
        if attr > 3:
            raise ValueError("node %#x: attributes %d" % (off, attr))
        entries = []
        if attr & 2:
            free = le(p, 12, 2)
            rmask, dmask, tmask = le(p, 14, 4), p[18], p[19]
            rb, db, tb, nb = p[20], p[21], p[22], p[23]
            if rmask != (1 << rb) - 1 or dmask != (1 << db) - 1 or tmask != (1 << tb) - 1:
                self.problems.append("node %#x: masks do not match their bit counts" % off)
            if rb + db + tb > nb * 8 or nb < 1:
                raise ValueError("node %#x: entry layout" % off)
            if (1 << db) - 1 < kl or (1 << tb) - 1 < kl:
                self.problems.append("node %#x: duplicate/trail bits cannot count the key length" % off)
            pos = PAGE
            prev = None
            for i in range(n):
                v = le(p, 24 + i * nb, nb)
                rec = v & rmask
                dup = (v >> rb) & dmask
                trail = (v >> (rb + db)) & tmask
                if dup + trail > kl or (i == 0 and dup):
                    raise ValueError("node %#x: entry %d counts" % (off, i))
                ln = kl - dup - trail
                pos -= ln
                if pos < 24 + n * nb:
                    raise ValueError("node %#x: key bytes overlap the entries" % off)
                # The shared part may reach into the previous key's trailing pad (engines that
                # pack tightly share those bytes too).
                shared = (prev + pad * kl)[:dup] if prev is not None else b""
                stored = shared + p[pos:pos + ln]
                entries.append((stored, trail, rec, None))
                prev = stored
            if free != pos - (24 + n * nb):
                self.problems.append("node %#x: free space %d recorded, %d actual" % (off, free, pos - 24 - n * nb))
        else:
            if 12 + n * (kl + 8) > PAGE:
                raise ValueError("node %#x: too many keys" % off)
            for i in range(n):
                o = 12 + i * (kl + 8)
                k = p[o:o + kl]
                entries.append((k, None, be(p, o + kl, 4), be(p, o + kl + 4, 4)))
        return attr, left, right, entries

    def walk(self, name, root, kl, pad):
        """Entries of a tree in order, checking levels, links and interior keys."""
        level = [(root, None)]
        leaves = []
        depth = 0
        while level:
            depth += 1
            if depth > 40:
                raise ValueError("tree too deep")
            below = []
            leafy = None
            for j, (off, high) in enumerate(level):
                self.claim(off, name)
                attr, left, right, entries = self.node(off, kl, pad)
                is_leaf = bool(attr & 2)
                if leafy is None:
                    leafy = is_leaf
                if is_leaf != leafy:
                    self.problems.append("%s: mixed level" % name)
                if bool(attr & 1) != (off == root):
                    self.problems.append("%s: node %#x root attribute" % (name, off))
                want_left = level[j - 1][0] if j else NONE
                want_right = level[j + 1][0] if j + 1 < len(level) else NONE
                if left != want_left or right != want_right:
                    self.problems.append("%s: node %#x sibling links" % (name, off))
                if off != root and not entries:
                    self.problems.append("%s: empty node %#x" % (name, off))
                full = [full_key(e, pad) for e in entries]
                if high is not None and entries:
                    last = entries[-1]
                    if (full[-1], last[2]) != high:
                        self.problems.append("%s: node %#x parent key mismatch" % (name, off))
                if is_leaf:
                    leaves.extend((full[i], entries[i][2], entries[i][0]) for i in range(len(entries)))
                else:
                    below.extend((e[3], (full[i], e[2])) for i, e in enumerate(entries))
            level = below
        for a, b in zip(leaves, leaves[1:]):
            if (a[0], a[1]) >= (b[0], b[1]):
                self.problems.append("%s: keys out of order" % name)
                break
        return leaves


def full_key(entry, pad):
    stored, trail, _, _ = entry
    if trail is None:
        return stored
    return stored + pad * trail


def strip(k, pad):
    return k.rstrip(pad)


def main():
    data = open(sys.argv[1], "rb").read()
    binary = set()
    if len(sys.argv) > 3 and sys.argv[2] == "--binary":
        binary = {n.upper() for n in sys.argv[3].split(",") if n}
    r = Reader(data)
    lines = []
    try:
        d = r.header(0)
        if not d["options"] & 0x40 or not d["options"] & 0x20:
            raise ValueError("not a compact compound index")
        r.claim(0, "directory header")
        r.claim(512, "directory header")
        names = r.walk("directory", d["root"], d["keylen"], b" ")
        for key, off, stored in names:
            name = stored.decode("latin-1").rstrip(" \0")
            r.claim(off, name + " header")
            r.claim(off + 512, name + " header")
            h = r.header(off)
            leaves = r.walk(name, h["root"], h["keylen"], b"\x00" if name.upper() in binary else b" ")
            lines.append("tag %s %d %d %d" % (name, h["keylen"], h["options"], 1 if h["descending"] else 0))
            lines.extend("entry %s %d" % (strip(stored, b"\x00" if name.upper() in binary else b" ").hex() or "-", rec)
                         for _, rec, stored in leaves)
        # the free-node list of the file header
        p = le(data, 4, 4)
        seen = set()
        while p not in (0, NONE):
            if p in seen or p % PAGE or p + PAGE > len(data) or p < 1024:
                r.problems.append("free-node list broken at %#x" % p)
                break
            seen.add(p)
            r.claim(p, "free list")
            p = le(data, p, 4)
    except (ValueError, IndexError) as e:
        r.problems.append(str(e))
    for line in lines:
        print(line)
    for p in r.problems:
        print("problem " + p)
    return 1 if r.problems else 0


if __name__ == "__main__":
    sys.exit(main())
