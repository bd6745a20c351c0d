#!/bin/sh
# Installs the build into a temporary folder as a package would (DESTDIR, prefix /usr), checks
# the menu entry and the metainfo with their validators, and that every file they name is where
# they say: the program, its icons, the MIME type of table files and the manual page, which
# covers every option and command of --help. Exits 77 (skipped) without the validators.
set -eu
build=$1
for tool in desktop-file-validate appstreamcli python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found" >&2; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install"; }
root=$scratch/root
usr=$root/usr
app=io.github.quorvel.Quorvel
desktop=$usr/share/applications/$app.desktop
metainfo=$usr/share/metainfo/$app.metainfo.xml

# Nothing lands outside the prefix.
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "installed outside /usr: $outside"

[ -f "$desktop" ] || fail "no $desktop"
[ -f "$metainfo" ] || fail "no $metainfo"
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate --no-net $metainfo"

# What the desktop entry and the metainfo name, checked against the installed tree.
python3 - "$usr" "$desktop" "$metainfo" <<'PY' || exit 1
import gzip, os, re, subprocess, sys, xml.etree.ElementTree as ET

usr, desktop, metainfo = sys.argv[1:4]
problems = []

entry = {}
for line in open(desktop, encoding="utf-8"):
    if "=" in line and not line.startswith("#"):
        key, value = line.rstrip("\n").split("=", 1)
        entry[key] = value

# Exec: the program on the PATH of /usr.
program = entry["Exec"].split()[0]
binary = os.path.join(usr, "bin", program)
if "/" in program or not os.access(binary, os.X_OK):
    problems.append(f"Exec {program}: no executable {binary}")

# Icon: the SVG and every PNG size in hicolor, each PNG as large as its folder says.
icon = entry["Icon"]
icons = os.path.join(usr, "share", "icons", "hicolor")
if not os.path.isfile(os.path.join(icons, "scalable", "apps", icon + ".svg")):
    problems.append(f"Icon {icon}: no scalable SVG")
for size in (16, 24, 32, 48, 64, 128, 256):
    png = os.path.join(icons, f"{size}x{size}", "apps", icon + ".png")
    if not os.path.isfile(png):
        problems.append(f"Icon {icon}: no {size}x{size} PNG")
        continue
    head = open(png, "rb").read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or int.from_bytes(head[16:20], "big") != size \
            or int.from_bytes(head[20:24], "big") != size:
        problems.append(f"{png} is not a {size}x{size} PNG")

# MimeType: each type defined by an installed MIME package, the table files by *.kqb.
ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
defined = {}
mime_dir = os.path.join(usr, "share", "mime", "packages")
for name in os.listdir(mime_dir) if os.path.isdir(mime_dir) else []:
    for t in ET.parse(os.path.join(mime_dir, name)).getroot().findall("m:mime-type", ns):
        defined[t.get("type")] = [g.get("pattern") for g in t.findall("m:glob", ns)]
types = [t for t in entry.get("MimeType", "").split(";") if t]
if not types:
    problems.append("the desktop entry names no MimeType")
for t in types:
    if t not in defined:
        problems.append(f"MimeType {t}: not defined in {mime_dir}")
if not any("*.kqb" in globs for globs in defined.values()):
    problems.append("no MIME type for *.kqb")

# The metainfo: its desktop file, icon, binary and media types are the installed ones.
component = ET.parse(metainfo).getroot()
launchable = component.find("launchable[@type='desktop-id']").text
if launchable != os.path.basename(desktop):
    problems.append(f"metainfo launchable {launchable} is not {os.path.basename(desktop)}")
stock = component.find("icon[@type='stock']")
if stock is not None and stock.text != icon:
    problems.append(f"metainfo icon {stock.text} is not the desktop entry's {icon}")
for b in component.findall("provides/binary"):
    if not os.access(os.path.join(usr, "bin", b.text), os.X_OK):
        problems.append(f"metainfo binary {b.text} is not installed")
for m in component.findall("provides/mediatype"):
    if m.text not in defined:
        problems.append(f"metainfo media type {m.text} is not defined")
if not component.findall("releases/release") or not component.findall("screenshots/screenshot/image"):
    problems.append("metainfo without a release or a screenshot")

# The manual page: every option and command that --help lists.
page = os.path.join(usr, "share", "man", "man1", program + ".1.gz")
if not os.path.isfile(page):
    problems.append(f"no manual page {page}")
else:
    text = gzip.open(page, "rt", encoding="utf-8").read()
    plain = text.replace("\\-", "-")
    if not re.search(r"^\.TH QUORVEL 1 ", text, re.M):
        problems.append("the manual page has no .TH QUORVEL 1 line")
    usage = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout
    # "--keep-*" stands for options named one by one.
    words = {w for w in re.findall(r"(?<![\w-])--[a-z][a-z-]*", usage) if not w.endswith("-")}
    words |= set(re.findall(r"^  ([a-z][a-z-]+)\s", usage, re.M))
    for word in sorted(words):
        if not re.search(r"(?<![\w-])" + re.escape(word) + r"(?![\w-])", plain):
            problems.append(f"the manual page does not mention {word} of --help")

for p in problems:
    print("FAIL:", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
echo "installed files: ok"
