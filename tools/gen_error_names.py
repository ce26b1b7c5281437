#!/usr/bin/env python3
"""Writes the error-name table (lib/ErrorNames.cpp) from the mingw-w64 winerror.h.

The header read is the copy kept in tools/data (mingw-w64 10.0.0's), not the toolchain's: a
toolchain update must not change the table, nor fail the check, without a change of ours. To take
a newer header, copy it over tools/data/winerror.h and run this script.

Each entry is "code=PACKEDNAME": the symbolic name of a Win32 error code with frequent words
written as one-byte symbols. The table holds the codes that a user of a file tool meets first
(file, path, sharing, access, disk, volume, network), then the rest of the header's codes in
ascending order until the table is full.

The packing is checked here: every entry, unpacked the way ErrorCodeName does it (the
expansions in their order, then trailing "_" removed), must give back its name exactly. The
plain names also go to tests/unit/ErrorNamesExpected.inc so the C++ unpacking is checked
against them.

Usage: gen_error_names.py [--header PATH] [--check]
  --check  write nothing; fail when the committed files differ from what would be written.
"""

import argparse
import pathlib
import re
import sys

TABLE_SIZE = 855
ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_HEADER = ROOT / "tools" / "data" / "winerror.h"
TABLE_PATH = ROOT / "lib" / "ErrorNames.cpp"
EXPECTED_PATH = ROOT / "tests" / "unit" / "ErrorNamesExpected.inc"

# The expansion steps, in the order ErrorCodeName applies them. Bytes are Windows-1252.
# 0xF1 (n with tilde) stands for FAIL: no other step uses it and no error name holds it.
EXPANSIONS = [
    (0x60, "TOO_"),
    (0xEA, "EXIST"),
    (0xE7, "NO_"),
    (0xE5, "NAME"),
    (0xE0, "ING"),
    (0xE4, "WINDOW"),
    (0xE9, "HANDLE"),
    (0xFC, "PASSWORD"),
    (0xC5, "CONNECT"),
    (0xF1, "FAIL"),
    (0x3E, "WRIT"),
    (0x3C, "READ"),
    (0x5D, "MANY_"),
    (0x5B, "SERVICE"),
    (0x7D, "DEVICE"),
    (0x7B, "USER"),
    (0x5C, "BAD_"),
    (0x7C, "ACCESS"),
    (0x40, "WRONG"),
    (0x5E, "RPC_X_"),
    (0x3F, "FOUND"),
    (0x25, "RPC_S_"),
    (0x2A, "FILE"),
    (0x21, "NOT_"),
    (0x23, "INVALID_"),
    (0x24, "ERROR_"),
]

# The codes a user of a file tool meets first, by the trouble they describe. A name listed in
# an earlier group is not repeated in a later one.
FIRST_GROUPS = [
    ("file", [
        "ERROR_FILE_NOT_FOUND", "ERROR_TOO_MANY_OPEN_FILES", "ERROR_INVALID_HANDLE",
        "ERROR_NO_MORE_FILES", "ERROR_HANDLE_EOF", "ERROR_FILE_EXISTS", "ERROR_CANNOT_MAKE",
        "ERROR_OPEN_FAILED", "ERROR_INVALID_NAME", "ERROR_NEGATIVE_SEEK", "ERROR_ALREADY_EXISTS",
        "ERROR_FILE_CHECKED_OUT", "ERROR_BAD_FILE_TYPE", "ERROR_FILE_TOO_LARGE",
        "ERROR_INVALID_EA_NAME", "ERROR_EAS_DIDNT_FIT", "ERROR_EA_FILE_CORRUPT",
        "ERROR_CANNOT_COPY", "ERROR_PARTIAL_COPY", "ERROR_DELETE_PENDING", "ERROR_FILE_INVALID",
        "ERROR_CANTOPEN", "ERROR_CANTREAD", "ERROR_CANTWRITE", "ERROR_TOO_MANY_LINKS",
        "ERROR_UNABLE_TO_REMOVE_REPLACED", "ERROR_UNABLE_TO_MOVE_REPLACEMENT",
        "ERROR_UNABLE_TO_MOVE_REPLACEMENT_2", "ERROR_FILE_CORRUPT", "ERROR_CANT_RESOLVE_FILENAME",
        "ERROR_FILE_OFFLINE", "ERROR_ENCRYPTION_FAILED", "ERROR_DECRYPTION_FAILED",
        "ERROR_FILE_ENCRYPTED", "ERROR_FILE_NOT_ENCRYPTED", "ERROR_FILE_READ_ONLY",
    ]),
    ("path", [
        "ERROR_PATH_NOT_FOUND", "ERROR_INVALID_DRIVE", "ERROR_CURRENT_DIRECTORY",
        "ERROR_NOT_SAME_DEVICE", "ERROR_DIR_NOT_ROOT", "ERROR_DIR_NOT_EMPTY",
        "ERROR_IS_SUBST_PATH", "ERROR_IS_JOIN_PATH", "ERROR_PATH_BUSY", "ERROR_BAD_PATHNAME",
        "ERROR_FILENAME_EXCED_RANGE", "ERROR_DIRECTORY", "ERROR_CASE_DIFFERING_NAMES_IN_DIR",
        "ERROR_NOT_A_REPARSE_POINT", "ERROR_REPARSE_ATTRIBUTE_CONFLICT",
        "ERROR_INVALID_REPARSE_DATA", "ERROR_REPARSE_TAG_INVALID", "ERROR_REPARSE_TAG_MISMATCH",
    ]),
    ("sharing", [
        "ERROR_SHARING_VIOLATION", "ERROR_LOCK_VIOLATION", "ERROR_SHARING_BUFFER_EXCEEDED",
        "ERROR_DRIVE_LOCKED", "ERROR_BUSY_DRIVE", "ERROR_NOT_LOCKED", "ERROR_LOCK_FAILED",
        "ERROR_BUSY", "ERROR_LOCKED", "ERROR_OPLOCK_NOT_GRANTED", "ERROR_USER_MAPPED_FILE",
    ]),
    ("access", [
        "ERROR_ACCESS_DENIED", "ERROR_INVALID_ACCESS", "ERROR_WRITE_PROTECT", "ERROR_NOT_OWNER",
        "ERROR_EA_ACCESS_DENIED", "ERROR_NOACCESS", "ERROR_ACCESS_DISABLED_BY_POLICY",
        "ERROR_INVALID_OWNER", "ERROR_PRIVILEGE_NOT_HELD", "ERROR_NO_SECURITY_ON_OBJECT",
        "ERROR_CANT_ACCESS_FILE",
    ]),
    ("disk", [
        "ERROR_BAD_UNIT", "ERROR_NOT_READY", "ERROR_BAD_COMMAND", "ERROR_CRC", "ERROR_BAD_LENGTH",
        "ERROR_SEEK", "ERROR_NOT_DOS_DISK", "ERROR_SECTOR_NOT_FOUND", "ERROR_WRITE_FAULT",
        "ERROR_READ_FAULT", "ERROR_GEN_FAILURE", "ERROR_WRONG_DISK", "ERROR_HANDLE_DISK_FULL",
        "ERROR_DISK_CHANGE", "ERROR_DISK_FULL", "ERROR_SEEK_ON_DEVICE", "ERROR_DISK_TOO_FRAGMENTED",
        "ERROR_MEDIA_CHANGED", "ERROR_NO_MEDIA_IN_DRIVE", "ERROR_IO_DEVICE",
        "ERROR_DISK_RECALIBRATE_FAILED", "ERROR_DISK_OPERATION_FAILED", "ERROR_DISK_RESET_FAILED",
        "ERROR_DEVICE_DOOR_OPEN", "ERROR_DEVICE_NOT_CONNECTED", "ERROR_DISK_CORRUPT",
        "ERROR_DEVICE_REMOVED", "ERROR_UNRECOGNIZED_MEDIA",
    ]),
    ("volume", [
        "ERROR_NOT_SUPPORTED", "ERROR_NO_VOLUME_LABEL", "ERROR_DIRECT_ACCESS_HANDLE",
        "ERROR_IS_SUBSTED", "ERROR_LABEL_TOO_LONG", "ERROR_UNRECOGNIZED_VOLUME",
        "ERROR_NO_VOLUME_ID", "ERROR_VOLUME_CONTAINS_SYS_FILES", "ERROR_VOLUME_NOT_SIS_ENABLED",
        "ERROR_VOLUME_NOT_SUPPORT_EFS",
    ]),
    ("network", [
        "ERROR_REM_NOT_LIST", "ERROR_DUP_NAME", "ERROR_BAD_NETPATH", "ERROR_NETWORK_BUSY",
        "ERROR_DEV_NOT_EXIST", "ERROR_TOO_MANY_CMDS", "ERROR_ADAP_HDW_ERR", "ERROR_BAD_NET_RESP",
        "ERROR_UNEXP_NET_ERR", "ERROR_BAD_REM_ADAP", "ERROR_NETNAME_DELETED",
        "ERROR_NETWORK_ACCESS_DENIED", "ERROR_BAD_DEV_TYPE", "ERROR_BAD_NET_NAME",
        "ERROR_TOO_MANY_NAMES", "ERROR_TOO_MANY_SESS", "ERROR_SHARING_PAUSED",
        "ERROR_REQ_NOT_ACCEP", "ERROR_REDIR_PAUSED", "ERROR_NET_WRITE_FAULT", "ERROR_BAD_DEVICE",
        "ERROR_CONNECTION_UNAVAIL", "ERROR_DEVICE_ALREADY_REMEMBERED", "ERROR_NO_NET_OR_BAD_PATH",
        "ERROR_BAD_PROVIDER", "ERROR_EXTENDED_ERROR", "ERROR_INVALID_NETNAME",
        "ERROR_INVALID_SHARENAME", "ERROR_SESSION_CREDENTIAL_CONFLICT",
        "ERROR_REMOTE_SESSION_LIMIT_EXCEEDED", "ERROR_NO_NETWORK", "ERROR_CONNECTION_REFUSED",
        "ERROR_GRACEFUL_DISCONNECT", "ERROR_CONNECTION_INVALID", "ERROR_CONNECTION_ACTIVE",
        "ERROR_NETWORK_UNREACHABLE", "ERROR_HOST_UNREACHABLE", "ERROR_PROTOCOL_UNREACHABLE",
        "ERROR_PORT_UNREACHABLE", "ERROR_REQUEST_ABORTED", "ERROR_CONNECTION_ABORTED",
        "ERROR_CONNECTION_COUNT_LIMIT", "ERROR_CSCSHARE_OFFLINE", "ERROR_NO_LOGON_SERVERS",
        "ERROR_WRONG_PASSWORD", "ERROR_LOGON_FAILURE", "ERROR_ACCOUNT_RESTRICTION",
        "ERROR_PASSWORD_EXPIRED", "ERROR_ACCOUNT_DISABLED", "ERROR_REDIRECTOR_HAS_OPEN_HANDLES",
        "ERROR_CONNECTED_OTHER_PASSWORD", "ERROR_CONNECTED_OTHER_PASSWORD_DEFAULT",
        "ERROR_BAD_USERNAME", "ERROR_NOT_CONNECTED", "ERROR_OPEN_FILES", "ERROR_ACTIVE_CONNECTIONS",
        "ERROR_DEVICE_IN_USE", "ERROR_NO_BROWSER_SERVERS_FOUND",
    ]),
]

DEFINE = re.compile(
    r"^\s*#\s*define\s+(?P<name>[A-Za-z_][A-Za-z0-9_]*)\s+"
    r"(?:__MSABI_LONG\((?P<msabi>\d+)\)|(?P<long>\d+)L|\(\s*WSABASEERR\s*\+\s*(?P<wsa>\d+)\s*\))"
    r"\s*(?:/\*.*|//.*)?$")
WSABASE = re.compile(r"^\s*#\s*define\s+WSABASEERR\s+(\d+)\s*$")
PACKABLE_NAME = re.compile(r"^[A-Z0-9_]*[A-Z0-9]$")


class Pool:
    """The header's error codes: code -> name, the first definition of a code owning it."""

    def __init__(self, header_text):
        self.names = {}
        self.notes = []
        wsabase = None
        for line in header_text.splitlines():
            m = WSABASE.match(line)
            if m:
                wsabase = int(m.group(1))
                continue
            m = DEFINE.match(line)
            if not m:
                continue
            name = m.group("name")
            if m.group("wsa") is not None:
                if wsabase is None:
                    raise SystemExit(f"{name} uses WSABASEERR before it is defined")
                code = wsabase + int(m.group("wsa"))
            else:
                code = int(m.group("msabi") or m.group("long"))
            if code > 0x7FFFFFFF:
                continue
            owner = self.names.get(code)
            if owner is not None:
                if owner != name:
                    self.notes.append(f"code {code}: {name} left out, {owner} defined it first")
                continue
            self.names[code] = name

    def code_of(self, name):
        for code, owner in self.names.items():
            if owner == name:
                return code
        raise SystemExit(f"{name} is not the owner of any code in the header")


def unpack(packed):
    """What ErrorCodeName does with a packed name: each expansion in order, then trailing "_"."""
    text = packed
    for symbol, word in EXPANSIONS:
        text = text.replace(bytes([symbol]), word.encode("ascii"))
    return text.rstrip(b"_")


def pack(name):
    """The shortest packing of `name` whose unpacking is `name`.

    Each position is either a literal byte or a word put in by its symbol. At the very end a
    word ending in "_" may stand for itself less its trailing "_"s, since the lookup removes
    them (so a name ending in MANY packs with the MANY_ symbol).
    """
    size = len(name)
    best = [None] * (size + 1)  # best[i]: shortest packing of name[i:]
    best[size] = b""
    for i in range(size - 1, -1, -1):
        choices = [name[i].encode("ascii") + best[i + 1]]
        for symbol, word in EXPANSIONS:
            if name.startswith(word, i):
                choices.append(bytes([symbol]) + best[i + len(word)])
            elif word.endswith("_") and word.rstrip("_") == name[i:]:
                choices.append(bytes([symbol]))
        best[i] = min(choices, key=len)
    return best[0]


def check_expansions():
    symbols = [symbol for symbol, _ in EXPANSIONS]
    if len(set(symbols)) != len(symbols):
        raise SystemExit("two expansion steps share a symbol")
    for _, word in EXPANSIONS:
        if any(ord(c) in symbols for c in word):
            raise SystemExit(f"the word {word} holds a symbol")


def select(pool):
    """The table's codes with their group, in table order, and what was left out and why."""
    chosen = []
    taken = set()
    skipped = list(pool.notes)

    def usable(code, name):
        if not PACKABLE_NAME.match(name):
            # The lookup strips trailing "_", and the table holds upper-case names only.
            skipped.append(f"code {code}: {name} is not an upper-case name that can round trip")
            return False
        return True

    for group, names in FIRST_GROUPS:
        for name in names:
            code = pool.code_of(name)
            if code in taken:
                raise SystemExit(f"{name} is listed twice")
            if not usable(code, name):
                raise SystemExit(f"{name} cannot be packed")
            chosen.append((group, code, name))
            taken.add(code)
    for code in sorted(pool.names):
        if len(chosen) == TABLE_SIZE:
            break
        name = pool.names[code]
        if code in taken or not usable(code, name):
            continue
        chosen.append(("rest", code, name))
        taken.add(code)
    if len(chosen) != TABLE_SIZE:
        raise SystemExit(f"the header has only {len(chosen)} usable codes")
    return chosen, skipped


def c_literal(data):
    out = []
    for b in data:
        if b in b'"\\?':
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append(f"\\{b:03o}")  # octal: never runs into a following digit or letter
    return '"' + "".join(out) + '"'


def render(chosen, header):
    table = [
        "// The error-name table: the symbolic names of Win32 error codes, packed with the symbols",
        "// that ErrorCodeName expands. Written by tools/gen_error_names.py from the mingw-w64",
        f"// {pathlib.Path(header).name}; change the script, not this file.",
        '#include "lib/ErrorNames.h"',
        "",
        "#include <iterator>",
        "",
        "namespace kestrin {",
        "",
        "namespace {",
        "",
        "constexpr std::string_view kEntries[] = {",
    ]
    expected = [
        "// The plain names of the error-name table, in its order. Written by",
        "// tools/gen_error_names.py together with lib/ErrorNames.cpp.",
    ]
    groups = {}
    for entry_group, code, name in chosen:
        packed = pack(name)
        if unpack(packed) != name.encode("ascii"):
            raise SystemExit(f"{name} does not round trip: {packed!r}")
        literal = c_literal(f"{code}=".encode("ascii") + packed) + ","
        groups.setdefault(entry_group, []).append((literal, name))
        expected.append(f'{{{code}, "{name}"}},')
    for group, lines in groups.items():
        # Each group's names line up, as clang-format would have them.
        width = max(len(literal) for literal, _ in lines)
        table.append(f"    // {group}")
        table += [f"    {literal.ljust(width)}  // {name}" for literal, name in lines]
    table += [
        "};",
        "static_assert(std::size(kEntries) == kErrorNameCount);",
        "",
        "}  // namespace",
        "",
        "std::span<const std::string_view> ErrorNameTable() { return kEntries; }",
        "",
        "}  // namespace kestrin",
    ]
    return "\n".join(table) + "\n", "\n".join(expected) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--header", default=DEFAULT_HEADER)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    check_expansions()
    pool = Pool(pathlib.Path(args.header).read_text(encoding="latin-1"))
    chosen, skipped = select(pool)
    codes = [code for _, code, _ in chosen]
    if len(set(codes)) != len(codes):
        raise SystemExit("a code occurs twice")
    table, expected = render(chosen, args.header)

    if args.check:
        stale = [p for p, text in ((TABLE_PATH, table), (EXPECTED_PATH, expected))
                 if not p.exists() or p.read_text(encoding="latin-1") != text]
        for p in stale:
            print(f"{p.relative_to(ROOT)} is out of date", file=sys.stderr)
        return 1 if stale else 0

    TABLE_PATH.write_text(table, encoding="latin-1")
    EXPECTED_PATH.write_text(expected, encoding="latin-1")

    counts = {}
    for group, _, _ in chosen:
        counts[group] = counts.get(group, 0) + 1
    last_rest = max(code for group, code, _ in chosen if group == "rest")
    print(f"{len(chosen)} entries: " + ", ".join(f"{g} {n}" for g, n in counts.items())
          + f" (the rest run up to code {last_rest})")
    print(f"{sum(1 for _, _, n in chosen if 'FAIL' in n)} names use the FAIL symbol")
    for note in skipped:
        print("left out: " + note)
    return 0


if __name__ == "__main__":
    sys.exit(main())
