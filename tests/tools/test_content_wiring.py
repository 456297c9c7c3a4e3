#!/usr/bin/env python3
"""The wiring scripts and the piñata generator on scratch copies of the
shipped content folder, as a designer meets them:

- new content is wired in: one more piñata template and one more colour
  scheme get wired into the play scene (and the content check passes the
  result); a second run changes nothing; taking them away again gives the
  scene as it was; values and objects the scripts do not own survive;
- a mistake gives one line naming the file (and object or field), never a
  traceback, and writes nothing;
- regenerating the shipped piñatas changes no file; one more shape in the
  recipe, or one shape changed, writes that shape's template alone.

    python3 tests/tools/test_content_wiring.py --author build/test/tools/rollsmash_author \
        --pinata-tool build/test/tools/pinata_tool
"""
import argparse
import copy
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
AUTHOR = PINATA_TOOL = None
SCRIPTS = ("wire_play.py", "wire_levels.py", "wire_ball.py")  # the order they run in


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tree(folder):
    """Every file under `folder` with its bytes' hash and its modification time."""
    out = {}
    for d, _, files in os.walk(folder):
        for n in files:
            p = os.path.join(d, n)
            out[os.path.relpath(p, folder)] = (hashlib.sha256(read(p)).hexdigest(), os.stat(p).st_mtime_ns)
    return out


class Scratch(unittest.TestCase):
    """Each test works in a copy of the shipped content folder of its own
    (with no build/ beside it: wire_levels.py only rewires)."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="content_wiring_")
        self.content = os.path.join(self.dir, "content")
        shutil.copytree(os.path.join(ROOT, "content"), self.content)
        self.play = os.path.join(self.content, "scenes", "Play.json")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_script(self, *args, ok=True):
        r = subprocess.run([sys.executable] + list(args), capture_output=True, text=True, cwd=self.dir)
        if ok:
            self.assertEqual(r.returncode, 0, "%s\n%s%s" % (args, r.stdout, r.stderr))
        self.assertNotIn("Traceback", r.stderr)
        return r

    def wire(self):
        """The three wiring scripts in their order; their printed lines."""
        return "".join(self.run_script(os.path.join(self.content, "scenes", s)).stdout for s in SCRIPTS)

    def scene(self):
        with open(self.play) as f:
            return json.load(f)

    def edit_scene(self, change):
        s = self.scene()
        change({o["name"]: o for o in s["objects"]})
        with open(self.play, "w") as f:
            json.dump(s, f, indent=1)

    def check(self):
        r = subprocess.run([AUTHOR, "--check", "--content", self.content], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)


def component(obj, cls):
    return next(c for c in obj["components"] if c["class"] == cls)


def pinatas(scene):
    levels = next(o for o in scene["objects"] if o["name"] == "Levels")
    return [(k.get("template"), k["name"], k.get("position")) for k in levels["children"]]


def schemes(scene):
    flow = next(o for o in scene["objects"] if o["name"] == "Flow")
    return [e["asset"] for e in component(flow, "GameplayManager")["fields"]["colorSchemes"]]


HAND_PINATA = {"template": "boss_heart", "name": "BossPinata", "active": False, "position": [0.5, 1.9, 72]}


def hand_edits(by):
    """A designer's edits of what no script owns, or owns only when missing;
    the hand-wired piñata is an instance of a template of another name than
    the generated ones' (see `hand_pinata`)."""
    component(by["Ball"], "BallScript")["fields"]["hitPower"] = 3.5
    component(by["Ball"], "PlayerBall")["fields"]["speedForward0"] = 9.5
    component(by["Flow"], "GameplayManager")["fields"]["fallTime"] = 0.75
    gm = component(by["Flow"], "GameplayManager")["fields"]
    gm["colorSchemes"] = gm["colorSchemes"][::-1]  # the designer's order of schemes
    by["Levels"]["children"].insert(0, dict(HAND_PINATA))


def hand_pinata(content):
    shutil.copyfile(os.path.join(content, "templates", "pinata_heart.json"),
                    os.path.join(content, "templates", "boss_heart.json"))


class WiringFollowsTheFilesPresent(Scratch):
    def add_content(self):
        # A piñata whose rope is one unit shorter than the box's: it hangs
        # one unit higher, at 2.9, for the rope to reach the stand's bar.
        with open(os.path.join(self.content, "templates", "pinata_box.json")) as f:
            star = json.load(f)
        form = star["object"]["children"][0]
        component(form, "ConfigurableJoint")["fields"]["anchor"][1] -= 1
        with open(os.path.join(self.content, "templates", "pinata_star.json"), "w") as f:
            json.dump(star, f, indent=1)
        # A scheme in an asset file of its own, beside the generated ones.
        with open(os.path.join(self.content, "assets", "game", "schemes.json")) as f:
            night = next(a for a in json.load(f)["assets"] if a["id"] == "scheme.night")
        amber = dict(copy.deepcopy(night), id="scheme.amber", name="amber")
        # (An asset file refers only to assets of files that sort before it.)
        with open(os.path.join(self.content, "assets", "game", "schemes_extra.json"), "w") as f:
            json.dump({"assets": [amber]}, f, indent=1)

    def remove_content(self):
        os.remove(os.path.join(self.content, "templates", "pinata_star.json"))
        os.remove(os.path.join(self.content, "assets", "game", "schemes_extra.json"))

    def test_new_content_is_wired_once_and_unwired_when_gone(self):
        hand_pinata(self.content)
        self.edit_scene(hand_edits)
        self.wire()
        before = self.scene()
        baseline = read(self.play)

        self.add_content()
        said = self.wire()
        self.assertIn("added Pinata5 (pinata_star)", said)
        self.assertIn("added scheme.amber", said)
        after = self.scene()
        self.assertEqual(pinatas(after), pinatas(before) + [("pinata_star", "Pinata5", [0, 2.9, 72])])
        self.assertEqual(schemes(after), schemes(before) + ["scheme.amber"])
        # Nothing else of the scene moved.
        for s in (before, after):
            next(o for o in s["objects"] if o["name"] == "Levels")["children"] = []
            gm = component(next(o for o in s["objects"] if o["name"] == "Flow"), "GameplayManager")
            gm["fields"]["colorSchemes"] = []
        self.assertEqual(after, before)
        self.check()  # the wired piñata and scheme resolve and pass every rule

        files = tree(self.content)
        again = self.wire()
        self.assertNotIn("added", again)
        self.assertEqual(tree(self.content), files, "a second run touches nothing")

        self.remove_content()
        said = self.wire()
        self.assertIn("dropped Pinata5 (pinata_star): no template", said)
        self.assertIn("dropped scheme.amber: no such scheme", said)
        self.assertEqual(read(self.play), baseline)

    def test_what_the_scripts_do_not_own_survives(self):
        hand_pinata(self.content)
        self.edit_scene(hand_edits)
        self.wire()
        by = {o["name"]: o for o in self.scene()["objects"]}
        self.assertEqual(component(by["Ball"], "BallScript")["fields"]["hitPower"], 3.5)
        self.assertEqual(component(by["Ball"], "PlayerBall")["fields"]["speedForward0"], 9.5)
        gm = component(by["Flow"], "GameplayManager")["fields"]
        self.assertEqual(gm["fallTime"], 0.75)
        self.assertEqual([e["asset"] for e in gm["colorSchemes"]],
                         ["scheme.night", "scheme.mint", "scheme.dusk", "scheme.day"])
        self.assertEqual(by["Levels"]["children"][0], HAND_PINATA)
        self.check()


class MistakesGiveOneClearLine(Scratch):
    def test_each_mistake_names_its_file_and_writes_nothing(self):
        def bad_json(c):
            with open(os.path.join(c, "scenes", "Play.json"), "a") as f:
                f.write("}")

        def no_levels(c):
            p = os.path.join(c, "scenes", "Play.json")
            with open(p) as f:
                s = json.load(f)
            s["objects"] = [o for o in s["objects"] if o["name"] != "Levels"]
            with open(p, "w") as f:
                json.dump(s, f, indent=1)

        def ropeless(c):
            p = os.path.join(c, "templates", "pinata_heart.json")
            with open(p) as f:
                t = json.load(f)
            form = t["object"]["children"][0]
            form["components"] = [k for k in form["components"] if k["class"] != "ConfigurableJoint"]
            with open(p, "w") as f:
                json.dump(t, f)

        def broken_schemes(c):
            with open(os.path.join(c, "assets", "game", "schemes.json"), "w") as f:
                f.write('{"assets": [')

        def broken_template(c):
            with open(os.path.join(c, "templates", "levels", "d2_c3.json"), "w") as f:
                f.write("{")

        cases = [
            ("wire_play.py", bad_json, "scenes/Play.json: not JSON"),
            ("wire_play.py", no_levels, "scenes/Play.json: no top-level object 'Levels'"),
            ("wire_play.py", ropeless, "templates/pinata_heart.json: object 'Form': component 'ConfigurableJoint': "
                                       "field 'anchor'"),
            ("wire_play.py", broken_schemes, "assets/game/schemes.json: not JSON"),
            ("wire_levels.py", bad_json, "scenes/Play.json: not JSON"),
            ("wire_levels.py", broken_template, "templates/levels/d2_c3.json: not JSON"),
            ("wire_ball.py", bad_json, "scenes/Play.json: not JSON"),
            ("wire_ball.py", no_levels, None),  # wire_ball does not touch the piñatas: it runs
        ]
        for script, mistake, said in cases:
            with self.subTest(script=script, mistake=mistake.__name__):
                self.tearDown()
                self.setUp()
                mistake(self.content)
                files = tree(self.content)
                r = self.run_script(os.path.join(self.content, "scenes", script), ok=False)
                if said is None:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    continue
                self.assertNotEqual(r.returncode, 0)
                lines = r.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertIn(said, lines[0])
                self.assertEqual(tree(self.content), files, "nothing was written")


class LevelsRegenerateAsShipped(Scratch):
    def test_regenerating_and_rewiring_the_shipped_levels_touches_no_file(self):
        files = tree(self.content)
        said = self.run_script(os.path.join(self.content, "scenes", "wire_levels.py"), "--author", AUTHOR).stdout
        self.assertNotIn("wrote", said)
        self.assertEqual(tree(self.content), files)


class PinataGeneratorChangesOnlyWhatWasAsked(Scratch):
    def make(self, *args, ok=True):
        return self.run_script(os.path.join(self.content, "templates", "make_pinatas.py"), PINATA_TOOL, *args, ok=ok)

    def recipe(self):
        with open(os.path.join(self.content, "recipes", "pinatas.json")) as f:
            return json.load(f)

    def write_recipe(self, r):
        with open(os.path.join(self.content, "recipes", "pinatas.json"), "w") as f:
            json.dump(r, f, indent=1)

    def test_regenerating_the_shipped_piñatas_touches_no_file(self):
        files = tree(self.content)
        said = self.make().stdout
        for name in ("pinata_box", "pinata_barrel", "pinata_tower", "pinata_heart"):
            self.assertIn(name + ": unchanged", said)
        self.assertEqual(tree(self.content), files)

    def test_one_more_or_one_changed_shape_writes_that_template_alone(self):
        r = self.recipe()
        r["pinatas"].append({"name": "pinata_drum", "shape": {"kind": "cylinder", "radius": 2.2, "halfHeight": 2},
                             "brickSize": 0.4, "coins": 24, "gems": 2, "materials": ["pinata.brickTeal"], "mass": 4,
                             "hang": 2.2})
        tower = next(p for p in r["pinatas"] if p["name"] == "pinata_tower")
        tower["brickSize"] = 0.5
        self.write_recipe(r)
        files = tree(self.content)
        said = self.make().stdout
        self.assertIn("pinata_drum: wrote", said)
        self.assertIn("pinata_tower: rewrote", said)
        self.assertIn("coins settled", said)
        self.assertIn("pinata_box: unchanged", said)
        now = tree(self.content)
        changed = sorted(k for k in set(files) | set(now) if files.get(k) != now.get(k))
        self.assertEqual(changed, ["templates/pinata_drum.json", "templates/pinata_tower.json"])
        with open(os.path.join(self.content, "templates", "pinata_drum.json")) as f:
            drum = json.load(f)
        bricks = drum["object"]["children"][0]["children"][0]["children"]
        self.assertTrue(all(component(b, "BrickScript")["fields"]["sideBricks"] for b in bricks),
                        "every brick has its neighbours")
        coins = drum["object"]["children"][0]["children"][1]["children"]
        self.assertEqual(len(coins), 24)
        self.assertTrue(all("rotation" in c for c in coins), "the coins' settled poses are written")
        files = tree(self.content)
        self.assertIn("pinata_drum: unchanged", self.make().stdout, "a second run keeps the settled poses")
        self.assertEqual(tree(self.content), files)
        self.wire()
        self.assertIn("pinata_drum", [p[0] for p in pinatas(self.scene())])
        self.check()

    def test_a_bad_recipe_is_one_line_naming_the_shape_and_field(self):
        def shape(**change):
            def edit(r):
                r["pinatas"][1].update(change)
            return edit
        cases = [
            (shape(gems=200), "pinatas[1] ('pinata_barrel'): field 'gems': 200 is more than the 90 coins"),
            (shape(shape={"kind": "star"}), "field 'shape': must be an object whose 'kind' is one of"),
            (shape(shape={"kind": "box", "half": [2, 2]}), "field 'shape.half': must be three positive numbers"),
            (shape(shape={"kind": "box", "half": [30, 2, 2]}), "field 'shape': reaches the edge of the grid"),
            (shape(hang=7), "field 'hang': 7 leaves no rope"),
            (shape(name="barrel"), "field 'name': must be \"pinata_\""),
            (shape(name="pinata_box"), "field 'name': 'pinata_box' is used twice"),
            (shape(coins=-1), "field 'coins': must be a whole number from 0"),
            (shape(tint=1), "field 'tint': unknown"),
            (shape(coins=900), "field 'coins': 900 do not fit"),
        ]
        for edit, said in cases:
            with self.subTest(said=said):
                self.tearDown()
                self.setUp()
                r = self.recipe()
                edit(r)
                self.write_recipe(r)
                files = tree(self.content)
                out = self.make(ok=False)
                self.assertNotEqual(out.returncode, 0)
                lines = out.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, out.stderr)
                self.assertIn("recipes/pinatas.json: ", lines[0])
                self.assertIn(said, lines[0])
                self.assertEqual(tree(self.content), files, "nothing was written")
        out = self.make("pinata_none", ok=False)
        self.assertIn("names no shape 'pinata_none'", out.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--author", required=True)
    parser.add_argument("--pinata-tool", required=True)
    args, rest = parser.parse_known_args()
    AUTHOR, PINATA_TOOL = os.path.abspath(args.author), os.path.abspath(args.pinata_tool)
    unittest.main(argv=[sys.argv[0]] + rest)
