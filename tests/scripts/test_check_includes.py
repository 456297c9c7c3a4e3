#!/usr/bin/env python3
"""scripts/check-includes on a small tree made for the purpose: it must name
exactly the includes that break the rule (file, line and include), exit 1
when there is any and 0 when there is none."""
import pathlib
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-includes"

# (file, its include line, whether the rule refuses it)
CASES = [
    ("platform/base/clock.cpp", '#include "platform/base/log.h"', False),
    ("platform/base/log.cpp", '#include "platform/object/object.h"', True),
    ("platform/base/spaced.cpp", '#  include "platform/core/engine.h"', True),
    ("platform/base/commented.cpp", '// #include "platform/core/engine.h"', False),
    ("platform/object/thing.h", '#include "platform/base/log.h"', False),
    ("platform/object/up.cpp", '#include "platform/scene/scene_loader.h"', True),
    ("platform/input/keys.cpp", '#include "platform/object/object.h"', True),
    ("platform/scene/loader.cpp", '#include "platform/object/scene_object.h"', False),
    ("platform/scene/up.cpp", '#include "platform/core/engine.h"', True),
    ("platform/core/engine.cpp", '#include "platform/scene/scene_manager.h"', False),
    ("platform/core/draw.cpp", '#include "platform/render/render_system.h"', True),
    ("platform/physics/body.cpp", '#include "platform/render/mesh.h"', True),
    ("platform/render/canvas.cpp", '#include "platform/input/input.h"', False),
    ("platform/app/runner.cpp", '#include "platform/render/render_system.h"', False),
    ("platform/app/peek.cpp", '#include "platform/audio/detail/audio_mixer.h"', True),
    ("platform/audio/mix.cpp", '#include "platform/audio/detail/audio_mixer.h"', False),
    ("platform/backend/sdl_audio.cpp", '#include "platform/audio/detail/audio_mixer.h"', False),
    ("platform/core/frame.cpp", '#include "havrik/core/singleton_mono.h"', True),
    ("platform/stray.cpp", '#include "platform/base/log.h"', True),
    ("platform/newfolder/x.cpp", '#include "platform/base/log.h"', True),
    ("platform/base/libs.cpp", '#include "nlohmann/json.hpp"', False),
    ("havrik/blocks/ddraw.cpp", '#include "platform/physics/physics_world.h"', False),
    ("havrik/blocks/game.cpp", '#include "game/flow/gameplay_manager.h"', True),
    ("havrik/blocks/run.cpp", '#include "platform/app/runner.h"', True),
    ("game/flow/menu.cpp", '#include "havrik/blocks/ddraw.h"', False),
    ("game/flow/run.cpp", '#include "platform/app/runner.h"', True),
    ("game/bot/run_options.h", '#include "platform/app/runner.h"', False),
    ("game/main.cpp", '#include "platform/backend/sdl_input.h"', False),
]


def main():
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for path, line, _ in CASES:
            f = root / path
            f.parent.mkdir(parents=True, exist_ok=True)
            f.write_text("// fixture\n" + line + "\n")
        run = subprocess.run([sys.executable, str(SCRIPT), "--root", tmp], capture_output=True, text=True)
        named = {l.split(":")[0] for l in run.stdout.splitlines() if l.strip()}
        failures = []
        for path, line, refused in CASES:
            reported = [l for l in run.stdout.splitlines() if l.startswith(path + ":2: ")]
            if refused and not reported:
                failures.append(f"not reported: {path}: {line}")
            if not refused and path in named:
                failures.append(f"reported though allowed: {path}: {line}")
        if run.returncode != 1:
            failures.append(f"exit status {run.returncode} with violations, expected 1")
        # Only the allowed files: a clean tree passes.
        for path, _, refused in CASES:
            if refused:
                (root / path).unlink()
        clean = subprocess.run([sys.executable, str(SCRIPT), "--root", tmp], capture_output=True, text=True)
        if clean.returncode != 0 or clean.stdout.strip():
            failures.append(f"a clean tree: exit status {clean.returncode}, output {clean.stdout!r}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
