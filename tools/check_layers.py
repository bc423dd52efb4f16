#!/usr/bin/env python3
"""Checks that every #include in engine/, kit/, game/ and app/ points down a layer and stays
inside what its folder links.

    python3 tools/check_layers.py [--root DIR]

The allowed dependencies come from the CMake link lists themselves: a folder may include
another of our folders only when that folder's target is named in its own link list
(tether_library PUBLIC/PRIVATE, target_link_libraries), and test files may also use what the
folder's test target links. A library header (Bullet, Recast/Detour, SDL, OpenGL, ImGui, SQLite,
stb, spdlog, cpp-httplib) needs its target in the link list and may only be used by its wrapper folders
listed in LIBRARIES below. Exits 1 with one "file:line: includes X, which layer Y may not use"
line per fault. bench/ and tools/ are left out: benchmarks measure the raw libraries on purpose.
"""
import argparse
import os
import re
import sys

# Layers from the bottom up; an include may only point to the same rank or lower.
LAYER_RANK = {"engine": 0, "kit": 1, "game": 2, "app": 3}
CHECKED_TOPS = tuple(LAYER_RANK)

# Library -> (link-list names that grant it, include patterns, the only folders that may use it).
LIBRARIES = {
    "Bullet": ({"${BULLET_LIBRARIES}"},
               [r"bt[A-Z]\w*\.h$", r"^(BulletCollision|BulletDynamics|LinearMath|BulletSoftBody)/"],
               {"engine/physics"}),
    "Recast/Detour": ({"Recast", "Detour", "DetourCrowd"},
                      [r"^(Recast|Detour)\w*\.h$", r"^(recastnavigation)/"],
                      {"engine/navigation"}),
    "SDL": ({"PkgConfig::SDL2"}, [r"^SDL2?[/_.]", r"^SDL\.h$"], {"engine/render", "engine/audio"}),
    "OpenGL": ({"OpenGL::OpenGL", "OpenGL::EGL", "OpenGL::GL"}, [r"^(GL|GLES\d?|EGL|KHR)/"],
               {"engine/render", "engine/ui"}),
    "ImGui": ({"PkgConfig::IMGUI"}, [r"^imgui\w*\.h$", r"^backends/imgui"], {"engine/render", "engine/ui"}),
    "SQLite": ({"SQLite::SQLite3"}, [r"^sqlite3\w*\.h$"], {"engine/storage"}),
    "stb": ({"tether_stb"}, [r"^stb_\w+\.h$", r"^stb/"], {"engine/render"}),
    "spdlog": ({"spdlog::spdlog"}, [r"^spdlog/"], {"engine/log"}),
    "cpp-httplib": ({"PkgConfig::HTTPLIB"}, [r"^httplib\.h$"], {"kit/services"}),
}

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CALL_RE = re.compile(r"\b(tether_library|add_library|target_link_libraries)\s*\(([^()]*)\)", re.S)
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT"}


# Folders below kit/, game/ or app/ that are libraries of their own (kit/services): found in the
# CMakeLists, so a path belongs to the deepest of them that holds it.
NESTED_DIRS = set()
NESTED_TARGETS = {}


def folder_of(rel):
    """The layer folder a path belongs to: engine/<name>, a nested library folder, kit, game or app
    (None outside them)."""
    parts = rel.split("/")
    if parts[0] == "engine":
        return "engine/" + parts[1] if len(parts) > 2 else None
    if parts[0] not in CHECKED_TOPS:
        return None
    for nested in sorted(NESTED_DIRS, key=len, reverse=True):
        if rel.startswith(nested + "/"):
            return nested
    return parts[0]


def target_folder(token):
    if token.startswith("engine_"):
        return "engine/" + token[len("engine_"):]
    if token.startswith("tether_") and token[len("tether_"):] in CHECKED_TOPS:
        return token[len("tether_"):]
    return NESTED_TARGETS.get(token)


def read_link_lists(root):
    """Returns {folder: (library target, {target: set of linked names})} from every CMakeLists."""
    folders = {}
    links = {}
    for top in CHECKED_TOPS:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files:
                continue
            path = os.path.join(dirpath, "CMakeLists.txt")
            rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
            text = re.sub(r"#[^\n]*", "", open(path, encoding="utf-8").read())
            for call, body in CALL_RE.findall(text):
                args = body.split()
                if call == "tether_library":
                    name = args[args.index("NAME") + 1]
                    folders[rel_dir] = (name, path)
                    if rel_dir.count("/") >= 1 and not rel_dir.startswith("engine"):
                        NESTED_TARGETS[name] = rel_dir
                        NESTED_DIRS.add(rel_dir)
                    section = None
                    for arg in args:
                        if arg in ("NAME", "DIR", "PUBLIC", "PRIVATE", "TEST_DEPS", "TEST_ENV", "EXCLUDE"):
                            section = arg
                        elif section in ("PUBLIC", "PRIVATE"):
                            links.setdefault(name, set()).add(arg)
                        elif section == "TEST_DEPS":
                            links.setdefault(name + "_tests", set()).add(arg)
                elif call == "add_library" and args:
                    folders.setdefault(rel_dir, (args[0], path))
                elif call == "target_link_libraries" and args:
                    links.setdefault(args[0], set()).update(a for a in args[1:] if a not in KEYWORDS)
    return folders, links


def library_of(header):
    for name, (_, patterns, _) in LIBRARIES.items():
        if any(re.search(p, header) for p in patterns):
            return name
    return None


def check(root):
    folders, links = read_link_lists(root)
    faults = []

    # The link lists themselves must not point up a layer or hand a library to a non-wrapper.
    for folder, (target, cmake) in sorted(folders.items()):
        cmake_rel = os.path.relpath(cmake, root)
        for tname in (target, target + "_tests"):
            for dep in sorted(links.get(tname, ())):
                dep_folder = target_folder(dep)
                if dep_folder and LAYER_RANK[dep_folder.split("/")[0]] > LAYER_RANK[folder.split("/")[0]]:
                    faults.append(f"{cmake_rel}: {tname} links {dep}, which layer {folder} may not use")
                for lib, (tokens, _, owners) in LIBRARIES.items():
                    if dep in tokens and folder not in owners:
                        faults.append(f"{cmake_rel}: {tname} links {dep}, which layer {folder} may not use "
                                      f"({lib} stays inside {', '.join(sorted(owners))})")

    for top in CHECKED_TOPS:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for fname in sorted(files):
                if not fname.endswith((".h", ".hpp", ".cpp", ".cc", ".inl")):
                    continue
                path = os.path.join(dirpath, fname)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                folder = folder_of(rel)
                if folder is None or folder not in folders:
                    continue
                target, cmake = folders[folder]
                is_test = fname.endswith("_test.cpp") or "/test_support/" in rel
                allowed = set(links.get(target, ()))
                if is_test:
                    allowed |= links.get(target + "_tests", set())
                granted = {target_folder(t) for t in allowed} - {None}
                cmake_rel = os.path.relpath(cmake, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line_no, line in enumerate(f, 1):
                        m = INCLUDE_RE.match(line)
                        if not m:
                            continue
                        header = m.group(2)
                        where = f"{rel}:{line_no}: includes {header}, which layer {folder} may not use"
                        lib = library_of(header)
                        if lib:
                            tokens, _, owners = LIBRARIES[lib]
                            if folder not in owners:
                                faults.append(f"{where} ({lib} stays inside {', '.join(sorted(owners))})")
                            elif not tokens & allowed:
                                faults.append(f"{where} (link {lib} in {cmake_rel})")
                            continue
                        if m.group(1) != '"' or "/" not in header:
                            continue
                        top_dir = header.split("/")[0]
                        if top_dir in ("bench", "tools"):
                            faults.append(f"{where} ({top_dir}/ is not part of the game)")
                            continue
                        inc_folder = folder_of(header)
                        if inc_folder is None:
                            continue
                        if LAYER_RANK[inc_folder.split("/")[0]] > LAYER_RANK[folder.split("/")[0]]:
                            faults.append(f"{where} ({inc_folder.split('/')[0]} is above {folder.split('/')[0]})")
                        elif inc_folder != folder and inc_folder not in granted:
                            dep = folders.get(inc_folder, (inc_folder,))[0]
                            faults.append(f"{where} (add {dep} to the link list in {cmake_rel})")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s)", file=sys.stderr)
        return 1
    print("layers ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
