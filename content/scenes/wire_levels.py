#!/usr/bin/env python3
# Wires the level contents, the road's surroundings and the level tuning into
# Play.json (in place; running it again changes nothing).
#
#   python3 content/scenes/wire_levels.py [--author PATH/rollsmash_author]
#
# With --author (or an authoring tool found under build/), every recipe of
# content/recipes/levels/ is first generated into content/templates/levels/
# (seeded: the same recipe gives the same bytes). Then Play.json's
# `Contents` gets one difficulty group for each d<group>_c<n> group of
# templates present there, holding each of its contents (a reference to its
# template), and the script says what it wired; `Design` gets the floor, the arena under the piñata and the gate of `SetBorders`; the level span and
# `zedShift` are set; `game_hardness` in content/publisher/remote_defaults.json
# names the group the game plays.
# What it writes, and overwrites at every run: Play.json's `Contents`
# children and components, `Design` children, LevelManager `z0`/`z1`, GameplayManager `zedShift`, and
# `game_hardness`. The ball's speeds and sensitivity (PlayerBall
# `speedForward0`, `speedForward1`, `sensitivity`) are the scene's: edit them
# in Play.json; the script only fills one that is missing.
import filecmp, glob, json, math, os, re, shutil, subprocess, sys, tempfile

sys.dont_write_bytecode = True  # no cache folder among the content files
from wiring_files import write_if_changed

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PLAY = os.path.join(HERE, "Play.json")
RECIPES = os.path.join(ROOT, "content", "recipes", "levels")
TEMPLATES = os.path.join(ROOT, "content", "templates", "levels")
REMOTE = os.path.join(ROOT, "content", "publisher", "remote_defaults.json")

FINISH_Z = 60.0      # the finish line in the world: the piñata hangs at z 72 beyond it
GAME_HARDNESS = 3    # the difficulty group played unless the remote settings say otherwise
ZED_SHIFT = 260.0    # the next level's road starts past this level's piñata and stand
ARENA_Z, ARENA_LENGTH = 72, 20  # the landing under the piñata (and its stand)
ARENA_END = ARENA_Z + ARENA_LENGTH // 2
# The ball's rolling tuning belongs to the scene (designers tune it in
# Play.json): these only fill a field the scene does not have.
BALL_DEFAULTS = {"speedForward0": 8, "speedForward1": 13, "sensitivity": 9}


def comp(cls, fields=None): return {"class": cls, "fields": fields or {}}
def box(name, pos, scale, material, layer=None, collider=True):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [comp("MeshRenderer", {"primitive": "Cube", "material": {"asset": material}})]}
    if collider: o["components"].append(comp("BoxCollider"))
    if layer: o["layer"] = layer
    return o


# The gate: `SetBorders` fits its four pieces around what the camera sees,
# when the scene opens, of a screen set square to the camera's view
# BORDER_DISTANCE ahead of the rig's authored pose (where the camera stands
# then), so every corner ray meets it (a ground surface would leave the top
# rays in the sky) and the corners make a rectangle: the bottom piece lies
# under the floor, the sides stand upright well clear of the road, the top
# one spans high above it, and the ball rolls through a gate as wide as the
# view. The screen is an unseen trigger on its own layer, which no play
# object hears and no other ray looks for.
BORDER_DISTANCE = 42
def borders(rig):
    pitch = rig["rotation"][0]
    x, y, z = rig["position"]
    at = [x, round(y - BORDER_DISTANCE * math.sin(math.radians(pitch)), 2),
          round(z + BORDER_DISTANCE * math.cos(math.radians(pitch)), 2)]
    screen = {"name": "Screen", "layer": "Border", "position": at, "rotation": [pitch, 0, 0],
              "components": [comp("BoxCollider", {"isTrigger": True, "size": [160, 160, 0.5]})]}
    pieces = [box(n, at, [1, 1.4, 1.4], "levels.rail", collider=False) for n in ("Bottom", "Right", "Top", "Left")]
    return {"name": "Borders", "components": [comp("SetBorders", {"planeMask": ["Border"]})],
            "children": pieces + [screen]}


def load(path):
    """A JSON file, or one line naming it and what is wrong (no traceback)."""
    where = os.path.relpath(path, os.path.join(ROOT, "content"))
    try:
        with open(path) as f: return json.load(f)
    except OSError as e:
        sys.exit("wire_levels.py: cannot read %s: %s (nothing was written)" % (where, e.strerror))
    except ValueError as e:
        sys.exit("wire_levels.py: %s: not JSON: %s (nothing was written)" % (where, e))


def find_author(argv):
    if "--author" in argv:
        return os.path.abspath(argv[argv.index("--author") + 1])
    for d in ("release", "rel", "test", "debug"):
        p = os.path.join(ROOT, "build", d, "tools", "rollsmash_author")
        if os.access(p, os.X_OK): return p
    return None


def generate(author):
    """Generates every recipe into a scratch folder; the level templates are
    replaced only once all of them have generated and their roads agree, so
    a refused recipe leaves every file as it was."""
    os.makedirs(TEMPLATES, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix=".wire_levels_", dir=os.path.dirname(TEMPLATES))
    try:
        made = []
        for recipe in sorted(glob.glob(os.path.join(RECIPES, "*.json"))):
            out = os.path.join(scratch, os.path.basename(recipe))
            r = subprocess.run([author, "--generate", recipe, "--out", out], capture_output=True, text=True)
            if r.returncode != 0: sys.exit(r.stderr.strip() or "generating %s failed" % recipe)
            if r.stderr.strip(): print(r.stderr.strip(), file=sys.stderr)  # the generator's warnings
            made.append(out)
        contents(scratch)
        for out in made:
            # A template whose bytes stay is not touched (the running game's
            # live reload watches the files' times).
            dest = os.path.join(TEMPLATES, os.path.basename(out))
            if os.path.exists(dest) and filecmp.cmp(out, dest, shallow=False): continue
            os.replace(out, dest)
            print("wrote templates/levels/%s" % os.path.basename(out))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def road_end(name, folder):
    """The finish line's z in the template: the length of its road."""
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path): path = os.path.join(TEMPLATES, name + ".json")
    t = load(path)
    for c in t["object"]["children"]:
        if c["name"] == "Finish": return c["position"][2]
    sys.exit("templates/levels/%s.json: no child \"Finish\"" % name)


def present(folder):
    """The level contents there are, d<group>_c<n>, by group and n: the
    wiring follows the files present (in `folder` or the templates)."""
    found = {}
    for d in {folder, TEMPLATES}:
        for path in glob.glob(os.path.join(d, "d*_c*.json")):
            m = re.fullmatch(r"d(\d+)_c(\d+)", os.path.splitext(os.path.basename(path))[0])
            if m: found.setdefault(int(m.group(1)), set()).add(int(m.group(2)))
    groups = sorted(found)
    if not groups: sys.exit("templates/levels/: no level contents (d<group>_c<n>.json)")
    for i, g in enumerate(groups, 1):
        if g != i: sys.exit("templates/levels/: difficulty group %d has contents but group %d has none" % (g, i))
    return [["d%d_c%d" % (g, n) for n in sorted(found[g])] for g in groups]


def contents(folder=TEMPLATES, say=False):
    groups, length, first = [], None, None
    for g, names in enumerate(present(folder), 1):
        if say: print("wired Difficulty%d: %d contents (%s)" % (g, len(names), ", ".join(names)))
        for n in names:
            end = road_end(n, folder)
            if length is None: length, first = end, n
            if end != length:
                sys.exit("templates/levels/%s.json: object 'Finish': field 'position': its road is %g long, %s's %g: "
                         "every level shares one span (nothing was written)" % (n, end, first, length))
        # Level n plays content n mod the group's count: the group's first
        # content is met at level 1, so the last one stands first.
        order = names[-1:] + names[:-1]
        groups.append({"name": "Difficulty%d" % g, "children": [
            {"template": "levels/" + n, "name": "Content%s" % n.split("_c")[1], "active": False,
             "position": [0, 0, FINISH_Z - length]} for n in order]})
    return groups, length


def main():
    author = find_author(sys.argv[1:])
    if author: generate(author)
    groups, length = contents(say=True)
    if GAME_HARDNESS > len(groups):
        sys.exit("game_hardness %d names no difficulty group (there are %d)" % (GAME_HARDNESS, len(groups)))
    scene = load(PLAY)
    remote = load(REMOTE)
    by = {o["name"]: o for o in scene["objects"]}
    by["Contents"]["children"] = groups
    # The groups a run does not play are not built (DifficultyGroups).
    by["Contents"]["components"] = [{"class": "DifficultyGroups"}]

    start = FINISH_Z - length
    # The next level's road must begin past this level's arena and stand.
    if start + ZED_SHIFT < ARENA_END + 10:
        sys.exit("zedShift %g: the next level's road would start at z %g, on this level's arena (to z %g)"
                 % (ZED_SHIFT, start + ZED_SHIFT, ARENA_END))
    design = by["Design"]
    design["children"] = [
        # The grass the road lies on, wide enough to fill the view, and long
        # enough back that once moved on to the next level it still lies
        # under the previous one's piñata during the fly-over.
        box("Floor", [0, -0.6, (start - ZED_SHIFT + FINISH_Z + 40) / 2], [90, 0.5, FINISH_Z + 40 - start + ZED_SHIFT],
            "levels.ground", "Ground"),
        box("Arena", [0, -0.25, ARENA_Z], [16, 0.5, ARENA_LENGTH], "levels.arena", "Ground"),
        borders(by["Rig"])]

    for c in by["Ball"]["components"]:
        if c["class"] == "PlayerBall":
            for k, v in BALL_DEFAULTS.items(): c["fields"].setdefault(k, v)
    for c in by["Flow"]["components"]:
        if c["class"] == "GameplayManager": c["fields"]["zedShift"] = ZED_SHIFT
        if c["class"] == "LevelManager": c["fields"].update({"z0": start + 2, "z1": FINISH_Z})
    notes = scene.get("writtenBy") if isinstance(scene.get("writtenBy"), dict) else {}
    notes["content/scenes/wire_levels.py"] = ("Contents (a group per d<group>_c<n> template, and its DifficultyGroups), Design, LevelManager z0 "
                                              "and z1, GameplayManager zedShift; PlayerBall speedForward0, "
                                              "speedForward1 and sensitivity only when missing")
    scene = {"writtenBy": notes, **{k: v for k, v in scene.items() if k != "writtenBy"}}
    write_if_changed(PLAY, json.dumps(scene, indent=1))

    remote["game_hardness"] = GAME_HARDNESS
    write_if_changed(REMOTE, json.dumps(remote) + "\n")


if __name__ == "__main__":
    try:
        main()
    except (KeyError, IndexError, TypeError, AttributeError, StopIteration) as e:
        sys.exit("wire_levels.py: scenes/Play.json or a level template does not have the shape the script wires "
                 "(%s: %s); nothing was written" % (type(e).__name__, e))
