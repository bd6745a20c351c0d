#!/usr/bin/env python3
"""Checks that every folder of src/ includes only folders of lower layers (or its own), and that
no file of quorvel_core includes a widget or printing header.

Prints one line per offending #include and exits 1; prints nothing and exits 0 when all is well.
Usage: scripts/check-layers.py [SRC_DIR] [QT_INCLUDE_DIR]
"""
import os
import re
import subprocess
import sys

# Bottom to top. A folder may include its own files and those of any lower layer; folders that
# share a layer are independent features and may not include each other.
LAYERS = [
    ["common"],
    ["platform"],
    ["config"],
    ["db"],
    ["context"],
    ["grid"],
    ["recordview"],
    ["sheets"],
    ["calendar"],
    ["roster"],
    ["records", "wages", "workbench", "skins", "update", "help"],
    ["app"],
]

# Files whose names end like this use widgets and go into quorvel_ui (see src/CMakeLists.txt).
UI_FILE = re.compile(r"(Window|Dialog|View|Widget)\.(h|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
WIDGET_MODULES = ("QtWidgets", "QtPrintSupport", "QtOpenGLWidgets", "QtCharts")
CORE_MODULES = ("QtCore", "QtGui", "QtNetwork")


def qt_include_dir(given):
    if given:
        return given
    try:
        out = subprocess.run(["qmake6", "-query", "QT_INSTALL_HEADERS"], capture_output=True, text=True)
        if out.returncode == 0 and out.stdout.strip():
            return out.stdout.strip()
    except OSError:
        pass
    return "/usr/include/x86_64-linux-gnu/qt6"


def header_names(qt_dir, modules):
    names = set()
    for module in modules:
        folder = os.path.join(qt_dir, module)
        if os.path.isdir(folder):
            names.update(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
    return names


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    src = os.path.normpath(src)
    qt_dir = qt_include_dir(sys.argv[2] if len(sys.argv) > 2 else None)
    widget_headers = header_names(qt_dir, WIDGET_MODULES) - header_names(qt_dir, CORE_MODULES)
    if not widget_headers:
        print(f"check-layers: no Qt widget headers found under {qt_dir}", file=sys.stderr)
        return 2

    layer_of = {folder: i for i, layer in enumerate(LAYERS) for folder in layer}
    order = " < ".join("/".join(layer) for layer in LAYERS)
    problems = []

    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for folder in folders:
        if folder not in layer_of:
            problems.append(f"src/{folder}/: not in any layer; add it to LAYERS in scripts/check-layers.py")

    for folder in folders:
        if folder not in layer_of:
            continue
        for root, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, name)
                rel = os.path.relpath(path, os.path.dirname(src))
                in_core = not UI_FILE.search(name) and rel != os.path.join("src", "app", "main.cpp")
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        bracket, target = m.groups()
                        where = f"{rel}:{number}: {line.strip()}"
                        if bracket == '"':
                            if ".." in target.split("/"):
                                problems.append(f"{where}: include through the folder's own path, not '..'")
                                continue
                            used = target.split("/")[0] if "/" in target else folder
                            if used in layer_of and used != folder and layer_of[used] >= layer_of[folder]:
                                problems.append(f"{where}: {folder}/ may not include {used}/ (layers: {order})")
                        elif in_core:
                            module, _, header = target.rpartition("/")
                            if module in WIDGET_MODULES or (not module and target in widget_headers) \
                                    or (module == "" and target in WIDGET_MODULES):
                                problems.append(f"{where}: quorvel_core may not include widget headers "
                                                f"(only files named *Window, *Dialog, *View, *Widget may)")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
