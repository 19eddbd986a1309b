#!/usr/bin/python3
# Lists a compound file with python3-olefile, an independent reader: one line per
# element, "kind<TAB>size<TAB>sha1<TAB>path" (kind d or f, path elements joined by /),
# sorted by path. Exit status 2 when olefile refuses the file.
import hashlib
import sys

import olefile


def main():
    try:
        ole = olefile.OleFileIO(sys.argv[1])
    except Exception as exc:  # noqa: BLE001 - any refusal is the answer
        print("refused: %s" % exc, file=sys.stderr)
        return 2
    lines = []
    for entry in ole.listdir(streams=True, storages=True):
        path = "/".join(entry)
        if ole.get_type(entry) == olefile.STGTY_STREAM:
            data = ole.openstream(entry).read()
            lines.append("f\t%d\t%s\t%s" % (len(data), hashlib.sha1(data).hexdigest(), path))
        else:
            lines.append("d\t0\t-\t%s" % path)
    for line in sorted(lines, key=lambda l: l.split("\t", 3)[3]):
        sys.stdout.buffer.write((line + "\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
