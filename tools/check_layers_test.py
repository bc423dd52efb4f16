#!/usr/bin/env python3
"""Runs tools/check_layers.py on small made-up trees: each wrong include gives its one line."""
import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

CMAKE = {
    "engine/core/CMakeLists.txt": "tether_library(NAME engine_core DIR x PUBLIC engine_math)\n",
    "engine/math/CMakeLists.txt": "tether_library(NAME engine_math DIR x)\n",
    "engine/physics/CMakeLists.txt": "tether_library(NAME engine_physics DIR x PUBLIC engine_core\n"
                                     "  PRIVATE ${BULLET_LIBRARIES}) # Bullet stays here\n",
    "engine/storage/CMakeLists.txt": "tether_library(NAME engine_storage DIR x PUBLIC engine_core TEST_DEPS SQLite::SQLite3)\n",
    "kit/CMakeLists.txt": "tether_library(NAME tether_kit DIR x PUBLIC engine_core engine_physics)\n",
    "game/CMakeLists.txt": "tether_library(NAME tether_game DIR x PUBLIC tether_kit engine_core)\n",
}

# (file, include line, the fault's tail or None when the include is fine)
CASES = [
    ("engine/core/world.h", '#include "engine/math/vector.h"', None),
    ("engine/core/world.cpp", "#include <vector>", None),
    ("engine/physics/body.cpp", "#include <btBulletDynamicsCommon.h>", None),
    ("kit/city/walker.cpp", '#include "engine/physics/body.h"', None),
    ("engine/storage/db_test.cpp", "#include <sqlite3.h>", None),
    ("engine/storage/db.cpp", "#include <sqlite3.h>", "(link SQLite in engine/storage/CMakeLists.txt)"),
    ("engine/core/object.h", '#include "kit/city/walker.h"', "(kit is above engine)"),
    ("kit/city/map.h", '#include "game/level/goal.h"', "(game is above kit)"),
    ("engine/math/vector.h", '#include "engine/core/world.h"',
     "(add engine_core to the link list in engine/math/CMakeLists.txt)"),
    ("game/npc/walk.cpp", '#include "engine/physics/body.h"',
     "(add engine_physics to the link list in game/CMakeLists.txt)"),
    ("kit/city/car.cpp", "#include <btBulletDynamicsCommon.h>", "(Bullet stays inside engine/physics)"),
    ("kit/city/car2.cpp", "  #  include <SDL.h>", "(SDL stays inside engine/audio, engine/render)"),
    ("game/level/save.cpp", '#include "imgui.h"', "(ImGui stays inside engine/render, engine/ui)"),
    ("kit/city/bench_use.cpp", '#include "bench/naive/naive_city.h"', "(bench/ is not part of the game)"),
]


def run(root):
    return subprocess.run([sys.executable, CHECKER, "--root", root], capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for rel, text in CMAKE.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        for rel, line, _ in CASES:
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write("// a file\n" + line + "\n")
        result = run(root)
        if result.returncode != 1:
            failures.append(f"expected exit 1, got {result.returncode}")
        lines = result.stdout.splitlines()
        for rel, line, tail in CASES:
            mine = [l for l in lines if l.startswith(rel + ":")]
            if tail is None:
                if mine:
                    failures.append(f"{rel}: unexpected {mine}")
                continue
            header = line.split("include")[1].strip()[1:-1]
            layer = "/".join(rel.split("/")[:2]) if rel.startswith("engine/") else rel.split("/")[0]
            want = f"{rel}:2: includes {header}, which layer {layer} may not use {tail}"
            if mine != [want]:
                failures.append(f"{rel}: wanted [{want}], got {mine}")

        # A link list pointing up a layer fails, as does a library handed to a non-wrapper.
        with open(os.path.join(root, "engine/math/CMakeLists.txt"), "w") as f:
            f.write("tether_library(NAME engine_math DIR x PUBLIC tether_kit PRIVATE PkgConfig::SDL2)\n")
        lines = run(root).stdout.splitlines()
        for want in ["engine/math/CMakeLists.txt: engine_math links tether_kit, which layer engine/math may not use",
                     "engine/math/CMakeLists.txt: engine_math links PkgConfig::SDL2, which layer engine/math may not use "
                     "(SDL stays inside engine/audio, engine/render)"]:
            if want not in lines:
                failures.append(f"missing: {want}")

        # With the faults taken out the same tree passes.
        for rel, _, tail in CASES:
            if tail is not None:
                os.remove(os.path.join(root, rel))
        with open(os.path.join(root, "engine/math/CMakeLists.txt"), "w") as f:
            f.write(CMAKE["engine/math/CMakeLists.txt"])
        result = run(root)
        if result.returncode != 0 or result.stdout.strip() != "layers ok":
            failures.append(f"clean tree: exit {result.returncode}, {result.stdout!r}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
