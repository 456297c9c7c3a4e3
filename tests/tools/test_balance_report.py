#!/usr/bin/env python3
"""The balance report on a content folder made for the test: the shipped
content with one difficulty group of two level contents, one ("Gate") whose
second variant has a wall of hazards across the road, one ("Empty") with
nothing on the road. The report flags exactly those, its JSON lines follow
the attempts one to one, its page draws a curve per skill, and the same
seeds give the same files. Made again from a fixed attempts file
(--from-attempts), the report plays nothing and refuses a missing or
malformed file with one clear error.

    python3 tests/tools/test_balance_report.py --game build/test/rollsmash
"""
import argparse
import copy
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from html.parser import HTMLParser

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REPORT = os.path.join(ROOT, "tools", "balance_report.py")
ATTEMPTS = os.path.join(ROOT, "tests", "fixtures", "balance", "attempts.jsonl")
GAME = None


def block(name, x, z):
    return {"name": name, "layer": "Hazard", "position": [x, 0.6, z],
            "components": [{"class": "DeadlyTrap"}, {"class": "BoxCollider", "fields": {"size": [1.2, 1.2, 1.2]}}],
            "children": [{"name": "Body", "scale": [1.2, 1.2, 1.2],
                          "components": [{"class": "MeshRenderer",
                                          "fields": {"material": {"asset": "game.hazard"}, "primitive": "Cube"}},
                                         {"class": "BoxCollider"}]}]}


def centre_line():
    """Blocks down the middle of the road: an idle ball hits the first."""
    return [block("Middle%d" % i, 0.0, 20.0 + 25.0 * i) for i in range(7)]


def wall():
    """A row of blocks from one side of the road to the other."""
    return [block("Wall%d" % i, -4.2 + 1.2 * i, 100.0) for i in range(8)]


def make_content(into):
    shutil.copytree(os.path.join(ROOT, "content"), into)
    with open(os.path.join(into, "templates", "levels", "d1_c1.json")) as f:
        base = json.load(f)
    keep = ("StartPos", "Road", "Finish")

    def level(name, variants):
        t = copy.deepcopy(base)
        o = t["object"]
        o["name"] = name
        o["children"] = [c for c in o["children"] if c.get("name") in keep]
        for i, children in enumerate(variants, start=1):
            o["children"].append({"name": "Var%d" % i, "active": False, "children": children})
        with open(os.path.join(into, "templates", "levels", "t_" + name.lower() + ".json"), "w") as f:
            json.dump(t, f, indent=1)

    level("Gate", [centre_line(), centre_line() + wall(), centre_line()])
    level("Empty", [[], [], []])
    scene_path = os.path.join(into, "scenes", "Play.json")
    with open(scene_path) as f:
        scene = json.load(f)

    def find(nodes):
        for n in nodes:
            if n.get("name") == "Contents":
                return n
            hit = find(n.get("children", []))
            if hit:
                return hit

    contents = find(scene["objects"])
    first = contents["children"][0]["children"][0]
    entries = []
    for name in ("Gate", "Empty"):
        e = copy.deepcopy(first)
        e["template"] = "levels/t_" + name.lower()
        e["name"] = name
        entries.append(e)
    contents["children"] = [{"name": "Difficulty1", "children": entries}]
    with open(scene_path, "w") as f:
        json.dump(scene, f, indent=1)
    os.makedirs(os.path.join(into, "recipes", "levels"), exist_ok=True)


class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.polylines, self.flags = {}, []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "polyline" and a.get("class", "").startswith("skill-"):
            self.polylines[a["class"][6:]] = a.get("points", "")
        if tag == "li" and "data-content" in a:
            self.flags.append((a["data-content"], int(a["data-variant"])))


class BalanceReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="balance_test_")
        cls.content = os.path.join(cls.tmp, "content")
        make_content(cls.content)
        cls.runs = []
        for i in range(2):
            out = os.path.join(cls.tmp, "out%d" % i)
            done = subprocess.run([sys.executable, REPORT, "--game", GAME, "--content", cls.content, "--out", out,
                                   "--seeds", "2", "--levels", "4", "--jobs", "4"],
                                  capture_output=True, text=True, timeout=900)
            cls.runs.append((out, done))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def attempts(self, i=0):
        with open(os.path.join(self.runs[i][0], "attempts.jsonl")) as f:
            return [json.loads(line) for line in f]

    def test_the_report_runs(self):
        for out, done in self.runs:
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_flags_exactly_the_broken_and_the_empty_road(self):
        out, done = self.runs[0]
        flagged = {}
        for line in done.stdout.splitlines():
            m = re.match(r"\s+group 1 (\w+) variant (\d): ([\w, ]+) \(", line)
            if m:
                flagged[(m.group(1), int(m.group(2)))] = set(m.group(3).split(", "))
        self.assertIn("unwinnable", flagged.get(("Gate", 2), set()), done.stdout)
        for v in (1, 3):
            got = flagged.get(("Gate", v), set())
            self.assertFalse(got & {"unwinnable", "trivial", "dull"}, "Gate variant %d: %s" % (v, got))
        self.assertNotIn("trivial", flagged.get(("Gate", 2), set()))
        for v in (1, 2, 3):
            self.assertTrue({"trivial", "dull"} <= flagged.get(("Empty", v), set()), "Empty variant %d" % v)
            self.assertNotIn("unwinnable", flagged.get(("Empty", v), set()))
        # Each flag names the recipe to change.
        self.assertIn("content/recipes/levels/t_gate.json", done.stdout.replace(os.path.relpath(self.content, ROOT), "content"))

    def test_one_line_per_attempt(self):
        attempts = self.attempts()
        keys = {"level", "content", "variant", "try", "skill", "seed", "outcome", "lostTo", "missedPinata",
                "seconds", "rolling", "coins", "money", "pickups", "perfect", "closestPass", "steering", "busy"}
        for a in attempts:
            self.assertTrue(keys <= set(a), sorted(keys - set(a)))
        self.assertEqual({a["skill"] for a in attempts}, {"expert", "human", "novice", "idle"})
        # A lost attempt at the wall names a block of it.
        walls = [a for a in attempts if a["content"] == "Gate" and a["variant"] == 1 and a["outcome"] == "lost"]
        self.assertTrue(walls and all(a["lostTo"].startswith(("Wall", "Middle")) for a in walls), walls[:2])
        # A run's own level lines and its JSON lines agree one to one.
        data = os.path.join(self.tmp, "one")
        os.makedirs(data, exist_ok=True)
        lines = os.path.join(self.tmp, "one.jsonl")
        run = subprocess.run([GAME, "--headless", "--autoplay", "--levels", "4", "--seed", "3", "--bot-skill", "human",
                              "--content", self.content, "--attempts", lines],
                             env=dict(os.environ, XDG_DATA_HOME=data), capture_output=True, text=True, timeout=600)
        printed = [l for l in run.stdout.splitlines() if re.match(r"level \d+: ", l)]
        with open(lines) as f:
            written = [json.loads(l) for l in f]
        self.assertEqual(len(printed), len(written), run.stdout)
        for p, w in zip(printed, written):
            self.assertTrue(p.startswith("level %d: %s" % (w["level"], w["outcome"])), (p, w))

    def test_a_run_started_elsewhere_leaves_the_saves_alone(self):
        data = os.path.join(self.tmp, "saves")
        prefs = os.path.join(data, "rollsmash", "prefs.json")

        def play(*extra):
            run = subprocess.run([GAME, "--headless", "--autoplay", "--levels", "2", "--seed", "5"] + list(extra),
                                 env=dict(os.environ, XDG_DATA_HOME=data), capture_output=True, text=True, timeout=600)
            return [int(m.group(1)) for m in re.finditer(r"^level (\d+): won", run.stdout, re.M)]

        self.assertEqual(play(), [1, 2])  # a fresh profile: the win of level 1 saves level 2
        with open(prefs, "rb") as f:
            saved = f.read()
        self.assertIn(b'"levelN_intPrefs"', saved)
        self.assertEqual(play("--level", "4", "--scheme", "2", "--variant", "3"), [4, 5])
        with open(prefs, "rb") as f:
            self.assertEqual(f.read(), saved, "a run from --level wrote the saves")
        self.assertEqual(play()[:1], [2], "the saved level is the one played next")

    def test_the_page_draws_a_curve_per_skill(self):
        page = Page()
        with open(os.path.join(self.runs[0][0], "report.html")) as f:
            text = f.read()
        page.feed(text)
        self.assertNotIn("http", re.sub(r'xmlns="http://www.w3.org/2000/svg"', "", text))
        for skill in ("expert", "human", "novice", "idle"):
            self.assertGreaterEqual(len(page.polylines.get(skill, "").split()), 2, skill)
        self.assertIn(("Gate", 1), page.flags)  # variant index 1 is the second variant

    def test_the_same_seeds_give_the_same_report(self):
        for name in ("attempts.jsonl", "report.html"):
            with open(os.path.join(self.runs[0][0], name), "rb") as a, open(os.path.join(self.runs[1][0], name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)


class FromAttempts(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="balance_from_")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.out = os.path.join(self.tmp, "out")

    def report(self, attempts, *extra):
        # No game anywhere: a report from a file must not look for one.
        return subprocess.run([sys.executable, REPORT, "--from-attempts", attempts, "--out", self.out,
                               "--game", os.path.join(self.tmp, "no-game")] + list(extra),
                              capture_output=True, text=True, timeout=60)

    def test_the_page_is_made_from_the_file_alone(self):
        done = self.report(ATTEMPTS)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.out, "attempts.jsonl")), "the source file is not copied")
        page = Page()
        with open(os.path.join(self.out, "report.html")) as f:
            text = f.read()
        page.feed(text)
        for skill in ("expert", "human", "novice", "idle"):
            self.assertEqual(len(page.polylines.get(skill, "").split()), 5, skill)  # levels 1 to 5 of the file
        self.assertIn("seeds 1, 2; levels 1 to 5", text)
        # --levels and --skills cut the file's attempts down.
        done = self.report(ATTEMPTS, "--levels", "3", "--skills", "expert,idle")
        self.assertEqual(done.returncode, 0, done.stderr)
        page = Page()
        with open(os.path.join(self.out, "report.html")) as f:
            page.feed(f.read())
        self.assertEqual({s: len(p.split()) for s, p in page.polylines.items()}, {"expert": 3, "idle": 3})

    def test_a_missing_or_malformed_file_is_one_clear_error(self):
        with open(ATTEMPTS) as f:
            good = f.readline().strip()
        first = json.loads(good)
        cases = [
            (None, "No such file"),
            ("", "no attempts in it"),
            (good + "\n{not json\n", "line 2: not JSON"),
            ("[1, 2]\n", "line 1: not an attempt"),
            (json.dumps({k: v for k, v in first.items() if k != "skill"}), "line 1: field 'skill' missing"),
            (json.dumps(dict(first, level="3")), "line 1: field 'level' missing or not a number"),
            (json.dumps(dict(first, seed=True)), "line 1: field 'seed' missing or not a number"),
            (json.dumps(dict(first, level=0)), "line 1: field 'level' must be 1 or more"),
        ]
        for text, message in cases:
            path = os.path.join(self.tmp, "attempts.jsonl")
            if os.path.exists(path):
                os.remove(path)
            if text is not None:
                with open(path, "w") as f:
                    f.write(text)
            done = self.report(path)
            self.assertNotEqual(done.returncode, 0, message)
            self.assertEqual(done.stderr.strip().splitlines(), [done.stderr.strip()], message)
            self.assertIn(path, done.stderr, message)
            self.assertIn(message, done.stderr)
            self.assertFalse(os.path.exists(os.path.join(self.out, "report.html")), message)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    args, rest = parser.parse_known_args()
    GAME = os.path.abspath(args.game)
    unittest.main(argv=[sys.argv[0]] + rest)
